/*
 * Gives the plain-text form of a list report. It writes one line per list line saying what became
 * of it, then a block of aligned summary figures, then each problem and note on a line of its own.
 * It also defines list_sample_seconds, which the JSON form uses as well.
 */
#include <cstdio>

#include "adpcm/adpcm.h"
#include "pdxdump/report_list.h"
#include "support/names.h"

namespace {

std::string line_label(const CheckedLine &line) {
  std::string label = "line " + std::to_string(line.number);
  if (line.piece > 1) label += " (piece " + std::to_string(line.piece) + ")";
  return label;
}

// Any found-as name comes before the fate. Placed and shared entries return from the switch;
// refused, and any value the switch does not name, fall through to "refused".
std::string fate_text(const CheckedEntry &entry) {
  std::string text;
  if (!entry.found_as.empty())
    text += ", found as " + quoted_name(entry.found_as);
  switch (entry.fate) {
    case ENTRY_PLACED:
      return text + ", " + std::to_string(entry.length) + " bytes at offset " +
             std::to_string(entry.offset);
    case ENTRY_SHARED:
      return text + ", the copy of slot " + std::to_string(entry.shares_slot) +
             " (line " + std::to_string(entry.shares_line) + ")";
    case ENTRY_REFUSED:
      break;
  }
  return text + ", refused";
}

// The label is padded to 20 columns on the left and the value to 12 on the right, so the figures
// line up; longer text pushes the columns out.
std::string summary_line(const char *label, const std::string &value) {
  char line[96];
  std::snprintf(line, sizeof line, "%-20s %12s\n", label, value.c_str());
  return line;
}

}  // namespace

// The number of seconds is the bytes times ADPCM_SAMPLES_PER_BYTE, divided by the rate in Hz.
double list_sample_seconds(std::uint64_t length, unsigned rate) {
  return static_cast<double>(length) * ADPCM_SAMPLES_PER_BYTE / rate;
}

std::string format_list_text_report(const ListReport &report, unsigned rate) {
  std::string text = "list " + quoted_name(report.list_name) +
                     " for the bank " + quoted_name(report.bank_name) +
                     "; samples are named from the current directory\n";
  for (const CheckedLine &line : report.lines) {
    text += line_label(line) + ": ";
    if (!line.entry) {
      text += "skipped\n";
      continue;
    }
    // entry_index is followed only for lines that carry an entry, and it must index into
    // report.entries.
    const CheckedEntry &entry =
        report.entries[static_cast<std::size_t>(line.entry_index)];
    text += "slot " + std::to_string(line.slot) + " " + quoted_name(line.name) +
            fate_text(entry) + "\n";
  }
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.3f",
                list_sample_seconds(report.data_bytes, rate));
  // The label carries the rate, so a rate of 15625 reads "seconds at 15625 Hz:".
  std::string seconds_label = "seconds at " + std::to_string(rate) + " Hz:";
  text += "\n";
  text += summary_line("slots used:", std::to_string(report.slots.size()));
  text += summary_line("distinct samples:",
                       std::to_string(report.distinct_samples));
  text += summary_line("bank size:", std::to_string(report.bank_size));
  text += summary_line(seconds_label.c_str(), seconds);
  for (const ListProblem &problem : report.problems)
    text += "problem: " + problem.text + "\n";
  for (const ListNote &note : report.notes) text += "note: " + note.text + "\n";
  return text;
}
