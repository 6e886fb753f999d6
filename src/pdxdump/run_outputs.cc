/*
 * Keeps the files of one run in a deque so that each can be written under a temporary name,
 * closed, put in place, and then either removed again or kept. The expected order is
 * outputs_make_directory at most once, then outputs_start and outputs_close for one file at a
 * time, then outputs_place, then outputs_take_back on failure or outputs_keep at the end. Each
 * change to the names an interrupt removes happens between platform_hold_interrupts and
 * platform_release_interrupts, so interrupt handling sees every file under the name it has at that
 * moment.
 */
#include "pdxdump/run_outputs.h"

#include "pdxdump/bank_file.h"
#include "support/error.h"
#include "support/names.h"

namespace {

// The reason given when the platform will not take one more name to remove on an interrupt.
const char *TOO_MANY = "too many files to remove on an interrupt";

// Puts one file in place and has an interrupt remove it by its own name
// from then on, as one step.
int place(RunOutput *output, bool replace, std::string *error) {
  OutputFile &file = output->file;
  Error failure;
  platform_hold_interrupts();
  bool placed;
  // Interrupts are held while output_place runs. If it throws, the hold is released before the
  // exception goes on, so the hold is never left in force.
  try {
    placed = output_place(&file, replace, &failure);
  } catch (...) {
    platform_release_interrupts();
    throw;
  }
  if (placed) {
    platform_keep_on_interrupt(file.temporary.c_str());
    // Cannot fail: it takes the place of the temporary name.
    platform_also_remove_on_interrupt(file.name.c_str());
    output->placed = true;
  }
  platform_release_interrupts();
  if (placed) return 0;
  // kExists is reported on its own, saying the existing file is untouched; every other failure
  // gives its reason.
  if (failure.kind == ErrorKind::kExists)
    *error =
        quoted_name(output->shown) + " exists already; it is left as it is";
  else
    *error = with_reason("cannot write " + quoted_name(output->shown),
                         failure.reason);
  return -1;
}

}  // namespace

int outputs_make_directory(RunOutputs *outputs, const std::string &dir,
                           const std::string &shown, std::string *error) {
  // Stored first so that the name registered below is the copy held in outputs, the same string
  // outputs_take_back and outputs_keep later pass back.
  outputs->dir = dir;
  // Nothing is allocated while held, so nothing is thrown then.
  platform_hold_interrupts();
  int made = platform_make_directory(dir.c_str());
  // The reason is fetched at once, before any other platform call runs.
  const char *why = made != 0 ? platform_failure_reason() : nullptr;
  bool kept =
      made == 0 && platform_also_remove_on_interrupt(outputs->dir.c_str()) == 0;
  // A directory that was made but could not be registered is removed again, so it never stays
  // without being removed on an interrupt.
  if (made == 0 && !kept) platform_remove_directory(dir.c_str());
  platform_release_interrupts();
  if (kept) return 0;
  // Cleared so that outputs_take_back does not try to remove a directory this run did not make.
  outputs->dir.clear();
  *error =
      made != 0
          ? with_reason("cannot make the directory " + quoted_name(shown),
                        why ? why : "")
          : "cannot make the directory " + quoted_name(shown) + ": " + TOO_MANY;
  return -1;
}

RunOutput *outputs_start(RunOutputs *outputs, const std::string &name,
                         const std::string &shown, std::string *error) {
  // The entry is added before the file is started so that output_start fills it in its final place
  // in the deque. On failure it is popped again, so the deque holds only started files.
  outputs->files.emplace_back();
  RunOutput *output = &outputs->files.back();
  output->shown = shown;
  Error failure;
  if (!output_start(&output->file, name, &failure)) {
    *error = with_reason("cannot create " + quoted_name(shown), failure.reason);
    outputs->files.pop_back();
    return nullptr;
  }
  return output;
}

int outputs_close(RunOutputs *outputs, std::string *error) {
  RunOutput &output = outputs->files.back();
  OutputFile &file = output.file;
  Error failure;
  // A failed close leaves the interrupt registration as it was.
  if (!output_close(&file, &failure)) {
    *error = with_reason("cannot write " + quoted_name(output.shown),
                         failure.reason);
    return -1;
  }
  // From the one name an interrupt removes to the many, as one step.
  platform_hold_interrupts();
  int kept = platform_also_remove_on_interrupt(file.temporary.c_str());
  if (kept == 0) platform_remove_on_interrupt(nullptr);
  platform_release_interrupts();
  if (kept != 0)
    *error = "cannot write " + quoted_name(output.shown) + ": " + TOO_MANY;
  return kept;
}

int outputs_place(RunOutputs *outputs, bool replace, std::string *error) {
  // Files already placed are skipped, and the loop stops at the first failure, leaving the later
  // files unplaced for outputs_take_back.
  for (RunOutput &output : outputs->files)
    if (!output.placed && place(&output, replace, error) != 0) return -1;
  return 0;
}

void outputs_take_back(RunOutputs *outputs, std::string *error) {
  // Newest first, with the directory last, once the files in it are gone.
  for (auto output = outputs->files.rbegin(); output != outputs->files.rend();
       ++output) {
    OutputFile &file = output->file;
    if (output->placed) {
      // A failed removal is appended to *error after a "; " and the loop goes on; either way, the
      // name then leaves the interrupt set.
      if (platform_remove_file(file.name.c_str()) != 0)
        *error += with_reason("; cannot remove " + quoted_name(output->shown),
                              failure_reason());
      platform_keep_on_interrupt(file.name.c_str());
    } else {
      output_abandon(&file);
      platform_keep_on_interrupt(file.temporary.c_str());
    }
  }
  outputs->files.clear();
  if (!outputs->dir.empty()) {
    if (platform_remove_directory(outputs->dir.c_str()) != 0)
      *error += with_reason(
          "; cannot remove the directory " + quoted_name(outputs->dir),
          failure_reason());
    platform_keep_on_interrupt(outputs->dir.c_str());
    outputs->dir.clear();
  }
}

void outputs_keep(RunOutputs *outputs) {
  for (RunOutput &output : outputs->files) {
    // Each file leaves the interrupt set under the name it has now: its own name if placed, its
    // temporary name otherwise.
    platform_keep_on_interrupt(output.placed ? output.file.name.c_str()
                                             : output.file.temporary.c_str());
    output_abandon(&output.file);
  }
  outputs->files.clear();
  if (!outputs->dir.empty()) platform_keep_on_interrupt(outputs->dir.c_str());
  outputs->dir.clear();
}
