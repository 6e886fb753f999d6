/*
 * Table tests tie list_reads_name to the readings listed in kNameCases, one case per row. A
 * further test checks that list_name_warning looks only past the last '/' and adds the 253-byte
 * note only when the name is too long.
 */
#include "adpcm_tool/list_name.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

struct NameCase {
  std::string name;
  std::string read;  // what adpack reads of it
};

// Exactly LIST_NAME_MAX bytes long, the longest name that reads back whole.
const std::string k253(253, 'n');

// What parse_list_line makes of "0 = NAME".
const NameCase kNameCases[] = {
    {"kick.pcm", "kick.pcm"},
    {"open hat.pcm", "openhat.pcm"},
    {" hat.pcm", "hat.pcm"},
    {"a=b.pcm", "ab.pcm"},
    {"crash*2.pcm", "crash"},
    {"*.pcm", ""},
    {"tab\there.pcm", "tab\there.pcm"},
    {"line\nfeed.pcm", "line"},
    {k253, k253},
    {k253 + "x.pcm", k253},
    // Left out, spaces still count towards the line's bytes.
    {" " + k253, k253.substr(1)},
};

// Short and on one line, as a test's name.
void PrintTo(const NameCase &c, std::ostream *out) {
  // Long names print as their length and first byte, so that generated test names stay short.
  if (c.name.size() > 40) {
    *out << c.name.size() << " bytes from '" << c.name[0] << "'";
    return;
  }
  // Tabs and newlines are escaped so that each printed name stays on one line.
  for (char byte : c.name)
    *out << (byte == '\t'   ? "\\t"
             : byte == '\n' ? "\\n"
                            : std::string(1, byte));
}

class ListName : public testing::TestWithParam<NameCase> {};

TEST_P(ListName, ReadsAsAdpackDoes) {
  EXPECT_EQ(list_reads_name(GetParam().name), GetParam().read);
}

INSTANTIATE_TEST_SUITE_P(Table, ListName, testing::ValuesIn(kNameCases));

TEST(ListNameWarning, NamesTheLastComponentOnly) {
  // The space lies in the directory part, which a list beside the file never names, so no warning
  // is given.
  EXPECT_EQ(list_name_warning("my kit/kick.pcm"), "");
  EXPECT_EQ(list_name_warning("kit/open hat.pcm"),
            "a list cannot name 'open hat.pcm' as written: adpack would read "
            "'openhat.pcm'");
  EXPECT_EQ(list_name_warning("*.pcm"),
            "a list cannot name '*.pcm' as written: adpack would read no "
            "name");
  EXPECT_EQ(list_name_warning(k253 + "x.pcm"),
            "a list cannot name '" + k253 +
                "x.pcm' as written: adpack would read '" + k253 +
                "' (a list line holds 253 bytes of it)");
}

}  // namespace
