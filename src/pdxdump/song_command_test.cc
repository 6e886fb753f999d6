// pdxdump --song as a user runs it: the real program, in a scratch
// directory, its two streams compared byte for byte.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "pdxdump/hand_made_bank.h"
#include "support/files.h"
#include "support/process.h"
#include "support/song_writer.h"

namespace {

using adpack_test::read_file;
using adpack_test::run;
using adpack_test::RunResult;
using adpack_test::SongTrack;
using adpack_test::TempDir;
using adpack_test::write_file;
using adpack_test::write_song;

// Channel P plays slot 0; the title is Shift_JIS.
std::string song_naming(const std::string &bank) {
  // Nine tracks that only end, but the ninth, index 8, plays note 0: the report calls that track
  // channel P and the mode standard, 9 channels.
  std::vector<std::string> tracks(9, SongTrack().end().bytes());
  tracks[8] = SongTrack().note(0).end().bytes();
  // The title's bytes go in as they stand; the text report expects them converted to UTF-8, and
  // the JSON also keeps them as hex in title_bytes.
  return write_song("\x89\xCC test", bank, tracks).bytes;
}

// One bank for every case: slot 0 holds 100 bytes from offset 768, and the file ends right after
// them, at 768 + 100 = 868 bytes.
const std::string kBank = hand_made_bank({{0, 768, 100}}, 868);
// 100 bytes of ADPCM decode to 200 samples, two to a byte, and 200 / 15625 Hz is 0.0128 s, shown
// as 0.013 s.
const std::string kPlayed =
    "slot 0: 100 bytes, 0.013 s at F4 15625 Hz ADPCM; channel P\n";
// With no bank read, the slot line gives only the channels that play it, with no size or duration.
const std::string kUnchecked = "slot 0: channel P\n";

// The whole text report expected for songs/s.mdx; only the bank line, the slot line and the
// findings differ between cases, and findings bring their own leading blank line.
std::string report(const std::string &bank, const std::string &slot,
                   const std::string &findings = "") {
  return "song:   'songs/s.mdx'\n"
         "title:  \xE6\xAD\x8C test\n"
         "mode:   standard, 9 channels\n"
         "bank:   " +
         bank +
         "\n\n"
         "channel P: 1 note; slot 0; F4 15625 Hz ADPCM\n\n" +
         slot + findings;
}

struct LookUpCase {
  const char *title;
  std::string named;               // by the song
  std::vector<std::string> files;  // banks made, from the scratch directory
  std::vector<std::string> args;   // after --song songs/s.mdx
  // 0 when the bank is found or none is named, 1 when a problem is reported, 2 when something
  // given cannot be read.
  int status;
  std::string out, err;
};

// Every file made holds kBank. A bank in the current directory is not taken for one beside the
// song; a bank given after the song wins whatever the song names; a song naming kit.pdx finds
// KIT.PDX with no second .PDX added. A given bank that cannot be read leaves standard output
// empty.
const LookUpCase kLookUpCases[] = {
    {"named as it is",
     "KIT.PDX",
     {"songs/KIT.PDX"},
     {},
     0,
     report("'songs/KIT.PDX', beside the song; the song names 'KIT.PDX'",
            kPlayed),
     ""},
    {".PDX added, found in another letter case",
     "kit",
     {"songs/Kit.Pdx"},
     {},
     0,
     report("'songs/Kit.Pdx', beside the song; the song names 'kit'", kPlayed),
     ""},
    {"no .PDX added to .pdx",
     "kit.pdx",
     {"songs/KIT.PDX"},
     {},
     0,
     report("'songs/KIT.PDX', beside the song; the song names 'kit.pdx'",
            kPlayed),
     ""},
    {"Shift_JIS bytes as they stand",
     "\x83\x5c",
     {"songs/\x83\x5c.PDX"},
     {},
     0,
     report("'songs/\xE3\x82\xBD.PDX', beside the song; the song names "
            "'\xE3\x82\xBD'",
            kPlayed),
     ""},
    {"beside the song, not in the current directory",
     "kit",
     {"kit.PDX"},
     {},
     1,
     report("none: the song names 'kit', which is not beside it", kUnchecked,
            "\nproblem: the song names 'kit', which is not beside it: there "
            "is no 'songs/kit.PDX' in any letter case\n"),
     ""},
    {"the bank given wins",
     "kit",
     {"mine.pdx"},
     {"mine.pdx"},
     0,
     report("'mine.pdx', as given; the song names 'kit'", kPlayed),
     ""},
    {"no bank named",
     "",
     {"songs/.PDX"},
     {},
     0,
     report("none: the song names no bank", kUnchecked,
            "\nnote: the song names no bank, so its PCM notes play whatever "
            "bank the player holds\n"),
     ""},
    {"no bank named, one given",
     "",
     {"mine.pdx"},
     {"mine.pdx"},
     0,
     report("'mine.pdx', as given; the song names no bank", kPlayed),
     ""},
    {"the bank given cannot be read",
     "kit",
     {"songs/kit.pdx"},
     {"nope.pdx"},
     2,
     "",
     "pdxdump: cannot read 'nope.pdx': No such file or directory\n"},
};

// Lets googletest print a failing case by its title rather than as the struct's raw bytes.
void PrintTo(const LookUpCase &c, std::ostream *os) { *os << c.title; }

class SongLookUp : public testing::TestWithParam<LookUpCase> {};

TEST_P(SongLookUp, FindsTheBankAsPlayersDo) {
  const LookUpCase &c = GetParam();
  TempDir tmp;
  // The song always lies in songs/, so "beside the song" means songs/, not the scratch directory
  // the program runs in.
  write_file(tmp / "songs/s.mdx", song_naming(c.named));
  for (const std::string &file : c.files) write_file(tmp / file, kBank);
  std::vector<std::string> argv = {PDXDUMP_PROGRAM, "--song", "songs/s.mdx"};
  argv.insert(argv.end(), c.args.begin(), c.args.end());
  // Running in the scratch directory makes the relative names resolve there, and the locale the
  // program sees is fixed to C.
  RunResult r = run({.argv = argv, .cwd = tmp.path(), .locale = "C"});
  EXPECT_EQ(r.exit_status, c.status) << r.describe();
  EXPECT_EQ(r.out, c.out);
  EXPECT_EQ(r.err, c.err);
}

// Makes a test name of letters, digits and underscores only: "no bank named, one given" becomes
// "no_bank_named__one_given". The cast keeps bytes at or above 0x80 from reaching isalnum as
// negative values.
std::string case_name(const testing::TestParamInfo<LookUpCase> &param) {
  std::string name = param.param.title;
  for (char &c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Table, SongLookUp, testing::ValuesIn(kLookUpCases),
                         case_name);

// A song that cannot be checked says why on standard error alone.
TEST(SongCommand, FailsWithStatusTwoOnASongItCannotRead) {
  TempDir tmp;
  // The explicit length, 20, keeps the zero bytes that would end a C string.
  write_file(tmp / "lzx.mdx",
             std::string("T\r\n\x1akit\0\0\0\0\0LZX\0\0\0\0", 20));
  // No byte 1A anywhere; the message counts the file's 25 bytes, 23 of title text and then CR LF.
  write_file(tmp / "torn.mdx", "a title that never ends\r\n");
  write_file(tmp / "kit.pdx", kBank);
  // A directory stands where sub.mdx's bank would be, so reading the bank fails with the system's
  // reason.
  std::filesystem::create_directory(tmp / "sub.PDX");
  write_file(tmp / "sub.mdx", song_naming("sub"));
  // Every row must exit with 2 and print nothing on standard output; a song that cannot be read
  // leaves no page even when --html asks for one, as the check after the loop confirms.
  struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"--song", "lzx.mdx"},
       "pdxdump: 'lzx.mdx' is compressed (LZX): decompress it, then check "
       "the song it gives\n"},
      {{"--song", "torn.mdx", "kit.pdx"},
       "pdxdump: 'torn.mdx' is no song: no end of the title (1A) in the "
       "file's 25 bytes\n"},
      {{"--song", "none.mdx"},
       "pdxdump: cannot read 'none.mdx': No such file or directory\n"},
      {{"--song", "sub.mdx"},
       "pdxdump: cannot read 'sub.PDX': Is a directory\n"},
      {{"--song", "sub.mdx", "--all"},
       "pdxdump: --song takes only --json, --html and --force\nTry 'pdxdump "
       "--help' for more.\n"},
      {{"--song", "lzx.mdx", "--html", "p.html"},
       "pdxdump: 'lzx.mdx' is compressed (LZX): decompress it, then check "
       "the song it gives\n"},
      {{"--song", "none.mdx", "--html", "p.html"},
       "pdxdump: cannot read 'none.mdx': No such file or directory\n"},
  };
  for (const auto &c : cases) {
    std::vector<std::string> argv = {PDXDUMP_PROGRAM};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    RunResult r = run({.argv = argv, .cwd = tmp.path(), .locale = "C"});
    EXPECT_EQ(r.exit_status, 2) << c.args[1];
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
  }
  EXPECT_FALSE(std::filesystem::exists(tmp / "p.html"));
}

// The song names kit and no bank exists: the JSON gives the name looked for beside the song, marks
// slot 0 no_bank, and lists the one problem with no notes.
const char kMissingJson[] = R"json({
  "song": "songs/s.mdx",
  "title": "歌 test", "title_bytes": "89cc2074657374",
  "mode": "standard", "channel_count": 9,
  "bank": {"source": "not_beside", "file": "songs/kit.PDX", "named": "kit"},
  "channels": [
    {"channel": "P", "notes": 1, "slots": [{"table": 0, "slot": 0}], "rates": [{"code": 4, "hz": 15625, "kind": "adpcm"}]}
  ],
  "slots": [
    {"table": 0, "slot": 0, "state": "no_bank", "channels": ["P"]}
  ],
  "problems": [
    {"kind": "bank_not_beside", "text": "the song names 'kit', which is not beside it: there is no 'songs/kit.PDX' in any letter case"}
  ],
  "notes": []
}
)json";

TEST(SongCommand, GivesTheReportAsJson) {
  TempDir tmp;
  write_file(tmp / "songs/s.mdx", song_naming("kit"));
  // The --song=name form is taken as well as --song name.
  RunResult r = run({.argv = {PDXDUMP_PROGRAM, "--json", "--song=songs/s.mdx"},
                     .cwd = tmp.path(),
                     .locale = "C"});
  EXPECT_EQ(r.exit_status, 1) << r.describe();
  EXPECT_EQ(r.out, kMissingJson);
  EXPECT_EQ(r.err, "");
}

// A 16-channel song, damaged, against a bank whose sample the standard
// mode would cut: the damage is a problem, the cut is not.
TEST(SongCommand, ReadsA16ChannelSongIn8VoiceMode) {
  // Sixteen tracks; the first carries the command that puts the song in 8-voice mode, and the
  // tenth, index 9, is reported as channel Q.
  TempDir tmp;
  std::vector<std::string> tracks(16, SongTrack().end().bytes());
  tracks[0] = SongTrack().eight_voice().end().bytes();
  // Rate 5 is reported as F5 16-bit PCM; the track has no end, so the two bytes E7 05 come last
  // and are reported as a command of unknown length.
  tracks[9] = SongTrack().rate(5).note(0).raw("\xE7\x05").bytes();
  write_file(tmp / "s.mdx", write_song("T", "kit", tracks).bytes);
  // 70000 bytes is past the 65280 a standard-mode song may stop after; 8-voice mode plays it
  // whole, 35000 two-byte samples at 15625 Hz giving the 2.240 s expected.
  write_file(tmp / "kit.pdx", hand_made_bank({{0, 768, 70000}}, 768 + 70000));
  RunResult r = run({.argv = {PDXDUMP_PROGRAM, "--song", "s.mdx"},
                     .cwd = tmp.path(),
                     .locale = "C"});
  EXPECT_EQ(r.exit_status, 1) << r.describe();
  EXPECT_EQ(r.err, "");
  EXPECT_NE(r.out.find("mode:   8-voice, 16 channels\n"), std::string::npos);
  EXPECT_NE(r.out.find("\nchannel Q: 1 note; slot 0 of table 0; F5 15625 Hz "
                       "16-bit PCM\n"),
            std::string::npos);
  const std::string end =
      "\ntable 0 slot 0: 70000 bytes, 2.240 s at F5 15625 Hz 16-bit PCM; "
      "channel Q\n\n"
      "problem: channel Q at 0x0041: extension command E7 05 of unknown "
      "length\n";
  // The report must end with the slot line and the one problem, so the sample's length adds
  // nothing after them.
  EXPECT_TRUE(r.out.ends_with(end)) << r.out;
}

// The bank alone: the long sample's note in the page too.
TEST(SongCommand, ThePageNotesASampleTheStandardModeCuts) {
  TempDir tmp;
  // 65281 bytes, one more than 65280, earns the page its note; a note is no problem, so the status
  // stays 0.
  write_file(tmp / "long.pdx", hand_made_bank({{0, 768, 65281}}, 768 + 65281));
  RunResult r = run({.argv = {PDXDUMP_PROGRAM, "--html", "-", "long.pdx"},
                     .cwd = tmp.path(),
                     .locale = "C"});
  EXPECT_EQ(r.exit_status, 0) << r.describe();
  EXPECT_NE(r.out.find("<li class=\"note\"><strong>note:</strong> slot 0 has "
                       "65281 bytes: a song in the standard mode may stop "
                       "after 65280 of them, as some drivers do; the 8-voice "
                       "mode plays it whole</li>\n"),
            std::string::npos);
}

// The page of the bank as the song plays it: to a file beside the song's
// report, or alone to the standard output; never without a bank.
TEST(SongCommand, DrawsThePageOfTheBankAsTheSongPlaysIt) {
  TempDir tmp;
  write_file(tmp / "songs/s.mdx", song_naming("kit"));
  // The file is KIT.pdx while the song names kit: it is found in another letter case, and the
  // report and page show the name as found.
  write_file(tmp / "songs/KIT.pdx", kBank);
  RunResult r = run({.argv = {PDXDUMP_PROGRAM, "--song", "songs/s.mdx",
                              "--html", "page.html"},
                     .cwd = tmp.path(),
                     .locale = "C"});
  EXPECT_EQ(r.exit_status, 0) << r.describe();
  EXPECT_EQ(r.out,
            report("'songs/KIT.pdx', beside the song; the song names 'kit'",
                   kPlayed) +
                "wrote page.html: the page\n");
  EXPECT_EQ(r.err, "");
  // value() throws if the page was never written, failing the test at once.
  const std::string page = read_file(tmp / "page.html").value();
  EXPECT_NE(page.find("<h1>songs/KIT.pdx</h1>"), std::string::npos);
  EXPECT_NE(page.find("<li>title <b>\xE6\xAD\x8C test</b></li>"),
            std::string::npos);
  EXPECT_NE(page.find("<li>played by <b>channel P</b></li>"),
            std::string::npos);
  EXPECT_NE(page.find("<p class=\"ok\">F4 15625 Hz ADPCM: 0.013 s</p>\n"
                      "<audio controls preload=\"metadata\" "
                      "id=\"audio-0-f4\" src=\"data:audio/wav;base64,"),
            std::string::npos);

  // With - as the page's name, standard output must hold exactly the page file's bytes and no
  // report.
  RunResult out =
      run({.argv = {PDXDUMP_PROGRAM, "--song", "songs/s.mdx", "--html", "-"},
           .cwd = tmp.path(),
           .locale = "C"});
  EXPECT_EQ(out.exit_status, 0) << out.describe();
  EXPECT_EQ(out.out, page);

  // The page is there already; a song that names no bank has none to draw.
  RunResult again = run({.argv = {PDXDUMP_PROGRAM, "--song", "songs/s.mdx",
                                  "--html", "page.html"},
                         .cwd = tmp.path(),
                         .locale = "C"});
  // An existing page file stops the run with status 2 before any report is printed.
  EXPECT_EQ(again.exit_status, 2);
  EXPECT_EQ(again.out, "");
  EXPECT_EQ(again.err,
            "pdxdump: 'page.html' exists already; it is left as it is\n");
  // A song naming no bank has no bank to draw a page from, so the run refuses and makes no file.
  write_file(tmp / "none.mdx", song_naming(""));
  RunResult none = run(
      {.argv = {PDXDUMP_PROGRAM, "--song", "none.mdx", "--html", "none.html"},
       .cwd = tmp.path(),
       .locale = "C"});
  EXPECT_EQ(none.exit_status, 2);
  EXPECT_EQ(none.out, "");
  EXPECT_EQ(none.err,
            "pdxdump: the song names no bank, so there is no page to draw: "
            "give the bank after the song\n");
  EXPECT_FALSE(std::filesystem::exists(tmp / "none.html"));
}

}  // namespace
