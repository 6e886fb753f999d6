/*
 * Formats a BankReport as text. The output is a warning when the file does not look like a bank,
 * the slot table, the summary, the problems and notes, and a line per file written when an
 * extraction plan is given. The warning from not_a_bank_warning, together with all, decides
 * whether the rows and problems appear. The summary and notes are printed in every case.
 */
#include "pdxdump/report_text.h"

#include <cstdio>

#include "support/names.h"
#include "wav/wav.h"

namespace {

std::string row_line(const SlotRow &row, unsigned rate) {
  char line[96];
  // A negative shares_with means the row holds no copy of an earlier slot's sample, and it is
  // shown as "-".
  std::string shares =
      row.shares_with >= 0 ? slot_number(row.shares_with) : "-";
  // The widths match the heading in format_text_report: 4 for slot, 10 each for offset and length,
  // 6 for shares, and 8 for seconds with three decimals.
  std::snprintf(line, sizeof line, "%4s  %10llu  %10llu  %6s  %8.3f\n",
                slot_number(row.slot).c_str(),
                static_cast<unsigned long long>(row.offset),
                static_cast<unsigned long long>(row.length), shares.c_str(),
                sample_seconds(row.length, rate));
  return line;
}

std::string summary_line(const char *label, std::uint64_t value) {
  char line[80];
  // The label is left-aligned in 19 columns and the value right-aligned in 12, so all the values
  // line up under each other.
  std::snprintf(line, sizeof line, "%-19s %12llu\n", label,
                static_cast<unsigned long long>(value));
  return line;
}

std::string counted(std::size_t count, const char *thing) {
  // Adds "s" unless count is 1: 0 gives "0 problems", 1 gives "1 filled slot".
  return std::to_string(count) + " " + thing + (count == 1 ? "" : "s");
}

}  // namespace

std::string format_text_report(const BankReport &report, bool all,
                               unsigned rate, const ExtractPlan *extracted,
                               const char *dir) {
  // A file that is no bank comes first with the news, and without the rows
  // and problems that its bytes make up, unless they are asked for.
  std::string warning = not_a_bank_warning(report);
  std::string text;
  // whole is false only for a file that looks like no bank when all is not given.
  bool whole = warning.empty() || all;
  if (!warning.empty()) {
    text += "warning: " + warning + "\n";
    if (!all)
      text +=
          "note: the rows of its " +
          counted(static_cast<std::size_t>(report.slots_used), "filled slot") +
          " and its " + counted(report.problems.size(), "problem") +
          " are left out; --all shows them\n\n";
  }
  if (whole) {
    text += "slot      offset      length  shares   seconds\n";
    for (const SlotRow &row : report.rows)
      if (all || row.filled) text += row_line(row, rate);
    text += "\n";
  }
  // The tables line appears only for banks with more than one table.
  if (report.tables > 1)
    text += summary_line("tables:", static_cast<std::uint64_t>(report.tables));
  text += summary_line("slots used:",
                       static_cast<std::uint64_t>(report.slots_used));
  text += summary_line("distinct samples:", report.samples.size());
  text += summary_line("data bytes:", report.data_bytes);
  text += summary_line("unreferenced bytes:", report.unreferenced_bytes);
  text += summary_line("file size:", report.file_size);
  // Problems are hidden together with the rows, but the notes below are printed either way.
  if (whole)
    for (const BankProblem &problem : report.problems)
      text += "problem: " + problem.text + "\n";
  for (const UnreferencedBytes &note : report.notes)
    text += "note: " + note.text + "\n";
  for (const LongSampleNote &note : report.long_notes)
    text += "note: " + note.text + "\n";
  for (const SoundFileNote &note : report.sound_notes)
    text += "note: " + note.text + "\n";
  if (extracted) {
    for (const ExtractFile &file : extracted->files) {
      text += "wrote " + shown_name(path_in(dir, file.name)) + ": " +
              std::to_string(file.length) + " bytes for " +
              slot_list(file.slots) + "\n";
      // A WAV line follows only for files the plan also decoded; its sample count comes from
      // decoded_sample_count of the raw length.
      if (!file.wav_name.empty())
        text += "wrote " + shown_name(path_in(dir, file.wav_name)) + ": " +
                std::to_string(decoded_sample_count(file.length)) +
                " samples at " + std::to_string(extracted->rate) + " Hz\n";
    }
    text += "wrote " + shown_name(path_in(dir, extracted->list_name)) +
            ": the list\n";
    if (report.tables > 1)
      text +=
          "note: the list names the slots of table 0 only, since adpack "
          "builds one table\n";
  }
  return text;
}
