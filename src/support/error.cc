/*
 * Builds Error values and turns them into message text, joining what and reason with ": " only
 * when both are present.
 */
#include "support/error.h"

#include <utility>

#include "platform/platform.h"

Error plain_error(std::string what) {
  return {ErrorKind::kFailed, std::move(what), ""};
}

Error platform_error(std::string what, ErrorKind kind) {
  // The reason is read at once, and a null reason becomes an empty string.
  const char *reason = platform_failure_reason();
  return {kind, std::move(what), reason ? reason : ""};
}

std::string with_reason(const std::string &message, const std::string &reason) {
  return reason.empty() ? message : message + ": " + reason;
}

std::string describe(const Error &error) {
  if (error.reason.empty()) return error.what;
  if (error.what.empty()) return error.reason;
  return error.what + ": " + error.reason;
}
