#include "pdxdump/pdxdump.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "pdxdump/dump_in_process.h"
#include "pdxdump/hand_made_bank.h"
#include "support/files.h"
#include "support/process.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PDXDUMP_TEST_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define PDXDUMP_TEST_ADDRESS_SANITIZER 1
#endif

namespace {

using adpack_test::Child;
using adpack_test::entry_exists;
using adpack_test::Launcher;
using adpack_test::read_file;
using adpack_test::run;
using adpack_test::RunResult;
using adpack_test::SameTree;
using adpack_test::snapshot;
using adpack_test::TempDir;
using adpack_test::write_file;

const Launcher kPdxdump{"native", {}, PDXDUMP_PROGRAM};

class Pdxdump : public testing::Test {
 protected:
  void SetUp() override {
    write_file(
        good_ = dir_ + "/good.pdx",
        hand_made_bank({{0, 768, 100}, {1, 868, 10}, {5, 768, 100}}, 878));
    write_file(
        bad_ = dir_ + "/bad.pdx",
        hand_made_bank({{0, 768, 100}, {1, 800, 100}, {2, 100, 1}}, 900));
  }
  TempDir tmp_;
  std::string dir_ = tmp_.path().string(), good_, bad_;
};

TEST_F(Pdxdump, ExitStatusTellsWhetherTheBankHasProblems) {
  DumpRun good = dump({good_});
  EXPECT_EQ(good.status, 0);
  EXPECT_EQ(good.err, "");
  EXPECT_EQ(good.out.find("problem:"), std::string::npos);

  DumpRun bad = dump({bad_});
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(bad.err, "");
  // The table still comes first, then one line per problem.
  EXPECT_EQ(
      bad.out.rfind("slot      offset      length  shares   seconds\n", 0), 0u);
  EXPECT_NE(bad.out.find("\n   2         100           1       -     0.000\n"),
            std::string::npos);
  EXPECT_NE(bad.out.find("\nproblem: slot 2: offset 100 lies inside the table"),
            std::string::npos);
  EXPECT_NE(bad.out.find("\nproblem: slot 0 (offset 768, length 100) and slot "
                         "1 (offset 800, length 100) overlap in bytes 800 to "
                         "867\n"),
            std::string::npos);
}

TEST_F(Pdxdump, FailsWithStatusTwoAndNothingOnStandardOutput) {
  std::filesystem::create_directory(dir_ + "/dir.pdx");
  struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{dir_ + "/missing.pdx"},
       "pdxdump: cannot read '" + dir_ +
           "/missing.pdx': No such file or directory\n"},
      {{dir_ + "/dir.pdx"},
       "pdxdump: cannot read '" + dir_ + "/dir.pdx': Is a directory\n"},
      {{}, "pdxdump: no bank given\nTry 'pdxdump --help' for more.\n"},
      {{"--jsno", good_},
       "pdxdump: unknown option '--jsno'\nTry 'pdxdump --help' for more.\n"},
      {{good_, bad_},
       "pdxdump: one bank at a time: '" + good_ + "' and '" + bad_ +
           "' given\nTry 'pdxdump --help' for more.\n"},
  };
  for (const auto &c : cases) {
    DumpRun r = dump(c.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
  }
}

TEST_F(Pdxdump, PrintsHelpAndVersionOnStandardOutput) {
  DumpRun help = dump({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("Usage: pdxdump [OPTION]... BANK\n", 0), 0u);
  for (const char *option :
       {"--all", "--json", "--extract DIR", "--wav", "--html FILE", "--force",
        "--rate HZ", "--song SONG", "--help", "--version", "Exit status"})
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  EXPECT_EQ(help.err, "");
  // Help wins over the bank: nothing is read.
  EXPECT_EQ(dump({dir_ + "/missing.pdx", "-h"}).status, 0);

  DumpRun version = dump({"-V"});
  EXPECT_EQ(version.status, 0);
  // The suite's one version, in the three parts its packages carry.
  EXPECT_EQ(version.out, "pdxdump " ADPACK_VERSION "\n");
  EXPECT_THAT(version.out,
              testing::MatchesRegex("pdxdump [0-9]+\\.[0-9]+\\.[0-9]+\n"));
}

TEST_F(Pdxdump, TakesOptionsAfterTheBankAndANameAfterTheirEnd) {
  DumpRun after = dump({good_, "--json"});
  EXPECT_EQ(after.status, 0);
  EXPECT_EQ(after.out.rfind("{\n", 0), 0u);

  write_file(dir_ + "/-j", hand_made_bank({}, 768));
  std::filesystem::path home = std::filesystem::current_path();
  std::filesystem::current_path(dir_);
  DumpRun dashed = dump({"--", "-j"});
  std::filesystem::current_path(home);
  EXPECT_EQ(dashed.status, 0) << dashed.err;
  EXPECT_EQ(dashed.out.rfind("slot ", 0), 0u);
}

TEST_F(Pdxdump, ExtractsAndSaysWhatItWrote) {
  std::string out = dir_ + "/out";
  DumpRun r = dump({"--extract", out, good_});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("\nwrote " + out +
                       "/s00.pcm: 100 bytes for slots 0, "
                       "5\nwrote " +
                       out +
                       "/s01.pcm: 10 bytes for slot 1\n"
                       "wrote " +
                       out + "/good.pdl: the list\n"),
            std::string::npos);

  // A second extraction into the same directory replaces nothing.
  std::string list = read_file(out + "/good.pdl").value();
  DumpRun again = dump({good_, "-x", out});
  EXPECT_EQ(again.status, 2);
  EXPECT_EQ(again.out, "");
  EXPECT_EQ(again.err, "pdxdump: '" + out +
                           "/s00.pcm' exists already; nothing was extracted\n");
  EXPECT_EQ(read_file(out + "/good.pdl"), list);
}

// Two tables, a sample shared across them and one of table 1's own; the
// list adpack rebuilds from can name table 0 only.
TEST_F(Pdxdump, ShowsAndExtractsTheTablesOfAnExtendedBank) {
  write_file(
      dir_ + "/ext.pdx",
      hand_made_bank(
          {{0, 1536, 100}, {2, 1636, 10}, {97, 1536, 100}, {191, 1646, 20}},
          1666, 2));
  const std::string rows =
      "slot      offset      length  shares   seconds\n"
      "   0        1536         100       -     0.013\n"
      "   2        1636          10       -     0.001\n"
      "1:01        1536         100       0     0.013\n"
      "1:95        1646          20       -     0.003\n"
      "\n"
      "tables:                        2\n"
      "slots used:                    4\n"
      "distinct samples:              3\n"
      "data bytes:                  130\n"
      "unreferenced bytes:            0\n"
      "file size:                  1666\n";
  RunResult text =
      run({.argv = kPdxdump.command({"ext.pdx"}), .cwd = dir_, .locale = "C"});
  EXPECT_EQ(text.exit_status, 0);
  EXPECT_EQ(text.out, rows);
  EXPECT_EQ(text.err, "");

  RunResult json = run({.argv = kPdxdump.command({"--json", "ext.pdx"}),
                        .cwd = dir_,
                        .locale = "C"});
  EXPECT_EQ(json.exit_status, 0);
  EXPECT_EQ(json.out,
            "{\n"
            "  \"bank\": \"ext.pdx\",\n"
            "  \"slots\": [\n"
            "    {\"slot\": 0, \"offset\": 1536, \"length\": 100, "
            "\"shares\": null, \"duration\": 0.012800},\n"
            "    {\"slot\": 2, \"offset\": 1636, \"length\": 10, "
            "\"shares\": null, \"duration\": 0.001280},\n"
            "    {\"slot\": \"1:01\", \"offset\": 1536, \"length\": 100, "
            "\"shares\": 0, \"duration\": 0.012800},\n"
            "    {\"slot\": \"1:95\", \"offset\": 1646, \"length\": 20, "
            "\"shares\": null, \"duration\": 0.002560}\n"
            "  ],\n"
            "  \"summary\": {\"tables\": 2, \"slots_used\": 4, "
            "\"distinct_samples\": 3, \"data_bytes\": 130, "
            "\"unreferenced_bytes\": 0, \"file_size\": 1666},\n"
            "  \"problems\": [],\n"
            "  \"notes\": []\n"
            "}\n");

  RunResult extracted = run({.argv = kPdxdump.command({"-x", "out", "ext.pdx"}),
                             .cwd = dir_,
                             .locale = "C"});
  EXPECT_EQ(extracted.exit_status, 0) << extracted.err;
  EXPECT_EQ(extracted.out,
            rows +
                "wrote out/s00.pcm: 100 bytes for slots 0, 1:01\n"
                "wrote out/s02.pcm: 10 bytes for slot 2\n"
                "wrote out/s1-95.pcm: 20 bytes for slot 1:95\n"
                "wrote out/ext.pdl: the list\n"
                "note: the list names the slots of table 0 only, since adpack "
                "builds one table\n");
  const std::string bank = read_file(dir_ + "/ext.pdx").value();
  EXPECT_EQ(read_file(dir_ + "/out/s1-95.pcm"), bank.substr(1646, 20));
  EXPECT_EQ(read_file(dir_ + "/out/ext.pdl"),
            "* made by pdxdump --extract: one file per sample, in the order "
            "of\n"
            "* their offsets, so that adpack puts each back where it was\n"
            "0 = s00.pcm\n"
            "2 = s02.pcm\n"
            "* the bank has 2 tables; this list names table 0 only, as "
            "adpack\n"
            "* builds one table, but every sample is written\n");
  RunResult json_extracted =
      run({.argv = kPdxdump.command({"--json", "-x", "json", "ext.pdx"}),
           .cwd = dir_,
           .locale = "C"});
  EXPECT_NE(json_extracted.out.find("    \"list\": \"ext.pdl\",\n"
                                    "    \"list_names_table_0_only\": true,\n"),
            std::string::npos)
      << json_extracted.out;
  EXPECT_NE(json_extracted.out.find("\"slots\": [\"1:95\"]"),
            std::string::npos);
}

// The entry: the statuses reach the shell, the output is ASCII with bare
// line feeds.
TEST_F(Pdxdump, ProgramEndsWithTheRunsStatus) {
  struct {
    std::vector<std::string> args;
    int status;
  } cases[] = {
      {{"good.pdx"}, 0},
      {{"GOOD.PDX"}, 0},  // found in another letter case, as adpack would
      {{"--json", "--all", "bad.pdx"}, 1},
      {{"missing.pdx"}, 2},
      {{"--help"}, 0},
  };
  for (const auto &c : cases) {
    RunResult r = run({.argv = kPdxdump.command(c.args), .cwd = dir_});
    EXPECT_EQ(r.exit_status, c.status) << c.args.back();
    for (char byte : r.out + r.err) {
      EXPECT_NE(byte, '\r');
      EXPECT_LT(static_cast<unsigned char>(byte), 0x80);
    }
    EXPECT_EQ(r.out.empty(), c.status == 2);
    EXPECT_EQ(r.err.empty(), c.status != 2);
  }
}

// Names written for Windows: a backslash leads into a directory that is
// there, for the bank, the list, its samples and what --extract makes, and
// nothing is made under a name with a backslash.
TEST_F(Pdxdump, FollowsBackslashesIntoDirectories) {
  write_file(dir_ + "/sub/good.pdx", read_file(good_).value());
  write_file(dir_ + "/sub/bos.pdl", "0 = sub\\kick.pcm\n1 = SUB\\BOS.PDX\n");
  write_file(dir_ + "/sub/kick.pcm", std::string(100, '\x11'));
  auto in_dir = [&](std::vector<std::string> args) {
    return run({.argv = kPdxdump.command(args), .cwd = dir_, .locale = "C"});
  };

  RunResult bank = in_dir({"sub\\good.pdx"});
  EXPECT_EQ(bank.exit_status, 0) << bank.err;
  EXPECT_EQ(bank.out, in_dir({"sub/good.pdx"}).out);

  RunResult list = in_dir({"--list", "sub\\bos"});
  EXPECT_EQ(list.exit_status, 1) << list.err;
  EXPECT_EQ(
      list.out.rfind("list 'sub\\bos.pdl' for the bank 'sub\\bos.pdx'", 0), 0u)
      << list.out;
  EXPECT_NE(list.out.find("\nline 1: slot 0 'sub\\kick.pcm', found as "
                          "'sub/kick.pcm', 100 bytes at offset 768\n"),
            std::string::npos)
      << list.out;
  // adpack makes sub/bos.pdx before it reads the line.
  EXPECT_NE(list.out.find("\nproblem: line 2: 'SUB\\BOS.PDX' is the bank "
                          "itself (adpack stops here)\n"),
            std::string::npos)
      << list.out;

  RunResult extract = in_dir({"--extract", "out\\", "sub\\good.pdx"});
  EXPECT_EQ(extract.exit_status, 0) << extract.err;
  std::vector<std::string> made;
  for (const auto &entry : std::filesystem::recursive_directory_iterator(dir_))
    made.push_back(entry.path().lexically_relative(dir_).string());
  std::sort(made.begin(), made.end());
  EXPECT_EQ(made, (std::vector<std::string>{"bad.pdx", "good.pdx", "out",
                                            "out/good.pdl", "out/s00.pcm",
                                            "out/s01.pcm", "sub", "sub/bos.pdl",
                                            "sub/good.pdx", "sub/kick.pcm"}));
}

// The program behind the words that drop root's privileges, which would read
// and write anything; the program is copied where the unprivileged user can
// run it.
Launcher unprivileged_in(const std::string &dir) {
  if (geteuid() != 0) return kPdxdump;
  std::filesystem::permissions(dir, std::filesystem::perms::all);
  std::filesystem::copy_file(PDXDUMP_PROGRAM, dir + "/pdxdump");
  return {"unprivileged",
          {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534",
           "--clear-groups", "--"},
          dir + "/pdxdump"};
}

// Every failure that comes from the system says why, in its words; what is
// not a regular file is refused at once, never waited on.
TEST_F(Pdxdump, SaysWhyItCannotReadOrWrite) {
  if (geteuid() == 0 && !std::filesystem::exists("/usr/bin/setpriv"))
    GTEST_SKIP() << "root reads anything, and setpriv is not there to drop it";
  ASSERT_EQ(mkfifo((dir_ + "/fifo.pdx").c_str(), 0666), 0);
  std::filesystem::create_directory(dir_ + "/dir.pdx");
  std::filesystem::create_symlink("/dev/null", dir_ + "/null.pdx");
  write_file(dir_ + "/locked.pdx", read_file(good_).value());
  std::filesystem::permissions(dir_ + "/locked.pdx",
                               std::filesystem::perms::none);
  std::filesystem::create_directory(dir_ + "/ro");
  std::filesystem::permissions(
      dir_ + "/ro",
      std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  // Readable by the unprivileged user.
  std::filesystem::permissions(good_, std::filesystem::perms::all);
  struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"missing.pdx"}, "cannot read 'missing.pdx': No such file or directory"},
      {{"dir.pdx"}, "cannot read 'dir.pdx': Is a directory"},
      {{"fifo.pdx"}, "cannot read 'fifo.pdx': Not a regular file"},
      {{"null.pdx"}, "cannot read 'null.pdx': Not a regular file"},
      {{"locked.pdx"}, "cannot read 'locked.pdx': Permission denied"},
      {{"-x", "ro/out", "good.pdx"},
       "cannot make the directory 'ro/out': Permission denied"},
      {{"-x", "ro", "good.pdx"},
       "cannot create 'ro/s00.pcm': Permission denied"},
      {{"-x", "no/out", "good.pdx"},
       "cannot make the directory 'no/out': No such file or directory"},
  };
  Launcher run_as = unprivileged_in(dir_);
  for (const auto &c : cases) {
    RunResult r = run({.argv = run_as.command(c.args), .cwd = dir_});
    EXPECT_EQ(r.exit_status, 2) << c.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "pdxdump: " + c.err + "\n");
  }
}

// A real file system too small for the samples: what the run wrote before
// the disk filled goes again, and so does the directory when the run made
// it.
TEST_F(Pdxdump, ExtractionThatFillsTheDiskLeavesNothing) {
  std::string small = dir_ + "/small";
  std::filesystem::create_directory(small);
  if (mount("tmpfs", small.c_str(), "tmpfs", 0, "size=64k") != 0)
    GTEST_SKIP() << "cannot mount a 64 KiB tmpfs here (" << std::strerror(errno)
                 << "), so a disk that fills goes untested";
  struct Unmount {
    std::string at;
    ~Unmount() { umount2(at.c_str(), MNT_DETACH); }
  } unmount{small};
  write_file(dir_ + "/big.pdx",
             hand_made_bank({{0, 768, 40000}, {1, 40768, 40000}}, 80768));
  for (const std::string &out : {small + "/out", small}) {
    RunResult r =
        run({.argv = kPdxdump.command({"-x", out, "big.pdx"}), .cwd = dir_});
    EXPECT_EQ(r.exit_status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "pdxdump: cannot write '" + out +
                         "/s01.pcm': No space left on device\n");
    EXPECT_TRUE(std::filesystem::is_empty(small)) << out;
  }
}

// Whatever fails, nothing that the run wrote stays, also where a directory
// is found in another letter case, so that its files have other names than
// the ones given.
TEST_F(Pdxdump, FailureTakesBackEveryFileByItsRealName) {
  write_file(dir_ + "/big.pdx",
             hand_made_bank({{0, 768, 3000}, {1, 3768, 3000}}, 6768));
  std::filesystem::create_directory(dir_ + "/PARTS");
  std::filesystem::create_directory(dir_ + "/SUB");
  struct {
    std::vector<std::string> args;
    unsigned long long file_size_limit;
    std::string err;
  } cases[] = {
      {{"--extract", "parts", "--wav", "big.pdx"},
       4000,
       "cannot write 'PARTS/s00.wav': File too large"},
      {{"--extract", "sub/made", "big.pdx"},
       2000,
       "cannot write 'SUB/made/s00.pcm': File too large"},
      {{"--extract", "sub\\made", "big.pdx"},
       2000,
       "cannot write 'SUB/made/s00.pcm': File too large"},
      {{"--html", "sub/page.html", "--extract", "parts", "big.pdx"},
       4000,
       "cannot write 'sub/page.html': File too large"},
  };
  for (const auto &c : cases) {
    RunResult r = run({.argv = kPdxdump.command(c.args),
                       .cwd = dir_,
                       .file_size_limit = c.file_size_limit});
    EXPECT_EQ(r.exit_status, 2) << c.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "pdxdump: " + c.err + "\n");
    EXPECT_TRUE(std::filesystem::is_empty(dir_ + "/PARTS")) << c.err;
    EXPECT_TRUE(std::filesystem::is_empty(dir_ + "/SUB")) << c.err;
  }
}

// The page's name is tried before anything is written: a page that exists
// stops the run before the extraction.
TEST_F(Pdxdump, ExistingPageStopsTheRunBeforeTheExtraction) {
  write_file(dir_ + "/page.html", "mine");
  RunResult r = run({.argv = kPdxdump.command(
                         {"--extract", "out", "--html", "PAGE.HTML", good_}),
                     .cwd = dir_});
  EXPECT_EQ(r.exit_status, 2);
  EXPECT_EQ(r.err,
            "pdxdump: 'PAGE.HTML' exists already; it is left as it is\n");
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/out"));
  EXPECT_EQ(read_file(dir_ + "/page.html"), "mine");
}

// As a filter: the bank from a pipe, and a reader that stops early, as
// head does, is no failure.
TEST_F(Pdxdump, WorksAsAFilter) {
  RunResult named = run({.argv = kPdxdump.command({"--json", good_})});
  RunResult piped = run({.argv = kPdxdump.command({"--json", "-"}),
                         .input = read_file(good_).value()});
  EXPECT_EQ(piped.exit_status, 0);
  EXPECT_EQ(piped.err, "");
  EXPECT_EQ(piped.out, std::string(named.out).replace(named.out.find(good_),
                                                      good_.size(), "-"));

  std::string big = dir_ + "/big.pdx";
  write_file(big, hand_made_bank({{0, 768, 1 << 20}}, 768 + (1 << 20)));
  for (const auto &args : std::vector<std::vector<std::string>>{
           {"--html", "-", big}, {"--all", bad_}}) {
    RunResult r = run({.argv = kPdxdump.command(args),
                       .out = adpack_test::Capture::kNoReader});
    EXPECT_TRUE(r.exited) << r.describe();
    EXPECT_EQ(r.exit_status, args.back() == bad_ ? 1 : 0) << args.back();
    EXPECT_EQ(r.err, "") << args.back();
  }
}

// A stream that cannot be written (a full disk behind it) is said on the
// other one, and the run fails.
TEST_F(Pdxdump, SaysAStreamItCannotWrite) {
  for (bool output_full : {true, false}) {
    const char *full = output_full ? "output" : "error";
    RunResult r =
        run({.argv = kPdxdump.command({output_full ? good_ : "--bogus"}),
             .out = output_full ? adpack_test::Capture::kFull
                                : adpack_test::Capture::kFile,
             .err = output_full ? adpack_test::Capture::kFile
                                : adpack_test::Capture::kFull,
             .locale = "C"});
    EXPECT_EQ(r.exit_status, 2) << full << ": " << r.describe();
    EXPECT_EQ(output_full ? r.err : r.out,
              std::string("pdxdump: cannot write the standard ") + full +
                  ": No space left on device\n");
  }
}

// Bytes of something else read as a table point far past the file's end;
// every report says so once, first in the text, whose rows and problems
// would be noise then, left out unless --all asks for them.
TEST_F(Pdxdump, SaysWhenTheFileIsNoBank) {
  std::string page = "<!DOCTYPE html>\n<html><body>";
  page += std::string(2000, 'x') + "</body></html>\n";
  write_file(dir_ + "/page.pdx", page);
  const std::string warning =
      "this does not look like a bank: 96 of its 96 filled slots point past "
      "the end of the file";
  const std::string header = "slot      offset      length  shares   seconds\n";

  DumpRun all = dump({"--all", dir_ + "/page.pdx"});
  EXPECT_EQ(all.status, 1);
  EXPECT_EQ(all.out.rfind("warning: " + warning + "\n" + header, 0), 0u)
      << all.out;
  EXPECT_EQ(all.out.find("warning:", 1), std::string::npos);
  std::size_t problems = 0;
  for (std::size_t at = all.out.find("\nproblem: "); at != std::string::npos;
       at = all.out.find("\nproblem: ", at + 1))
    ++problems;
  EXPECT_GT(problems, 0u);

  DumpRun text = dump({dir_ + "/page.pdx"});
  EXPECT_EQ(text.status, 1);
  EXPECT_EQ(text.out.rfind("warning: " + warning +
                               "\nnote: the rows of its 96 filled slots and "
                               "its " +
                               std::to_string(problems) +
                               " problems are left out; --all shows them\n"
                               "\nslots used:                   96\n",
                           0),
            0u)
      << text.out;
  EXPECT_EQ(text.out.find(header), std::string::npos);
  EXPECT_EQ(text.out.find("problem:"), std::string::npos);

  DumpRun json = dump({"--json", dir_ + "/page.pdx"});
  EXPECT_NE(
      json.out.find("  \"warning\": \"" + warning + "\",\n  \"problems\": ["),
      std::string::npos);
  DumpRun html = dump({"--html", "-", dir_ + "/page.pdx"});
  EXPECT_NE(html.out.find("<ul>\n<li class=\"problem\"><strong>warning:"
                          "</strong> " +
                          warning + "</li>\n"),
            std::string::npos);
  // A bank with a sample past its end is still a bank, its table first.
  DumpRun bad = dump({bad_});
  EXPECT_EQ(bad.out.find("warning:"), std::string::npos);
  EXPECT_EQ(bad.out.rfind(header, 0), 0u);
}

// An allocation that fails is a message and status 2, and what the run
// wrote goes: a bank from a pipe is held in memory, more than allowed here.
TEST_F(Pdxdump, OutOfMemoryIsAFailureThatLeavesNothing) {
#ifdef PDXDUMP_TEST_ADDRESS_SANITIZER
  GTEST_SKIP() << "the sanitizer's shadow memory cannot live under RLIMIT_AS";
#endif
  write_file(dir_ + "/big.pdx",
             hand_made_bank({{0, 768, 32 << 20}}, 768 + (32 << 20)));
  RunResult r =
      run({.argv = {"sh", "-c",
                    "cat big.pdx | prlimit --as=" + std::to_string(24 << 20) +
                        " -- '" PDXDUMP_PROGRAM "' --html page.html -"},
           .cwd = dir_});
  ASSERT_TRUE(r.exited) << r.describe();
  EXPECT_EQ(r.exit_status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "pdxdump: out of memory\n");
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/page.html"));
}

// A bank whose page and extraction take long enough to be caught part-way:
// four samples of 2 MiB, each 8 MiB of sound.
std::string slow_bank() {
  constexpr std::uint32_t kEach = 2 << 20;
  std::vector<HandSlot> slots;
  for (int slot = 0; slot < 4; ++slot)
    slots.push_back(
        {slot, 768 + static_cast<std::uint32_t>(slot) * kEach, kEach});
  return hand_made_bank(slots, 768 + 4 * std::size_t{kEach});
}

struct InterruptCase {
  int signal;
  std::vector<std::string> args;
  std::string caught_at;  // the run is stopped as soon as this appears
  std::string last;       // what the run puts in place last
  std::map<std::string, std::string> there;  // files there before the run
};

void PrintTo(const InterruptCase &c, std::ostream *os) {
  *os << "SIG" << sigabbrev_np(c.signal) << " once " << c.caught_at
      << " is there";
}

class Interrupted : public Pdxdump,
                    public testing::WithParamInterface<InterruptCase> {
 protected:
  // Starts the run in cwd and stops it once caught_at appears; false when it
  // ended first.
  bool catch_run(const InterruptCase &c, const std::string &cwd,
                 RunResult *result) {
    Child child({.argv = kPdxdump.command(c.args),
                 .cwd = cwd,
                 .timeout = std::chrono::seconds(60)});
    while (!entry_exists(cwd + "/" + c.caught_at) && child.running())
      std::this_thread::sleep_for(std::chrono::microseconds(50));
    kill(child.pid(), SIGSTOP);
    bool caught = child.running() && entry_exists(cwd + "/" + c.caught_at) &&
                  !entry_exists(cwd + "/" + c.last);
    kill(child.pid(), caught ? c.signal : SIGKILL);
    kill(child.pid(), SIGCONT);
    *result = child.finish();
    return caught;
  }
};

// Whatever signal ends the run part-way, a page or an extraction half made
// leaves nothing, nor the directory it made; what --force was to replace
// stays as it was; and the same command run again is not refused.
TEST_P(Interrupted, LeavesNothingAndTheRunAgainSucceeds) {
  const InterruptCase &c = GetParam();
  write_file(dir_ + "/slow.pdx", slow_bank());
  std::string cwd = dir_ + "/run";
  for (const auto &[name, bytes] : c.there) write_file(cwd + "/" + name, bytes);
  std::filesystem::create_directories(cwd);
  adpack_test::TreeSnapshot before = snapshot(cwd);
  RunResult interrupted;
  bool caught = false;
  // A machine busy elsewhere may let the run end before it is caught.
  for (int attempt = 0; attempt < 5 && !caught; ++attempt) {
    caught = catch_run(c, cwd, &interrupted);
    if (!caught) {
      std::filesystem::remove_all(cwd);
      for (const auto &[name, bytes] : c.there)
        write_file(cwd + "/" + name, bytes);
      std::filesystem::create_directories(cwd);
    }
  }
  ASSERT_TRUE(caught) << "the run always ended before " << c.caught_at;
  EXPECT_TRUE(interrupted.signaled) << interrupted.describe();
  EXPECT_EQ(interrupted.signal, c.signal);
  EXPECT_PRED_FORMAT2(SameTree, before, snapshot(cwd));

  RunResult again = run({.argv = kPdxdump.command(c.args), .cwd = cwd});
  EXPECT_EQ(again.exit_status, 0) << again.describe();
  EXPECT_TRUE(entry_exists(cwd + "/" + c.last));
  // --force has replaced the old sample now.
  for (const auto &[name, bytes] : c.there) {
    bool replaced = name.find(".pcm") != std::string::npos;
    EXPECT_EQ(read_file(cwd + "/" + name) != bytes, replaced) << name;
  }
}

const InterruptCase kInterruptCases[] = {
    {SIGTERM,
     {"--html", "page.html", "../slow.pdx"},
     "page.html.part0",
     "page.html",
     {}},
    {SIGINT,
     {"--html", "page.html", "../slow.pdx"},
     "page.html.part0",
     "page.html",
     {}},
    // Two samples and their WAV files complete, the third begun.
    {SIGHUP,
     {"--extract", "out", "--wav", "../slow.pdx"},
     "out/s02.pcm.part0",
     "out/slow.pdl",
     {}},
    // The extraction complete under its temporary names, the page begun.
    {SIGINT,
     {"-x", "out", "--html", "page.html", "../slow.pdx"},
     "page.html.part0",
     "page.html",
     {}},
    {SIGTERM,
     {"--force", "-x", "parts", "../slow.pdx"},
     "parts/s03.pcm.part0",
     "parts/slow.pdl",
     {{"parts/s00.pcm", "old"}, {"parts/mine.txt", "mine"}}},
};

std::string InterruptName(const testing::TestParamInfo<InterruptCase> &info) {
  return std::string(sigabbrev_np(info.param.signal)) + "_" +
         std::to_string(info.index);
}

INSTANTIATE_TEST_SUITE_P(Signal, Interrupted,
                         testing::ValuesIn(kInterruptCases), InterruptName);

// A file-size limit fails the page part-way: with its signal ignored, the
// write fails and the run ends with status 2 and the reason; with its
// signal as it comes, the signal ends the run. Either way nothing stays,
// and the run without the limit is not refused.
TEST_F(Pdxdump, FileSizeLimitLeavesNothing) {
  write_file(dir_ + "/slow.pdx", slow_bank());
  std::string cwd = dir_ + "/run";
  std::filesystem::create_directories(cwd + "/parts");
  write_file(cwd + "/parts/mine.txt", "mine");
  adpack_test::TreeSnapshot before = snapshot(cwd);
  const std::vector<std::string> kRuns[] = {
      {"--html", "page.html", "../slow.pdx"},
      {"-x", "parts", "--wav", "--html", "page.html", "../slow.pdx"},
      {"-x", "new", "--wav", "../slow.pdx"},
  };
  for (const auto &args : kRuns) {
    RunResult ignored = run({.argv = kPdxdump.command(args),
                             .cwd = cwd,
                             .file_size_limit = 1 << 20});
    EXPECT_EQ(ignored.exit_status, 2) << ignored.describe();
    EXPECT_EQ(ignored.out, "");
    EXPECT_THAT(ignored.err,
                testing::MatchesRegex("pdxdump: cannot write '[^']*': File "
                                      "too large\n"));
    EXPECT_PRED_FORMAT2(SameTree, before, snapshot(cwd));

    std::vector<std::string> argv = {"prlimit", "--fsize=1048576", "--"};
    std::vector<std::string> command = kPdxdump.command(args);
    argv.insert(argv.end(), command.begin(), command.end());
    RunResult ended = run({.argv = argv, .cwd = cwd});
    EXPECT_TRUE(ended.signaled) << ended.describe();
    EXPECT_EQ(ended.signal, SIGXFSZ);
    EXPECT_PRED_FORMAT2(SameTree, before, snapshot(cwd));
  }
  RunResult whole = run({.argv = kPdxdump.command(kRuns[1]), .cwd = cwd});
  EXPECT_EQ(whole.exit_status, 0) << whole.describe();
}

}  // namespace
