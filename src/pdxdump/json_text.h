// The pieces pdxdump's JSON reports share, so that they lay out alike.
#ifndef ADPACK_PDXDUMP_JSON_TEXT_H
#define ADPACK_PDXDUMP_JSON_TEXT_H

#include <string>
#include <vector>

// Items already in JSON, one to a line, as the members of an array whose
// opening bracket stands after indent.
std::string json_lines(const std::vector<std::string> &items,
                       const char *indent = "  ");

// Items already in JSON, on one line.
std::string json_inline(const std::vector<std::string> &items);

std::string json_ints(const std::vector<int> &values);

// A bank's slot: a number in the first table, "T:SS" in the others.
std::string json_slot(int slot);
std::string json_slots(const std::vector<int> &slots);

#endif
