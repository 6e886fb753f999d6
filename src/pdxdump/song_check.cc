/*
 * Checks a parsed Song against the bank found for it and fills a SongReport. SongCheck::run copies
 * the header fields, then gather turns the notes of the PCM channels into one use per channel and
 * one PlayedSlot per table and slot, which place looks up in the bank's report. The checks that
 * follow add problems and notes in a fixed order: the missing bank, track damage, per-note
 * findings, then unplayed slots and the bank's own problems. check_note needs gather to have run,
 * since slot_of finds each slot through index_, and once_ reduces a finding that many notes share
 * to one entry. The free functions give channel letters, durations and the machine names of kinds.
 */
#include "pdxdump/song_check.h"

#include <map>
#include <set>
#include <tuple>

#include "bank/bank_layout.h"
#include "support/names.h"

namespace {

std::string number(std::uint64_t value) { return std::to_string(value); }

// In 8-voice mode the table is part of the name, as in "table 1 slot 3"; the standard mode says
// only "slot 3".
std::string slot_name(int table, int slot, bool eight_voice) {
  return (eight_voice ? "table " + std::to_string(table) + " slot "
                      : std::string("slot ")) +
         std::to_string(slot);
}

// The machine name for each kind of damage the song reader found, used as a finding's cause.
const char *reader_kind_name(SongProblemKind kind) {
  switch (kind) {
    case SongProblemKind::kPastEnd:
      return "past_end";
    case SongProblemKind::kUnknownExtension:
      return "unknown_extension";
    case SongProblemKind::kOffsetOutside:
      return "offset_outside";
    case SongProblemKind::kSlotOutside:
      return "slot_outside";
  }
  return "unknown";
}

// A channel of -1 and no offset stand for findings that concern no single channel or place in the
// track.
SongFinding finding(SongFindingKind kind, int channel = -1,
                    std::optional<std::size_t> offset = std::nullopt) {
  SongFinding found;
  found.kind = kind;
  found.channel = channel;
  found.offset = offset;
  return found;
}

// True only for the three audible kinds; silent and unknown rates play no sample.
bool sounds(int rate, bool eight_voice) {
  SongRateKind kind = song_rate_kind(rate, eight_voice);
  return kind == SongRateKind::kAdpcm || kind == SongRateKind::kPcm16 ||
         kind == SongRateKind::kPcm8;
}

class SongCheck {
 public:
  SongCheck(const Song &song, const SongBank &bank, SongReport *report)
      : song_(song), bank_(bank), report_(report), ev_(song.eight_voice) {}

  void run() {
    report_->title = song_.title;
    report_->bank_named = song_.bank_name;
    report_->channel_count = song_.channel_count;
    report_->eight_voice = ev_;
    report_->bank_source = bank_.source;
    report_->bank_file = bank_.file;
    // gather runs first because the next checks read report_->slots: the no-bank note appears only
    // when some PCM note was played, and check_note finds its slot there.
    gather();
    if (bank_.source == SONG_BANK_NOT_BESIDE)
      problem(finding(SONG_BANK_MISSING),
              "the song names " + quoted_name(song_.bank_name) +
                  ", which is not beside it: there is no " +
                  quoted_name(bank_.file) + " in any letter case");
    // A song that names no bank gets only a note, not a problem, and only when it plays PCM notes
    // at all.
    if (bank_.source == SONG_BANK_NONE && !report_->slots.empty())
      note(finding(SONG_NAMES_NO_BANK),
           "the song names no bank, so its PCM notes play whatever bank the "
           "player holds");
    for (const SongProblem &p : song_.problems) {
      SongFinding damage = finding(SONG_DAMAGED_TRACK, p.channel, p.offset);
      damage.cause = reader_kind_name(p.kind);
      problem(damage, p.text);
    }
    // The first PCM channel may be absent from channels, so it is looked up only when the vector
    // is long enough.
    const SongChannel *p = song_.channels.size() > kSongFirstPcmChannel
                               ? &song_.channels[kSongFirstPcmChannel]
                               : nullptr;
    if (!ev_ && p && p->saw_table) {
      note(finding(SONG_TABLE_IGNORED, kSongFirstPcmChannel),
           "channel P sets a table (@), which the standard mode ignores");
    }
    // Only channels from kSongFirstPcmChannel up to channel_count are checked, in channel order
    // and then note order, so the findings follow the track.
    for (int c = kSongFirstPcmChannel; c < song_.channel_count; ++c)
      for (const SongNote &n :
           song_.channels[static_cast<std::size_t>(c)].notes)
        check_note(c, n);
    // With no bank report there is nothing to compare the slots with, so the unplayed note and the
    // bank's problems are left out.
    if (bank_.report) {
      note_unplayed();
      for (const BankProblem &bp : bank_.report->problems) {
        SongFinding of_bank = finding(SONG_BANK_PROBLEM);
        of_bank.slots = bp.slots;
        of_bank.cause = problem_kind_name(bp.kind);
        problem(of_bank, "the bank: " + bp.text);
      }
    }
  }

 private:
  void problem(SongFinding finding, const std::string &text) {
    finding.text = text;
    report_->problems.push_back(finding);
  }

  void note(SongFinding finding, const std::string &text) {
    finding.text = text;
    report_->notes.push_back(finding);
  }

  void gather() {
    // Keyed by (table, slot), so report_->slots comes out sorted by table and then by slot,
    // whatever order the notes came in.
    std::map<std::pair<int, int>, PlayedSlot> played;
    for (int c = kSongFirstPcmChannel; c < song_.channel_count; ++c) {
      const SongChannel &channel = song_.channels[static_cast<std::size_t>(c)];
      // The sets make each channel's slots and rates sorted and distinct, the order slots_text
      // relies on when it groups slots by table.
      std::set<std::pair<int, int>> slots;
      std::set<int> rates;
      for (const SongNote &n : channel.notes) {
        slots.insert({n.table, n.slot});
        rates.insert(n.rate);
        PlayedSlot &slot = played[{n.table, n.slot}];
        slot.rates.push_back(n.rate);
        slot.channels.push_back(c);
      }
      // Every PCM channel gets an entry, including a channel with no notes.
      report_->channels.push_back({c,
                                   channel.notes.size(),
                                   {slots.begin(), slots.end()},
                                   {rates.begin(), rates.end()}});
    }
    for (auto &[key, slot] : played) {
      slot.table = key.first;
      slot.slot = key.second;
      // A slot's rates and channels were collected once per note; this step leaves each value
      // once, in ascending order.
      for (std::vector<int> *list : {&slot.rates, &slot.channels}) {
        std::set<int> distinct(list->begin(), list->end());
        list->assign(distinct.begin(), distinct.end());
      }
      place(&slot);
      // index_ records where each slot lands in report_->slots, for slot_of to use.
      index_[key] = report_->slots.size();
      report_->slots.push_back(slot);
    }
  }

  void place(PlayedSlot *slot) const {
    // length and plays stay 0 unless a bank row is found.
    slot->length = slot->plays = 0;
    const BankReport *bank = bank_.report;
    // The rows of all tables are numbered in one run, BANK_SLOT_COUNT per table: slot s of table t
    // is row t * BANK_SLOT_COUNT + s.
    const int row = slot->table * BANK_SLOT_COUNT + slot->slot;
    // The checks run in this order: no bank, a table the bank lacks, a row past the readable
    // slots, then filled or empty.
    if (!bank) {
      slot->state = SLOT_NO_BANK;
    } else if (slot->table >= bank->tables) {
      slot->state = SLOT_NO_TABLE;
    } else if (row >= bank->readable_slots) {
      slot->state = SLOT_PAST_TABLE;
    } else {
      const SlotRow &at = bank->rows[static_cast<std::size_t>(row)];
      slot->state = at.filled ? SLOT_FILLED : SLOT_EMPTY;
      slot->length = at.length;
      // plays is what the mode hears of length; a standard-mode slot of 70000 bytes plays 4464 of
      // them, the length modulo 65536 that the cut finding names.
      slot->plays =
          ev_ ? eight_voice_plays(at.length) : standard_mode_plays(at.length);
    }
  }

  // Every note's slot was gathered.
  const PlayedSlot &slot_of(const SongNote &n) const {
    // Uses at, so a key missing from index_ throws instead of adding an entry.
    return report_->slots[index_.at({n.table, n.slot})];
  }

  void check_note(int channel, const SongNote &n) {
    const std::string where = "channel " + song_channel_letter(channel) +
                              " at " + song_offset_text(n.offset) + ": ";
    const std::string name = slot_name(n.table, n.slot, ev_);
    // The finding starts as SONG_SILENT with the note's channel, offset, table and slot; each
    // branch below changes only the fields its own finding needs.
    SongFinding at = finding(SONG_SILENT, channel, n.offset);
    at.table = n.table;
    at.slot = n.slot;
    if (song_rate_kind(n.rate, ev_) == SongRateKind::kUnknown) {
      // Said once per channel and rate code. The finding concerns the rate, so table and slot are
      // cleared to -1.
      if (!once_.insert({SONG_UNKNOWN_RATE, channel, n.rate, 0}).second) return;
      at.kind = SONG_UNKNOWN_RATE;
      at.table = at.slot = -1;
      problem(at, where + "rate F" + std::to_string(n.rate) + " is none of " +
                      (ev_ ? "the 8-voice mode's (F0 to F7)"
                           : "the standard mode's (F0 to F4)"));
      return;
    }
    // Notes at a silent rate play nothing, and with no bank report there is no slot to check.
    if (!sounds(n.rate, ev_) || !bank_.report) return;
    const PlayedSlot &slot = slot_of(n);
    switch (slot.state) {
      case SLOT_NO_BANK:
        return;
      case SLOT_NO_TABLE:
        // Said once per channel and missing table: a bank with one table gives "only table 0", one
        // with three gives "tables 0 to 2".
        if (!once_.insert({SONG_NO_TABLE, channel, n.table, 0}).second) return;
        at.kind = SONG_NO_TABLE;
        at.slot = -1;
        problem(at, where + "it plays table " + std::to_string(n.table) +
                        ", which the bank does not have: it has " +
                        (bank_.report->tables == 1
                             ? std::string("only table 0")
                             : "tables 0 to " +
                                   std::to_string(bank_.report->tables - 1)));
        return;
      case SLOT_PAST_TABLE:
      case SLOT_EMPTY:
        // Empty and past-the-table slots share the SONG_SILENT key of channel, table and slot, so
        // each channel reports one silent slot once.
        if (!once_.insert({SONG_SILENT, channel, n.table, n.slot}).second)
          return;
        problem(at, where + name +
                        (slot.state == SLOT_EMPTY
                             ? " is empty"
                             : " lies past the end of the bank's table") +
                        ", so the note is silent");
        return;
      case SLOT_FILLED:
        break;
    }
    at.length = slot.length;
    // A filled slot of 0 bytes is silent as well, and that ends the checks for this note.
    if (slot.length == 0) {
      if (once_.insert({SONG_SILENT, channel, n.table, n.slot}).second)
        problem(at, where + name + " holds 0 bytes, so the note is silent");
      return;
    }
    // The most bytes each mode plays whole: 0xFFFFFF in 8-voice mode, STANDARD_MODE_MOST_BYTES in
    // the standard mode.
    const std::uint64_t most = ev_ ? 0xFFFFFF : STANDARD_MODE_MOST_BYTES;
    // Cut and odd-length findings are keyed by table and slot only, with no channel, so each is
    // said once per slot however many channels play it.
    if (slot.length > most &&
        once_.insert({SONG_CUT, n.table, n.slot, 0}).second) {
      at.kind = SONG_CUT;
      at.plays = slot.plays;
      std::string text =
          where + name + " has " + number(slot.length) + " bytes, but ";
      // There are three wordings. 8-voice lengths wrap modulo 16777216. A standard-mode slot whose
      // plays differs from its length wraps modulo 65536. A standard-mode slot that plays whole
      // but is over the limit only warns about some drivers.
      if (ev_)
        text += "the 8-voice mode plays only " + number(slot.plays) +
                " of them (the length modulo 16777216)";
      else if (slot.plays != slot.length)
        text += "the standard mode plays only " + number(slot.plays) +
                " of them (the length modulo 65536)";
      else
        text += "some drivers stop after " + number(most) +
                " of them in the standard mode";
      problem(at, text);
    }
    // Judged on the bytes played, so a cut that leaves an odd count is noted even when the stored
    // length is even.
    if (song_rate_kind(n.rate, ev_) == SongRateKind::kPcm16 &&
        slot.plays % 2 == 1 &&
        once_.insert({SONG_ODD_16_BIT, n.table, n.slot, 0}).second) {
      at.kind = SONG_ODD_16_BIT;
      // at may still carry plays from the cut branch above; the odd-length note does not give it.
      at.plays.reset();
      note(at, where + name + " plays as 16-bit PCM but holds " +
                   number(slot.plays) +
                   " bytes, an odd count: its last byte is half a sample");
    }
  }

  // A sample counts as saved only when none of its slots is played.
  void note_unplayed() {
    const BankReport &bank = *bank_.report;
    std::set<int> played;
    // Played slots are recorded by row number, table * BANK_SLOT_COUNT + slot, as place computes
    // it.
    for (const PlayedSlot &slot : report_->slots)
      played.insert(slot.table * BANK_SLOT_COUNT + slot.slot);
    SongFinding unplayed = finding(SONG_UNPLAYED);
    for (const SlotRow &row : bank.rows)
      if (row.filled && !played.count(row.slot))
        unplayed.slots.push_back(row.slot);
    if (unplayed.slots.empty()) return;
    std::uint64_t saves = 0;
    // A sample counts toward the saving only when whole is set and none of its slots is played; a
    // sample shared with a played slot adds nothing.
    for (const BankSample &sample : bank.samples) {
      bool unheard = sample.whole;
      for (int s : sample.slots) unheard = unheard && !played.count(s);
      if (unheard) saves += sample.length;
    }
    unplayed.saves = saves;
    const bool one = unplayed.slots.size() == 1;
    std::string text = slot_list(unplayed.slots) +
                       (one ? " is filled, but no channel plays it"
                            : " are filled, but no channel plays them");
    // When saves is 0, the text says a bank without these slots would be no smaller. One slot or
    // many chooses between "it" and "them" throughout.
    if (saves > 0)
      text += "; a bank without " + std::string(one ? "it" : "them") +
              " would be " + number(saves) + " bytes smaller";
    else
      text += "; " +
              std::string(one ? "it shares its sample"
                              : "they share "
                                "their "
                                "samples") +
              " with slots that play, so a bank without " +
              (one ? "it" : "them") + " would be no smaller";
    note(unplayed, text);
  }

  const Song &song_;
  const SongBank &bank_;
  SongReport *report_;
  const bool ev_;
  // The position in report_->slots of each (table, slot), filled in by gather.
  std::map<std::pair<int, int>, std::size_t> index_;
  // The findings said already, by kind and what they concern.
  std::set<std::tuple<int, int, int, int>> once_;
};

}  // namespace

SongReport check_song(const Song &song, const SongBank &bank) {
  // Value-initialised, so counts and flags start at zero before run fills them.
  SongReport report{};
  SongCheck(song, bank, &report).run();
  return report;
}

std::string song_channel_letter(int channel) {
  static const char kLetters[] = "ABCDEFGHPQRSTUVW";
  // Indexes 0 to 15 take a letter from the 16-character string; index 8 gives P, the letter the
  // table-ignored note gives the first PCM channel. Any other value is printed as its number.
  return channel >= 0 && channel < 16 ? std::string(1, kLetters[channel])
                                      : std::to_string(channel);
}

// Duration from bytes at a rate: ADPCM holds two samples per byte, 16-bit PCM two bytes per sample
// with an odd last byte dropped, and 8-bit PCM one byte per sample. For example, 1001 bytes of
// 16-bit PCM give 500 samples. Silent and unknown kinds give 0.
double song_seconds(std::uint64_t bytes, int rate, bool eight_voice) {
  const double hz = song_rate_hz(rate, eight_voice);
  switch (song_rate_kind(rate, eight_voice)) {
    case SongRateKind::kAdpcm:
      return static_cast<double>(bytes) * 2 / hz;
    case SongRateKind::kPcm16:
      return static_cast<double>(bytes / 2) / hz;
    case SongRateKind::kPcm8:
      return static_cast<double>(bytes) / hz;
    default:
      return 0;
  }
}

// Machine names for the finding kinds; SONG_BANK_MISSING is named "bank_not_beside".
const char *song_finding_kind_name(SongFindingKind kind) {
  switch (kind) {
    case SONG_BANK_MISSING:
      return "bank_not_beside";
    case SONG_DAMAGED_TRACK:
      return "damaged_track";
    case SONG_UNKNOWN_RATE:
      return "unknown_rate";
    case SONG_NO_TABLE:
      return "no_table";
    case SONG_SILENT:
      return "silent";
    case SONG_CUT:
      return "cut";
    case SONG_BANK_PROBLEM:
      return "bank";
    case SONG_NAMES_NO_BANK:
      return "names_no_bank";
    case SONG_TABLE_IGNORED:
      return "table_ignored";
    case SONG_ODD_16_BIT:
      return "odd_16_bit";
    case SONG_UNPLAYED:
      return "unplayed";
  }
  return "unknown";
}

// Lowercase machine names, separate from the display words that rate_kind_text gives.
const char *song_rate_kind_name(SongRateKind kind) {
  switch (kind) {
    case SongRateKind::kAdpcm:
      return "adpcm";
    case SongRateKind::kPcm16:
      return "pcm16";
    case SongRateKind::kPcm8:
      return "pcm8";
    case SongRateKind::kSilent:
      return "silent";
    case SongRateKind::kUnknown:
      return "unknown";
  }
  return "unknown";
}
