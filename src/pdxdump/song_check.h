// A bank as a song plays it: what each PCM channel plays, what the bank
// holds in each slot played, and what goes wrong between them. Pure: the
// song is read and the bank checked before; nothing is read here.
#ifndef ADPACK_PDXDUMP_SONG_CHECK_H
#define ADPACK_PDXDUMP_SONG_CHECK_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "pdxdump/bank_check.h"
#include "song/song.h"

enum SongBankSource {
  SONG_BANK_GIVEN,       // named on the command line
  SONG_BANK_BESIDE,      // the one the song names, found beside it
  SONG_BANK_NOT_BESIDE,  // the song names one that is not beside it
  SONG_BANK_NONE,        // the song names none, and none was given
};

struct SongBank {
  SongBankSource source;
  // The bank's file as found, or, not beside, as looked for; empty for none.
  std::string file;
  // The bank checked: GIVEN and BESIDE only.
  const BankReport *report;
};

struct SongChannelUse {
  int channel;
  std::size_t notes;                       // distinct (table, slot, rate)
  std::vector<std::pair<int, int>> slots;  // (table, slot), ascending
  std::vector<int> rates;                  // codes, ascending
};

enum PlayedSlotState {
  SLOT_NO_BANK,     // no bank was checked
  SLOT_NO_TABLE,    // a table the bank does not have
  SLOT_PAST_TABLE,  // the bank's file ends before the slot's entry
  SLOT_EMPTY,       // offset 0 and length 0
  SLOT_FILLED,
};

// A (table, slot) some note plays.
struct PlayedSlot {
  int table;
  int slot;
  PlayedSlotState state;
  std::uint64_t length;       // the table's field, SLOT_FILLED only
  std::uint64_t plays;        // the bytes the song's mode reads of it
  std::vector<int> rates;     // codes, ascending
  std::vector<int> channels;  // ascending
};

enum SongFindingKind {
  // problems
  SONG_BANK_MISSING,   // the song names a bank that is not beside it
  SONG_DAMAGED_TRACK,  // the song reader's problems
  SONG_UNKNOWN_RATE,   // a rate code the mode does not have
  SONG_NO_TABLE,       // a table the bank does not have
  SONG_SILENT,         // a note on a slot that holds nothing
  SONG_CUT,            // a sample the mode plays only part of
  SONG_BANK_PROBLEM,   // the bank check's problems
  // notes
  SONG_NAMES_NO_BANK,  // no bank named, none given
  SONG_TABLE_IGNORED,  // `@` on P in the standard mode
  SONG_ODD_16_BIT,     // a 16-bit slot of an odd length
  SONG_UNPLAYED,       // filled slots no channel plays
};

struct SongFinding {
  SongFindingKind kind = SONG_SILENT;
  int channel = -1;                   // -1: none
  std::optional<std::size_t> offset;  // in the song's file
  int table = -1;
  int slot = -1;                        // -1: none
  std::vector<int> slots;               // SONG_UNPLAYED
  std::optional<std::uint64_t> length;  // the slot's length field
  std::optional<std::uint64_t> plays;   // SONG_CUT: the bytes played
  std::optional<std::uint64_t> saves;   // SONG_UNPLAYED: the bytes saved
  const char *cause = nullptr;          // the reader's or the bank check's kind
  std::string text;                     // one line, no line feed
};

struct SongReport {
  std::string title;       // raw, as the song has it
  std::string bank_named;  // raw; empty when the song names no bank
  int channel_count;
  bool eight_voice;
  SongBankSource bank_source;
  std::string bank_file;
  std::vector<SongChannelUse> channels;  // the PCM channels, P first
  std::vector<PlayedSlot> slots;         // by table, then slot
  std::vector<SongFinding> problems;
  std::vector<SongFinding> notes;
};

// The song, read whole and not compressed, against the bank.
SongReport check_song(const Song &song, const SongBank &bank);

// "P" for channel 8, and so on to "W".
std::string song_channel_letter(int channel);

// Seconds that bytes of a sample last at the rate code; 0 for a code
// that plays nothing.
double song_seconds(std::uint64_t bytes, int rate, bool eight_voice);

// The JSON names of a finding's kind and of a rate code's kind.
const char *song_finding_kind_name(SongFindingKind kind);
const char *song_rate_kind_name(SongRateKind kind);

#endif
