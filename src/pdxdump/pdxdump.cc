/*
 * Runs one pdxdump command: it parses the options, then takes one of four paths: help or version
 * text, a check of an adpack list, a check of a bank as a song plays it, or a report on a single
 * bank. The bank and song paths open the bank, add sound-file notes to its report, and may write
 * an extraction and an HTML page. Every file written goes through the shared RunOutputs: each is
 * started under a temporary name and put in place together by one outputs_place call. Any failure
 * calls outputs_take_back before the message is printed. Text for standard output and standard
 * error is built into strings, and the returned status is OK, PROBLEMS or FAILED.
 */
#include "pdxdump/pdxdump.h"

#include <cstring>
#include <new>

#include "pdxdump/bank_check.h"
#include "pdxdump/bank_file.h"
#include "pdxdump/bank_sound_notes.h"
#include "pdxdump/extract.h"
#include "pdxdump/list_command.h"
#include "pdxdump/options.h"
#include "pdxdump/report_html.h"
#include "pdxdump/report_json.h"
#include "pdxdump/report_text.h"
#include "pdxdump/run_outputs.h"
#include "pdxdump/song_command.h"
#include "support/error.h"
#include "support/found_name.h"
#include "support/names.h"

namespace {

// Appended whole to *out by --help, before any option other than parsing is acted on, so no bank
// is read.
const char HELP_TEXT[] =
    "Usage: pdxdump [OPTION]... BANK\n"
    "  or:  pdxdump --list [--json] [--rate HZ] LIST\n"
    "  or:  pdxdump --song SONG [--json] [--html FILE] [BANK]\n"
    "Show the table of a PDX bank, check its layout, or take it apart;\n"
    "or check a list before adpack builds it, or a bank as a song plays it.\n"
    "With - as BANK, the bank is read from standard input.\n"
    "\n"
    "  -a, --all           list the empty slots too; and of a file that\n"
    "                      does not look like a bank, its table and problems\n"
    "  -j, --json          give the report as JSON\n"
    "  -x, --extract DIR   write each sample into DIR as a file of its own,\n"
    "                      and a list from which adpack builds the bank\n"
    "                      again; no file in DIR is replaced without --force\n"
    "      --wav           with --extract, also write each sample decoded,\n"
    "                      as a WAV file beside it\n"
    "      --html FILE     draw the bank as one web page that plays its\n"
    "                      samples; - writes it to standard output; an\n"
    "                      existing FILE is replaced only with --force\n"
    "  -f, --force         replace the files that --extract and --html write\n"
    "      --rate HZ       the rate the samples play at, 1000 to 48000\n"
    "                      (default 15625), for durations and sound\n"
    "      --list          read the operand as adpack's list (.pdl added\n"
    "                      as adpack adds it) and say what adpack will make\n"
    "                      of every line\n"
    "      --song SONG     check the bank as the song SONG (.mdx) plays it:\n"
    "                      BANK, or the bank the song names, beside it;\n"
    "                      with --html, the page plays what the song plays\n"
    "  -h, --help          print this help and end\n"
    "  -V, --version       print the version and end\n"
    "      --              end the options: what follows is the bank\n"
    "\n"
    "Files are written whole or not at all: after a failure or an\n"
    "interrupt, nothing that the run wrote stays.\n"
    "\n"
    "Exit status: 0 when the bank (or list, or bank for a song) has no\n"
    "problem, 1 when it has problems, 2 after a usage error or when a file\n"
    "cannot be read or written.\n";

// Every error line takes the same prefix and ends in a newline; the return lets callers write
// `return fail(...)` in one step.
int fail(std::string *err, const std::string &message) {
  *err += "pdxdump: " + message + "\n";
  return DUMP_FAILED;
}

// The message goes by pointer to outputs_take_back before it is printed, so the run's files are
// undone first.
int fail_back(std::string *err, RunOutputs *outputs, std::string message) {
  outputs_take_back(outputs, &message);
  return fail(err, message);
}

// A name of "-" reads the bank from standard input instead of a file; on failure *error combines
// the subject with the reason the opener gave, and -1 is returned.
int open_bank(const char *name, BankFile *bank, std::string *error) {
  std::string reason;
  bool standard_input = std::strcmp(name, "-") == 0;
  int opened = standard_input ? open_bank_input(bank, &reason)
                              : open_bank_file(name, bank, &reason);
  if (opened == 0) return 0;
  *error = with_reason(standard_input ? std::string("cannot read the standard "
                                                    "input")
                                      : "cannot read " + quoted_name(name),
                       reason);
  return -1;
}

// Same subject as open_bank but without a reason, for when the bank fails to read after it was
// opened.
std::string cannot_read_bank(const char *name) {
  return std::strcmp(name, "-") == 0 ? "cannot read the standard input"
                                     : "cannot read " + quoted_name(name);
}

// The page as a file of the run: drawn whole under a temporary name, put in
// place with the extraction.
bool draw_page_file(const DumpOptions &options, const char *bank_name,
                    const BankReport &report, const BankFile *bank,
                    const SongPage *song, RunOutputs *outputs,
                    std::string *error) {
  // Registers the page as an output of the run; a null return means *error is already set.
  RunOutput *output =
      outputs_start(outputs, found_name(options.html), options.html, error);
  if (!output) return false;
  PageOut page = page_to_file(output->file.file);
  // The page writer reads sample data from the bank as it draws, so its error may be a read of the
  // bank rather than a write of the page, and the message names whichever failed.
  if (!write_html_report(bank_name, report, options.rate, bank, &page, song)) {
    *error = page.error.kind == ErrorKind::kUnreadable
                 ? cannot_read_bank(bank_name)
                 : with_reason("cannot write " + quoted_name(options.html),
                               page.error.reason);
    return false;
  }
  // The page must be closed as an output before outputs_place can put it in place with the
  // extraction.
  return outputs_close(outputs, error) == 0;
}

// The page to standard output, or failing that the error of the run.
bool draw_page_out(const char *bank_name, const BankReport &report,
                   unsigned rate, const BankFile *bank, const SongPage *song,
                   std::string *out, const PlatformFile *standard_output,
                   std::string *error) {
  // With no standard_output handle the page is collected in *out, which the caller prints.
  PageOut page =
      standard_output ? page_to_file(*standard_output) : page_to_text(out);
  if (write_html_report(bank_name, report, rate, bank, &page, song))
    return true;
  if (page.error.kind == ErrorKind::kUnreadable) {
    *error = cannot_read_bank(bank_name);
    return false;
  }
  // A reader that has had enough, as head has, is no failure.
  if (page.error.kind == ErrorKind::kClosedPipe) return true;
  *error = with_reason("cannot write the standard output", page.error.reason);
  return false;
}

// Refuses the page's file before anything is written, so that a page that
// exists stops the run while nothing has changed; a directory no page
// replaces. Returns 0, or -1 after setting *error.
int check_page_file(const DumpOptions &options, std::string *error) {
  // Nothing to check when there is no page or it goes to standard output.
  if (!options.html || std::strcmp(options.html, "-") == 0) return 0;
  PlatformFileKind page_kind = platform_file_kind(options.html);
  // With --force an existing file may be replaced, but a directory may not; without --force the
  // next test refuses a directory as well, like any existing entry.
  if (page_kind == PLATFORM_FILE_DIRECTORY && options.force) {
    *error = quoted_name(options.html) + " is a directory";
    return -1;
  }
  if (page_kind != PLATFORM_FILE_NONE && !options.force) {
    *error = quoted_name(options.html) + " exists already; it is left as it is";
    return -1;
  }
  return 0;
}

// --song, with or without its page.
int run_song(const DumpOptions &options, std::string *out, std::string *err,
             const PlatformFile *standard_output, RunOutputs *outputs) {
  std::string error;
  if (check_page_file(options, &error) != 0) return fail(err, error);
  SongRun song;
  if (load_song_run(options, &song, err) != 0) return DUMP_FAILED;
  // Taken before any page is drawn; a drawing failure later returns FAILED instead.
  const int status = song.report.problems.empty() ? DUMP_OK : DUMP_PROBLEMS;
  if (!options.html) {
    // The song is closed before its report is formatted; format_song_run is given the closed run.
    close_song_run(&song);
    *out += format_song_run(options, song);
    return status;
  }
  // A page needs the bank's samples, so a song whose bank could not be opened cannot have one.
  if (!song.bank_open) {
    close_song_run(&song);
    return fail(err, song.bank.source == SONG_BANK_NONE
                         ? "the song names no bank, so there is no page to "
                           "draw: give the bank after the song"
                         : "the song's bank " + quoted_name(song.bank.file) +
                               " is not beside it, so there is no page to "
                               "draw: give the bank after the song");
  }
  if (add_sound_file_notes(&song.bank_file, &song.bank_report) != 0) {
    close_song_run(&song);
    return fail(err, cannot_read_bank(song.bank.file.c_str()));
  }
  const SongPage page = {options.song, &song.report};
  const char *bank_name = song.bank.file.c_str();
  const bool page_out = std::strcmp(options.html, "-") == 0;
  const bool drawn =
      page_out
          ? draw_page_out(bank_name, song.bank_report, options.rate,
                          &song.bank_file, &page, out, standard_output, &error)
          : draw_page_file(options, bank_name, song.bank_report,
                           &song.bank_file, &page, outputs, &error);
  // Closed once, before the result is checked, so the bank is released on both the success and the
  // failure path.
  close_song_run(&song);
  if (!drawn) return fail_back(err, outputs, error);
  if (outputs_place(outputs, options.force, &error) != 0)
    return fail_back(err, outputs, error);
  // When the page went to standard output, the report is left out so the output holds only the
  // page.
  if (page_out) return status;
  *out += format_song_run(options, song);
  if (!options.json)
    *out += "wrote " + shown_name(options.html) + ": the page\n";
  return status;
}

int run(int argc, char **argv, std::string *out, std::string *err,
        const PlatformFile *standard_output, RunOutputs *outputs) {
  DumpOptions options;
  std::string error;
  // A usage error adds a hint line after the error line.
  if (parse_options(argc, argv, &options, &error) != 0) {
    fail(err, error);
    *err += "Try 'pdxdump --help' for more.\n";
    return DUMP_FAILED;
  }
  if (options.help) {
    *out += HELP_TEXT;
    return DUMP_OK;
  }
  if (options.version) {
    *out += "pdxdump " ADPACK_VERSION "\n";
    return DUMP_OK;
  }

  if (options.list) {
    // Negative means the list could not be checked and positive means it has problems, e.g. -1
    // gives FAILED, 3 gives PROBLEMS, 0 gives OK.
    int checked = run_list_check(options, out, err);
    return checked < 0 ? DUMP_FAILED : checked > 0 ? DUMP_PROBLEMS : DUMP_OK;
  }
  if (options.song)
    return run_song(options, out, err, standard_output, outputs);

  // The two are exclusive: "-" sends the page to standard output, and any other name makes it a
  // file.
  bool page_out = options.html && std::strcmp(options.html, "-") == 0;
  bool page_file = options.html && !page_out;
  // Checked before the bank is opened, so an existing page stops the run before any extraction
  // directory is made.
  if (check_page_file(options, &error) != 0) return fail(err, error);
  BankFile bank;
  if (open_bank(options.bank, &bank, &error) != 0) return fail(err, error);
  BankReport report = check_bank(bank.table, bank.table_bytes, bank.size);
  // The notes read sample data from the bank; a failure here is reported as an unreadable bank.
  if (add_sound_file_notes(&bank, &report) != 0) {
    close_bank_file(&bank);
    return fail(err, cannot_read_bank(options.bank));
  }
  ExtractPlan plan;
  if (options.extract_dir) {
    plan = plan_extract(report, options.bank);
    // WAV files are added to the plan after it is built, at the playback rate, so they are written
    // with the samples.
    if (options.wav) add_wav_files(&plan, options.rate);
    // The extraction is written under temporary names; the files only take their real names in
    // outputs_place below.
    if (write_extraction(plan, &bank, options.extract_dir, options.force,
                         outputs, &error) != 0) {
      close_bank_file(&bank);
      return fail_back(err, outputs, error);
    }
  }
  int status = report.problems.empty() ? DUMP_OK : DUMP_PROBLEMS;
  if (page_file) {
    bool drawn = draw_page_file(options, options.bank, report, &bank, nullptr,
                                outputs, &error);
    // Each branch closes the bank exactly once, after the page, which still reads from it.
    close_bank_file(&bank);
    if (!drawn) return fail_back(err, outputs, error);
  } else if (page_out) {
    bool drawn = draw_page_out(options.bank, report, options.rate, &bank,
                               nullptr, out, standard_output, &error);
    close_bank_file(&bank);
    if (!drawn) return fail_back(err, outputs, error);
  } else {
    close_bank_file(&bank);
  }
  // One call puts both the extraction and the page in place, so a failure in either leaves none of
  // the run's files.
  if (outputs_place(outputs, options.force, &error) != 0)
    return fail_back(err, outputs, error);
  if (page_out) return status;

  // Null when there was no --extract, which leaves out the lines about written files.
  const ExtractPlan *extracted = options.extract_dir ? &plan : nullptr;
  if (options.json)
    *out += format_json_report(options.bank, report, options.all, options.rate,
                               extracted, options.extract_dir);
  else
    *out += format_text_report(report, options.all, options.rate, extracted,
                               options.extract_dir);
  // The JSON report is left without this line so that it stays a single document.
  if (options.html && !options.json)
    *out += "wrote " + shown_name(options.html) + ": the page\n";
  return status;
}

}  // namespace

int run_pdxdump(int argc, char **argv, std::string *out, std::string *err,
                const PlatformFile *standard_output) {
  RunOutputs outputs;
  // Any bad_alloc thrown anywhere in run is caught here, rather than ending the process with its
  // files left behind.
  try {
    int status = run(argc, argv, out, err, standard_output, &outputs);
    // Reached whatever status run returned, but only when no exception escaped from it.
    outputs_keep(&outputs);
    return status;
  } catch (const std::bad_alloc &) {
    // Taking back needs little memory; the message, less.
    std::string message = "out of memory";
    // A second bad_alloc while taking back is ignored, so the out-of-memory message is still
    // printed.
    try {
      outputs_take_back(&outputs, &message);
    } catch (const std::bad_alloc &) {
    }
    // Partial report text is dropped, so a failed run prints nothing on standard output.
    out->clear();
    *err += "pdxdump: " + message + "\n";
    return DUMP_FAILED;
  }
}
