// Output files made whole or not at all: written to a temporary file in the
// directory they go to, and renamed into place only when complete. The
// temporary file goes on any failure, and on an interrupt too.
#ifndef ADPACK_SUPPORT_OUTPUT_FILE_H
#define ADPACK_SUPPORT_OUTPUT_FILE_H

#include <cstddef>
#include <string>

#include "platform/platform.h"
#include "support/error.h"

// An output being written, piece by piece, under a temporary name.
struct OutputFile {
  std::string name;
  std::string temporary;  // must not change while the file is open
  PlatformFile file;
  bool open = false;
  bool closed = false;  // complete, still under its temporary name
  std::string buffer;   // written out once it holds OUTPUT_BUFFER_BYTES
};

// Starts name: creates its temporary file, which an interrupt removes from
// then on.
bool output_start(OutputFile *output, const std::string &name, Error *error);

// Adds count bytes. After a failure the file is gone.
bool output_add(OutputFile *output, const char *bytes, std::size_t count,
                Error *error);

// Puts the complete file in place. Without replace, an existing name is
// left alone and the error is ErrorKind::kExists. Nothing of the attempt
// remains after a failure.
bool output_finish(OutputFile *output, bool replace, Error *error);

// Gives up: the temporary file goes, open or closed.
void output_abandon(OutputFile *output);

// Writes out what is buffered and closes the file, which stays under its
// temporary name (and an interrupt still removes it) until output_place or
// output_abandon. After a failure the file is left for output_abandon.
bool output_close(OutputFile *output, Error *error);

// Puts a closed file in place, as output_finish does, but leaves what an
// interrupt removes to the caller. ErrorKind::kExists when name names
// something already and replace is false. After a failure the file is left
// for output_abandon.
bool output_place(OutputFile *output, bool replace, Error *error);

// Writes bytes as name, whole, as output_finish does.
bool write_output_file(const std::string &name, const std::string &bytes,
                       bool replace, Error *error);

// Whether name names something already.
bool output_exists(const std::string &name);

#endif
