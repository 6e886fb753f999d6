// The name lookup on a real file system: a name that names nothing as
// written is found in another case, or with its backslashes as slashes.
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/files.h"

namespace {

using adpack_test::snapshot;
using adpack_test::TempDir;
using adpack_test::TreeSnapshot;
using adpack_test::write_file;

struct LookupCase {
  const char *what;
  std::vector<std::string> files;  // a directory ends in a slash
  std::string name;
  std::string found;
  PlatformFileKind kind;
};

void PrintTo(const LookupCase &c, std::ostream *os) { *os << c.what; }

// ソ is 83 5C in Shift_JIS; あ is E3 81 82 in UTF-8, whose 82 would take
// the backslash after it as its second byte were the name Shift_JIS.
const std::string kSo = "\x83\x5C";
const std::string kA = "\xE3\x81\x82";
const std::string kLong(200, 'l');

const LookupCase kLookups[] = {
    {"backslash_leads_into_directory",
     {"sub/kick.pcm"},
     "sub\\kick.pcm",
     "sub/kick.pcm",
     PLATFORM_FILE_OTHER},
    {"backslash_and_another_case",
     {"sub/kick.pcm"},
     "SUB\\Kick.PCM",
     "sub/kick.pcm",
     PLATFORM_FILE_OTHER},
    {"name_with_backslash_wins",
     {"sub\\kick.pcm", "sub/kick.pcm"},
     "sub\\kick.pcm",
     "sub\\kick.pcm",
     PLATFORM_FILE_OTHER},
    {"name_with_backslash_in_another_case_wins",
     {"Sub\\Kick.pcm", "sub/kick.pcm"},
     "sub\\kick.pcm",
     "Sub\\Kick.pcm",
     PLATFORM_FILE_OTHER},
    {"backslash_before_a_slash",
     {"sub/deep/k.pcm"},
     "sub\\deep/k.pcm",
     "sub/deep/k.pcm",
     PLATFORM_FILE_OTHER},
    {"backslash_at_the_end",
     {"a/b/"},
     "a\\b\\",
     "a/b/",
     PLATFORM_FILE_DIRECTORY},
    {"shift_jis_second_byte",
     {"sub/" + kSo + ".pcm", "sub/\x83/.pcm"},
     "sub\\" + kSo + ".pcm",
     "sub/" + kSo + ".pcm",
     PLATFORM_FILE_OTHER},
    {"utf8_name",
     {kA + "/b.pcm"},
     kA + "\\b.pcm",
     kA + "/b.pcm",
     PLATFORM_FILE_OTHER},
    {"missing_directory_keeps_the_name",
     {"x.pcm"},
     "nodir\\x.pcm",
     "nodir\\x.pcm",
     PLATFORM_FILE_NONE},
    {"two_cases_in_the_directory",
     {"sub/K.pcm", "sub/k.pcm"},
     "sub\\K.PCM",
     "sub/K.PCM",
     PLATFORM_FILE_NONE},
    {"pieces_longer_together_than_an_entry",
     {kLong + "/" + kLong + "/x.pcm"},
     kLong + "\\" + kLong + "\\x.pcm",
     kLong + "/" + kLong + "/x.pcm",
     PLATFORM_FILE_OTHER},
};

class FindName : public testing::TestWithParam<LookupCase> {
 protected:
  std::string in_dir(const std::string &relative) const {
    return dir_.path().string() + "/" + relative;
  }
  TempDir dir_;
};

TEST_P(FindName, FindsWhatTheNameMeans) {
  const LookupCase &c = GetParam();
  for (const std::string &file : c.files) {
    if (file.back() == '/')
      std::filesystem::create_directories(dir_ / file);
    else
      write_file(dir_ / file, file);
  }
  std::string name = in_dir(c.name);
  std::string found(name.size(), '\0');
  platform_find_name(name.c_str(), found.data());
  EXPECT_EQ(found, in_dir(c.found));
  EXPECT_EQ(platform_file_kind(name.c_str()), c.kind);
}

std::string CaseName(const testing::TestParamInfo<LookupCase> &param) {
  return param.param.what;
}

INSTANTIATE_TEST_SUITE_P(Table, FindName, testing::ValuesIn(kLookups),
                         CaseName);

// A name that begins with a backslash begins at the root.
TEST(FindNameFromRoot, LeadingBackslashIsTheRoot) {
  TempDir dir;
  write_file(dir / "sub/kick.pcm", "k");
  std::string windows = dir.path().string() + "/sub/kick.pcm";
  std::replace(windows.begin(), windows.end(), '/', '\\');
  std::string found(windows.size(), '\0');
  platform_find_name(windows.c_str(), found.data());
  EXPECT_EQ(found, dir.path().string() + "/sub/kick.pcm");
}

// What is made goes where the backslash leads when the directory is there,
// and keeps its name where it is not.
TEST(MadeNames, GoWhereTheBackslashLeads) {
  TempDir dir;
  std::string base = dir.path().string() + "/";
  std::filesystem::create_directory(dir / "sub");
  PlatformFile file;
  ASSERT_EQ(platform_open((base + "SUB\\new.pdx").c_str(),
                          PLATFORM_OPEN_WRITE_KEEP, &file),
            PLATFORM_OK);
  platform_close(file);
  EXPECT_EQ(platform_open((base + "sub\\NEW.PDX").c_str(),
                          PLATFORM_OPEN_WRITE_NEW, &file),
            PLATFORM_EXISTS);
  ASSERT_EQ(platform_open((base + "nodir\\new.pdx").c_str(),
                          PLATFORM_OPEN_WRITE_NEW, &file),
            PLATFORM_OK);
  platform_close(file);
  EXPECT_EQ(platform_make_directory((base + "out\\").c_str()), 0);
  EXPECT_EQ(platform_make_directory((base + "sub\\made").c_str()), 0);
  TreeSnapshot expected = {{"sub", "dir"},
                           {"sub/new.pdx", "file:"},
                           {"sub/made", "dir"},
                           {"nodir\\new.pdx", "file:"},
                           {"out", "dir"}};
  EXPECT_EQ(snapshot(dir.path()), expected);
}

}  // namespace
