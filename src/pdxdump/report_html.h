// The report as one web page that needs nothing beside it: the checks, a
// strip of the whole file drawn to scale, and for each filled slot its
// waveform and a player of its decoded sound.
#ifndef ADPACK_PDXDUMP_REPORT_HTML_H
#define ADPACK_PDXDUMP_REPORT_HTML_H

#include <string>

#include "pdxdump/bank_check.h"
#include "pdxdump/bank_file.h"
#include "pdxdump/song_check.h"

// Where the page goes as it is made: a file, in pieces of bounded size, so
// that a bank of any size is drawn in little memory; or, when text is set,
// that string.
struct PageOut {
  PlatformFile file;
  std::string *text;
  std::string pending;  // not yet written to file
  bool failed;          // a write to file has failed; the rest is dropped
  Error error;          // why the page is not whole
};

PageOut page_to_file(PlatformFile file);
PageOut page_to_text(std::string *text);

// The song that plays the bank, for its page.
struct SongPage {
  const char *song_name;  // the song's file as given
  const SongReport *report;
};

// Writes the page of report's bank to *out, decoding the samples at rate
// from bank. With a song, each slot it plays has a player for every rate
// it is played at, decoded as the song plays it, and the cards and checks
// say what the song does with it. When it cannot, out->error says why:
// ErrorKind::kUnreadable when the bank cannot be read, kUnwritable (or
// kClosedPipe) when the page cannot be written.
bool write_html_report(const char *bank_name, const BankReport &report,
                       unsigned rate, const BankFile *bank, PageOut *out,
                       const SongPage *song = nullptr);

// text with the characters that HTML gives a meaning escaped, and bytes
// outside printable ASCII shown as \xNN, since their encoding is unknown.
std::string html_text(const std::string &text);

#endif
