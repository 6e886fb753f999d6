// What went wrong, told by its kind, with the system's own words for it.
// Functions that can fail return false (or an empty result) and fill an
// Error; the reason is taken at the failure, so no later call can change
// it.
#ifndef ADPACK_SUPPORT_ERROR_H
#define ADPACK_SUPPORT_ERROR_H

#include <string>

enum class ErrorKind {
  kFailed,      // the system refused; the reason says why
  kExists,      // the name names something already
  kClosedPipe,  // the reader has gone: a filter ends quietly then
};

struct Error {
  ErrorKind kind = ErrorKind::kFailed;
  std::string reason;  // as the system words it; empty where it gave none
};

// The platform call that has just failed, as an Error of kind.
Error platform_error(ErrorKind kind = ErrorKind::kFailed);

// message, then ": " and the reason where there is one.
std::string with_reason(const std::string &message, const Error &error);

#endif
