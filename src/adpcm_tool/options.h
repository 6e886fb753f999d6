// adpcm's command line.
#ifndef ADPACK_ADPCM_TOOL_OPTIONS_H
#define ADPACK_ADPCM_TOOL_OPTIONS_H

#include <string>
#include <vector>

#include "adpcm/encoder.h"
#include "adpcm_tool/sound_file.h"

constexpr unsigned ADPCM_RATE_MIN = 1000;
constexpr unsigned ADPCM_RATE_MAX = 48000;

// The exit statuses.
constexpr int ADPCM_OK = 0;
constexpr int ADPCM_FAILED = 1;
constexpr int ADPCM_USAGE = 2;

// --trim alone: about two steps of the 12-bit range at unity gain, where the
// chip plays little more than its own rounding.
constexpr double ADPCM_TRIM_DEFAULT_DB = -60;

enum AdpcmCommand { ADPCM_NO_COMMAND, ADPCM_ENCODE, ADPCM_DECODE };

struct AdpcmOptions {
  AdpcmCommand command = ADPCM_NO_COMMAND;
  std::vector<std::string> inputs;
  std::string output;     // -o, for one input
  std::string directory;  // -d
  unsigned rate = ADPCM_DEFAULT_RATE;
  AdpcmQuality quality = ADPCM_QUALITY_GOOD;
  bool force = false;
  bool keep_dc = false;
  bool settle = true;
  bool json = false;
  bool fixed_gain = false;  // --gain given: no normalising
  bool peak_given = false;
  double peak_db = -1;
  double gain_db = 0;
  SoundChannel channel = SOUND_MIX;
  bool lift_residue = false;  // normalise what a low rate leaves all the same
  bool together = false;      // one gain for every input
  bool preview = false;       // the decoded WAV of each sample too
  std::string list;           // --list: the list of the samples made, or none
  unsigned first_slot = 0;
  bool first_slot_given = false;
  bool trim = false;
  double trim_db = ADPCM_TRIM_DEFAULT_DB;
  bool help = false;
  bool version = false;
};

// Parses argv[1...]. Returns 0, or -1 with the reason in *error.
int parse_adpcm_options(int argc, char **argv, AdpcmOptions *options,
                        std::string *error);

extern const char ADPCM_HELP[];

// Every option the parser takes, long and short names, so that a test can
// hold the help to them.
std::vector<std::string> adpcm_option_names();

#endif
