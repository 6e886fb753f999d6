/*
 * Entry point that runs pdxdump, collecting its standard output and error text in strings and
 * writing both only after the run ends. Where the platform supplies a whole command line, that
 * line is split into words and rebuilt as an argument vector; otherwise argc and argv are used as
 * given. Running out of memory is reported on standard error, and the run ends with DUMP_FAILED.
 */
#include <new>
#include <string>
#include <vector>

#include "pdxdump/bank_file.h"
#include "pdxdump/pdxdump.h"
#include "platform/platform.h"
#include "support/command_line.h"
#include "support/console.h"

namespace {

// Needs no memory of its own.
void say_out_of_memory() {
  // A static array, so reporting needs no allocation once memory has run out.
  static const char message[] = "pdxdump: out of memory\n";
  Error ignored;
  write_all(platform_std_handle(PLATFORM_STDERR), message, sizeof message - 1,
            &ignored);
}

// A reader that has had enough, as head has, is no failure: a filter ends
// quietly then.
int run(int argc, char **argv) {
  std::string out, err;
  PlatformFile standard_output = platform_std_handle(PLATFORM_STDOUT);
  int status = run_pdxdump(argc, argv, &out, &err, &standard_output);
  console_write(PLATFORM_STDOUT, out);
  console_write(PLATFORM_STDERR, err);
  return console_finish("pdxdump", status, DUMP_FAILED);
}

int run_guarded(int argc, char **argv) {
  try {
    return run(argc, argv);
  } catch (const std::bad_alloc &) {
    say_out_of_memory();
    return DUMP_FAILED;
  }
}

}  // namespace

int main(int argc, char **argv) {
  platform_start();
  const char *line = platform_command_line();
  if (!line) platform_exit(run_guarded(argc, argv));
  int status = DUMP_FAILED;
  try {
    std::vector<std::string> words =
        split_command_line(line, platform_is_lead_byte);
    std::vector<char *> arguments = argument_vector("pdxdump", words);
    // The count is one more than the words, for the program's name passed to argument_vector.
    status = run_guarded(static_cast<int>(words.size() + 1), arguments.data());
  } catch (const std::bad_alloc &) {
    say_out_of_memory();
  }
  platform_exit(status);
}
