/*
 * Parses adpcm's command line into AdpcmOptions in one pass over argv. parse_adpcm_options sorts
 * each word: the first plain word sets the command, later plain words become inputs, and option
 * words go to take_option. take_option finds the option in OPTIONS and checks that it comes after
 * the command and suits it. It then either stores a flag through a member pointer or fetches a
 * value for apply to parse and store. After the pass, rules that tie options together are checked.
 * ADPCM_HELP and adpcm_option_names let a test hold the help text to OPTIONS.
 */
#include "adpcm_tool/options.h"

#include <cstdlib>
#include <cstring>

#include "adpcm_tool/kit_list.h"

namespace {

// Plain decimal digits only.
bool parse_rate(const char *text, unsigned *rate) {
  unsigned long value = 0;
  const char *p = text;
  // The loop stops as soon as value passes ADPCM_RATE_MAX, so long digit strings cannot overflow.
  // For "480010" it stops at 48001 with p on the last '0', and *p != '\0' refuses it.
  for (; *p >= '0' && *p <= '9' && value <= ADPCM_RATE_MAX; ++p)
    value = value * 10 + static_cast<unsigned long>(*p - '0');
  // An empty string, a sign, a decimal point or any trailing byte all leave p short of the end and
  // are refused.
  if (p == text || *p != '\0' || value < ADPCM_RATE_MIN ||
      value > ADPCM_RATE_MAX)
    return false;
  *rate = static_cast<unsigned>(value);
  return true;
}

// A slot: plain decimal digits, 0 to KIT_LAST_SLOT.
bool parse_slot(const char *text, unsigned *slot) {
  unsigned value = 0;
  const char *p = text;
  // The same overflow guard as parse_rate: "960" stops at 96, which is then refused.
  for (; *p >= '0' && *p <= '9' && value <= KIT_LAST_SLOT; ++p)
    value = value * 10 + static_cast<unsigned>(*p - '0');
  if (p == text || *p != '\0' || value > KIT_LAST_SLOT) return false;
  *slot = value;
  return true;
}

// A decimal number such as -1, 3 or -0.5 from low to high; no exponent, no
// spaces, nothing after it.
bool parse_decibels(const char *text, double low, double high, double *value) {
  const char *p = text;
  if (*p == '+' || *p == '-') ++p;
  bool digits = false;
  while ((*p >= '0' && *p <= '9') || *p == '.') digits |= *p++ != '.';
  if (!digits || *p != '\0') return false;
  char *end = nullptr;
  double parsed = std::strtod(text, &end);
  // strtod stops early on forms like "1.2.3", leaving end on ".3", so they are refused here.
  if (*end != '\0' || parsed < low || parsed > high) return false;
  *value = parsed;
  return true;
}

bool parse_quality(const char *text, AdpcmQuality *quality) {
  // Exact lowercase words only; "Best" is refused.
  if (std::strcmp(text, "fast") == 0)
    *quality = ADPCM_QUALITY_FAST;
  else if (std::strcmp(text, "good") == 0)
    *quality = ADPCM_QUALITY_GOOD;
  else if (std::strcmp(text, "best") == 0)
    *quality = ADPCM_QUALITY_BEST;
  else if (std::strcmp(text, "exact") == 0)
    *quality = ADPCM_QUALITY_EXACT;
  else
    return false;
  return true;
}

bool parse_channel(const char *text, SoundChannel *channel) {
  // Exact lowercase words only; "Left" is refused.
  if (std::strcmp(text, "mix") == 0)
    *channel = SOUND_MIX;
  else if (std::strcmp(text, "left") == 0)
    *channel = SOUND_LEFT;
  else if (std::strcmp(text, "right") == 0)
    *channel = SOUND_RIGHT;
  else
    return false;
  return true;
}

// An option that takes a value: its value, from "--name=value" or the next
// argument.
int take_value(const char *name, const char *attached, int argc, char **argv,
               int *next, const char **value, std::string *error) {
  // An attached value wins even when empty ("--list=" gives ""), and the next argument is left
  // alone.
  if (attached) {
    *value = attached;
    return 0;
  }
  // Otherwise the next argument is the value whatever it begins with, so "--rate -5" takes "-5"
  // and *next steps past it. When no argument is left the option is refused.
  if (*next >= argc) {
    *error = std::string(name) + " needs a value";
    return -1;
  }
  *value = argv[(*next)++];
  return 0;
}

// Parses value for the option called name and stores it in options. It returns 0, or -1 with a
// message that quotes the value as given.
int apply(const std::string &name, const char *value, AdpcmOptions *options,
          std::string *error) {
  if (name == "--rate") {
    if (parse_rate(value, &options->rate)) return 0;
    *error = "--rate takes a whole number of Hz from " +
             std::to_string(ADPCM_RATE_MIN) + " to " +
             std::to_string(ADPCM_RATE_MAX) + ", not '" + value + "'";
  } else if (name == "--quality") {
    if (parse_quality(value, &options->quality)) return 0;
    *error = std::string("--quality is fast, good, best or exact, not '") +
             value + "'";
  } else if (name == "--peak") {
    if (parse_decibels(value, -60, 0, &options->peak_db)) {
      // peak_given records that --peak was given, since peak_db's default of -1 cannot show it.
      // parse_adpcm_options needs it to refuse --peak together with --gain.
      options->peak_given = true;
      return 0;
    }
    *error =
        std::string("--peak takes decibels from -60 to 0, not '") + value + "'";
  } else if (name == "--gain") {
    if (parse_decibels(value, -60, 60, &options->gain_db)) {
      // fixed_gain turns normalising off. It is also the flag parse_adpcm_options checks against
      // --peak, --together and --lift-residue.
      options->fixed_gain = true;
      return 0;
    }
    *error = std::string("--gain takes decibels from -60 to 60, not '") +
             value + "'";
  } else if (name == "--channel") {
    if (parse_channel(value, &options->channel)) return 0;
    *error =
        std::string("--channel is left, right or mix, not '") + value + "'";
  } else if (name == "--trim") {
    // The trim flag itself was already set by take_option; this only stores the level.
    if (parse_decibels(value, -120, 0, &options->trim_db)) return 0;
    *error = std::string(
                 "--trim takes decibels from -120 to 0 (--trim=-50), "
                 "not '") +
             value + "'";
  } else if (name == "--list") {
    // An empty value, whether "--list=" or an empty argument, is refused.
    if (*value != '\0') {
      options->list = value;
      return 0;
    }
    *error = "--list needs a file name";
  } else if (name == "--first-slot") {
    if (parse_slot(value, &options->first_slot)) {
      // first_slot_given exists because 0 is both the default and a valid slot. Without it,
      // --first-slot=0 given without --list would go unnoticed.
      options->first_slot_given = true;
      return 0;
    }
    *error = "--first-slot takes a slot from 0 to " +
             std::to_string(KIT_LAST_SLOT) + ", not '" + value + "'";
  } else if (name == "-o") {
    // "-" would be read as the standard output, which adpcm never writes.
    if (*value != '\0' && std::string(value) != "-") {
      options->output = value;
      return 0;
    }
    *error =
        "-o needs a file name (adpcm writes files, not the standard "
        "output)";
  } else if (name == "-d") {
    // An empty argument, as in -d "", is refused.
    if (*value != '\0') {
      options->directory = value;
      return 0;
    }
    *error = "-d needs a directory";
  }
  return -1;
}

// One entry of OPTIONS. flag points to a bool member of AdpcmOptions, and flag_value is what the
// option stores there, so --no-settle stores false into settle. encode_only refuses the option
// unless the command is encode.
struct Option {
  const char *name;
  const char *short_name;  // or null
  bool encode_only;
  bool AdpcmOptions::*flag;  // null: the option takes a value
  bool flag_value;
  // A flag that may also be given a value, attached only (--trim=-50): a
  // word after it is a file.
  bool value_optional = false;
};

// Every option; the help must name each of them.
constexpr Option OPTIONS[] = {
    {"--force", "-f", false, &AdpcmOptions::force, true},
    {"--keep-dc", nullptr, true, &AdpcmOptions::keep_dc, true},
    {"--no-settle", nullptr, true, &AdpcmOptions::settle, false},
    {"--json", nullptr, true, &AdpcmOptions::json, true},
    {"--together", nullptr, true, &AdpcmOptions::together, true},
    {"--lift-residue", nullptr, true, &AdpcmOptions::lift_residue, true},
    {"--preview", nullptr, true, &AdpcmOptions::preview, true},
    {"--trim", nullptr, true, &AdpcmOptions::trim, true, true},
    {"--help", "-h", false, &AdpcmOptions::help, true},
    {"--version", "-V", false, &AdpcmOptions::version, true},
    {"--rate", nullptr, false, nullptr, false},
    {"--quality", nullptr, true, nullptr, false},
    {"--peak", nullptr, true, nullptr, false},
    {"--gain", nullptr, true, nullptr, false},
    {"--channel", nullptr, true, nullptr, false},
    {"--list", nullptr, true, nullptr, false},
    {"--first-slot", nullptr, true, nullptr, false},
    {"-o", nullptr, false, nullptr, false},
    {"-d", nullptr, false, nullptr, false},
};

// A linear search on the long or the short name. Short options are never combined, so "-fo"
// matches nothing and is unknown.
const Option *option_named(const std::string &name) {
  for (const Option &option : OPTIONS)
    if (name == option.name || (option.short_name && name == option.short_name))
      return &option;
  return nullptr;
}

// One option argument. *next moves past a value taken from the next
// argument.
int take_option(const char *argument, int argc, char **argv, int *next,
                AdpcmOptions *options, std::string *error) {
  std::string name = argument;
  const char *attached = nullptr;
  // Only long options split at the first '=': "--rate=10417" gives the name "--rate" and the value
  // "10417". "-o=x" stays whole as a name and is unknown.
  std::size_t equals = name.find('=');
  if (name.compare(0, 2, "--") == 0 && equals != std::string::npos) {
    // attached points into the argument itself, so "--trim=" gives an empty value rather than
    // none.
    attached = argument + equals + 1;
    name.resize(equals);
  }
  const Option *option = option_named(name);
  if (!option) {
    *error = "unknown option '" + name + "'";
    return -1;
  }
  // Help and version are the only options taken before the command, so "adpcm --help" works
  // without one.
  bool anywhere = option->flag == &AdpcmOptions::help ||
                  option->flag == &AdpcmOptions::version;
  if (options->command == ADPCM_NO_COMMAND && !anywhere) {
    *error = name +
             " comes before the command: the command comes first, as in "
             "adpcm encode [OPTIONS] IN... or adpcm decode [OPTIONS] IN.pcm...";
    return -1;
  }
  // Any option reaching this check has a command set. encode_only options are refused with decode.
  if (option->encode_only && options->command != ADPCM_ENCODE) {
    *error = name + " is an option of adpcm encode";
    return -1;
  }
  if (option->flag) {
    // Only --trim is value_optional. "--trim=-50" sets trim and then hands -50 to apply for
    // trim_db, while a bare "--trim" keeps the default level and takes no following word.
    if (attached && option->value_optional) {
      options->*option->flag = option->flag_value;
      return apply(name, attached, options, error);
    }
    // Every other flag given "=value" is refused rather than quietly ignoring the value.
    if (attached) {
      *error = name + " takes no value";
      return -1;
    }
    options->*option->flag = option->flag_value;
    return 0;
  }
  const char *value = nullptr;
  // Value options: the value is attached or the next argument, and apply parses it.
  if (take_value(name.c_str(), attached, argc, argv, next, &value, error) != 0)
    return -1;
  return apply(name, value, options, error);
}

}  // namespace

int parse_adpcm_options(int argc, char **argv, AdpcmOptions *options,
                        std::string *error) {
  // Starts past the program name. take_option moves next past any value it takes, so that value is
  // not read again as a file.
  int next = 1;
  bool options_end = false;
  while (next < argc) {
    const char *argument = argv[next++];
    // A word counts as a command or file after "--", when it does not begin with '-', or when it
    // is "-" alone. A lone "-" is kept as an input name.
    if (options_end || argument[0] != '-' || argument[1] == '\0') {
      // The first such word must be encode or decode. Later ones are inputs in the order given, so
      // options and files may be mixed after the command.
      if (options->command == ADPCM_NO_COMMAND) {
        if (std::strcmp(argument, "encode") == 0) {
          options->command = ADPCM_ENCODE;
        } else if (std::strcmp(argument, "decode") == 0) {
          options->command = ADPCM_DECODE;
        } else {
          *error = std::string("no command '") + argument +
                   "': adpcm encode or adpcm decode";
          return -1;
        }
      } else {
        options->inputs.push_back(argument);
      }
      continue;
    }
    // "--" itself is never an input; every word after it is one, even "--json".
    if (std::strcmp(argument, "--") == 0) {
      options_end = true;
      continue;
    }
    if (take_option(argument, argc, argv, &next, options, error) != 0)
      return -1;
  }
  // Help or version skips every later check, so neither needs a command or an input.
  if (options->help || options->version) return 0;
  if (options->command == ADPCM_NO_COMMAND) {
    *error = "no command: adpcm encode or adpcm decode";
    return -1;
  }
  if (options->inputs.empty()) {
    *error = "no input file";
    return -1;
  }
  // -o names a single output, so it cannot serve several inputs.
  if (!options->output.empty() && options->inputs.size() > 1) {
    *error = "-o names the output of one input, not of " +
             std::to_string(options->inputs.size());
    return -1;
  }
  if (!options->output.empty() && !options->directory.empty()) {
    *error = "-o and -d cannot both be given";
    return -1;
  }
  // One sets the level the other would normalise to: neither may win
  // unseen.
  if (options->fixed_gain && options->peak_given) {
    *error = "--gain and --peak cannot both be given";
    return -1;
  }
  // --together and --lift-residue only change how normalising is done, and a fixed gain does no
  // normalising.
  if (options->fixed_gain && options->together) {
    *error =
        "--gain and --together cannot both be given (--gain is one gain "
        "for every input already)";
    return -1;
  }
  if (options->fixed_gain && options->lift_residue) {
    *error =
        "--gain and --lift-residue cannot both be given (--gain lifts "
        "nothing of its own)";
    return -1;
  }
  // first_slot_given, not first_slot, tells whether --first-slot was given, so "--first-slot=0"
  // without --list is refused too. By now inputs is never empty, so the slot sum below cannot
  // wrap: 3 inputs from slot 94 reach 94 + 3 - 1 = 96, past 95, and are refused.
  if (options->first_slot_given && options->list.empty()) {
    *error = "--first-slot numbers the slots of --list, which is not given";
    return -1;
  }
  // Checked before anything is made: no slot may pass the bank's last.
  if (!options->list.empty() &&
      options->first_slot + options->inputs.size() - 1 > KIT_LAST_SLOT) {
    *error = std::to_string(options->inputs.size()) + " inputs from slot " +
             std::to_string(options->first_slot) + " would pass slot " +
             std::to_string(KIT_LAST_SLOT) + ", the bank's last";
    return -1;
  }
  return 0;
}

// Each entry's long name, then its short name if any, in table order. Nothing else is added, so
// the help test is held to OPTIONS exactly.
std::vector<std::string> adpcm_option_names() {
  std::vector<std::string> names;
  for (const Option &option : OPTIONS) {
    names.push_back(option.name);
    if (option.short_name) names.push_back(option.short_name);
  }
  return names;
}

// Printed for --help. The help test takes every option word from this text and requires the words
// and OPTIONS to match both ways, so a new option must appear in both.
const char ADPCM_HELP[] =
    "Usage: adpcm encode [OPTIONS] IN...\n"
    "       adpcm decode [--rate HZ] [-o OUT | -d DIR] [-f] IN.pcm...\n"
    "       adpcm --help | --version\n"
    "\n"
    "The command comes first, then its options and files. encode turns each\n"
    "sound file IN into the chip's 4-bit ADPCM, written beside it as IN with\n"
    "the extension .pcm; decode turns each IN.pcm back into a 16-bit WAV\n"
    "file, IN.decoded.wav, a name that is never the sound's it was made from.\n"
    "\n"
    "  -o OUT          write the one input's output to OUT\n"
    "  -d DIR          write every output into DIR, made if it is absent\n"
    "  -f, --force     replace output files that exist\n"
    "  --rate HZ       the playback rate, 1000 to 48000 (default 15625; the\n"
    "                  chip's others are 10417, 7813, 5208 and 3906)\n"
    "  --quality Q     encode: fast, good (default), best or exact\n"
    "  --peak DB       encode: normalise the peak to DB dBFS (default -1)\n"
    "  --gain DB       encode: a fixed gain instead of normalising\n"
    "  --trim[=DB]     encode: cut silence below DB dBFS (default -60) from\n"
    "                  both ends, keeping 5 ms on either side of the sound\n"
    "  --channel C     encode: left, right or mix (default), their mean\n"
    "  --together      encode: one gain for every input, the one that brings\n"
    "                  the loudest to --peak, so that they keep their levels\n"
    "  --lift-residue  encode: when most of an input lies above half the\n"
    "                  rate, normalise what is left, not the input's peak\n"
    "  --keep-dc       encode: keep the DC offset (no 10 Hz high-pass)\n"
    "  --no-settle     encode: no codes after the end to bring it back to 0\n"
    "  --preview       encode: also write each sample decoded, as decode\n"
    "                  would: IN.decoded.wav beside IN.pcm\n"
    "  --list KIT      encode: also write the list KIT (.pdl added when it "
    "has\n"
    "                  no extension) naming the samples in slot order, for\n"
    "                  adpack; written only when every input was made\n"
    "  --first-slot N  encode: the slot of the first input in --list (0-95,\n"
    "                  default 0)\n"
    "  --json          encode: one JSON object per file on standard output\n"
    "  -h, --help      show this help\n"
    "  -V, --version   show the version\n"
    "  --              what follows is files, even when it begins with -\n"
    "\n"
    "Exit status: 0 when every file was made, 1 when some input failed,\n"
    "2 for a usage error.\n";
