// pdxdump's command line: options before or after the bank's name, "--"
// ending them, short options that may be grouped.
#ifndef ADPACK_PDXDUMP_OPTIONS_H
#define ADPACK_PDXDUMP_OPTIONS_H

#include <string>

// The rates --rate takes, in Hz.
constexpr unsigned DUMP_RATE_MIN = 1000;
constexpr unsigned DUMP_RATE_MAX = 48000;

struct DumpOptions {
  bool all;                 // -a, --all
  bool json;                // -j, --json
  bool help;                // -h, --help
  bool version;             // -V, --version
  bool wav;                 // --wav: a WAV file beside each extracted sample
  bool list;                // --list: the operand is a list to check
  bool force;               // -f, --force: replace existing outputs
  const char *extract_dir;  // -x DIR, --extract DIR, --extract=DIR, or null
  const char *html;         // --html FILE, --html=FILE ("-": standard
                            // output), or null
  unsigned rate;            // --rate HZ, or the chip's default
  bool rate_given;          // --rate was given
  const char *song;         // --song SONG, --song=SONG: the bank as the
                            // song plays it; or null
  const char *bank;         // the one operand; null with help or version,
                            // and may be with --song
};

// Returns 0, or -1 with the reason in *error (one line, no line feed).
int parse_options(int argc, char **argv, DumpOptions *options,
                  std::string *error);

#endif
