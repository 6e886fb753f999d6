// pdxdump --song: the song read, its bank found as players find it, both
// checked together and reported.
#ifndef ADPACK_PDXDUMP_SONG_COMMAND_H
#define ADPACK_PDXDUMP_SONG_COMMAND_H

#include <string>

#include "pdxdump/bank_check.h"
#include "pdxdump/bank_file.h"
#include "pdxdump/options.h"
#include "pdxdump/song_check.h"
#include "song/song.h"

// A song checked against its bank, the bank kept open for the page.
struct SongRun {
  Song song;
  SongBank bank;
  BankFile bank_file;
  bool bank_open = false;  // bank_file is open: close_song_run closes it
  BankReport bank_report;
  SongReport report;
};

// Reads the song and its bank and checks them. Returns 0, or -1 when the
// song or the bank cannot be read (said on *err; nothing stays open).
int load_song_run(const DumpOptions &options, SongRun *run, std::string *err);

void close_song_run(SongRun *run);

// The report of the run, as text or JSON.
std::string format_song_run(const DumpOptions &options, const SongRun &run);

#endif
