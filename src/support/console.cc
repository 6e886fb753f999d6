/*
 * Writes to standard output and error through platform calls. Each stream remembers its first
 * failure, so later writes to it are skipped and console_finish reports the failure once at the
 * end. write_all_with loops until every byte is taken and classes a refused write as a closed pipe
 * or as unwritable. console_write uses the platform's text writer, while write_all uses the raw
 * byte writer. console_reader_gone lets long output stop once standard output's reader has left.
 */
#include "support/console.h"

namespace {

struct ConsoleStream {
  bool failed = false;
  Error error;
};

ConsoleStream streams[2];

ConsoleStream &stream_of(PlatformStdHandle which) {
  // Index 0 is standard output; any other handle counts as standard error.
  return streams[which == PLATFORM_STDOUT ? 0 : 1];
}

const char *name_of(PlatformStdHandle which) {
  return which == PLATFORM_STDOUT ? "the standard output"
                                  : "the standard error";
}

// A failure of which, said on the other stream; false when there was none
// to say.
bool say_failure(const char *program, PlatformStdHandle which) {
  const ConsoleStream &stream = stream_of(which);
  // A reader that has gone is not reported, and neither is a stream that never failed.
  if (!stream.failed || stream.error.kind == ErrorKind::kClosedPipe)
    return false;
  PlatformStdHandle other =
      which == PLATFORM_STDOUT ? PLATFORM_STDERR : PLATFORM_STDOUT;
  Error said = stream.error;
  said.what = std::string(program) + ": cannot write " + name_of(which);
  // If the other stream has failed as well, this write is skipped, yet true is still returned so
  // the exit status still changes.
  console_write(other, describe(said) + "\n");
  return true;
}

}  // namespace

namespace {

using Writer = std::ptrdiff_t (*)(PlatformFile, const char *, std::size_t);

std::ptrdiff_t write_bytes(PlatformFile file, const char *bytes,
                           std::size_t size) {
  return platform_write(file, bytes, size);
}

bool write_all_with(Writer write, PlatformFile file, const char *next,
                    std::size_t size, Error *error) {
  while (size > 0) {
    std::ptrdiff_t n = write(file, next, size);
    // A return of 0 counts as unwritable, which keeps the loop from spinning. Only a negative
    // return whose failure is a closed pipe becomes kClosedPipe.
    if (n <= 0) {
      bool gone = n < 0 && platform_failure_is_closed_pipe();
      *error = platform_error(
          "", gone ? ErrorKind::kClosedPipe : ErrorKind::kUnwritable);
      return false;
    }
    next += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

bool write_all(PlatformFile file, const void *bytes, std::size_t size,
               Error *error) {
  return write_all_with(write_bytes, file, static_cast<const char *>(bytes),
                        size, error);
}

bool console_write(PlatformStdHandle which, const std::string &text) {
  ConsoleStream &stream = stream_of(which);
  if (stream.failed) return false;
  if (text.empty()) return true;
  if (write_all_with(platform_write_text, platform_std_handle(which),
                     text.data(), text.size(), &stream.error))
    return true;
  stream.failed = true;
  return false;
}

bool console_reader_gone(void) {
  const ConsoleStream &out = stream_of(PLATFORM_STDOUT);
  return out.failed && out.error.kind == ErrorKind::kClosedPipe;
}

int console_finish(const char *program, int status, int failure_status) {
  // Both streams are checked before the test below, so each failed one is reported.
  bool out_failed = say_failure(program, PLATFORM_STDOUT);
  bool err_failed = say_failure(program, PLATFORM_STDERR);
  // Example: with failure_status 1, status 0 becomes 1, while status 2 stays 2.
  if (!out_failed && !err_failed) return status;
  // A graver status the run already had (a usage error) stands.
  return status > failure_status ? status : failure_status;
}
