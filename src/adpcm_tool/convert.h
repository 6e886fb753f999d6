// One input made into one output: a sound file encoded, or a sample
// decoded to WAV.
#ifndef ADPACK_ADPCM_TOOL_CONVERT_H
#define ADPACK_ADPCM_TOOL_CONVERT_H

#include <cstdint>
#include <functional>
#include <string>

#include "adpcm_tool/options.h"
#include "support/error.h"

// Past this share of an input's power above half the playback rate, what
// the rate keeps is no longer mostly the sound: said, and not normalised
// as if it were the whole.
constexpr double ADPCM_LOSS_WARNED = 0.5;

// What encoding one file found and did, for the report.
struct EncodeReport {
  std::string input, output;
  std::string format, encoding;
  int channels = 0;
  unsigned input_rate = 0;
  double input_seconds = 0;
  unsigned rate = 0;
  std::uint64_t samples = 0;  // decoded samples the output holds
  std::uint64_t bytes = 0;
  double gain_db = 0;
  bool silent = false;
  double snr_db = 0;  // of the decoded sample against the levelled input
  std::uint64_t clamps = 0;
  std::uint64_t clipped = 0;
  int end_level = 0;
  std::string preview;        // --preview's WAV, once made
  std::string preview_error;  // or why it was not
  std::string list_warning;   // the output's name as a list would read it
  bool mix_cancels = false;   // the channels' mean far below one alone
  bool trim = false;          // --trim given
  bool trim_found = true;     // something rose above its threshold
  double trim_db = 0;
  double trimmed_start = 0;  // seconds cut at each end
  double trimmed_end = 0;
  double rate_lost = 0;      // the share of the power above half the rate
  bool input_level = false;  // normalised by the input's peak, for that
};

// What a first pass over an input finds: its peak after the high-pass and,
// for --trim, where its sound starts and ends, in samples at the playback
// rate.
struct SoundAnalysis {
  std::uint64_t input_frames = 0;  // at the input's rate
  double peak = 0;
  std::uint64_t length = 0;
  bool loud = false;  // a sample above the --trim threshold
  std::uint64_t first_loud = 0, last_loud = 0;
  double read_peak = 0;  // before resampling and the high-pass
  double rate_lost = 0;  // the share of its power the rate loses
};

// The share of sound's power that resampling to rate lost, 0 to 1.
double rate_lost_share(const SoundInput &sound, unsigned rate);

// Whether analysis's input lost so much to the rate that it is normalised
// by its own peak, not the residue's (unless --lift-residue).
bool keeps_input_level(const SoundAnalysis &analysis,
                       const AdpcmOptions &options);

// The peak an input is normalised by: the filtered one, or after a loss
// to the rate, the larger of it and the input's own.
double level_peak(const SoundAnalysis &analysis, const AdpcmOptions &options);

// name with the extension of its last component (from its last dot, not a
// leading one) replaced by extension, or extension added when it has none.
std::string with_extension(const std::string &name, const char *extension);

// The output name of input: -o, or input in -d or beside it with its
// extension replaced by extension (".pcm", ".decoded.wav").
std::string output_name(const std::string &input, const AdpcmOptions &options,
                        const char *extension);

// Whether encoding needs a first pass over the input: normalising needs its
// peak, --trim where its sound is. Without one, the input is read once.
bool needs_analysis(const AdpcmOptions &options);

// The first pass over input. progress, when set, hears the fraction done.
bool analyse_file(const std::string &input, const AdpcmOptions &options,
                  SoundAnalysis *analysis, Error *error,
                  const std::function<void(double)> &progress);

// The gain for an input whose filtered peak is peak (the loudest input's,
// with --together): --gain's, or the one that brings it to --peak. *silent
// when normalising would only blow up noise.
double encode_gain_db(const AdpcmOptions &options, double peak, bool *silent);

// Encodes input into output at gain_db, cut as analysis says with --trim
// (analysis is the first pass's where needs_analysis, else unused).
bool encode_file(const std::string &input, const std::string &output,
                 const AdpcmOptions &options, const SoundAnalysis &analysis,
                 double gain_db, bool silent, EncodeReport *report,
                 Error *error, const std::function<void(double)> &progress);

// Decodes the sample input into the WAV file output, a block at a time, so
// that memory does not grow with the sample.
bool decode_file(const std::string &input, const std::string &output,
                 const AdpcmOptions &options, Error *error);

#endif
