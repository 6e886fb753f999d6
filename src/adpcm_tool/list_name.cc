/*
 * Checks whether a sample file's last path component comes back unchanged from the list reader's
 * rules. list_reads_name rebuilds what that reader keeps of a name, and list_name_warning compares
 * the result with the name itself.
 */
#include "adpcm_tool/list_name.h"

#include "support/names.h"

std::string list_reads_name(const std::string &name) {
  std::string read;
  // The rest of a longer line is read as a line of its own.
  std::size_t end = name.size() < LIST_NAME_MAX ? name.size() : LIST_NAME_MAX;
  for (std::size_t i = 0; i < end; ++i) {
    char c = name[i];
    if (c == '*' || c == '\n') break;
    if (c != ' ' && c != '=') read += c;
  }
  return read;
}

std::string list_name_warning(const std::string &output) {
  std::size_t base = output.find_last_of("/\\");
  std::string name =
      base == std::string::npos ? output : output.substr(base + 1);
  std::string read = list_reads_name(name);
  // An empty string means the name reads back whole and needs no warning.
  if (read == name) return "";
  return "a list cannot name " + quoted_name(name) +
         " as written: adpack would read " +
         (read.empty() ? std::string("no name") : quoted_name(read)) +
         (name.size() > LIST_NAME_MAX ? " (a list line holds 253 bytes of it)"
                                      : "");
}
