/*
 * Table-driven checks of kit_list_name, with direct checks of kit_list_file and kit_list_text.
 * Each NameCase pairs a list path and a sample path with either the name expected or, when that is
 * empty, the exact reason for refusal. The cases cover shared folders, "." and doubled or mixed
 * separators, climbing with "..", mixed absolute and relative paths, and names with spaces or
 * wildcards that the list would read otherwise.
 */
#include "adpcm_tool/kit_list.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct NameCase {
  std::string list, sample;
  std::string name;  // or empty: refused with why
  std::string why;
};

const NameCase kNameCases[] = {
    {"kit.pdl", "kick.pcm", "kick.pcm", ""},
    {"kit.pdl", "./out/kick.pcm", "out/kick.pcm", ""},
    {"kit/kit.pdl", "kit/kick.pcm", "kick.pcm", ""},
    {"a/kit/kit.pdl", "a/samples/kick.pcm", "../samples/kick.pcm", ""},
    {"kit//kit.pdl", "kit\\kick.pcm", "kick.pcm", ""},
    {"/tmp/k/kit.pdl", "/tmp/k/x/kick.pcm", "x/kick.pcm", ""},
    // A folder named like the sample is not the sample.
    {"kick.pcm/kit.pdl", "kick.pcm", "../kick.pcm", ""},
    {"../kit.pdl", "../kick.pcm", "kick.pcm", ""},
    {"../kit.pdl", "kick.pcm", "",
     "cannot name 'kick.pcm' from the list's folder, which is reached "
     "through '..'"},
    {"/tmp/kit.pdl", "kick.pcm", "",
     "cannot name 'kick.pcm' from the list's folder: give the list and the "
     "outputs both relative or both absolute"},
    {"kit.pdl", "open hat.pcm", "",
     "a list cannot name 'open hat.pcm': adpack would read 'openhat.pcm'"},
    {"kit.pdl", "my kit/hat.pcm", "",
     "a list cannot name 'my kit/hat.pcm': adpack would read 'mykit/hat.pcm'"},
    {"kit.pdl", "*.pcm", "",
     "a list cannot name '*.pcm': adpack would read "
     "no name"},
};

class KitListName : public testing::TestWithParam<NameCase> {};

TEST_P(KitListName, FromTheListsFolder) {
  std::string name = "unset", why;
  bool named = kit_list_name(GetParam().list, GetParam().sample, &name, &why);
  // Success must match exactly the cases that give an expected name; on a mismatch the reason is
  // printed.
  EXPECT_EQ(named, !GetParam().name.empty()) << why;
  // On success the name is compared, and on refusal the reason, against the table's text.
  EXPECT_EQ(named ? name : why, named ? GetParam().name : GetParam().why);
}

INSTANTIATE_TEST_SUITE_P(Table, KitListName, testing::ValuesIn(kNameCases));

TEST(KitList, FileGainsPdlAsAdpackLooksForIt) {
  EXPECT_EQ(kit_list_file("kit"), "kit.pdl");
  EXPECT_EQ(kit_list_file("my.kit/drums"), "my.kit/drums.pdl");
  // A name whose last component already has a dot keeps it, even a leading one.
  EXPECT_EQ(kit_list_file("drums.lst"), "drums.lst");
  EXPECT_EQ(kit_list_file(".kit"), ".kit");
}

TEST(KitList, TextNumbersTheSlotsFromTheFirst) {
  EXPECT_EQ(kit_list_text({"a.pcm", "b/c.pcm"}, 94),
            "94 = a.pcm\n95 = b/c.pcm\n");
  EXPECT_EQ(kit_list_text({}, 0), "");
}

}  // namespace
