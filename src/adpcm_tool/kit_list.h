// --list: the list adpack reads to build a bank of the samples a run makes,
// one "N = name" line for each, in slot order.
#ifndef ADPACK_ADPCM_TOOL_KIT_LIST_H
#define ADPACK_ADPCM_TOOL_KIT_LIST_H

#include <string>
#include <vector>

// The highest slot a bank has.
constexpr unsigned KIT_LAST_SLOT = 95;

// The list's file name as adpack finds it from name: ".pdl" added when its
// last component has no dot.
std::string kit_list_file(const std::string &name);

// The name by which a list at list names the sample file sample, as adpack
// run from the list's folder finds it, worked out from the names alone.
// False, with the reason in *why, when there is none: one name absolute and
// the other not, or the list's folder reached through "..", or a name the
// list would read otherwise (list_name.h).
bool kit_list_name(const std::string &list, const std::string &sample,
                   std::string *name, std::string *why);

// The list's text: names in slot order from first_slot.
std::string kit_list_text(const std::vector<std::string> &names,
                          unsigned first_slot);

#endif
