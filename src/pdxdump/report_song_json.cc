/*
 * Gives the JSON form of a song report. It writes the mode, the channel count, where the bank came
 * from, each channel's use, the played slots, and the problems and notes. A rate is written as its
 * code with the Hz and the kind from song_rate_hz and song_rate_kind, which both depend on the
 * mode, so report.eight_voice is passed down to every channel and slot object.
 */
#include <cstdio>

#include "pdxdump/json_text.h"
#include "pdxdump/report_song.h"
#include "support/names.h"

namespace {

std::string number(std::uint64_t value) { return std::to_string(value); }

std::string quoted(const std::string &text) { return json_string(text); }

std::string rate_object(int code, bool eight_voice) {
  return "{\"code\": " + std::to_string(code) +
         ", \"hz\": " + std::to_string(song_rate_hz(code, eight_voice)) +
         ", \"kind\": \"" +
         song_rate_kind_name(song_rate_kind(code, eight_voice)) + "\"}";
}

// Channels appear by their letters, as JSON strings on one line.
std::string channel_list(const std::vector<int> &channels) {
  std::vector<std::string> letters;
  for (int c : channels) letters.push_back(quoted(song_channel_letter(c)));
  return json_inline(letters);
}

// Each (table, slot) pair that the channel plays becomes a small object. Rates keep the order of
// use.rates.
std::string channel_object(const SongChannelUse &use, bool eight_voice) {
  std::vector<std::string> slots, rates;
  for (const auto &[table, slot] : use.slots)
    slots.push_back("{\"table\": " + std::to_string(table) +
                    ", \"slot\": " + std::to_string(slot) + "}");
  for (int code : use.rates) rates.push_back(rate_object(code, eight_voice));
  return "{\"channel\": " + quoted(song_channel_letter(use.channel)) +
         ", \"notes\": " + number(use.notes) +
         ", \"slots\": " + json_inline(slots) +
         ", \"rates\": " + json_inline(rates) + "}";
}

// SLOT_FILLED breaks out to the final return, so it and any value the switch does not name read
// "filled".
const char *state_name(PlayedSlotState state) {
  switch (state) {
    case SLOT_NO_BANK:
      return "no_bank";
    case SLOT_NO_TABLE:
      return "no_table";
    case SLOT_PAST_TABLE:
      return "past_table";
    case SLOT_EMPTY:
      return "empty";
    case SLOT_FILLED:
      break;
  }
  return "filled";
}

// Length, plays and durations are written only for filled slots; the other states carry just where
// the slot is and which channels use it.
std::string slot_object(const PlayedSlot &slot, bool eight_voice) {
  std::string text = "{\"table\": " + std::to_string(slot.table) +
                     ", \"slot\": " + std::to_string(slot.slot) +
                     ", \"state\": \"" + state_name(slot.state) + "\"";
  if (slot.state == SLOT_FILLED) {
    text += ", \"length\": " + number(slot.length) +
            ", \"plays\": " + number(slot.plays);
    std::vector<std::string> durations;
    for (int code : slot.rates) {
      // Codes whose Hz is zero are skipped, so a slot played only at such codes gets an empty
      // durations array.
      if (song_rate_hz(code, eight_voice) == 0) continue;
      char seconds[32];
      std::snprintf(seconds, sizeof seconds, "%.6f",
                    song_seconds(slot.plays, code, eight_voice));
      durations.push_back("{\"code\": " + std::to_string(code) +
                          ", \"duration\": " + seconds + "}");
    }
    text += ", \"durations\": " + json_inline(durations);
  }
  return text + ", \"channels\": " + channel_list(slot.channels) + "}";
}

// Each optional field appears only when it is set. That means cause when it is non-null, channel,
// table and slot when they are not negative, and offset, length, plays and saves when they hold a
// value. Problems and notes share this one shape.
std::string finding_object(const SongFinding &finding) {
  std::string text = "{\"kind\": \"" +
                     std::string(song_finding_kind_name(finding.kind)) + "\"";
  if (finding.cause)
    text += ", \"cause\": \"" + std::string(finding.cause) + "\"";
  if (finding.channel >= 0)
    text += ", \"channel\": " + quoted(song_channel_letter(finding.channel));
  if (finding.offset) text += ", \"offset\": " + number(*finding.offset);
  if (finding.table >= 0)
    text += ", \"table\": " + std::to_string(finding.table);
  if (finding.slot >= 0) text += ", \"slot\": " + std::to_string(finding.slot);
  if (!finding.slots.empty()) {
    text += ", \"slots\": " + json_slots(finding.slots);
  }
  if (finding.length) text += ", \"length\": " + number(*finding.length);
  if (finding.plays) text += ", \"plays\": " + number(*finding.plays);
  if (finding.saves) text += ", \"saves\": " + number(*finding.saves);
  return text + ", \"text\": " + quoted(finding.text) + "}";
}

// SONG_BANK_NONE and any value the switch does not name both read "none".
const char *source_name(SongBankSource source) {
  switch (source) {
    case SONG_BANK_GIVEN:
      return "given";
    case SONG_BANK_BESIDE:
      return "beside";
    case SONG_BANK_NOT_BESIDE:
      return "not_beside";
    case SONG_BANK_NONE:
      break;
  }
  return "none";
}

}  // namespace

std::string format_song_json_report(const std::string &song_name,
                                    const SongReport &report) {
  std::vector<std::string> channels, slots, problems, notes;
  for (const SongChannelUse &use : report.channels)
    channels.push_back(channel_object(use, report.eight_voice));
  for (const PlayedSlot &slot : report.slots)
    slots.push_back(slot_object(slot, report.eight_voice));
  for (const SongFinding &problem : report.problems)
    problems.push_back(finding_object(problem));
  for (const SongFinding &note : report.notes)
    notes.push_back(finding_object(note));
  std::string text = "{\n  " + json_name("song", song_name) + ",\n  " +
                     json_name("title", report.title) + ",\n";
  text += std::string("  \"mode\": \"") +
          (report.eight_voice ? "8-voice" : "standard") +
          "\", \"channel_count\": " + std::to_string(report.channel_count) +
          ",\n";
  // The file and the name are written as null when they are empty, so a missing bank keeps the
  // same keys.
  text += "  \"bank\": {\"source\": \"" +
          std::string(source_name(report.bank_source)) + "\", " +
          (report.bank_file.empty() ? "\"file\": null"
                                    : json_name("file", report.bank_file)) +
          ", " +
          (report.bank_named.empty() ? "\"named\": null"
                                     : json_name("named", report.bank_named)) +
          "},\n";
  text += "  \"channels\": " + json_lines(channels) + ",\n";
  text += "  \"slots\": " + json_lines(slots) + ",\n";
  text += "  \"problems\": " + json_lines(problems) + ",\n";
  text += "  \"notes\": " + json_lines(notes) + "\n}\n";
  return text;
}
