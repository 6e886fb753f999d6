/*
 * Table-driven tests of parse_options, where each row gives the words after the program's name and
 * either the fields or the error text expected. The parse helper prepends "pdxdump" and builds a
 * null-terminated argv of pointers into the words, so each test keeps its own copy of the words
 * alive while it reads the options. Four parameterized suites cover flags and operands, the sound
 * options (wav, html and rate), song and bank together, and refused command lines with their exact
 * one-line error.
 */
#include "pdxdump/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Parses words as they follow the program's name on a command line. The
// options point into words, so the caller keeps them.
int parse(std::vector<std::string> &words, DumpOptions *options,
          std::string *error) {
  // The caller's vector is changed in place: the program's name is inserted at the front and stays
  // there.
  words.insert(words.begin(), "pdxdump");
  std::vector<char *> argv;
  // word.data() gives a writable char pointer, which the char ** parameter needs.
  for (std::string &word : words) argv.push_back(word.data());
  // argv ends with a null pointer like a real one, while the count passed excludes it.
  argv.push_back(nullptr);
  return parse_options(static_cast<int>(words.size()), argv.data(), options,
                       error);
}

struct OptionCase {
  std::vector<std::string> args;
  const char *bank;
  const char *extract_dir;
  bool all, json, help, version;
  // force defaults to false so that most rows can leave it out; rows that set it give a ninth
  // value.
  bool force = false;
};

// Rows show that options may follow the bank, that short flags group, that -x takes the rest of
// its word or the next argument, and that a valued long option takes the next word even when it
// starts with a dash. After "--" a dashed word is the bank.
const OptionCase kOptionCases[] = {
    {{"bank.pdx"}, "bank.pdx", nullptr, false, false, false, false},
    {{"-a", "b"}, "b", nullptr, true, false, false, false},
    {{"b", "--json", "--all"}, "b", nullptr, true, true, false, false},
    {{"-aj", "b"}, "b", nullptr, true, true, false, false},
    {{"-x", "out", "b"}, "b", "out", false, false, false, false},
    {{"-jxout", "b"}, "b", "out", false, true, false, false},
    {{"--extract", "out", "b"}, "b", "out", false, false, false, false},
    {{"b", "--extract=o=1"}, "b", "o=1", false, false, false, false},
    {{"--extract", "--json", "b"}, "b", "--json", false, false, false, false},
    {{"--", "-x"}, "-x", nullptr, false, false, false, false},
    {{"-a", "--", "--json"}, "--json", nullptr, true, false, false, false},
    {{"-"}, "-", nullptr, false, false, false, false},
    {{"--help"}, nullptr, nullptr, false, false, true, false},
    {{"b", "-h"}, "b", nullptr, false, false, true, false},
    {{"-V"}, nullptr, nullptr, false, false, false, true},
    {{"--version"}, nullptr, nullptr, false, false, false, true},
    {{"-afx", "out", "b"}, "b", "out", true, false, false, false, true},
    {{"b", "--force", "--extract=o"},
     "b",
     "o",
     false,
     false,
     false,
     false,
     true},
    {{"--force", "--html", "page.html", "b"},
     "b",
     nullptr,
     false,
     false,
     false,
     false,
     true},
};

class Options : public testing::TestWithParam<OptionCase> {};

TEST_P(Options, ParseAsDocumented) {
  const OptionCase &c = GetParam();
  // The row's words are copied because parse inserts into them, and the options point into the
  // copy, which lives until the checks end.
  std::vector<std::string> words = c.args;
  DumpOptions options;
  std::string error;
  ASSERT_EQ(parse(words, &options, &error), 0) << error;
  EXPECT_STREQ(options.bank, c.bank);
  EXPECT_STREQ(options.extract_dir, c.extract_dir);
  EXPECT_EQ(options.all, c.all);
  EXPECT_EQ(options.json, c.json);
  EXPECT_EQ(options.help, c.help);
  EXPECT_EQ(options.version, c.version);
  EXPECT_EQ(options.force, c.force);
}

INSTANTIATE_TEST_SUITE_P(Table, Options, testing::ValuesIn(kOptionCases));

struct SoundOptionCase {
  std::vector<std::string> args;
  bool wav;
  const char *html;
  unsigned rate;
};

// 15625 is the rate expected when --rate is absent, since parse_options starts from
// ADPCM_DEFAULT_RATE. "07813" shows that a leading zero is accepted, and that 1000 and 48000 are
// both in range.
const SoundOptionCase kSoundOptionCases[] = {
    {{"b"}, false, nullptr, 15625},
    {{"-x", "o", "--wav", "b"}, true, nullptr, 15625},
    {{"--html", "page.html", "b"}, false, "page.html", 15625},
    {{"b", "--html=-"}, false, "-", 15625},
    {{"--html", "-", "--rate", "1000", "b"}, false, "-", 1000},
    {{"--rate=48000", "b"}, false, nullptr, 48000},
    {{"--rate", "07813", "b"}, false, nullptr, 7813},
    // Help needs no bank, and no --extract for --wav.
    {{"--wav", "--help"}, true, nullptr, 15625},
};

class SoundOptions : public testing::TestWithParam<SoundOptionCase> {};

TEST_P(SoundOptions, ParseAsDocumented) {
  const SoundOptionCase &c = GetParam();
  std::vector<std::string> words = c.args;
  DumpOptions options;
  std::string error;
  ASSERT_EQ(parse(words, &options, &error), 0) << error;
  EXPECT_EQ(options.wav, c.wav);
  EXPECT_STREQ(options.html, c.html);
  EXPECT_EQ(options.rate, c.rate);
}

INSTANTIATE_TEST_SUITE_P(Table, SoundOptions,
                         testing::ValuesIn(kSoundOptionCases));

struct SongOptionCase {
  std::vector<std::string> args;
  const char *song;
  const char *bank;
  bool json;
};

// The third row shows --song taking "-j" as its song, while --json still sets json.
const SongOptionCase kSongOptionCases[] = {
    {{"--song", "s.mdx"}, "s.mdx", nullptr, false},
    {{"--song=s.mdx", "b.pdx", "-j"}, "s.mdx", "b.pdx", true},
    {{"b.pdx", "--json", "--song", "-j"}, "-j", "b.pdx", true},
};

class SongOptions : public testing::TestWithParam<SongOptionCase> {};

TEST_P(SongOptions, ParseAsDocumented) {
  const SongOptionCase &c = GetParam();
  std::vector<std::string> words = c.args;
  DumpOptions options;
  std::string error;
  ASSERT_EQ(parse(words, &options, &error), 0) << error;
  EXPECT_STREQ(options.song, c.song);
  EXPECT_STREQ(options.bank, c.bank);
  EXPECT_EQ(options.json, c.json);
}

INSTANTIATE_TEST_SUITE_P(Table, SongOptions,
                         testing::ValuesIn(kSongOptionCases));

struct RefusedCase {
  std::vector<std::string> args;
  const char *error;
};

// Each row should trip one rule, since parsing stops at the first error, and the expected text
// must match exactly. The rate rows cover each way set_rate refuses: too low, too high, empty,
// signed, trailing text and a digit string far past any integer's range.
const RefusedCase kRefusedCases[] = {
    {{}, "no bank given"},
    {{"-a", "--"}, "no bank given"},
    {{"--bogus", "b"}, "unknown option '--bogus'"},
    {{"-aq", "b"}, "unknown option '-q'"},
    {{"--al", "b"}, "unknown option '--al'"},
    {{"--all=1", "b"}, "option '--all' takes no value"},
    {{"a", "b"}, "one bank at a time: 'a' and 'b' given"},
    {{"--", "a", "--json"}, "one bank at a time: 'a' and '--json' given"},
    {{"b", "--extract"}, "--extract needs a directory"},
    {{"b", "-x"}, "-x needs a directory"},
    {{"--extract=", "b"}, "--extract needs a directory"},
    {{"-x", "o", "--extract", "p", "b"}, "--extract given twice"},
    {{"--\xff\n"}, "unknown option '--\\xff\\x0a'"},
    {{"--wav", "b"}, "--wav needs --extract"},
    {{"-f", "b"}, "--force needs --extract or --html"},
    {{"--force=1", "-x", "o", "b"}, "option '--force' takes no value"},
    {{"--list", "--force", "b"}, "--list takes only --json and --rate"},
    {{"b", "--html"}, "--html needs a file"},
    {{"--html=", "b"}, "--html needs a file"},
    {{"--html", "a", "--html", "c", "b"}, "--html given twice"},
    {{"-j", "--html", "-", "b"},
     "--json and --html - both want the standard output"},
    {{"b", "--rate"}, "--rate needs a rate in Hz"},
    {{"--rate", "999", "b"},
     "--rate takes a whole number of Hz from 1000 to 48000, not '999'"},
    {{"--rate=48001", "b"},
     "--rate takes a whole number of Hz from 1000 to 48000, not '48001'"},
    {{"--rate", "", "b"},
     "--rate takes a whole number of Hz from 1000 to 48000, not ''"},
    {{"--rate", "+8000", "b"},
     "--rate takes a whole number of Hz from 1000 to 48000, not '+8000'"},
    {{"--rate", "8000Hz", "b"},
     "--rate takes a whole number of Hz from 1000 to 48000, not '8000Hz'"},
    {{"b", "--song"}, "--song needs a song"},
    {{"--song=", "b"}, "--song needs a song"},
    {{"--song", "s", "--song", "t"}, "--song given twice"},
    {{"--song", "s", "--rate", "15625"},
     "--song takes only --json, --html and --force"},
    {{"--song", "s", "--list", "l"},
     "--song takes only --json, --html and --force"},
    {{"--song", "s", "-a"}, "--song takes only --json, --html and --force"},
    {{"--song", "s", "--wav", "-x", "o"},
     "--song takes only --json, --html and --force"},
    {{"--song", "s", "-f"}, "--force needs --extract or --html"},
    {{"--song", "s", "-j", "--html", "-"},
     "--json and --html - both want the standard output"},
    {{"--song", "s", "a", "b"}, "one bank at a time: 'a' and 'b' given"},
    {{"--rate", "99999999999999999999", "b"},
     "--rate takes a whole number of Hz from 1000 to 48000, not "
     "'99999999999999999999'"},
};

class RefusedOptions : public testing::TestWithParam<RefusedCase> {};

// Only the -1 result and the error text are checked; the options left after a refusal are not
// looked at.
TEST_P(RefusedOptions, SayWhy) {
  const RefusedCase &c = GetParam();
  std::vector<std::string> words = c.args;
  DumpOptions options;
  std::string error;
  EXPECT_EQ(parse(words, &options, &error), -1);
  EXPECT_EQ(error, c.error);
}

INSTANTIATE_TEST_SUITE_P(Table, RefusedOptions,
                         testing::ValuesIn(kRefusedCases));

}  // namespace
