/*
 * Builds a BankReport from a bank's leading table bytes and its file size. check_bank first counts
 * how many blocks from the start are tables, then turns each readable slot into a SlotRow and
 * folds rows with the same offset and length into one BankSample, sorted by offset then length.
 * Later passes read and extend that shared report in a fixed order. The bounds check sets each
 * sample's whole flag, which the overlap check and the long-sample notes rely on, and the
 * unreferenced-bytes sweep covers the data area past the tables. The public helpers name slots,
 * slot lists and problem kinds for the report texts.
 */
#include "pdxdump/bank_check.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

#include "bank/bank_layout.h"

namespace {

std::string number(std::uint64_t value) { return std::to_string(value); }

// Used in overlap texts, where both samples need their place in the file; e.g. slots 0 and 5 at
// offset 768 with length 100 read "slots 0, 5 (offset 768, length 100)".
std::string describe(const BankSample &sample) {
  return slot_list(sample.slots) + " (offset " + number(sample.offset) +
         ", length " + number(sample.length) + ")";
}

std::uint64_t end_of(const BankSample &sample) {
  // Offset and length are 64-bit here though they come from 32-bit fields, so the sum cannot wrap:
  // 0xffffff00 plus 0x200 gives 4294967552, not 256.
  return sample.offset + sample.length;
}

// Slot i sits at byte i * BANK_SLOT_SIZE of the buffer, so the slots of later tables continue
// straight on from table 0; memcpy reads the fields whatever their alignment in the buffer.
BankSlot read_slot(const unsigned char *table, int slot) {
  BankSlot raw;
  std::memcpy(&raw, table + static_cast<std::size_t>(slot) * BANK_SLOT_SIZE,
              sizeof raw);
  // Swapping to big-endian and back is one and the same conversion.
  return BankSlot{to_big_endian32(raw.offset), to_big_endian32(raw.length)};
}

// Only offset 0 with length 0 counts as empty; a slot with a length but offset 0 is filled and
// later lands inside the table.
bool filled(BankSlot value) { return value.offset != 0 || value.length != 0; }

void read_rows(const unsigned char *table, BankReport *report) {
  // readable_slots already stops at the last whole slot of the tables, so each row's index equals
  // its slot number, which gather_samples relies on when it indexes rows by slot.
  for (int slot = 0; slot < report->readable_slots; ++slot) {
    BankSlot value = read_slot(table, slot);
    // sample and shares_with stay -1 here; gather_samples sets them for filled rows only.
    SlotRow row = {slot, value.offset, value.length, filled(value), -1, -1};
    report->rows.push_back(row);
  }
}

// Gathers the distinct samples in the order of offset and length and links
// each filled row to its sample and to the first slot that holds it.
void gather_samples(BankReport *report) {
  std::vector<BankSample> &samples = report->samples;
  for (const SlotRow &row : report->rows) {
    if (!row.filled) continue;
    ++report->slots_used;
    // A linear search over the samples found so far. Rows come in slot order, so each sample's
    // slots end up ascending and its front is its lowest slot.
    auto same = std::find_if(
        samples.begin(), samples.end(), [&](const BankSample &sample) {
          return sample.offset == row.offset && sample.length == row.length;
        });
    if (same == samples.end())
      samples.push_back(BankSample{row.offset, row.length, {row.slot}, false});
    else
      same->slots.push_back(row.slot);
  }
  // Sorting comes after every slot is attached, so the indices written below are final; samples
  // (768,100) and (768,50) end up with the shorter one first.
  std::sort(samples.begin(), samples.end(),
            [](const BankSample &a, const BankSample &b) {
              return a.offset != b.offset ? a.offset < b.offset
                                          : a.length < b.length;
            });
  for (std::size_t i = 0; i < samples.size(); ++i) {
    for (int slot : samples[i].slots) {
      SlotRow &row = report->rows[static_cast<std::size_t>(slot)];
      row.sample = static_cast<int>(i);
      // Only the later holders of a sample point back: in the worked example row 5 gets
      // shares_with 0 while row 0 keeps -1.
      if (slot != samples[i].slots.front())
        row.shares_with = samples[i].slots.front();
    }
  }
}

void add_problem(BankReport *report, ProblemKind kind, const BankSample &sample,
                 std::string text) {
  report->problems.push_back(BankProblem{kind, sample.slots, {}, text});
}

void check_short_file(BankReport *report) {
  if (report->file_size >= BANK_TABLE_SIZE) return;
  std::string text = "the file has " + number(report->file_size) +
                     " bytes, fewer than the " + number(BANK_TABLE_SIZE) +
                     " of the table: ";
  // With a file shorter than one table, count_tables yields 1, so readable_slots is file_size /
  // BANK_SLOT_SIZE rounded down: 500 bytes with 8-byte slots leave 62 slots, and slot 62 is the
  // first lost.
  int first_lost = report->readable_slots;
  // Singular wording when only the last slot is cut off.
  if (first_lost == BANK_SLOT_COUNT - 1)
    text += "slot " + std::to_string(first_lost);
  else
    text += "slots " + std::to_string(first_lost) + " to " +
            std::to_string(BANK_SLOT_COUNT - 1);
  text += " cannot be read";
  // This problem names no slots, since the lost ones have no row.
  report->problems.push_back(BankProblem{PROBLEM_SHORT_FILE, {}, {}, text});
}

std::uint64_t tables_end(const BankReport &report) {
  return static_cast<std::uint64_t>(report.tables) * BANK_TABLE_SIZE;
}

// Block k is a table while every filled slot of the tables before it
// points past it, as players read; an adpack bank's first sample starts
// right after table 0. But adpack keeps the bytes of a sample that a later
// entry replaced, so table 0 may point past sample data: a block is a table
// only when its own filled slots point past it and end in the file, and
// empty blocks count only before a table that holds something.
int count_tables(const unsigned char *table, std::size_t table_bytes,
                 std::uint64_t file_size) {
  // blocks counts the blocks looked at so far, and tables the last of them that held a filled
  // slot. lowest is the smallest offset any counted table points at, starting with table 0's own
  // slots.
  int blocks = 1, tables = 1;
  std::uint64_t lowest = UINT64_MAX;
  for (int slot = 0; slot < BANK_SLOT_COUNT; ++slot) {
    BankSlot value = read_slot(table, slot);
    if (filled(value)) lowest = std::min<std::uint64_t>(lowest, value.offset);
  }
  // Only blocks the buffer holds whole are considered, and at most BANK_MOST_TABLES of them.
  while (blocks < BANK_MOST_TABLES &&
         table_bytes >=
             (static_cast<std::size_t>(blocks) + 1) * BANK_TABLE_SIZE) {
    const std::uint64_t end =
        (static_cast<std::uint64_t>(blocks) + 1) * BANK_TABLE_SIZE;
    // Once an earlier slot points before the end of block k, that block holds sample data. With
    // 768-byte blocks, say table 0 points at 2304 and block 1's slot at 1600: block 1 counts, then
    // block 2 ends at 2304, 1600 < 2304, and the count stops at 2 tables.
    if (lowest < end) break;
    bool holds = false;
    for (int slot = blocks * BANK_SLOT_COUNT;
         slot < (blocks + 1) * BANK_SLOT_COUNT; ++slot) {
      BankSlot value = read_slot(table, slot);
      if (!filled(value)) continue;
      // A filled slot of this block that points into the blocks so far or ends past the file makes
      // the block data, and the count keeps only the tables found before it.
      if (value.offset < end ||
          std::uint64_t{value.offset} + value.length > file_size)
        return tables;
      lowest = std::min<std::uint64_t>(lowest, value.offset);
      holds = true;
    }
    ++blocks;
    // Empty blocks raise blocks but not tables, so they count only when a later block holds
    // something; trailing empty blocks stay data area.
    if (holds) tables = blocks;
  }
  return tables;
}

void check_bounds(BankReport *report) {
  const std::uint64_t tables = tables_end(*report);
  for (BankSample &sample : report->samples) {
    // A sample can raise both problems, and either one clears whole. An empty sample whose offset
    // lies past the file still counts as past the end.
    bool in_table = sample.offset < tables;
    bool past_end = end_of(sample) > report->file_size;
    sample.whole = !in_table && !past_end;
    if (in_table)
      add_problem(report, PROBLEM_OFFSET_IN_TABLE, sample,
                  slot_list(sample.slots) + ": offset " +
                      number(sample.offset) +
                      (report->tables == 1 ? " lies inside the table"
                                           : " lies inside the tables") +
                      " (bytes 0 to " + number(tables - 1) + ")");
    if (past_end)
      add_problem(report, PROBLEM_PAST_END, sample,
                  slot_list(sample.slots) + ": offset " +
                      number(sample.offset) + " plus length " +
                      number(sample.length) + " ends at " +
                      number(end_of(sample)) + ", past the end of the file (" +
                      number(report->file_size) + " bytes)");
  }
}

// Different samples may share no byte. An empty sample has no bytes, but
// one that stands strictly inside another cannot have been placed at the
// end of the bank either.
void check_overlaps(BankReport *report) {
  const std::vector<BankSample> &samples = report->samples;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const BankSample &a = samples[i];
    // Samples in the table or past the end are problems already and are not also paired for
    // overlaps.
    if (!a.whole) continue;
    for (std::size_t j = i + 1; j < samples.size(); ++j) {
      const BankSample &b = samples[j];
      if (!b.whole) continue;
      if (a.length > 0 && b.length > 0) {
        // The shared bytes are [first, end): 768+100 and 818+100 give first 818 and end 868,
        // reported as bytes 818 to 867. Samples that only touch give first == end and are skipped.
        std::uint64_t first = std::max(a.offset, b.offset);
        std::uint64_t end = std::min(end_of(a), end_of(b));
        if (first >= end) continue;
        report->problems.push_back(BankProblem{
            PROBLEM_OVERLAP, a.slots, b.slots,
            describe(a) + " and " + describe(b) + " overlap in bytes " +
                number(first) + " to " + number(end - 1)});
      } else {
        // At least one of the two is empty here; if both are, other.length is 0 and the pair is
        // skipped. An empty sample at the very start or end of the other, as 768 or 868 beside
        // 768+100, is not flagged.
        const BankSample &empty = a.length == 0 ? a : b;
        const BankSample &other = a.length == 0 ? b : a;
        if (other.length == 0 || empty.offset <= other.offset ||
            empty.offset >= end_of(other))
          continue;
        report->problems.push_back(
            BankProblem{PROBLEM_OVERLAP, empty.slots, other.slots,
                        describe(empty) + " lies inside " + describe(other)});
      }
    }
  }
}

// Every byte of the data area that some slot points at counts as
// referenced, also through a slot whose sample is itself a problem.
void find_unreferenced(BankReport *report) {
  // Coverage is clamped to the data area [start, size), so samples partly inside the tables or
  // past the file still cover the bytes they reach; e.g. offset 700 with length 100 covers 768 to
  // 799.
  std::uint64_t start = tables_end(*report);
  std::uint64_t size = report->file_size;
  if (size <= start) return;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> covered;
  for (const BankSample &sample : report->samples) {
    std::uint64_t first = std::max(sample.offset, start);
    std::uint64_t end = std::min(end_of(sample), size);
    if (first < end) covered.emplace_back(first, end);
  }
  // Sorted by start, so a single sweep whose cursor sits at the furthest end seen so far finds
  // every gap, even where ranges overlap or nest.
  std::sort(covered.begin(), covered.end());
  std::uint64_t cursor = start;
  auto note_gap = [&](std::uint64_t end) {
    // A range that starts at or before the cursor leaves no gap.
    if (end <= cursor) return;
    std::uint64_t length = end - cursor;
    report->notes.push_back(UnreferencedBytes{
        cursor, length,
        "bytes " + number(cursor) + " to " + number(end - 1) + " (" +
            number(length) + (length == 1 ? " byte" : " bytes") +
            ") belong to no slot"});
    report->unreferenced_bytes += length;
  };
  for (const auto &[first, end] : covered) {
    note_gap(first);
    cursor = std::max(cursor, end);
  }
  // Adds the bytes after the last covered range, up to the end of the file. With samples 800+10
  // and 820+5 in 900 bytes past a 768-byte table, the gaps are 768+32, 810+10 and 825+75.
  note_gap(size);
}

// A broken sample is a problem already; only whole ones are worth a note.
void note_long_samples(BankReport *report) {
  for (const BankSample &sample : report->samples) {
    // Lengths up to STANDARD_MODE_MOST_BYTES get no note.
    if (!sample.whole || sample.length <= STANDARD_MODE_MOST_BYTES) continue;
    const std::uint64_t plays = standard_mode_plays(sample.length);
    std::string text = slot_list(sample.slots) + " has " +
                       number(sample.length) + " bytes: a song in the " +
                       "standard mode ";
    // plays equals the length only below 65536, where the cut, if any, is the drivers' limit. From
    // 65536 up, only the low 16 bits play: 70000 gives 4464, and 65536 gives 0.
    if (plays == sample.length)
      text += "may stop after " + number(STANDARD_MODE_MOST_BYTES) +
              " of them, as some drivers do";
    else
      text +=
          "plays only " + number(plays) + " of them (the length modulo 65536)";
    const std::uint64_t eight = eight_voice_plays(sample.length);
    // Lengths below 16777216 play whole in the 8-voice mode; 0x1000010 plays 16 in both modes.
    text += eight == sample.length
                ? "; the 8-voice mode plays it whole"
                : "; the 8-voice mode plays " + number(eight) +
                      " (the length modulo 16777216)";
    report->long_notes.push_back(
        {sample.slots, sample.offset, sample.length, plays, text});
  }
}

}  // namespace

std::uint64_t standard_mode_plays(std::uint64_t length) {
  return length & 0xFFFF;
}

std::uint64_t eight_voice_plays(std::uint64_t length) {
  return length & 0xFFFFFF;
}

BankReport check_bank(const unsigned char *table, std::size_t table_bytes,
                      std::uint64_t file_size) {
  BankReport report = {};
  report.file_size = file_size;
  // The buffer is read as no more than BANK_MOST_TABLES tables and never beyond the file's own
  // bytes, so count_tables sees only blocks the file holds.
  table_bytes = std::min(table_bytes, BANK_MOST_TABLES * BANK_TABLE_SIZE);
  if (file_size < table_bytes)
    table_bytes = static_cast<std::size_t>(file_size);
  report.tables = count_tables(table, table_bytes, file_size);
  // A file shorter than its tables limits readable_slots to its whole slots; otherwise it is the
  // tables times the slot count.
  report.readable_slots = static_cast<int>(
      std::min<std::uint64_t>(table_bytes, tables_end(report)) /
      BANK_SLOT_SIZE);
  report.data_bytes =
      file_size > tables_end(report) ? file_size - tables_end(report) : 0;
  // The passes share the report and must run in this order: rows before samples, samples before
  // the checks, and check_bounds before check_overlaps and note_long_samples, which read whole.
  read_rows(table, &report);
  gather_samples(&report);
  check_short_file(&report);
  check_bounds(&report);
  check_overlaps(&report);
  find_unreferenced(&report);
  note_long_samples(&report);
  return report;
}

std::string not_a_bank_warning(const BankReport &report) {
  int outside = 0;
  for (const SlotRow &row : report.rows)
    if (row.filled && (row.offset > report.file_size ||
                       row.length > report.file_size - row.offset))
      ++outside;
  // Warns only when more than half the filled slots fail: 3 of 5 warns, 2 of 4 does not, and a
  // bank with no filled slot never warns.
  if (outside * 2 <= report.slots_used) return "";
  return "this does not look like a bank: " + std::to_string(outside) +
         " of its " + std::to_string(report.slots_used) +
         " filled slots point past the end of the file";
}

std::string slot_number(int slot) {
  // Table 0's slots print bare; if BANK_SLOT_COUNT is 96, slot 1447 prints as 15:07.
  if (slot < BANK_SLOT_COUNT) return std::to_string(slot);
  char text[16];
  std::snprintf(text, sizeof text, "%d:%02d", slot / BANK_SLOT_COUNT,
                slot % BANK_SLOT_COUNT);
  return text;
}

std::string slot_list(const std::vector<int> &slots) {
  std::string text = slots.size() == 1 ? "slot " : "slots ";
  for (std::size_t i = 0; i < slots.size(); ++i) {
    if (i > 0) text += ", ";
    text += slot_number(slots[i]);
  }
  return text;
}

const char *problem_kind_name(ProblemKind kind) {
  switch (kind) {
    case PROBLEM_SHORT_FILE:
      return "short_file";
    case PROBLEM_OFFSET_IN_TABLE:
      return "offset_in_table";
    case PROBLEM_PAST_END:
      return "past_end";
    case PROBLEM_OVERLAP:
      return "overlap";
  }
  // Reached only for a value outside the enumerators.
  return "unknown";
}
