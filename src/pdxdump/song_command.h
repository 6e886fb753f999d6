// pdxdump --song: the song read, its bank found as players find it, both
// checked together and reported.
#ifndef ADPACK_PDXDUMP_SONG_COMMAND_H
#define ADPACK_PDXDUMP_SONG_COMMAND_H

#include <string>

#include "pdxdump/options.h"

// Returns 0 when the bank serves the song without a problem, 1 when there
// are problems, -1 when the song or the bank cannot be read (said on *err).
int run_song_check(const DumpOptions &options, std::string *out,
                   std::string *err);

#endif
