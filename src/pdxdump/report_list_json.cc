/*
 * Renders a checked list report as JSON. It writes every list line, every entry with its fate,
 * each predicted slot with its duration at rate, the problems and the notes, then a summary. Each
 * array is made of one-object strings joined by json_lines. Durations come from
 * list_sample_seconds, the same formula the text form of this report uses.
 */
#include <cstdio>

#include "pdxdump/json_text.h"
#include "pdxdump/report_list.h"
#include "support/names.h"

namespace {

std::string number(std::uint64_t value) { return std::to_string(value); }

std::string seconds(std::uint64_t length, unsigned rate) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6f", list_sample_seconds(length, rate));
  return text;
}

// A skipped line carries only line, piece and kind. An entry line adds its slot and name.
std::string line_object(const CheckedLine &line) {
  std::string text = "{\"line\": " + std::to_string(line.number) +
                     ", \"piece\": " + std::to_string(line.piece);
  if (!line.entry) return text + ", \"kind\": \"skipped\"}";
  return text +
         ", \"kind\": \"entry\", \"slot\": " + std::to_string(line.slot) +
         ", " + json_name("name", line.name) + "}";
}

// found_as is null when it is empty. A refused entry stops right after its fate, with no offset or
// length, because it was never placed. A shared entry adds the slot and list line whose copy it
// is.
std::string entry_object(const CheckedEntry &entry) {
  std::string text =
      "{\"line\": " + std::to_string(entry.line) +
      ", \"slot\": " + std::to_string(entry.slot) + ", " +
      json_name("name", entry.name) + ", " +
      (entry.found_as.empty() ? "\"found_as\": null"
                              : json_name("found_as", entry.found_as)) +
      ", \"fate\": \"" + entry_fate_name(entry.fate) + "\"";
  if (entry.fate == ENTRY_REFUSED) return text + "}";
  text += ", \"offset\": " + number(entry.offset) +
          ", \"length\": " + number(entry.length);
  if (entry.fate == ENTRY_SHARED)
    text += ", \"shares_slot\": " + std::to_string(entry.shares_slot) +
            ", \"shares_line\": " + std::to_string(entry.shares_line);
  return text + "}";
}

// "line" is the list line that filled this slot. The duration is this slot's length at rate.
std::string slot_object(const PredictedSlot &slot, unsigned rate) {
  return "{\"slot\": " + std::to_string(slot.slot) +
         ", \"offset\": " + number(slot.offset) +
         ", \"length\": " + number(slot.length) +
         ", \"line\": " + std::to_string(slot.line) +
         ", \"duration\": " + seconds(slot.length, rate) + "}";
}

}  // namespace

std::string format_list_json_report(const ListReport &report, unsigned rate) {
  std::vector<std::string> lines, entries, slots, problems, notes;
  for (const CheckedLine &line : report.lines)
    lines.push_back(line_object(line));
  for (const CheckedEntry &entry : report.entries)
    entries.push_back(entry_object(entry));
  for (const PredictedSlot &slot : report.slots)
    slots.push_back(slot_object(slot, rate));
  // stops_adpack is written as a JSON boolean for each problem, and the summary names the line
  // where adpack stops.
  for (const ListProblem &problem : report.problems)
    problems.push_back(
        "{\"line\": " + std::to_string(problem.line) + ", \"kind\": \"" +
        list_problem_kind_name(problem.kind) +
        "\", \"stops_adpack\": " + (problem.stops_adpack ? "true" : "false") +
        ", \"text\": " + json_string(problem.text) + "}");
  for (const ListNote &note : report.notes)
    notes.push_back("{\"line\": " + std::to_string(note.line) +
                    ", \"kind\": \"" + list_note_kind_name(note.kind) +
                    "\", \"text\": " + json_string(note.text) + "}");
  std::string text = "{\n  " + json_name("list", report.list_name) + ",\n  " +
                     json_name("bank", report.bank_name) + ",\n";
  text += "  \"lines\": " + json_lines(lines) + ",\n";
  text += "  \"entries\": " + json_lines(entries) + ",\n";
  text += "  \"slots\": " + json_lines(slots) + ",\n";
  // slots_used counts the predicted slots, not the entries. The duration is all data bytes at
  // rate. adpack_stops_at is null unless report.stops is set.
  text +=
      "  \"summary\": {\"slots_used\": " + std::to_string(report.slots.size()) +
      ", \"distinct_samples\": " + std::to_string(report.distinct_samples) +
      ", \"data_bytes\": " + number(report.data_bytes) +
      ", \"bank_size\": " + number(report.bank_size) +
      ", \"duration\": " + seconds(report.data_bytes, rate) +
      ", \"rate\": " + std::to_string(rate) + ", \"adpack_stops_at\": " +
      (report.stops ? std::to_string(report.stops_at_line) : "null") + "},\n";
  text += "  \"problems\": " + json_lines(problems) + ",\n";
  text += "  \"notes\": " + json_lines(notes) + "\n}\n";
  return text;
}
