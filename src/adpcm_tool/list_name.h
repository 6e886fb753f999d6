// Whether a sample's name can stand in a list as written: adpack reads a
// list line's name with every space and '=' left out, up to a '*', and a
// line holds 253 bytes of it at most.
#ifndef ADPACK_ADPCM_TOOL_LIST_NAME_H
#define ADPACK_ADPCM_TOOL_LIST_NAME_H

#include <cstddef>
#include <string>

// The most of a name that one list line holds ("0=" and the name).
constexpr std::size_t LIST_NAME_MAX = 253;

// What adpack would read of name written after "N = " in a list.
std::string list_reads_name(const std::string &name);

// The warning for the sample file named output (its last component is what
// a list beside it names), or nothing when a list can name it as written.
std::string list_name_warning(const std::string &output);

#endif
