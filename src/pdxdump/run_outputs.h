// The files one run writes, made all together or not at all: each is
// written whole under a temporary name beside its own, and none is put in
// place before every one is complete. Until the run is over, an interrupt
// (Ctrl-C, a request to end, a file-size limit) removes every one of them,
// in place or not, and the directory made for them.
#ifndef ADPACK_PDXDUMP_RUN_OUTPUTS_H
#define ADPACK_PDXDUMP_RUN_OUTPUTS_H

#include <deque>
#include <string>

#include "support/output_file.h"

struct RunOutput {
  OutputFile file;    // named as found, so that it is removed by that name
  std::string shown;  // the name as the messages give it
  bool placed = false;
};

struct RunOutputs {
  // A deque, so that the names an interrupt removes never move.
  std::deque<RunOutput> files;
  std::string dir;  // the directory the run made for them, as found
};

// Makes the directory dir, whose name is as found (its parent must exist),
// to be removed with the files. Returns 0, or -1 with the reason in *error
// (one line, no line feed).
int outputs_make_directory(RunOutputs *outputs, const std::string &dir,
                           const std::string &shown, std::string *error);

// Starts the file name, as found; the one before must be closed. Returns it
// open for writing, or null with the reason in *error.
RunOutput *outputs_start(RunOutputs *outputs, const std::string &name,
                         const std::string &shown, std::string *error);

// Closes the file that was started last, complete. Returns 0, or -1 with the
// reason in *error.
int outputs_close(RunOutputs *outputs, std::string *error);

// Puts every file in place, in the order they were started; with replace,
// over what their names name already. Returns 0, or -1 with the reason in
// *error; the files stay for outputs_take_back then.
int outputs_place(RunOutputs *outputs, bool replace, std::string *error);

// Removes every file, in place or not, newest first, and the directory.
// Appends to *error what stays.
void outputs_take_back(RunOutputs *outputs, std::string *error);

// The run is over: the files stay, whatever comes now.
void outputs_keep(RunOutputs *outputs);

#endif
