/*
 * Tests the option parser through parse_adpcm_options itself. parse builds a real argv from words,
 * and accepted lines are compared field by field through describe's text. Refused lines must
 * return -1 with the exact message. A last test holds ADPCM_HELP and adpcm_option_names to each
 * other in both directions.
 */
#include "adpcm_tool/options.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Everything one parse returns, with a fresh default AdpcmOptions each time.
struct Parsed {
  int status = 0;
  std::string error;
  AdpcmOptions options;
};

Parsed parse(const std::vector<std::string> &arguments) {
  // "adpcm" stands in argv[0], which parse_adpcm_options skips.
  std::vector<std::string> words = {"adpcm"};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char *> argv;
  // argv points into words' own buffers, so words must outlive the call. word.data() gives the
  // non-const char* that the parser's signature asks for.
  for (std::string &word : words) argv.push_back(word.data());
  // A null ends argv as in a real one; argc counts only the words.
  argv.push_back(nullptr);
  Parsed parsed;
  parsed.status =
      parse_adpcm_options(static_cast<int>(words.size()), argv.data(),
                          &parsed.options, &parsed.error);
  return parsed;
}

// Every field, so that a case shows all that a parse set.
std::string describe(const AdpcmOptions &o) {
  std::ostringstream out;
  // Enums and bools print as numbers, which is enough to show a difference.
  out << "command " << o.command << ", inputs [";
  for (const std::string &input : o.inputs) out << input << ";";
  out << "], -o '" << o.output << "', -d '" << o.directory << "', rate "
      << o.rate << ", quality " << o.quality << ", force " << o.force
      << ", keep_dc " << o.keep_dc << ", settle " << o.settle << ", json "
      << o.json << ", gain " << o.fixed_gain << " " << o.gain_db << ", peak "
      << o.peak_given << " " << o.peak_db << ", together " << o.together
      << ", preview " << o.preview << ", lift " << o.lift_residue << ", list '"
      << o.list << "' " << o.first_slot << " " << o.first_slot_given
      << ", channel " << o.channel << ", trim " << o.trim << " " << o.trim_db
      << ", help " << o.help << ", version " << o.version;
  return out.str();
}

struct GoodCase {
  std::vector<std::string> arguments;
  AdpcmOptions expected;
};

// The command line, so that test listings are readable and stable.
std::string joined(const std::vector<std::string> &arguments) {
  // Builds the command line as written, starting with "adpcm".
  std::string line = "adpcm";
  for (const std::string &argument : arguments) line += " " + argument;
  return line;
}

// gtest finds this PrintTo by argument-dependent lookup and uses it to show a parameter, so each
// case appears as its command line.
void PrintTo(const GoodCase &c, std::ostream *out) {
  *out << joined(c.arguments);
}

// Designated initializers must follow AdpcmOptions' declaration order. Each unnamed field keeps
// its default, so a case lists only what the command line should change.
const GoodCase kGoodCases[] = {
    {{"encode", "x.wav"}, {.command = ADPCM_ENCODE, .inputs = {"x.wav"}}},
    {{"decode", "-f", "a.pcm", "b.pcm"},
     {.command = ADPCM_DECODE, .inputs = {"a.pcm", "b.pcm"}, .force = true}},
    {{"decode", "--rate", "7813", "-d", "out", "a.pcm"},
     {.command = ADPCM_DECODE,
      .inputs = {"a.pcm"},
      .directory = "out",
      .rate = 7813}},
    {{"encode", "--quality", "best", "--rate=10417", "--keep-dc", "--no-settle",
      "--json", "--force", "x.wav"},
     {.command = ADPCM_ENCODE,
      .inputs = {"x.wav"},
      .rate = 10417,
      .quality = ADPCM_QUALITY_BEST,
      .force = true,
      .keep_dc = true,
      .settle = false,
      .json = true}},
    {{"encode", "--peak", "-3", "x.wav"},
     {.command = ADPCM_ENCODE,
      .inputs = {"x.wav"},
      .peak_given = true,
      .peak_db = -3}},
    {{"encode", "--gain=+6.5", "-o", "out.pcm", "x.wav"},
     {.command = ADPCM_ENCODE,
      .inputs = {"x.wav"},
      .output = "out.pcm",
      .fixed_gain = true,
      .gain_db = 6.5}},
    // Options and files in any order once the command is given; after --,
    // and a lone -, files.
    {{"encode", "x.wav", "--quality=fast", "--", "-y.wav", "--json"},
     {.command = ADPCM_ENCODE,
      .inputs = {"x.wav", "-y.wav", "--json"},
      .quality = ADPCM_QUALITY_FAST}},
    {{"encode", "--quality", "exact", "x.wav"},
     {.command = ADPCM_ENCODE,
      .inputs = {"x.wav"},
      .quality = ADPCM_QUALITY_EXACT}},
    {{"decode", "-"}, {.command = ADPCM_DECODE, .inputs = {"-"}}},
    // --trim's value is attached or absent: a word after it is a file.
    {{"encode", "--trim", "x.wav"},
     {.command = ADPCM_ENCODE, .inputs = {"x.wav"}, .trim = true}},
    {{"encode", "--trim=-50", "x.wav", "--trim"},
     {.command = ADPCM_ENCODE,
      .inputs = {"x.wav"},
      .trim = true,
      .trim_db = -50}},
    {{"encode", "--trim", "50", "x.wav"},
     {.command = ADPCM_ENCODE, .inputs = {"50", "x.wav"}, .trim = true}},
    {{"encode", "--preview", "x.wav"},
     {.command = ADPCM_ENCODE, .inputs = {"x.wav"}, .preview = true}},
    {{"encode", "--channel", "right", "x.wav"},
     {.command = ADPCM_ENCODE, .inputs = {"x.wav"}, .channel = SOUND_RIGHT}},
    {{"encode", "--channel=left", "--channel=mix", "x.wav"},
     {.command = ADPCM_ENCODE, .inputs = {"x.wav"}, .channel = SOUND_MIX}},
    {{"encode", "--together", "--peak=-6", "x.wav", "y.wav"},
     {.command = ADPCM_ENCODE,
      .inputs = {"x.wav", "y.wav"},
      .peak_given = true,
      .peak_db = -6,
      .together = true}},
    {{"encode", "--lift-residue", "x.wav"},
     {.command = ADPCM_ENCODE, .inputs = {"x.wav"}, .lift_residue = true}},
    {{"encode", "--list", "kit.pdl", "x.wav"},
     {.command = ADPCM_ENCODE, .inputs = {"x.wav"}, .list = "kit.pdl"}},
    // The last of 96 slots, from either end.
    {{"encode", "--list=k", "--first-slot=95", "x.wav"},
     {.command = ADPCM_ENCODE,
      .inputs = {"x.wav"},
      .list = "k",
      .first_slot = 95,
      .first_slot_given = true}},
    // Help and version anywhere, without a command or files.
    {{"--help"}, {.help = true}},
    {{"-V"}, {.version = true}},
    {{"decode", "-h"}, {.command = ADPCM_DECODE, .help = true}},
};

class AdpcmOptionsGood : public testing::TestWithParam<GoodCase> {};

TEST_P(AdpcmOptionsGood, Parses) {
  Parsed parsed = parse(GetParam().arguments);
  // Stops before the field comparison when the parse failed, and shows the parser's message.
  ASSERT_EQ(parsed.status, 0) << parsed.error;
  // A mismatch shows both descriptions in full, so the changed field can be read off directly.
  EXPECT_EQ(describe(parsed.options), describe(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(Table, AdpcmOptionsGood,
                         testing::ValuesIn(kGoodCases));

struct BadCase {
  std::vector<std::string> arguments;
  const char *error;
};

// Each message is matched exactly, so rewording an error in options.cc means updating the row here
// too.
const BadCase kBadCases[] = {
    {{}, "no command: adpcm encode or adpcm decode"},
    {{"x.wav"}, "no command 'x.wav': adpcm encode or adpcm decode"},
    {{"encode"}, "no input file"},
    // The command comes first: an option before it is named.
    {{"--quality", "best", "encode", "x.wav"},
     "--quality comes before the command: the command comes first, as in "
     "adpcm encode [OPTIONS] IN... or adpcm decode [OPTIONS] IN.pcm..."},
    {{"-f", "decode", "a.pcm"},
     "-f comes before the command: the command comes first, as in "
     "adpcm encode [OPTIONS] IN... or adpcm decode [OPTIONS] IN.pcm..."},
    // A flag given a value.
    {{"encode", "--no-settle=x", "x.wav"}, "--no-settle takes no value"},
    {{"encode", "--force=yes", "x.wav"}, "--force takes no value"},
    {{"--help=x"}, "--help takes no value"},
    // encode's options with decode, which reports nothing but failures.
    {{"decode", "--json", "a.pcm"}, "--json is an option of adpcm encode"},
    {{"decode", "--no-settle", "a.pcm"},
     "--no-settle is an option of adpcm encode"},
    {{"decode", "--quality", "best", "a.pcm"},
     "--quality is an option of adpcm encode"},
    {{"encode", "--rate", "999", "x.wav"},
     "--rate takes a whole number of Hz from 1000 to 48000, not '999'"},
    {{"encode", "--rate=48001", "x.wav"},
     "--rate takes a whole number of Hz from 1000 to 48000, not '48001'"},
    {{"encode", "--rate", "1e4", "x.wav"},
     "--rate takes a whole number of Hz from 1000 to 48000, not '1e4'"},
    {{"encode", "--quality", "great", "x.wav"},
     "--quality is fast, good, best or exact, not 'great'"},
    {{"encode", "--peak", "1", "x.wav"},
     "--peak takes decibels from -60 to 0, not '1'"},
    {{"encode", "--gain", "1e1", "x.wav"},
     "--gain takes decibels from -60 to 60, not '1e1'"},
    {{"encode", "--gain", "3", "--peak", "-3", "x.wav"},
     "--gain and --peak cannot both be given"},
    {{"encode", "x.wav", "--rate"}, "--rate needs a value"},
    {{"encode", "--trim=1", "x.wav"},
     "--trim takes decibels from -120 to 0 (--trim=-50), not '1'"},
    {{"encode", "--trim=", "x.wav"},
     "--trim takes decibels from -120 to 0 (--trim=-50), not ''"},
    // A value as the next word would be a file: -50 is an option then.
    {{"encode", "--trim", "-50", "x.wav"}, "unknown option '-50'"},
    {{"encode", "--channel", "Left", "x.wav"},
     "--channel is left, right or mix, not 'Left'"},
    {{"decode", "--channel", "left", "a.pcm"},
     "--channel is an option of adpcm encode"},
    {{"decode", "--preview", "a.pcm"},
     "--preview is an option of adpcm encode"},
    {{"decode", "--trim", "a.pcm"}, "--trim is an option of adpcm encode"},
    {{"encode", "--together", "--gain", "3", "x.wav"},
     "--gain and --together cannot both be given (--gain is one gain for "
     "every input already)"},
    {{"encode", "--together=yes", "x.wav"}, "--together takes no value"},
    {{"encode", "-o", "a.pcm", "x.wav", "y.wav"},
     "-o names the output of one input, not of 2"},
    {{"encode", "-o", "a.pcm", "-d", "out", "x.wav"},
     "-o and -d cannot both be given"},
    {{"encode", "-o", "-", "x.wav"},
     "-o needs a file name (adpcm writes files, not the standard output)"},
    {{"decode", "-d", "", "a.pcm"}, "-d needs a directory"},
    {{"encode", "--bogus", "x.wav"}, "unknown option '--bogus'"},
    {{"encode", "-fo", "x.wav"}, "unknown option '-fo'"},
    {{"encode", "--lift-residue", "--gain=0", "x.wav"},
     "--gain and --lift-residue cannot both be given (--gain lifts nothing "
     "of its own)"},
    {{"encode", "--list=", "x.wav"}, "--list needs a file name"},
    {{"decode", "--list", "k", "a.pcm"}, "--list is an option of adpcm encode"},
    {{"encode", "--first-slot", "3", "x.wav"},
     "--first-slot numbers the slots of --list, which is not given"},
    {{"encode", "--list", "k", "--first-slot", "96", "x.wav"},
     "--first-slot takes a slot from 0 to 95, not '96'"},
    {{"encode", "--list", "k", "--first-slot", "-1", "x.wav"},
     "--first-slot takes a slot from 0 to 95, not '-1'"},
    {{"encode", "--list", "k", "--first-slot=+1", "x.wav"},
     "--first-slot takes a slot from 0 to 95, not '+1'"},
    {{"encode", "--list", "k", "--first-slot", "94", "x.wav", "y.wav", "z.wav"},
     "3 inputs from slot 94 would pass slot 95, the bank's last"},
};

void PrintTo(const BadCase &c, std::ostream *out) {
  *out << joined(c.arguments);
}

class AdpcmOptionsBad : public testing::TestWithParam<BadCase> {};

TEST_P(AdpcmOptionsBad, IsRefused) {
  Parsed parsed = parse(GetParam().arguments);
  // The status is checked separately, so a right message under a wrong status still fails.
  EXPECT_EQ(parsed.status, -1);
  EXPECT_EQ(parsed.error, GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(Table, AdpcmOptionsBad, testing::ValuesIn(kBadCases));

// A dash or two, then a letter: "-o", "--rate", not "-1" or "--".
bool is_option_word(const std::string &word) {
  // find_first_not_of gives the count of leading dashes, which must be 1 or 2 and followed by a
  // letter. "-1" and "-60" fail the letter test, and "--" gives npos and fails both.
  std::size_t letter = word.find_first_not_of('-');
  return letter >= 1 && letter <= 2 && letter < word.size() &&
         std::isalpha(static_cast<unsigned char>(word[letter]));
}

// Splits ADPCM_HELP at spaces, newlines, brackets, '|', ',' and parentheses. "[--rate", "-f," and
// "--trim[=DB]" thus give "--rate", "-f" and "--trim", and the "=DB" left over is not an option
// word.
std::vector<std::string> help_options() {
  std::vector<std::string> found;
  std::string word;
  // The loop also visits the terminating '\0', so the last word is checked before returning.
  for (const char *p = ADPCM_HELP;; ++p) {
    if (*p != '\0' && !std::strchr(" \n[]|,()", *p)) {
      word += *p;
      continue;
    }
    if (is_option_word(word)) found.push_back(word);
    word.clear();
    if (*p == '\0') return found;
  }
}

// Both directions are checked. Each name the parser takes must appear in the help, and each option
// word in the help must be a parser name that is not unknown after "encode".
TEST(AdpcmOptionsHelp, NamesEveryOptionAndNoOther) {
  std::vector<std::string> help = help_options();
  for (const std::string &name : adpcm_option_names())
    EXPECT_NE(std::find(help.begin(), help.end(), name), help.end())
        << name << " is not in the help";
  std::vector<std::string> names = adpcm_option_names();
  for (const std::string &word : help) {
    EXPECT_NE(std::find(names.begin(), names.end(), word), names.end())
        << "the help names " << word << ", which the parser does not take";
    // Only "unknown option" counts as a failure here. Other errors, such as a missing value for a
    // bare "--rate", are expected for a lone word.
    Parsed parsed = parse({"encode", word});
    EXPECT_EQ(parsed.error.find("unknown option"), std::string::npos)
        << word << ": " << parsed.error;
  }
}

}  // namespace
