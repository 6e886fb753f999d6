// A name as the file system holds it.
#ifndef ADPACK_SUPPORT_FOUND_NAME_H
#define ADPACK_SUPPORT_FOUND_NAME_H

#include <string>

// The name the platform's calls take name to mean: as written, or the
// spelling found in another letter case or behind a backslash
// (platform_find_name). Callers that hand a name to something that looks
// for no other spelling (a library, a rename, a removal) give it this one.
std::string found_name(const std::string &name);

#endif
