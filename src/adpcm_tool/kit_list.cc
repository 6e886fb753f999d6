/*
 * Works out how a kit list names each sample file, and writes the list's text. kit_list_name
 * splits both paths into components and drops the list's own file name. It then skips the leading
 * folders the two paths share, adds one "../" for each folder of the list's left over, and
 * descends the rest of the sample's path. The result is accepted only if list_reads_name reads it
 * back unchanged. kit_list_file and kit_list_text work on their own, from their arguments alone.
 */
#include "adpcm_tool/kit_list.h"

#include "adpcm_tool/list_name.h"
#include "support/names.h"

namespace {

bool is_separator(char c) { return c == '/' || c == '\\'; }

// A name starting with either separator counts as absolute, and so does any name whose second
// character is a colon.
bool is_absolute(const std::string &name) {
  if (!name.empty() && is_separator(name[0])) return true;
  // A drive letter.
  return name.size() >= 2 && name[1] == ':';
}

// The components of name, without "." and empty ones.
std::vector<std::string> components(const std::string &name) {
  std::vector<std::string> parts;
  std::string part;
  // The loop runs one past the end so that the last part is pushed too. Doubled separators and "."
  // give no part, so "kit//kit.pdl" and "kit\\kick.pcm" both yield the folder "kit".
  for (std::size_t i = 0; i <= name.size(); ++i) {
    if (i == name.size() || is_separator(name[i])) {
      if (!part.empty() && part != ".") parts.push_back(part);
      part.clear();
    } else {
      part += name[i];
    }
  }
  return parts;
}

}  // namespace

std::string kit_list_file(const std::string &name) {
  std::size_t base = name.size();
  while (base > 0 && !is_separator(name[base - 1])) --base;
  // The dot is searched for only from the last component on, so "my.kit/drums" still gains ".pdl".
  // A leading dot counts, so ".kit" is left as it is.
  return name.find('.', base) == std::string::npos ? name + ".pdl" : name;
}

bool kit_list_name(const std::string &list, const std::string &sample,
                   std::string *name, std::string *why) {
  if (is_absolute(list) != is_absolute(sample)) {
    *why = "cannot name " + quoted_name(sample) + " from the list's folder: " +
           "give the list and the outputs both relative or both absolute";
    return false;
  }
  std::vector<std::string> folder = components(list);
  if (!folder.empty()) folder.pop_back();
  std::vector<std::string> path = components(sample);
  std::size_t common = 0;
  // The sample's last component is its file name and is never matched against a folder. So for
  // list "kick.pcm/kit.pdl" and sample "kick.pcm" nothing is common, and the name is
  // "../kick.pcm".
  while (common < folder.size() && common + 1 < path.size() &&
         folder[common] == path[common])
    ++common;
  std::string relative;
  for (std::size_t i = common; i < folder.size(); ++i) {
    // Where ".." leads depends on links; the names alone cannot say.
    if (folder[i] == "..") {
      *why = "cannot name " + quoted_name(sample) +
             " from the list's folder, which is reached through '..'";
      return false;
    }
    relative += "../";
  }
  for (std::size_t i = common; i < path.size(); ++i)
    relative += path[i] + (i + 1 < path.size() ? "/" : "");
  // This round trip catches names the list would read differently. An empty result means the list
  // would read no name at all.
  std::string read = list_reads_name(relative);
  if (read != relative) {
    *why = "a list cannot name " + quoted_name(relative) +
           ": adpack would read " +
           (read.empty() ? std::string("no name") : quoted_name(read));
    return false;
  }
  *name = relative;
  return true;
}

std::string kit_list_text(const std::vector<std::string> &names,
                          unsigned first_slot) {
  std::string text;
  // Slots are numbered one after another; first_slot 94 with two names gives 94 and 95.
  unsigned slot = first_slot;
  for (const std::string &name : names)
    text += std::to_string(slot++) + " = " + name + "\n";
  return text;
}
