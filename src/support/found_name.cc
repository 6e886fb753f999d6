/*
 * Asks the platform for name's found spelling, in an equally long buffer.
 */
#include "support/found_name.h"

#include "platform/platform.h"

std::string found_name(const std::string &name) {
  std::string found(name.size(), '\0');
  platform_find_name(name.c_str(), found.data());
  return found;
}
