// pdxdump's and adpcm's standard output and error: bytes as they are (no
// carriage returns added), every write checked. adpack keeps its own
// console streams, whose text translation its users rely on.
#ifndef ADPACK_SUPPORT_CONSOLE_H
#define ADPACK_SUPPORT_CONSOLE_H

#include <cstddef>
#include <string>

#include "platform/platform.h"
#include "support/error.h"

// Writes all size bytes to file. False, with the reason, when the system
// takes fewer: ErrorKind::kUnwritable, or kClosedPipe when the reader of a
// pipe has gone.
bool write_all(PlatformFile file, const void *bytes, std::size_t size,
               Error *error);

// Writes text, UTF-8, to standard output or error (to a Windows console as
// characters, whatever its code page). After a stream's first failure
// nothing more is tried on it: the failure is remembered for
// console_finish. Returns whether the text was written.
bool console_write(PlatformStdHandle which, const std::string &text);

// Whether standard output's reader has gone, so that a long output can
// stop early.
bool console_reader_gone(void);

// Ends the console's part of a run: a stream that could not be written is
// said on the other one, where that one still works, as "PROGRAM: cannot
// write the standard output: REASON", and the status becomes
// failure_status unless it is higher already. A reader that has gone is no
// failure. Returns the status to exit with.
int console_finish(const char *program, int status, int failure_status);

#endif
