/*
 * Carries out the song check for the command line. It reads the song file whole, parses it and
 * rejects a compressed song. It then settles on a bank: one given on the command line, or the one
 * the song names, looked up in the song's directory. A given or found bank is opened and checked
 * into the SongRun, and check_song builds the report from it. format_song_run then renders that
 * report as text or JSON. close_song_run releases the bank file once the run is done.
 */
#include "pdxdump/song_command.h"

#include <cstring>

#include "pdxdump/bank_file.h"
#include "pdxdump/report_song.h"
#include "support/found_name.h"
#include "support/names.h"

namespace {

// Appends one prefixed line to err and returns the failure code that load_song_run passes back;
// success there is 0.
int fail(std::string *err, const std::string &message) {
  *err += "pdxdump: " + message + "\n";
  return -1;
}

std::string cannot_read(const std::string &name, const std::string &reason) {
  // An empty reason leaves just "cannot read 'name'".
  return "cannot read " + quoted_name(name) +
         (reason.empty() ? "" : ": " + reason);
}

// The song whole: songs are small, and the reader wants every byte.
bool read_whole(const char *name, std::string *bytes, std::string *reason) {
  // Directories and other non-regular files are refused with a reason of their own; any other open
  // failure takes the platform's reason.
  PlatformFile file;
  switch (platform_open_regular(name, &file)) {
    case PLATFORM_OK:
      break;
    case PLATFORM_IS_DIRECTORY:
      *reason = "Is a directory";
      return false;
    case PLATFORM_NOT_REGULAR:
      *reason = "Not a regular file";
      return false;
    default:
      *reason = failure_reason();
      return false;
  }
  // Reads in 64 KiB chunks until a read returns 0. A failed read closes the file before returning.
  char chunk[64 * 1024];
  for (;;) {
    std::ptrdiff_t n = platform_read(file, chunk, sizeof chunk);
    if (n < 0) {
      *reason = failure_reason();
      platform_close(file);
      return false;
    }
    if (n == 0) break;
    bytes->append(chunk, static_cast<std::size_t>(n));
  }
  platform_close(file);
  return true;
}

// Players look for the bank in the song's directory, in any letter case,
// by the name's bytes as the song has them.
std::string beside_song(const std::string &song, const std::string &file) {
  // Keeps everything up to the last '/' or '\', so "songs/s.mdx" with "KIT.PDX" gives
  // "songs/KIT.PDX". A song name with no separator gives the bank's file name alone.
  const std::size_t slash = song.find_last_of("/\\");
  return (slash == std::string::npos ? "" : song.substr(0, slash + 1)) + file;
}

SongBank find_bank(const DumpOptions &options, const Song &song) {
  // A bank given on the command line wins even when the song names another. The report stays null
  // until load_song_run checks the bank.
  if (options.bank) return {SONG_BANK_GIVEN, options.bank, nullptr};
  if (song.bank_name.empty()) return {SONG_BANK_NONE, "", nullptr};
  std::string file =
      beside_song(options.song, song_bank_file_name(song.bank_name));
  // Only a lookup that names nothing counts as not beside. NOT_BESIDE keeps the name looked for,
  // while BESIDE takes the name found_name returns.
  if (platform_look_up(file.c_str()) == PLATFORM_NAMES_NOTHING)
    return {SONG_BANK_NOT_BESIDE, file, nullptr};
  return {SONG_BANK_BESIDE, found_name(file), nullptr};
}

bool open_checked_bank(const std::string &name, SongRun *run,
                       std::string *error) {
  std::string reason;
  // "-" reads the bank from standard input, whose error message names no file.
  const bool standard_input = name == "-";
  if ((standard_input
           ? open_bank_input(&run->bank_file, &reason)
           : open_bank_file(name.c_str(), &run->bank_file, &reason)) != 0) {
    *error = standard_input ? "cannot read the standard input" +
                                  (reason.empty() ? "" : ": " + reason)
                            : cannot_read(name, reason);
    return false;
  }
  // Set only after a successful open, so close_song_run closes only what was opened.
  run->bank_open = true;
  // The check gets the table bytes and the whole file's size separately, so entries can be checked
  // against the file's end.
  run->bank_report = check_bank(
      run->bank_file.table, run->bank_file.table_bytes, run->bank_file.size);
  return true;
}

}  // namespace

int load_song_run(const DumpOptions &options, SongRun *run, std::string *err) {
  std::string bytes, reason;
  if (!read_whole(options.song, &bytes, &reason))
    return fail(err, cannot_read(options.song, reason));
  if (!read_song(bytes, &run->song, &reason))
    return fail(err, quoted_name(options.song) + " is no song: " + reason);
  // Compression is refused here because check_song expects the song whole and not compressed.
  if (run->song.compressed)
    return fail(err, quoted_name(options.song) +
                         " is compressed (LZX): decompress it, then check "
                         "the song it gives");
  run->bank = find_bank(options, run->song);
  // Only GIVEN and BESIDE have a file to open. NOT_BESIDE and NONE go to check_song with a null
  // report.
  if (run->bank.source == SONG_BANK_GIVEN ||
      run->bank.source == SONG_BANK_BESIDE) {
    std::string error;
    if (!open_checked_bank(run->bank.file, run, &error))
      return fail(err, error);
    // Points into the run itself, which check_song reads on the next line.
    run->bank.report = &run->bank_report;
  }
  run->report = check_song(run->song, run->bank);
  return 0;
}

void close_song_run(SongRun *run) {
  // Resetting the flag makes a second call do nothing.
  if (run->bank_open) close_bank_file(&run->bank_file);
  run->bank_open = false;
}

std::string format_song_run(const DumpOptions &options, const SongRun &run) {
  return options.json ? format_song_json_report(options.song, run.report)
                      : format_song_text_report(options.song, run.report);
}
