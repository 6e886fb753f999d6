/*
 * Builds the JSON text of a bank's check report by joining strings by hand. Each slot row, problem
 * and note becomes one object string through a helper; these are gathered into vectors and joined
 * by json_lines into the arrays of a single top-level object. The keys always come in the same
 * order: bank, slots, summary, an optional warning, problems, notes, and last the extracted block,
 * which appears only when a plan is passed. Notes of three kinds share the one "notes" array and
 * are told apart by their "kind" field.
 */
#include "pdxdump/report_json.h"

#include <cstdio>

#include "pdxdump/json_text.h"
#include "support/names.h"
#include "wav/wav.h"

namespace {

// Offsets and lengths are unsigned, so they print as plain decimal digits with no sign or
// exponent.
std::string number(std::uint64_t value) { return std::to_string(value); }

// Microseconds are finer than one sample at any rate pdxdump takes.
std::string seconds(std::uint64_t length, unsigned rate) {
  // snprintf cuts the text to fit the buffer, and "%.6f" gives the six decimals that the comment
  // above calls fine enough.
  char text[32];
  std::snprintf(text, sizeof text, "%.6f", sample_seconds(length, rate));
  return text;
}

// "shares" names the slot whose data this row reuses, or is null when shares_with is negative. The
// duration is worked out from the row's byte length at the given rate.
std::string slot_object(const SlotRow &row, unsigned rate) {
  return "{\"slot\": " + json_slot(row.slot) +
         ", \"offset\": " + number(row.offset) +
         ", \"length\": " + number(row.length) + ", \"shares\": " +
         (row.shares_with >= 0 ? json_slot(row.shares_with) : "null") +
         ", \"duration\": " + seconds(row.length, rate) + "}";
}

std::string problem_object(const BankProblem &problem) {
  std::string text = "{\"kind\": \"" +
                     std::string(problem_kind_name(problem.kind)) +
                     "\", \"slots\": " + json_slots(problem.slots);
  // Only overlap problems carry other_slots, so a reader must not expect that key on problems of
  // any other kind.
  if (problem.kind == PROBLEM_OVERLAP)
    text += ", \"other_slots\": " + json_slots(problem.other_slots);
  return text + ", \"text\": " + json_string(problem.text) + "}";
}

std::string note_object(const UnreferencedBytes &note) {
  return "{\"kind\": \"unreferenced\", \"offset\": " + number(note.offset) +
         ", \"length\": " + number(note.length) +
         ", \"text\": " + json_string(note.text) + "}";
}

// standard_mode_plays is written as a plain count beside the sample's place in the file.
std::string long_note_object(const LongSampleNote &note) {
  return "{\"kind\": \"long_sample\", \"slots\": " + json_slots(note.slots) +
         ", \"offset\": " + number(note.offset) +
         ", \"length\": " + number(note.length) +
         ", \"standard_mode_plays\": " + number(note.standard_plays) +
         ", \"text\": " + json_string(note.text) + "}";
}

std::string sound_note_object(const SoundFileNote &note) {
  return "{\"kind\": \"sound_file\", \"slots\": " + json_slots(note.slots) +
         ", \"offset\": " + number(note.offset) +
         ", \"length\": " + number(note.length) +
         ", \"format\": " + json_string(note.format) +
         ", \"text\": " + json_string(note.text) + "}";
}

// Each extracted file gets its name, place and slots, and a "wav" key only when wav_name is not
// empty. list_names_table_0_only appears only when it is true and is omitted otherwise. left_out
// lists the slots that no file was written for.
std::string extracted_object(const ExtractPlan &plan, const char *dir) {
  std::vector<std::string> files;
  for (const ExtractFile &file : plan.files)
    files.push_back(
        "{" + json_name("name", file.name) + ", \"offset\": " +
        number(file.offset) + ", \"length\": " + number(file.length) +
        ", \"slots\": " + json_slots(file.slots) +
        (file.wav_name.empty() ? "" : ", " + json_name("wav", file.wav_name)) +
        "}");
  return "{\n    " + json_name("directory", dir) + ",\n    " +
         json_name("list", plan.list_name) +
         (plan.first_table_only ? ",\n    \"list_names_table_0_only\": true"
                                : "") +
         ",\n"
         "    \"files\": " +
         json_lines(files, "    ") +
         ",\n"
         "    \"left_out\": " +
         json_slots(plan.left_out) + "\n  }";
}

}  // namespace

// When all is false, only filled rows go into the slots array, so empty slots vanish from the
// output.
std::string format_json_report(const char *bank_name, const BankReport &report,
                               bool all, unsigned rate,
                               const ExtractPlan *extracted, const char *dir) {
  std::vector<std::string> slots, problems, notes;
  for (const SlotRow &row : report.rows)
    if (all || row.filled) slots.push_back(slot_object(row, rate));
  for (const BankProblem &problem : report.problems)
    problems.push_back(problem_object(problem));
  for (const UnreferencedBytes &note : report.notes)
    notes.push_back(note_object(note));
  for (const LongSampleNote &note : report.long_notes)
    notes.push_back(long_note_object(note));
  for (const SoundFileNote &note : report.sound_notes)
    notes.push_back(sound_note_object(note));
  std::string text = "{\n  " + json_name("bank", bank_name) + ",\n";
  text += "  \"slots\": " + json_lines(slots, "  ") + ",\n";
  // "tables" is written only when there is more than one, so a single-table bank's summary starts
  // at slots_used.
  text +=
      "  \"summary\": {" +
      (report.tables > 1 ? "\"tables\": " + std::to_string(report.tables) + ", "
                         : std::string()) +
      "\"slots_used\": " + std::to_string(report.slots_used) +
      ", \"distinct_samples\": " + std::to_string(report.samples.size()) +
      ", \"data_bytes\": " + number(report.data_bytes) +
      ", \"unreferenced_bytes\": " + number(report.unreferenced_bytes) +
      ", \"file_size\": " + number(report.file_size) + "},\n";
  // The warning key is left out entirely when the text is empty, rather than written as an empty
  // string.
  std::string warning = not_a_bank_warning(report);
  if (!warning.empty())
    text += "  \"warning\": " + json_string(warning) + ",\n";
  text += "  \"problems\": " + json_lines(problems, "  ") + ",\n";
  text += "  \"notes\": " + json_lines(notes, "  ");
  // dir is read only here, so it matters only when an extract plan is given.
  if (extracted)
    text += ",\n  \"extracted\": " + extracted_object(*extracted, dir);
  return text + "\n}\n";
}
