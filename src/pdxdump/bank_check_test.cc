/*
 * Checks check_bank against banks built by hand_made_bank, with tables of 768 bytes holding 96
 * slots of 8 bytes each. A table-driven suite runs each CheckCase through one test. That test
 * compares the tables counted, the readable slots, the data area, the problems by kind and slots,
 * the unreferenced gaps, and the filled slots within the tables read. ExpectedProblem and Gap cut
 * the report down to what the cases state, and their PrintTo overloads let gtest show a mismatch
 * readably. The single tests after the suite check rows, exact texts, long-sample notes, the names
 * of later tables' slots and sums near the top of 32 bits.
 */
#include "pdxdump/bank_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "pdxdump/hand_made_bank.h"

namespace {

struct ExpectedProblem {
  ProblemKind kind;
  std::vector<int> slots;
  std::vector<int> other_slots;
};

// Texts are left out of the comparison so the cases need not spell them out; the suite only checks
// that each text is one non-empty line.
bool operator==(const ExpectedProblem &a, const ExpectedProblem &b) {
  return a.kind == b.kind && a.slots == b.slots &&
         a.other_slots == b.other_slots;
}

// gtest picks up these PrintTo overloads when it prints a failed comparison of the structs.
void PrintTo(const ExpectedProblem &p, std::ostream *os) {
  *os << problem_kind_name(p.kind) << " slots";
  for (int s : p.slots) *os << ' ' << s;
  *os << " /";
  for (int s : p.other_slots) *os << ' ' << s;
}

struct Gap {
  std::uint64_t offset, length;
  bool operator==(const Gap &) const = default;
};

void PrintTo(const Gap &g, std::ostream *os) {
  *os << g.offset << "+" << g.length;
}

// problems must list in report order: the short file first, then the bounds problems in sample
// order, then the overlaps.
struct CheckCase {
  const char *title;
  std::vector<HandSlot> slots;  // 96 and up: the slots of later tables
  std::size_t size;
  std::vector<ExpectedProblem> problems;
  std::vector<Gap> unreferenced;
  std::size_t zeroed_tables = 1;  // the blocks the bank leaves to its tables
  int tables = 1;                 // the tables read
};

// Each gap is an offset and a length. In the worked example, slots 0 and 5 share 768+100 and slot
// 1 holds 868+10, so all 110 data bytes are referenced. In "a file that ends inside the second
// block", 1000 bytes cannot hold two tables, so one is read: the empty sample at 1536 lies past
// the end, and bytes 768 to 999 are a gap.
const CheckCase kCheckCases[] = {
    {"empty bank", {}, 768, {}, {}},
    {"worked example",
     {{0, 768, 100}, {1, 868, 10}, {5, 768, 100}},
     878,
     {},
     {}},
    {"empty file", {}, 0, {{PROBLEM_SHORT_FILE, {}, {}}}, {}},
    {"table cut in a slot", {}, 500, {{PROBLEM_SHORT_FILE, {}, {}}}, {}},
    {"short file with a filled slot",
     {{0, 768, 10}},
     767,
     {{PROBLEM_SHORT_FILE, {}, {}}, {PROBLEM_PAST_END, {0}, {}}},
     {}},
    {"offset inside the table",
     {{3, 100, 10}},
     868,
     {{PROBLEM_OFFSET_IN_TABLE, {3}, {}}},
     {{768, 100}}},
    {"length without an offset",
     {{7, 0, 16}, {9, 0, 16}},
     768,
     {{PROBLEM_OFFSET_IN_TABLE, {7, 9}, {}}},
     {}},
    {"empty sample inside the table",
     {{4, 767, 0}},
     768,
     {{PROBLEM_OFFSET_IN_TABLE, {4}, {}}},
     {}},
    {"sample past the end",
     {{2, 768, 101}},
     868,
     {{PROBLEM_PAST_END, {2}, {}}},
     {}},
    {"empty sample past the end",
     {{2, 869, 0}},
     868,
     {{PROBLEM_PAST_END, {2}, {}}},
     {{768, 100}}},
    {"overlapping samples",
     {{0, 768, 100}, {1, 818, 100}},
     918,
     {{PROBLEM_OVERLAP, {0}, {1}}},
     {}},
    {"one offset, two lengths",
     {{0, 768, 100}, {1, 768, 50}},
     868,
     {{PROBLEM_OVERLAP, {1}, {0}}},
     {}},
    {"one sample inside another",
     {{0, 768, 100}, {1, 800, 10}},
     868,
     {{PROBLEM_OVERLAP, {0}, {1}}},
     {}},
    {"empty sample inside another",
     {{0, 768, 100}, {1, 800, 0}},
     868,
     {{PROBLEM_OVERLAP, {1}, {0}}},
     {}},
    {"empty samples on the edges of others",
     {{0, 768, 0}, {1, 768, 100}, {2, 868, 0}, {3, 868, 0}},
     868,
     {},
     {}},
    {"samples that touch", {{0, 768, 100}, {1, 868, 1}}, 869, {}, {}},
    {"slot given twice leaves its first sample",
     {{0, 868, 10}},
     878,
     {},
     {{768, 100}}},
    {"gaps before, between and after",
     {{5, 800, 10}, {6, 820, 5}},
     900,
     {},
     {{768, 32}, {810, 10}, {825, 75}}},
    {"bytes a problem slot points at are referenced",
     {{0, 700, 100}},
     900,
     {{PROBLEM_OFFSET_IN_TABLE, {0}, {}}},
     {{800, 100}}},
    // Extended banks: tables back to back, then the samples.
    {"two tables", {{0, 1536, 10}, {99, 1546, 20}}, 1566, {}, {}, 2, 2},
    {"three tables, the last slot of the third filled",
     {{0, 2304, 10}, {96, 2314, 10}, {287, 2324, 10}},
     2334,
     {},
     {},
     3,
     3},
    {"a table whose slot points inside the next block",
     {{0, 2304, 10}, {96, 1600, 10}},
     2314,
     {},
     {{1536, 64}, {1610, 694}},
     3,
     2},
    {"a block whose slot points inside itself is no table",
     {{0, 1536, 10}, {96, 1000, 4}},
     1546,
     {},
     {{768, 768}},
     2,
     1},
    {"a block whose slot ends past the file is no table",
     {{0, 1536, 10}, {96, 1536, 11}},
     1546,
     {},
     {{768, 768}},
     2,
     1},
    // adpack keeps the bytes of a sample a later entry replaced: sample
    // data, not a table, though table 0 points past it.
    {"sample data after table 0",
     {{0, 1636, 10}},
     1646,
     {},
     {{768, 868}},
     1,
     1},
    {"no more than 16 tables",
     {{0, 13056, 10}, {1440, 13066, 10}, {1536, 13076, 10}},
     13086,
     {},
     {{12288, 768}, {13076, 10}},
     17,
     16},
    {"an empty table before one that holds something",
     {{95, 2304, 1}, {192, 2305, 1}},
     2306,
     {},
     {},
     3,
     3},
    {"empty blocks after the last table are no tables",
     {{95, 2304, 1}, {96, 2305, 1}},
     2306,
     {},
     {{2304 - 768, 768}},
     3,
     2},
    {"a file that ends inside the second block",
     {{0, 1536, 0}},
     1000,
     {{PROBLEM_PAST_END, {0}, {}}},
     {{768, 232}},
     2,
     1},
    {"samples of two tables overlap",
     {{0, 1536, 100}, {101, 1586, 100}},
     1686,
     {{PROBLEM_OVERLAP, {0}, {101}}},
     {},
     2,
     2},
};

class Checks : public testing::TestWithParam<CheckCase> {};

TEST_P(Checks, FindsTheProblemsAndTheUnreferencedBytes) {
  const CheckCase &c = GetParam();
  // table_bytes is capped at 16 tables, just as check_bank caps it itself.
  std::string bank = hand_made_bank(c.slots, c.size, c.zeroed_tables);
  BankReport report =
      check_bank(reinterpret_cast<const unsigned char *>(bank.data()),
                 std::min<std::size_t>(bank.size(), 16 * 768), bank.size());
  EXPECT_EQ(report.tables, c.tables);
  // All slots of the tables read, or, for a file shorter than its tables, the whole 8-byte slots
  // it holds: 500 bytes give 62.
  EXPECT_EQ(report.readable_slots,
            std::min(c.tables * 96, static_cast<int>(c.size / 8)));
  const std::size_t tables_size = static_cast<std::size_t>(c.tables) * 768;
  EXPECT_EQ(report.data_bytes, c.size > tables_size ? c.size - tables_size : 0);

  std::vector<ExpectedProblem> problems;
  for (const BankProblem &p : report.problems) {
    problems.push_back({p.kind, p.slots, p.other_slots});
    EXPECT_EQ(p.text.find('\n'), std::string::npos);
    EXPECT_FALSE(p.text.empty());
  }
  EXPECT_EQ(problems, c.problems);

  std::vector<Gap> gaps;
  std::uint64_t total = 0;
  for (const UnreferencedBytes &n : report.notes) {
    gaps.push_back({n.offset, n.length});
    total += n.length;
  }
  EXPECT_EQ(gaps, c.unreferenced);
  EXPECT_EQ(report.unreferenced_bytes, total);
  int in_tables = 0;
  // Slots in blocks past the tables read have no row and are not counted. In "no more than 16
  // tables", slot 1536 sits in the 17th block, so only 2 of the 3 slots count, and its sample's
  // bytes 13076 to 13085 show up as a gap.
  for (const HandSlot &slot : c.slots) in_tables += slot.slot < c.tables * 96;
  EXPECT_EQ(report.slots_used, in_tables);
}

std::string case_name(const testing::TestParamInfo<CheckCase> &param) {
  std::string name = param.param.title;
  // Test names may hold only letters, digits and underscores, so every other character of the
  // title becomes an underscore.
  for (char &c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Table, Checks, testing::ValuesIn(kCheckCases),
                         case_name);

TEST(Checks, ReadsTheRowsOfTheWorkedExample) {
  std::string bank =
      hand_made_bank({{0, 768, 100}, {1, 868, 10}, {5, 768, 100}}, 878);
  BankReport report = check_bank(
      reinterpret_cast<const unsigned char *>(bank.data()), 768, 878);
  // A single table yields 96 rows, filled or not. Slots 0 and 5 form one sample linked back to
  // slot 0, and data_bytes is 878 - 768 = 110.
  ASSERT_EQ(report.rows.size(), 96u);
  EXPECT_EQ(report.rows[0].offset, 768u);
  EXPECT_EQ(report.rows[0].length, 100u);
  EXPECT_EQ(report.rows[0].shares_with, -1);
  EXPECT_EQ(report.rows[1].offset, 868u);
  EXPECT_EQ(report.rows[5].shares_with, 0);
  EXPECT_FALSE(report.rows[2].filled);
  EXPECT_EQ(report.samples.size(), 2u);
  EXPECT_EQ(report.data_bytes, 110u);
  EXPECT_EQ(report.file_size, 878u);
}

TEST(Checks, ReadsOnlyTheWholeSlotsOfAShortTable) {
  std::string bank = hand_made_bank({{61, 768, 1}, {62, 768, 1}}, 500);
  BankReport report = check_bank(
      reinterpret_cast<const unsigned char *>(bank.data()), 500, 500);
  // 500 bytes hold 62 whole slots. Slots 61 and 62 both point at 768+1, but only slot 61 is read,
  // so the second problem, a sample past the end of a 500-byte file, names slot 61 alone.
  EXPECT_EQ(report.readable_slots, 62);
  EXPECT_EQ(report.rows.size(), 62u);
  ASSERT_EQ(report.problems.size(), 2u);
  EXPECT_EQ(report.problems[0].text,
            "the file has 500 bytes, fewer than the 768 of the table: slots 62 "
            "to 95 cannot be read");
  EXPECT_EQ(report.problems[1].slots, std::vector<int>{61});
}

struct LongCase {
  std::uint32_t length;
  const char *text;  // null: no note
};

// Each sample alone in a bank of 768 + length bytes, but for the last,
// which the bank cuts short.
const LongCase kLongCases[] = {
    {65280, nullptr},
    {65281,
     "slot 7 has 65281 bytes: a song in the standard mode may stop after "
     "65280 of them, as some drivers do; the 8-voice mode plays it whole"},
    {65535,
     "slot 7 has 65535 bytes: a song in the standard mode may stop after "
     "65280 of them, as some drivers do; the 8-voice mode plays it whole"},
    {65536,
     "slot 7 has 65536 bytes: a song in the standard mode plays only 0 of "
     "them (the length modulo 65536); the 8-voice mode plays it whole"},
    {70000,
     "slot 7 has 70000 bytes: a song in the standard mode plays only 4464 of "
     "them (the length modulo 65536); the 8-voice mode plays it whole"},
    {0x1000010,
     "slot 7 has 16777232 bytes: a song in the standard mode plays only 16 "
     "of them (the length modulo 65536); the 8-voice mode plays 16 (the "
     "length modulo 16777216)"},
};

TEST(Checks, NotesSamplesTheStandardModeCuts) {
  for (const LongCase &c : kLongCases) {
    // Only the table is built. The file size passed claims the sample bytes, which check_bank
    // never reads, since it looks only at the table_bytes it is given.
    std::string table = hand_made_bank({{7, 768, c.length}}, 768);
    BankReport report =
        check_bank(reinterpret_cast<const unsigned char *>(table.data()), 768,
                   768 + std::uint64_t{c.length});
    EXPECT_TRUE(report.problems.empty()) << c.length;
    if (!c.text) {
      EXPECT_TRUE(report.long_notes.empty()) << c.length;
      continue;
    }
    ASSERT_EQ(report.long_notes.size(), 1u) << c.length;
    EXPECT_EQ(report.long_notes[0].text, c.text);
    EXPECT_EQ(report.long_notes[0].slots, std::vector<int>{7});
    // standard_plays is the length modulo 65536 even when the note says the sample may stop early;
    // for 65281 it is 65281.
    EXPECT_EQ(report.long_notes[0].standard_plays, c.length % 65536);
  }
  // A sample the file cuts short is a problem, not also a note.
  std::string table = hand_made_bank({{7, 768, 70000}}, 768);
  // One byte short, so the sample is past the end and not whole, and note_long_samples skips it.
  BankReport cut = check_bank(
      reinterpret_cast<const unsigned char *>(table.data()), 768, 768 + 69999);
  EXPECT_EQ(cut.problems.size(), 1u);
  EXPECT_TRUE(cut.long_notes.empty());
}

TEST(Checks, NamesTheSlotsOfLaterTablesByTable) {
  std::string bank = hand_made_bank(
      {{0, 1536, 100}, {101, 1586, 100}, {191, 1586, 100}}, 1686, 2);
  BankReport report =
      check_bank(reinterpret_cast<const unsigned char *>(bank.data()),
                 bank.size(), bank.size());
  ASSERT_EQ(report.problems.size(), 1u);
  // Slots 101 and 191 share one sample and are named as table 1's slots 05 and 95. Its bytes 1586
  // to 1685 overlap slot 0's 1536 to 1635 from 1586 on.
  EXPECT_EQ(report.problems[0].text,
            "slot 0 (offset 1536, length 100) and slots 1:05, 1:95 (offset "
            "1586, length 100) overlap in bytes 1586 to 1635");
  EXPECT_EQ(report.rows[191].shares_with, 101);
  EXPECT_EQ(slot_number(95), "95");
  EXPECT_EQ(slot_number(96 * 15 + 7), "15:07");
}

// Offsets and lengths near the top of 32 bits must not wrap when added.
TEST(Checks, AddsOffsetAndLengthWithoutWrapping) {
  std::string table = hand_made_bank({{0, 0xffffff00u, 0x200u}}, 768);
  // 0xffffff00 + 0x200 is 4294967552, which would wrap to 256 in 32 bits. Summed in 64 bits, it
  // lies past a file of exactly 2^32 bytes, and no note follows, since the sample is not whole.
  BankReport report =
      check_bank(reinterpret_cast<const unsigned char *>(table.data()), 768,
                 0x100000000ull);
  ASSERT_EQ(report.problems.size(), 1u);
  EXPECT_EQ(report.problems[0].kind, PROBLEM_PAST_END);
  EXPECT_EQ(report.problems[0].text,
            "slot 0: offset 4294967040 plus length 512 ends at 4294967552, "
            "past the end of the file (4294967296 bytes)");
}

}  // namespace
