/*
 * Runs the list check on options.bank and appends its report, as JSON or text at options.rate, to
 * *out; if the list cannot be read, it appends a one-line reason to *err instead.
 */
#include "pdxdump/list_command.h"

#include "pdxdump/list_check.h"
#include "pdxdump/report_list.h"
#include "support/names.h"

int run_list_check(const DumpOptions &options, std::string *out,
                   std::string *err) {
  ListReport report;
  std::string reason;
  if (check_list(options.bank, &report, &reason) != 0) {
    *err += "pdxdump: cannot read '" + shown_name(report.list_name) + "'" +
            (reason.empty() ? "" : ": " + reason) + "\n";
    return -1;
  }
  *out += options.json ? format_list_json_report(report, options.rate)
                       : format_list_text_report(report, options.rate);
  // Returns -1 when the list cannot be read, 1 when the report names any problem, and 0 otherwise.
  return report.problems.empty() ? 0 : 1;
}
