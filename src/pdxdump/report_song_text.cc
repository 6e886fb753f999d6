/*
 * Turns a SongReport into a plain-text report: four header lines (song, title, mode, bank), a
 * blank line, one line per PCM channel, one line per played slot, then the problems and notes.
 * Each later section gets a blank line before it only when it has lines. The static helpers build
 * the pieces of those lines. song_rate_text is the only other public function, and channel_line
 * and slot_line use it for every rate they name.
 */
#include <cstdio>

#include "pdxdump/report_song.h"
#include "support/names.h"

namespace {

std::string number(std::uint64_t value) { return std::to_string(value); }

// Display words for the rate kinds; kUnknown, and any value outside the enum, fall through to
// "unknown".
const char *rate_kind_text(SongRateKind kind) {
  switch (kind) {
    case SongRateKind::kAdpcm:
      return "ADPCM";
    case SongRateKind::kPcm16:
      return "16-bit PCM";
    case SongRateKind::kPcm8:
      return "8-bit PCM";
    case SongRateKind::kSilent:
      return "silent";
    case SongRateKind::kUnknown:
      break;
  }
  return "unknown";
}

// Puts ", " between items; an empty list gives an empty string and one item gives that item alone.
std::string joined(const std::vector<std::string> &items) {
  std::string text;
  for (std::size_t i = 0; i < items.size(); ++i)
    text += (i > 0 ? ", " : "") + items[i];
  return text;
}

// The word agrees with the count: channel 8 alone gives "channel P", channels 8 and 9 give
// "channels P, Q".
std::string channels_text(const std::vector<int> &channels) {
  std::vector<std::string> letters;
  for (int c : channels) letters.push_back(song_channel_letter(c));
  return (channels.size() == 1 ? "channel " : "channels ") + joined(letters);
}

// "slots 0, 5", and in 8-voice mode "slots 0, 5 of table 0; 3 of table 1".
std::string slots_text(const std::vector<std::pair<int, int>> &slots,
                       bool eight_voice) {
  std::string text = slots.size() == 1 ? "slot " : "slots ";
  // This relies on the pairs being grouped by table (first), as the sorted set in gather leaves
  // them. A table's run is closed with "of table N" only when the next pair has another table or
  // there is no next pair. The standard mode never names tables and separates every slot with ",
  // ".
  for (std::size_t i = 0; i < slots.size(); ++i) {
    text += std::to_string(slots[i].second);
    const bool last_of_table =
        i + 1 == slots.size() || slots[i + 1].first != slots[i].first;
    if (eight_voice && last_of_table)
      text += " of table " + std::to_string(slots[i].first);
    if (i + 1 < slots.size())
      text += last_of_table && eight_voice ? "; " : ", ";
  }
  return text;
}

// The first part names the bank file used and how it was found; the second always says what the
// song itself names. SONG_BANK_NONE and any value outside the enum share the fallback at the end.
std::string bank_line(const SongReport &report) {
  const std::string named =
      report.bank_named.empty()
          ? "the song names no bank"
          : "the song names " + quoted_name(report.bank_named);
  switch (report.bank_source) {
    case SONG_BANK_GIVEN:
      return quoted_name(report.bank_file) + ", as given; " + named;
    case SONG_BANK_BESIDE:
      return quoted_name(report.bank_file) + ", beside the song; " + named;
    case SONG_BANK_NOT_BESIDE:
      return "none: " + named + ", which is not beside it";
    case SONG_BANK_NONE:
      break;
  }
  return "none: " + named;
}

std::string channel_line(const SongChannelUse &use, bool eight_voice) {
  std::string text = "channel " + song_channel_letter(use.channel) + ": ";
  // A channel with no notes has no slots or rates to list, so slots_text never gets an empty list
  // from here.
  if (use.notes == 0) return text + "no notes\n";
  std::vector<std::string> rates;
  // use.rates comes sorted and distinct from gather, so each rate is named once, in ascending code
  // order.
  for (int code : use.rates) rates.push_back(song_rate_text(code, eight_voice));
  return text + number(use.notes) + (use.notes == 1 ? " note; " : " notes; ") +
         slots_text(use.slots, eight_voice) + "; " + joined(rates) + "\n";
}

std::string slot_line(const PlayedSlot &slot, bool eight_voice) {
  std::string text =
      (eight_voice ? "table " + std::to_string(slot.table) + " slot "
                   : std::string("slot ")) +
      std::to_string(slot.slot) + ": ";
  // SLOT_NO_BANK adds nothing, so the line goes straight from the slot name to its channels.
  switch (slot.state) {
    case SLOT_NO_BANK:
      break;
    case SLOT_NO_TABLE:
      text += "no such table in the bank; ";
      break;
    case SLOT_PAST_TABLE:
      text += "past the end of the bank's table; ";
      break;
    case SLOT_EMPTY:
      text += "empty; ";
      break;
    case SLOT_FILLED: {
      text += number(slot.length) + " bytes";
      // plays differs from length only when the mode cuts the sample, so the parenthesis shows how
      // many bytes are heard.
      if (slot.plays != slot.length)
        text += " (plays " + number(slot.plays) + ")";
      std::vector<std::string> durations;
      for (int code : slot.rates) {
        // Rates that song_rate_hz gives no frequency for get no duration at all.
        if (song_rate_hz(code, eight_voice) == 0) continue;
        char seconds[32];
        // Durations use the bytes played, not the stored length: 100 bytes at a 15625 Hz ADPCM
        // rate give 100 * 2 / 15625 = 0.0128, printed as "0.013 s at ".
        std::snprintf(seconds, sizeof seconds, "%.3f s at ",
                      song_seconds(slot.plays, code, eight_voice));
        durations.push_back(seconds + song_rate_text(code, eight_voice));
      }
      if (!durations.empty()) text += ", " + joined(durations);
      text += "; ";
      break;
    }
  }
  return text + channels_text(slot.channels) + "\n";
}

}  // namespace

std::string format_song_text_report(const std::string &song_name,
                                    const SongReport &report) {
  std::string text = "song:   " + quoted_name(song_name) + "\n";
  text += "title:  " + shown_name(report.title) + "\n";
  text += std::string("mode:   ") +
          (report.eight_voice ? "8-voice" : "standard") + ", " +
          std::to_string(report.channel_count) + " channels\n";
  text += "bank:   " + bank_line(report) + "\n\n";
  for (const SongChannelUse &use : report.channels)
    text += channel_line(use, report.eight_voice);
  if (!report.slots.empty()) text += "\n";
  for (const PlayedSlot &slot : report.slots)
    text += slot_line(slot, report.eight_voice);
  if (!report.problems.empty() || !report.notes.empty()) text += "\n";
  for (const SongFinding &problem : report.problems)
    text += "problem: " + problem.text + "\n";
  for (const SongFinding &note : report.notes)
    text += "note: " + note.text + "\n";
  return text;
}

// Gives "F" and the code, then the frequency only when song_rate_hz returns a positive one, then
// the kind's display word.
std::string song_rate_text(int code, bool eight_voice) {
  std::string text = "F" + std::to_string(code) + " ";
  const int hz = song_rate_hz(code, eight_voice);
  if (hz > 0) text += std::to_string(hz) + " Hz ";
  return text + rate_kind_text(song_rate_kind(code, eight_voice));
}
