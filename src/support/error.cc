#include "support/error.h"

#include "platform/platform.h"

Error platform_error(ErrorKind kind) {
  const char *reason = platform_failure_reason();
  return {kind, reason ? reason : ""};
}

std::string with_reason(const std::string &message, const Error &error) {
  return error.reason.empty() ? message : message + ": " + error.reason;
}
