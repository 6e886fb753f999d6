/*
 * Parses pdxdump's arguments into a DumpOptions, then refuses combinations of options that cannot
 * go together. parse_options walks argv once from index 1. After "--", and for any word that
 * doesn't start with '-' or is just "-", the word becomes the single bank operand. Other words
 * starting with "--" go to parse_long, and the remaining dashed words go to parse_short. Both
 * parsers may take the following argument as a value by advancing the shared index next. Setters
 * for valued options refuse empty values and repeats, while bare flags only set a bool, so a
 * repeated flag is accepted.
 */
#include "pdxdump/options.h"

#include <cstring>

#include "adpcm/adpcm.h"
#include "support/names.h"

namespace {

// A second --html is refused, as is an empty name such as "--html="; "-" is stored as given, and
// parse_options checks it against --json later.
int set_html(const char *file, DumpOptions *options, std::string *error) {
  if (options->html) {
    *error = "--html given twice";
    return -1;
  }
  if (*file == '\0') {
    *error = "--html needs a file";
    return -1;
  }
  options->html = file;
  return 0;
}

// Plain decimal digits only: "+8000", " 8000" or "8e3" are refused.
int set_rate(const char *text, DumpOptions *options, std::string *error) {
  // value holds at most one digit past DUMP_RATE_MAX, so the loop can't overflow: for
  // "99999999999999999999" it reaches 99999, stops with p on the sixth digit, and that string is
  // refused. For "07813" it builds 0, 7, 78, 781, 7813 and accepts the result.
  unsigned long value = 0;
  const char *p = text;
  for (; *p >= '0' && *p <= '9' && value <= DUMP_RATE_MAX; ++p)
    value = value * 10 + static_cast<unsigned long>(*p - '0');
  // p == text catches an empty string or one with no leading digit; *p != '\0' catches any other
  // character, or digits left unread after the loop stopped early.
  if (p == text || *p != '\0' || value < DUMP_RATE_MIN ||
      value > DUMP_RATE_MAX) {
    *error = "--rate takes a whole number of Hz from " +
             std::to_string(DUMP_RATE_MIN) + " to " +
             std::to_string(DUMP_RATE_MAX) + ", not '" + shown_name(text) + "'";
    return -1;
  }
  options->rate = static_cast<unsigned>(value);
  options->rate_given = true;
  return 0;
}

int set_song(const char *song, DumpOptions *options, std::string *error) {
  if (options->song) {
    *error = "--song given twice";
    return -1;
  }
  if (*song == '\0') {
    *error = "--song needs a song";
    return -1;
  }
  options->song = song;
  return 0;
}

int set_extract_dir(const char *dir, DumpOptions *options, std::string *error) {
  if (options->extract_dir) {
    *error = "--extract given twice";
    return -1;
  }
  if (*dir == '\0') {
    *error = "--extract needs a directory";
    return -1;
  }
  options->extract_dir = dir;
  return 0;
}

// Maps a long option's name to its flag in *options, or returns null; wav and list are set only
// here, since they have no letter.
bool *flag_named(const char *name, DumpOptions *options) {
  if (std::strcmp(name, "all") == 0) return &options->all;
  if (std::strcmp(name, "json") == 0) return &options->json;
  if (std::strcmp(name, "help") == 0) return &options->help;
  if (std::strcmp(name, "version") == 0) return &options->version;
  if (std::strcmp(name, "wav") == 0) return &options->wav;
  if (std::strcmp(name, "list") == 0) return &options->list;
  if (std::strcmp(name, "force") == 0) return &options->force;
  return nullptr;
}

// -x is not handled here: parse_short deals with it before asking.
bool *flag_lettered(char letter, DumpOptions *options) {
  switch (letter) {
    case 'a':
      return &options->all;
    case 'f':
      return &options->force;
    case 'j':
      return &options->json;
    case 'h':
      return &options->help;
    case 'V':
      return &options->version;
  }
  return nullptr;
}

// argument is "--name" or "--name=value"; *next is the index of the
// argument after it, moved on when the option takes that one as its value.
int parse_long(const char *argument, int argc, char **argv, int *next,
               DumpOptions *options, std::string *error) {
  // name is everything after "--". With an '=', value points just past the first '=', and name is
  // cut there, so "--extract=o=1" gives the name "extract" and the value "o=1".
  std::string name = argument + 2;
  const char *value = nullptr;
  std::size_t equals = name.find('=');
  if (equals != std::string::npos) {
    value = argument + 2 + equals + 1;
    name.erase(equals);
  }
  struct {
    const char *name;
    const char *needs;
    int (*set)(const char *, DumpOptions *, std::string *);
  } const valued[] = {
      {"extract", "a directory", set_extract_dir},
      {"html", "a file", set_html},
      {"rate", "a rate in Hz", set_rate},
      {"song", "a song", set_song},
  };
  for (const auto &option : valued) {
    if (name != option.name) continue;
    // With no '=', the next argument becomes the value whatever it looks like, so "--extract
    // --json" sets the directory to "--json".
    if (!value) {
      if (*next >= argc) {
        *error = "--" + name + " needs " + option.needs;
        return -1;
      }
      value = argv[(*next)++];
    }
    // The setter judges the value, including an empty one from "--name=".
    return option.set(value, options, error);
  }
  bool *flag = flag_named(name.c_str(), options);
  if (!flag) {
    *error = "unknown option '--" + shown_name(name) + "'";
    return -1;
  }
  // "--all=" is refused as well, because value then points at an empty string rather than being
  // null.
  if (value) {
    *error = "option '--" + shown_name(name) + "' takes no value";
    return -1;
  }
  *flag = true;
  return 0;
}

int parse_short(const char *argument, int argc, char **argv, int *next,
                DumpOptions *options, std::string *error) {
  // Letters are read left to right as flags until an 'x'. The rest of the word, if any, becomes
  // the directory ("-jxout" gives "out"); otherwise the next argument does ("-afx out"). No letter
  // after the x is read as a flag.
  for (const char *p = argument + 1; *p; ++p) {
    if (*p == 'x') {
      if (p[1] != '\0') return set_extract_dir(p + 1, options, error);
      if (*next >= argc) {
        *error = "-x needs a directory";
        return -1;
      }
      return set_extract_dir(argv[(*next)++], options, error);
    }
    bool *flag = flag_lettered(*p, options);
    if (!flag) {
      *error = "unknown option '-" + shown_name(std::string(1, *p)) + "'";
      return -1;
    }
    *flag = true;
  }
  return 0;
}

int add_operand(const char *argument, DumpOptions *options,
                std::string *error) {
  // Only one operand is kept; a second one is refused whether it comes before or after "--".
  if (options->bank) {
    *error = "one bank at a time: '" + shown_name(options->bank) + "' and '" +
             shown_name(argument) + "' given";
    return -1;
  }
  options->bank = argument;
  return 0;
}

}  // namespace

int parse_options(int argc, char **argv, DumpOptions *options,
                  std::string *error) {
  *options = DumpOptions{};
  options->rate = ADPCM_DEFAULT_RATE;
  bool options_ended = false;
  int next = 1;
  while (next < argc) {
    const char *argument = argv[next++];
    int result;
    // A lone "-" is an operand, not an option.
    if (options_ended || argument[0] != '-' || argument[1] == '\0') {
      result = add_operand(argument, options, error);
    } else if (std::strcmp(argument, "--") == 0) {
      options_ended = true;
      result = 0;
    } else if (argument[1] == '-') {
      result = parse_long(argument, argc, argv, &next, options, error);
    } else {
      result = parse_short(argument, argc, argv, &next, options, error);
    }
    if (result != 0) return -1;
  }
  // --song may stand without a bank, and help and version need none.
  if (!options->bank && !options->song && !options->help && !options->version) {
    *error = "no bank given";
    return -1;
  }
  // Help or version skips every combination check below, so "--wav --help" passes without
  // --extract.
  if (options->help || options->version) return 0;
  // The song gives the rates.
  if (options->song && (options->list || options->extract_dir || options->all ||
                        options->wav || options->rate_given)) {
    *error = "--song takes only --json, --html and --force";
    return -1;
  }
  if (options->list && (options->extract_dir || options->html || options->all ||
                        options->wav || options->force)) {
    *error = "--list takes only --json and --rate";
    return -1;
  }
  // The checks run in this order and the first failure is reported: with --song and -f, the --song
  // check passes, and the --force check is the one that fails.
  if (options->wav && !options->extract_dir) {
    *error = "--wav needs --extract";
    return -1;
  }
  if (options->force && !options->extract_dir && !options->html) {
    *error = "--force needs --extract or --html";
    return -1;
  }
  // Only an --html value of exactly "-" clashes with --json; any other file name is accepted.
  if (options->json && options->html && std::strcmp(options->html, "-") == 0) {
    *error = "--json and --html - both want the standard output";
    return -1;
  }
  return 0;
}
