// pdxdump --list through the real program, in a scratch directory that holds
// the samples a musician would have: each list gives the report lines it
// must, and the check never touches a file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "pdxdump/hand_made_bank.h"
#include "pdxdump/sound_file.h"
#include "support/files.h"
#include "support/process.h"

namespace {

using adpack_test::read_file;
using adpack_test::run;
using adpack_test::RunResult;
using adpack_test::TempDir;
using adpack_test::write_file;

const std::string kRiffHead = std::string("RIFF\x24\x00\x00\x00WAVEfmt ", 16);

// The samples: kick.pcm of 100 bytes, a WAV file, an empty one, one whose
// name holds a blank, one in capitals, a directory and a FIFO.
class ListCheck : public testing::Test {
 protected:
  // Every sample is cut from one 100-byte ramp that repeats 15 values, so kick.pcm gives the "100
  // bytes" in the reports, and the 40- and 30-byte cuts give "30 bytes" for SNARE.PCM. Offsets
  // then add up plainly: the 768-byte table plus 100 is the 868 the cases expect. Nothing ever
  // writes to the FIFO, and opening it for reading would wait for a writer, so the case naming it
  // also shows that the check still finishes.
  void SetUp() override {
    std::string adpcm;
    for (int i = 0; i < 100; ++i) adpcm += static_cast<char>(0x11 * (i % 15));
    write_file(dir_ + "/kick.pcm", adpcm);
    write_file(dir_ + "/kick.wav", kRiffHead);
    write_file(dir_ + "/empty.pcm", "");
    write_file(dir_ + "/My Kick.pcm", adpcm.substr(0, 40));
    write_file(dir_ + "/SNARE.PCM", adpcm.substr(0, 30));
    std::filesystem::create_directory(dir_ + "/drums");
    ::mkfifo((dir_ + "/pipe").c_str(), 0600);
  }

  // Each call overwrites bos.pdl, so every case runs against the same samples with only its own
  // list. The list is named "bos", without an extension, so the ".pdl" lookup is taken each time;
  // options go between --list and the name.
  RunResult check(const std::string &list,
                  std::vector<std::string> options = {}) {
    write_file(dir_ + "/bos.pdl", list);
    std::vector<std::string> argv = {PDXDUMP_PROGRAM, "--list"};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.push_back("bos");
    return run({.argv = argv, .cwd = dir_, .locale = "C"});
  }

  // tmp_ must stay declared above dir_: members are built in declaration order, and dir_'s
  // initializer reads tmp_.path().
  TempDir tmp_;
  std::string dir_ = tmp_.path().string();
};

// status is the expected exit status. Across these cases it is 1 whenever the report holds a
// problem, even one that does not stop adpack (the FIFO, a skipped entry), and 0 when there are
// only notes.
struct LineCase {
  std::string list;
  std::vector<std::string> lines;  // each must be a whole line of the report
  int status;
  std::vector<std::string> absent = {};  // nowhere in the report
};

bool has_line(const std::string &text, const std::string &line) {
  return ("\n" + text).find("\n" + line + "\n") != std::string::npos;
}

TEST_F(ListCheck, SaysWhatAdpackMakesOfEachLine) {
  // Appended to the text of each problem at which adpack would end the run.
  const std::string stops = " (adpack stops here)";
  // The numbers in these cases: the table is 96 slots of 8 bytes, so 768 bytes. One 100-byte
  // sample makes a bank of 868. The seconds fit two samples per byte: 200 samples at 15625 Hz is
  // 0.0128, shown as 0.013. Slots are read as 32-bit values: 4294967297 is 2^32 + 1 and becomes 1,
  // while 2147483648 becomes -2147483648. A read holds at most 255 bytes: "* " and 300 x's make
  // 302 bytes in two pieces. "* " and 253 x's fill one read exactly, so the text after them is
  // piece 2.
  const LineCase cases[] = {
      {"0 = kick.pcm\n",
       {"line 1: slot 0 'kick.pcm', 100 bytes at offset 768",
        "slots used:                     1",
        "distinct samples:               1",
        "bank size:                    868",
        "seconds at 15625 Hz:        0.013"},
       0},
      // The five silent mistakes.
      {"\xef\xbb\xbf"
       "0 = kick.pcm\n1 = kick.pcm\n",
       {"line 1: skipped", "line 2: slot 1 'kick.pcm', 100 bytes at offset 768",
        "problem: line 1: adpack skips this line, which looks like an entry: "
        "it begins with a UTF-8 byte-order mark"},
       1},
      {" 0 = kick.pcm\n",
       {"line 1: skipped",
        "problem: line 1: adpack skips this line, which looks like an entry: "
        "it begins with blanks or tabs"},
       1},
      {"0 = kick.pcm\t* the kick\n",
       {"line 1: slot 0 'kick.pcm\\x09', refused",
        "problem: line 1: 'kick.pcm\\x09' names no file in the current "
        "directory" +
            stops,
        "note: line 1: the name 'kick.pcm\\x09' holds a tab"},
       1},
      {"0 =\tkick.pcm\n",
       {"line 1: slot 0 '\\x09kick.pcm', refused",
        "note: line 1: the name '\\x09kick.pcm' holds a tab"},
       1},
      {"0 = My Kick.pcm\n",
       {"problem: line 1: 'MyKick.pcm' names no file in the current "
        "directory" +
            stops,
        "note: line 1: blanks or '=' are removed from the name: "
        "'My Kick.pcm' is read as 'MyKick.pcm'"},
       1},
      {"0 = kick.wav\n",
       {"line 1: slot 0 'kick.wav', 16 bytes at offset 768",
        "note: line 1: 'kick.wav' begins like a WAV file, not ADPCM: its "
        "bytes play as noise; make the sample with 'adpcm encode'"},
       0},
      // Sharing, letter case, spellings, slots given twice, empty samples.
      {"0 = kick.pcm\n* toms\n\n5 = kick.pcm\n",
       {"line 2: skipped", "line 3: skipped",
        "line 4: slot 5 'kick.pcm', the copy of slot 0 (line 1)",
        "slots used:                     2",
        "distinct samples:               1"},
       0},
      {"3 = snare.pcm\n",
       {"line 1: slot 3 'snare.pcm', found as 'SNARE.PCM', 30 bytes at offset "
        "768"},
       0},
      {"0 = kick.pcm\n1 = ./kick.pcm\n",
       {"line 2: slot 1 './kick.pcm', 100 bytes at offset 868",
        "note: line 2: './kick.pcm' is the file of 'kick.pcm' (line 1) spelt "
        "another way: adpack stores it twice"},
       0},
      {"0 = kick.pcm\n0 = empty.pcm\n",
       {"line 2: slot 0 'empty.pcm', 0 bytes at offset 868",
        "note: line 2: 'empty.pcm' is empty: slot 0 holds no sound",
        "note: line 2: slot 0 is given again (line 1); this line wins",
        "slots used:                     1",
        "bank size:                    868"},
       0},
      // Slots.
      {"96 = kick.pcm\n",
       {"problem: line 1: slot 96 is outside 0 to 95" + stops},
       1},
      {"2147483648 = kick.pcm\n",
       {"line 1: slot -2147483648 'kick.pcm', refused",
        "problem: line 1: slot 2147483648 is read as -2147483648, which is "
        "outside 0 to 95" +
            stops},
       1},
      {"4294967297 = kick.pcm\n",
       {"line 1: slot 1 'kick.pcm', 100 bytes at offset 768",
        "note: line 1: slot 4294967297 is read as 1"},
       0},
      {"\x82\x4f = kick.pcm\n",
       {"problem: line 1: adpack skips this line, which looks like an entry: "
        "its slot is written in full-width digits"},
       1},
      // Names that are no sample.
      {"0 = kick.pcm\n1 = drums\n2 = nothing.pcm\n",
       {"problem: line 2: 'drums' is a directory, not a sample" + stops,
        "problem: line 3: 'nothing.pcm' names no file in the current "
        "directory"},
       1},
      {"0 = pipe\n",
       {"line 1: slot 0 'pipe', 0 bytes at offset 768",
        "problem: line 1: 'pipe' is a FIFO or a device, not a sample: adpack "
        "copies 0 bytes of it"},
       1},
      {"0 = bos.pdx\n",
       {"problem: line 1: 'bos.pdx' is the bank itself" + stops},
       1},
      {"0 =\n",
       {"line 1: slot 0 '', refused",
        "problem: line 1: the name is empty, and names no file" + stops},
       1},
      // What the text-mode reading does to the bytes.
      {"0 = kick.pcm\r\n1 = ki\rck.pcm\r\n",
       {"line 2: slot 1 'kick.pcm', the copy of slot 0 (line 1)"},
       0},
      {"0 = kick.pcm\n\x1a"
       "1 = drums\n",
       {"slots used:                     1"},
       0},
      {"* " + std::string(300, 'x') + "\n0 = kick.pcm\n",
       {"line 1: skipped", "line 1 (piece 2): skipped",
        "line 2: slot 0 'kick.pcm', 100 bytes at offset 768",
        "note: line 1: the line holds 302 bytes: adpack reads it as 2 lines "
        "of at most 255 bytes"},
       0},
      {"* " + std::string(253, 'x') + "3 = kick.pcm\n",
       {"line 1 (piece 2): slot 3 'kick.pcm', 100 bytes at offset 768"},
       0},
      // A line that fills a read exactly leaves only its line feed for the
      // next: one line still, not two.
      {"* " + std::string(253, 'x') + "\n0 = kick.pcm\n",
       {"line 1: skipped",
        "line 2: slot 0 'kick.pcm', 100 bytes at offset 768"},
       0,
       {"piece", "the line holds"}},
      {"* " + std::string(508, 'x') + "\n",
       {"line 1: skipped", "line 1 (piece 2): skipped",
        "note: line 1: the line holds 510 bytes: adpack reads it as 2 lines "
        "of at most 255 bytes"},
       0,
       {"piece 3"}},
      {"",
       {"slots used:                     0",
        "bank size:                    768"},
       0},
  };
  // Every case rewrites bos.pdl in the same directory. Standard error stays empty even when the
  // status is 1, since problems go into the report itself.
  for (const LineCase &c : cases) {
    RunResult r = check(c.list);
    EXPECT_TRUE(r.exited) << r.describe();
    EXPECT_EQ(r.exit_status, c.status) << c.list << r.out;
    EXPECT_EQ(r.err, "");
    // An rfind starting at 0 can only match at the start, so this asserts the report opens with
    // the header line.
    EXPECT_EQ(r.out.rfind("list 'bos.pdl' for the bank 'bos.pdx'; samples are "
                          "named from the current directory\n",
                          0),
              0u);
    // Every listed line must appear whole somewhere in the report; their order is not checked.
    for (const std::string &line : c.lines)
      EXPECT_TRUE(has_line(r.out, line))
          << "missing: " << line << "\nin the report of:\n"
          << c.list << "\n"
          << r.out;
    // absent holds substrings, not lines: for example, no "piece" at all when a line of 255 bytes
    // is followed only by its feed.
    for (const std::string &text : c.absent)
      EXPECT_EQ(r.out.find(text), std::string::npos)
          << "not wanted: " << text << "\nin the report of:\n"
          << c.list << "\n"
          << r.out;
  }
  // None of it made a bank.
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/bos.pdx"));
}

// Names are read from the current directory, not the list's: a list made
// in another directory whose samples sit beside it fails from here, and the
// report says where to run adpack from.
TEST_F(ListCheck, NotesASampleBesideAListElsewhere) {
  // beside.pcm exists only beside the list. kick.pcm exists both there and in the current
  // directory from SetUp, so it is found from here and draws no note. sub is a directory beside
  // the list.
  std::filesystem::create_directories(dir_ + "/songs/sub");
  write_file(dir_ + "/songs/beside.pcm", "1234");
  write_file(dir_ + "/songs/kick.pcm", "1234");
  const std::string note =
      "'beside.pcm' names a file beside the list, in 'songs': samples are "
      "named from the current directory, so run adpack from 'songs'";
  // Each case pairs one list entry with the note it must produce.
  struct {
    std::string entry;
    std::string note;  // empty: none
  } cases[] = {
      {"0 = beside.pcm", "note: line 1: " + note},
      {"0 = BESIDE.PCM",
       "note: line 1: 'BESIDE.PCM' names a file beside the list, in 'songs': "
       "samples are named from the current directory, so run adpack from "
       "'songs'"},
      {"0 = kick.pcm", ""},  // found here, and used from here
      {"0 = nothing.pcm", ""},
      {"0 = sub", ""},
      {"0 = /no/such/dir/beside.pcm", ""},
  };
  // The list is rewritten in songs and checked from dir_. The entry has to name a file beside it
  // for the note, and an absolute path under a missing directory gives none.
  for (const auto &c : cases) {
    write_file(dir_ + "/songs/bos.pdl", c.entry + "\n");
    RunResult r = run({.argv = {PDXDUMP_PROGRAM, "--list", "songs/bos"},
                       .cwd = dir_,
                       .locale = "C"});
    if (c.note.empty()) {
      EXPECT_EQ(r.out.find("beside the list"), std::string::npos) << r.out;
    } else {
      // With the note, the status is 1 as well, because the name is also not found from the
      // current directory.
      EXPECT_EQ(r.exit_status, 1);
      EXPECT_TRUE(has_line(r.out, c.note)) << r.out;
    }
  }
  write_file(dir_ + "/songs/bos.pdl", "0 = beside.pcm\n");
  RunResult json =
      run({.argv = {PDXDUMP_PROGRAM, "--list", "--json", "songs/bos"},
           .cwd = dir_});
  EXPECT_NE(json.out.find("{\"line\": 1, \"kind\": \"beside_list\", "
                          "\"text\": \"line 1: " +
                          note + "\"}"),
            std::string::npos)
      << json.out;
  // From the list's own directory the names are right, and nothing is said.
  RunResult there =
      run({.argv = {PDXDUMP_PROGRAM, "--list", "bos"}, .cwd = dir_ + "/songs"});
  // Run inside songs, "beside.pcm" resolves, so there is neither a problem nor a note.
  EXPECT_EQ(there.exit_status, 0) << there.out;
}

TEST_F(ListCheck, SaysWhenASampleWouldPassTheBanksLimit) {
  // The comma expression first creates huge.pcm empty, then yields its path for resize_file. The
  // size is 4294967295 - 768 = 4294966527, so the sample alone ends the bank exactly at 4 GiB - 1.
  std::filesystem::resize_file(
      (write_file(dir_ + "/huge.pcm", ""), dir_ + "/huge.pcm"),
      4294967295u - 768u);
  RunResult fits = check("0 = huge.pcm\n");
  EXPECT_EQ(fits.exit_status, 0) << fits.out;
  RunResult past = check("0 = kick.pcm\n1 = huge.pcm\n");
  EXPECT_EQ(past.exit_status, 1);
  EXPECT_TRUE(has_line(past.out,
                       "problem: line 2: 'huge.pcm' (4294966527 bytes) would "
                       "take the bank past 4 GiB - 1 (adpack stops here)"))
      << past.out;
}

TEST_F(ListCheck, GivesTheSameInJson) {
  RunResult r =
      check("0 = kick.pcm\n* \"q\"\n1 = a\\b\xe9.pcm\t\n2 = kick.pcm\n",
            {"--json", "--rate", "8000"});
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(
      r.out,
      "{\n"
      "  \"list\": \"bos.pdl\",\n"
      "  \"bank\": \"bos.pdx\",\n"
      "  \"lines\": [\n"
      "    {\"line\": 1, \"piece\": 1, \"kind\": \"entry\", \"slot\": 0, "
      "\"name\": \"kick.pcm\"},\n"
      "    {\"line\": 2, \"piece\": 1, \"kind\": \"skipped\"},\n"
      "    {\"line\": 3, \"piece\": 1, \"kind\": \"entry\", \"slot\": 1, "
      "\"name\": \"a\\\\b\\\\xe9.pcm\\\\x09\", \"name_bytes\": "
      "\"615c62e92e70636d09\"},\n"
      "    {\"line\": 4, \"piece\": 1, \"kind\": \"entry\", \"slot\": 2, "
      "\"name\": \"kick.pcm\"}\n"
      "  ],\n"
      "  \"entries\": [\n"
      "    {\"line\": 1, \"slot\": 0, \"name\": \"kick.pcm\", \"found_as\": "
      "null, \"fate\": \"placed\", \"offset\": 768, \"length\": 100},\n"
      "    {\"line\": 3, \"slot\": 1, \"name\": \"a\\\\b\\\\xe9.pcm\\\\x09\", "
      "\"name_bytes\": \"615c62e92e70636d09\", "
      "\"found_as\": null, \"fate\": \"refused\"},\n"
      "    {\"line\": 4, \"slot\": 2, \"name\": \"kick.pcm\", \"found_as\": "
      "null, \"fate\": \"shared\", \"offset\": 768, \"length\": 100, "
      "\"shares_slot\": 0, \"shares_line\": 1}\n"
      "  ],\n"
      "  \"slots\": [\n"
      "    {\"slot\": 0, \"offset\": 768, \"length\": 100, \"line\": 1, "
      "\"duration\": 0.025000},\n"
      "    {\"slot\": 2, \"offset\": 768, \"length\": 100, \"line\": 4, "
      "\"duration\": 0.025000}\n"
      "  ],\n"
      "  \"summary\": {\"slots_used\": 2, \"distinct_samples\": 1, "
      "\"data_bytes\": 100, \"bank_size\": 868, \"duration\": 0.025000, "
      "\"rate\": 8000, \"adpack_stops_at\": 3},\n"
      "  \"problems\": [\n"
      "    {\"line\": 3, \"kind\": \"not_found\", \"stops_adpack\": true, "
      "\"text\": \"line 3: 'a\\\\b\\\\xe9.pcm\\\\x09' names no file in the "
      "current directory (adpack stops here)\"}\n"
      "  ],\n"
      "  \"notes\": [\n"
      "    {\"line\": 3, \"kind\": \"tab_in_name\", \"text\": \"line 3: the "
      "name 'a\\\\b\\\\xe9.pcm\\\\x09' holds a tab\"}\n"
      "  ]\n"
      "}\n");
}

TEST_F(ListCheck, ReadsAListFromAPipeAsAdpackWould) {
  // bash's process substitution passes a /dev/fd path, and the list is read from that pipe. The
  // expected text is the line-0 note of the read_as_given kind.
  RunResult r = run({.argv = {"bash", "-c",
                              std::string(PDXDUMP_PROGRAM) +
                                  " --list <(printf '0 = kick.pcm\\n')"},
                     .cwd = dir_});
  EXPECT_EQ(r.exit_status, 0) << r.describe();
  EXPECT_TRUE(has_line(r.out,
                       "line 1: slot 0 'kick.pcm', 100 bytes at "
                       "offset 768"))
      << r.out;
  // /dev/fd/N gains no ".pdl" with adpack, and the report says so.
  EXPECT_NE(r.out.find(".pdl' names nothing, so the list is read from "),
            std::string::npos);

  // A FIFO under the list's own name: the check waits for the writer, as
  // adpack does.
  std::string fifo = dir_ + "/live.pdl";
  // The background printf's open of the FIFO blocks until pdxdump opens live.pdl for reading. wait
  // keeps bash running until the writer has finished.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  RunResult live =
      run({.argv = {"bash", "-c",
                    "printf '4 = kick.pcm\\n' > live.pdl & " +
                        std::string(PDXDUMP_PROGRAM) + " --list live; wait"},
           .cwd = dir_});
  EXPECT_EQ(live.exit_status, 0) << live.describe();
  EXPECT_TRUE(has_line(live.out,
                       "line 1: slot 4 'kick.pcm', 100 bytes at "
                       "offset 768"))
      << live.out;
}

// Exit status 2 with nothing on standard output covers a list that cannot be read and options
// --list does not take. The reasons quoted are the system's messages. "dir.pdl" already has a dot,
// so no ".pdl" is added. "kick.pcm/bos.pdl" fails because kick.pcm is a file, not a directory.
TEST_F(ListCheck, FailsWithStatusTwoAndTheSystemsReason) {
  std::filesystem::create_directory(dir_ + "/dir.pdl");
  struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"--list", "missing"},
       "pdxdump: cannot read 'missing.pdl': No such file or directory\n"},
      {{"--list", "dir.pdl"},
       "pdxdump: cannot read 'dir.pdl': Is a directory\n"},
      {{"--list", "kick.pcm/bos.pdl"},
       "pdxdump: cannot read 'kick.pcm/bos.pdl': Not a directory\n"},
      {{"--list", "--extract", "out", "bos"},
       "pdxdump: --list takes only --json and --rate\n"
       "Try 'pdxdump --help' for more.\n"},
  };
  for (const auto &c : cases) {
    std::vector<std::string> argv = {PDXDUMP_PROGRAM};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    RunResult r = run({.argv = argv, .cwd = dir_});
    EXPECT_EQ(r.exit_status, 2) << c.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
  }
}

TEST(SoundFile, TellsSoundFilesFromADPCMByTheirFirstBytes) {
  struct {
    std::string head;
    const char *format;
  } cases[] = {
      {kRiffHead, "WAV"},
      {std::string("RIFF\0\0\0\0AVI ", 12), nullptr},
      {std::string("FORM\0\0\0\0AIFF", 12), "AIFF"},
      {std::string("FORM\0\0\0\0AIFC", 12), "AIFF"},
      {"fLaC\0\0\0\"", "FLAC"},
      {"OggS", "Ogg"},
      {"ID3\x04", "MP3"},
      {"\xff\xfb\x90\x64", "MP3"},    // MPEG-1 layer III, 128 kbit/s
      {"\xff\xfb\xf0\x64", nullptr},  // the bit rate that cannot be
      {"\xff\xe9\x90\x64", nullptr},  // the version that cannot be
      {"RIFF", nullptr},
      {"", nullptr},
      {std::string(12, '\x08'), nullptr},
  };
  for (const auto &c : cases) {
    // sound_file_format takes unsigned bytes and a length and returns a format name, or nullptr
    // for anything it does not know. EXPECT_STREQ treats two null pointers as equal. The cases
    // show that "RIFF" alone, or RIFF with AVI, is not enough, and that AIFF and AIFC both report
    // "AIFF".
    const char *format = sound_file_format(
        reinterpret_cast<const unsigned char *>(c.head.data()), c.head.size());
    EXPECT_STREQ(format, c.format) << c.head;
  }
}

TEST_F(ListCheck, TheBankCheckNotesASampleThatIsASoundFile) {
  // The JSON below expects slot 0 at offset 768 with 20 bytes. Overwriting 16 bytes at 768 puts
  // the WAV head at the start of slot 0's data only, leaving slot 1's bytes as they are, so only
  // slot 0 gets the note.
  std::string bank = hand_made_bank({{0, 768, 20}, {1, 788, 10}}, 798);
  bank.replace(768, 16, kRiffHead);
  write_file(dir_ + "/b.pdx", bank);
  std::string note =
      "slot 0 begins like a WAV file, not ADPCM: its bytes play as noise; "
      "make the sample with 'adpcm encode'";
  RunResult text = run({.argv = {PDXDUMP_PROGRAM, "b.pdx"}, .cwd = dir_});
  EXPECT_EQ(text.exit_status, 0);
  EXPECT_TRUE(has_line(text.out, "note: " + note)) << text.out;
  EXPECT_EQ(text.out.find("slot 1 begins"), std::string::npos);
  RunResult json =
      run({.argv = {PDXDUMP_PROGRAM, "--json", "b.pdx"}, .cwd = dir_});
  EXPECT_NE(json.out.find("{\"kind\": \"sound_file\", \"slots\": [0], "
                          "\"offset\": 768, \"length\": 20, \"format\": "
                          "\"WAV\", \"text\": \"" +
                          note + "\"}"),
            std::string::npos)
      << json.out;
  // With "-" as the --html argument the page is read from standard output. Its apostrophes appear
  // as &#39;.
  RunResult page =
      run({.argv = {PDXDUMP_PROGRAM, "--html", "-", "b.pdx"}, .cwd = dir_});
  EXPECT_NE(page.out.find("<strong>note:</strong> slot 0 begins like a WAV "
                          "file, not ADPCM: its bytes play as noise; make the "
                          "sample with &#39;adpcm encode&#39;</li>"),
            std::string::npos);
}

}  // namespace
