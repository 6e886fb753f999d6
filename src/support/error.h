// What went wrong: its kind, what was being done, and the system's own
// words for why. A function that can fail returns false (or an empty
// result) and fills an Error; the reason is taken at the failure, so no
// later call can change it.
#ifndef ADPACK_SUPPORT_ERROR_H
#define ADPACK_SUPPORT_ERROR_H

#include <string>

enum class ErrorKind {
  kFailed,      // the system refused; the reason says why
  kExists,      // the name names something already
  kClosedPipe,  // the reader has gone: a filter ends quietly then
  kUnreadable,  // what was being read cannot be read
  kUnwritable,  // what was being written cannot be written
};

struct Error {
  ErrorKind kind = ErrorKind::kFailed;
  std::string what;    // "cannot write 'kick.pcm'"; empty where the caller
                       // says it
  std::string reason;  // as the system words it; empty where it gave none
};

// A failure that no system call explains.
Error plain_error(std::string what);

// The platform call that has just failed, as an Error.
Error platform_error(std::string what = "",
                     ErrorKind kind = ErrorKind::kFailed);

// what, then ": " and the reason where there is one.
std::string describe(const Error &error);

// message, then ": " and reason where there is one.
std::string with_reason(const std::string &message, const std::string &reason);

#endif
