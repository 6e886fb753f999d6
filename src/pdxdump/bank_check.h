// What a bank's table says, and what is wrong with it: the slots, the
// distinct samples behind them, the problems of the layout and the bytes
// that no slot points at.
#ifndef ADPACK_PDXDUMP_BANK_CHECK_H
#define ADPACK_PDXDUMP_BANK_CHECK_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// One slot of a table, in host order.
struct SlotRow {
  int slot;  // table * 96 + the slot in its table
  std::uint64_t offset;
  std::uint64_t length;
  bool filled;      // anything but offset 0 and length 0
  int shares_with;  // the first slot with the same offset and length, or -1
  int sample;       // index into BankReport::samples, or -1 when empty
};

// A distinct sample: one offset and length, held by one or more slots.
struct BankSample {
  std::uint64_t offset;
  std::uint64_t length;
  std::vector<int> slots;  // ascending
  bool whole;              // it lies in the data area and ends inside the file
};

enum ProblemKind {
  PROBLEM_SHORT_FILE,       // the file ends inside the table
  PROBLEM_OFFSET_IN_TABLE,  // a filled slot points into the table
  PROBLEM_PAST_END,         // a sample ends past the end of the file
  PROBLEM_OVERLAP,          // two different samples share bytes
};

struct BankProblem {
  ProblemKind kind;
  std::vector<int> slots;        // the slots of the (first) sample concerned
  std::vector<int> other_slots;  // PROBLEM_OVERLAP: those of the second
  std::string text;              // one line, plain ASCII, no line feed
};

// A stretch of the data area that no slot points at.
struct UnreferencedBytes {
  std::uint64_t offset;
  std::uint64_t length;
  std::string text;
};

// A sample whose first bytes are a sound file's header.
struct SoundFileNote {
  std::vector<int> slots;
  std::uint64_t offset;
  std::uint64_t length;
  const char *format;  // as sound_file_format names it
  std::string text;
};

// The most a song in the standard mode plays of a sample in every driver:
// some stop at this many bytes in one transfer.
constexpr std::uint64_t STANDARD_MODE_MOST_BYTES = 65280;

// A sample longer than STANDARD_MODE_MOST_BYTES: a song in the standard
// mode reads only the low 16 bits of a length, and some drivers stop at
// STANDARD_MODE_MOST_BYTES.
struct LongSampleNote {
  std::vector<int> slots;
  std::uint64_t offset;
  std::uint64_t length;
  std::uint64_t standard_plays;  // the length modulo 65536
  std::string text;
};

// What a song plays of a sample of length bytes: the standard mode reads
// the length's low 16 bits, the 8-voice mode its low 24.
std::uint64_t standard_mode_plays(std::uint64_t length);
std::uint64_t eight_voice_plays(std::uint64_t length);

// The most tables an extended bank holds, back to back from its start.
constexpr int BANK_MOST_TABLES = 16;

struct BankReport {
  std::uint64_t file_size;
  int tables;                       // 1, or more for an extended bank
  int readable_slots;               // tables * BANK_SLOT_COUNT unless short
  std::vector<SlotRow> rows;        // every readable slot, in slot order
  std::vector<BankSample> samples;  // in the order of offset, then length
  int slots_used;
  std::uint64_t data_bytes;          // the data area: the bytes past the tables
  std::uint64_t unreferenced_bytes;  // the sum of the notes' lengths
  std::vector<BankProblem> problems;
  std::vector<UnreferencedBytes> notes;
  std::vector<LongSampleNote> long_notes;  // whole samples only
  std::vector<SoundFileNote> sound_notes;  // add_sound_file_notes fills it
};

// Checks a bank of file_size bytes whose first table_bytes bytes (at most
// BANK_MOST_TABLES tables' size) are table. The tables are the blocks of
// BANK_TABLE_SIZE bytes from the start that the file holds whole, read as
// players read them: the next block is a table while every filled slot of
// the tables so far points past it.
BankReport check_bank(const unsigned char *table, std::size_t table_bytes,
                      std::uint64_t file_size);

// One line, plain ASCII, when most filled slots point past the end of the
// file, as the bytes of a web page or a sound file read as a table do;
// empty when the file may well be a bank.
std::string not_a_bank_warning(const BankReport &report);

// A slot as the reports name it: "3" in the first table, "1:03" in the
// others.
std::string slot_number(int slot);

// "slot 3" or "slots 3, 10, 1:03", as the reports name a sample.
std::string slot_list(const std::vector<int> &slots);

// The name of a problem's kind, as JSON gives it.
const char *problem_kind_name(ProblemKind kind);

#endif
