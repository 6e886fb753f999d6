// The reports of a bank as a song plays it: plain text, and JSON.
#ifndef ADPACK_PDXDUMP_REPORT_SONG_H
#define ADPACK_PDXDUMP_REPORT_SONG_H

#include <string>

#include "pdxdump/song_check.h"

// song_name is the song's file as given.
std::string format_song_text_report(const std::string &song_name,
                                    const SongReport &report);

std::string format_song_json_report(const std::string &song_name,
                                    const SongReport &report);

// "F4 15625 Hz ADPCM", or "F7 silent".
std::string song_rate_text(int code, bool eight_voice);

#endif
