/*
 * Tests both bank report formats against fixed expected strings. A hand-made bank with shared,
 * empty, misplaced and trailing data is checked once, then printed as text, as text with every
 * slot, and as JSON with an extraction plan. Two more cases cover an empty table with an awkward
 * file name and a sample too long for the standard mode. Whole strings are compared where the
 * layout matters; find is used where only one line is of interest.
 */
#include <gtest/gtest.h>

#include <string>

#include "pdxdump/bank_check.h"
#include "pdxdump/extract.h"
#include "pdxdump/hand_made_bank.h"
#include "pdxdump/report_json.h"
#include "pdxdump/report_text.h"

namespace {

// A shared slot, an empty sample inside another, a slot that points into
// the table and ten bytes at the end that no slot points at.
BankReport mixed_report() {
  // Each entry is {slot, offset, length}, as the expected rows show. 888 is the file size, which
  // leaves bytes 878 to 887, after slot 4's data at 868 + 10, unreferenced. It is static, so the
  // bank is built once for every test.
  static const std::string bank = hand_made_bank(
      {{0, 768, 100}, {3, 768, 100}, {1, 800, 0}, {2, 2, 5}, {4, 868, 10}},
      888);
  // 768 is the table's size in bytes; the problems call bytes 0 to 767 the table, which is why
  // slot 2 at offset 2 is flagged.
  return check_bank(reinterpret_cast<const unsigned char *>(bank.data()), 768,
                    bank.size());
}

TEST(TextReport, ShowsTableSummaryProblemsAndNotes) {
  // At 15625 Hz, 100 bytes read as 0.013 seconds and 10 bytes as 0.001. Slot 3 shows 0 under
  // shares because it has slot 0's offset and length, while slot 0 itself shows "-". The 120 data
  // bytes match the 888-byte file less its 768-byte table. Only 4 samples are distinct because
  // slots 0 and 3 share one.
  EXPECT_EQ(format_text_report(mixed_report(), false, 15625, nullptr, nullptr),
            "slot      offset      length  shares   seconds\n"
            "   0         768         100       -     0.013\n"
            "   1         800           0       -     0.000\n"
            "   2           2           5       -     0.001\n"
            "   3         768         100       0     0.013\n"
            "   4         868          10       -     0.001\n"
            "\n"
            "slots used:                    5\n"
            "distinct samples:              4\n"
            "data bytes:                  120\n"
            "unreferenced bytes:           10\n"
            "file size:                   888\n"
            "problem: slot 2: offset 2 lies inside the table (bytes 0 to 767)\n"
            "problem: slot 1 (offset 800, length 0) lies inside slots 0, 3 "
            "(offset 768, length 100)\n"
            "note: bytes 878 to 887 (10 bytes) belong to no slot\n");
}

TEST(TextReport, ListsEmptySlotsOnlyWhenAskedTo) {
  std::string all =
      format_text_report(mixed_report(), true, 15625, nullptr, nullptr);
  // With all set, slot 5 follows slot 4 as a row of zeros, where the default report stops after
  // slot 4.
  EXPECT_NE(all.find("\n   4         868          10       -     0.001\n"
                     "   5           0           0       -     0.000\n"),
            std::string::npos);
  // The blank line right after slot 95 shows that slot 95 is the table's last row.
  EXPECT_NE(all.find("\n  95           0           0       -     0.000\n\n"),
            std::string::npos);
}

// This is the same bank at 8000 Hz, so 100 bytes last 100 * 2 / 8000 = 0.025 s. In the extraction,
// slots 0 and 3 share one file because they share a sample, and slot 2, whose offset lies in the
// table, is left out.
const char kMixedJson[] = R"json({
  "bank": "banks/mixed.pdx",
  "slots": [
    {"slot": 0, "offset": 768, "length": 100, "shares": null, "duration": 0.025000},
    {"slot": 1, "offset": 800, "length": 0, "shares": null, "duration": 0.000000},
    {"slot": 2, "offset": 2, "length": 5, "shares": null, "duration": 0.001250},
    {"slot": 3, "offset": 768, "length": 100, "shares": 0, "duration": 0.025000},
    {"slot": 4, "offset": 868, "length": 10, "shares": null, "duration": 0.002500}
  ],
  "summary": {"slots_used": 5, "distinct_samples": 4, "data_bytes": 120, "unreferenced_bytes": 10, "file_size": 888},
  "problems": [
    {"kind": "offset_in_table", "slots": [2], "text": "slot 2: offset 2 lies inside the table (bytes 0 to 767)"},
    {"kind": "overlap", "slots": [1], "other_slots": [0, 3], "text": "slot 1 (offset 800, length 0) lies inside slots 0, 3 (offset 768, length 100)"}
  ],
  "notes": [
    {"kind": "unreferenced", "offset": 878, "length": 10, "text": "bytes 878 to 887 (10 bytes) belong to no slot"}
  ],
  "extracted": {
    "directory": "out",
    "list": "mixed.pdl",
    "files": [
      {"name": "s00.pcm", "offset": 768, "length": 100, "slots": [0, 3]},
      {"name": "s01.pcm", "offset": 800, "length": 0, "slots": [1]},
      {"name": "s04.pcm", "offset": 868, "length": 10, "slots": [4]}
    ],
    "left_out": [2]
  }
}
)json";

TEST(JsonReport, GivesTheSameReportAndTheExtraction) {
  BankReport report = mixed_report();
  ExtractPlan plan = plan_extract(report, "banks/mixed.pdx");
  EXPECT_EQ(
      format_json_report("banks/mixed.pdx", report, false, 8000, &plan, "out"),
      kMixedJson);
}

// The name's quote is escaped and the name's raw bytes are given again under bank_bytes; the empty
// slot, problem and note lists still appear as [].
const char kEmptyJson[] = R"json({
  "bank": "a\"ソ.pdx", "bank_bytes": "6122835c2e706478",
  "slots": [],
  "summary": {"slots_used": 0, "distinct_samples": 0, "data_bytes": 0, "unreferenced_bytes": 0, "file_size": 768},
  "problems": [],
  "notes": []
}
)json";

TEST(JsonReport, KeepsEmptyArraysAndEscapesTheName) {
  // A bank made of only its 768-byte table, with no slot filled.
  std::string bank = hand_made_bank({}, 768);
  BankReport report = check_bank(
      reinterpret_cast<const unsigned char *>(bank.data()), 768, 768);
  EXPECT_EQ(format_json_report("a\"\x83\x5c.pdx", report, false, 15625, nullptr,
                               nullptr),
            kEmptyJson);
}

// The note on a sample the standard mode cuts, in both reports.
TEST(Reports, NoteASampleTheStandardModeCuts) {
  // One 70000-byte slot after a 768-byte table; 70000 modulo 65536 is 4464, the count the note
  // gives for the standard mode.
  std::string table = hand_made_bank({{4, 768, 70000}}, 768);
  BankReport report = check_bank(
      reinterpret_cast<const unsigned char *>(table.data()), 768, 768 + 70000);
  const std::string text =
      "slot 4 has 70000 bytes: a song in the standard mode plays only 4464 of "
      "them (the length modulo 65536); the 8-voice mode plays it whole";
  EXPECT_NE(format_text_report(report, false, 15625, nullptr, nullptr)
                .find("\nnote: " + text + "\n"),
            std::string::npos);
  // The JSON note carries the same text plus its numbers in their own fields, and it must be the
  // only entry in the notes array.
  EXPECT_NE(format_json_report("b.pdx", report, false, 15625, nullptr, nullptr)
                .find("  \"notes\": [\n    {\"kind\": \"long_sample\", "
                      "\"slots\": [4], \"offset\": 768, \"length\": 70000, "
                      "\"standard_mode_plays\": 4464, \"text\": \"" +
                      text + "\"}\n  ]\n"),
            std::string::npos);
}

}  // namespace
