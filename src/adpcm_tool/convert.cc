#include "adpcm_tool/convert.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>
#include <vector>

#include "adpcm/adpcm.h"
#include "adpcm/encoder.h"
#include "adpcm_tool/level.h"
#include "adpcm_tool/list_name.h"
#include "adpcm_tool/sound_file.h"
#include "platform/platform.h"
#include "support/output_file.h"
#include "wav/wav.h"

namespace {

// --trim keeps this much before the first sound above the threshold, so that
// an attack's first rise stays whole, and as much after the last.
constexpr double TRIM_MARGIN_SECONDS = 0.005;

bool is_separator(char c) { return c == '/' || c == '\\'; }

std::size_t base_start(const std::string &name) {
  std::size_t at = name.size();
  while (at > 0 && !is_separator(name[at - 1])) --at;
  return at;
}

// The encoder's codes on their way to the file, measured as they go: what
// the chip will play of the bytes written against the targets.
struct Encoding {
  AdpcmEncoder encoder;
  AdpcmCodes codes;
  OutputFile *output = nullptr;
  // Targets whose decoded sample has not come yet: from targets[matched]
  // on. The encoder holds back at most a commit's worth.
  std::vector<std::int16_t> targets;
  std::size_t matched = 0;
  bool odd = false;  // a code waits for its partner in a byte
  unsigned char odd_code = 0;
  AdpcmState playing = {0, 0};
  AdpcmState counting = {0, 0};
  std::string bytes;
  std::vector<std::int16_t> decoded;
  double power = 0, noise = 0;
  std::uint64_t compared = 0;
  std::uint64_t written = 0;
  std::uint64_t clamps = 0;
  int end_level = 0;
};

// Packs, measures and writes whatever codes the encoder has given out.
bool take_codes(Encoding *encoding, Error *error) {
  const std::vector<unsigned char> &codes = encoding->codes.codes;
  std::string &bytes = encoding->bytes;
  bytes.clear();
  std::size_t at = 0;
  if (encoding->odd && !codes.empty()) {
    bytes += static_cast<char>(encoding->odd_code | (codes[0] << 4));
    encoding->odd = false;
    at = 1;
  }
  for (; at + 1 < codes.size(); at += 2)
    bytes += static_cast<char>(codes[at] | (codes[at + 1] << 4));
  if (at < codes.size()) {
    encoding->odd = true;
    encoding->odd_code = codes[at];
  }
  encoding->codes.codes.clear();
  encoding->codes.signal.clear();
  if (bytes.empty()) return true;
  const auto *coded = reinterpret_cast<const unsigned char *>(bytes.data());
  encoding->decoded.resize(bytes.size() * ADPCM_SAMPLES_PER_BYTE);
  adpcm_decode(coded, bytes.size(), &encoding->playing,
               encoding->decoded.data());
  encoding->clamps +=
      adpcm_count_clamps(coded, bytes.size(), &encoding->counting);
  encoding->end_level = encoding->decoded.back();
  std::vector<std::int16_t> &targets = encoding->targets;
  for (std::int16_t played : encoding->decoded) {
    // Past the targets, the codes that settle the end: not compared.
    if (encoding->matched == targets.size()) break;
    double target = targets[encoding->matched++];
    double difference = played - target;
    encoding->power += target * target;
    encoding->noise += difference * difference;
    ++encoding->compared;
  }
  targets.erase(targets.begin(), targets.begin() + static_cast<std::ptrdiff_t>(
                                                       encoding->matched));
  encoding->matched = 0;
  encoding->written += bytes.size();
  return output_add(encoding->output, bytes.data(), bytes.size(), error);
}

bool encode_targets(Encoding *encoding, const std::int16_t *targets,
                    std::size_t count, Error *error) {
  encoding->targets.insert(encoding->targets.end(), targets, targets + count);
  adpcm_encode(&encoding->encoder, targets, count, &encoding->codes);
  return take_codes(encoding, error);
}

void report_encoding(const Encoding &encoding, EncodeReport *report) {
  report->bytes = encoding.written;
  report->samples = encoding.written * ADPCM_SAMPLES_PER_BYTE;
  report->clamps = encoding.clamps;
  report->end_level = encoding.end_level;
  // A perfect match still reports a figure: the error of half a step.
  report->snr_db =
      10 * std::log10(encoding.power /
                      std::fmax(encoding.noise,
                                0.25 * static_cast<double>(encoding.compared)));
}

// The coded bytes read and decoded a block at a time, each block's WAV
// bytes handed to output as they come.
constexpr std::size_t DECODE_BLOCK_BYTES = 65536;

bool decode_stream(PlatformFile file, std::uint64_t length, OutputFile *output,
                   Error *error) {
  std::vector<unsigned char> coded(DECODE_BLOCK_BYTES);
  std::vector<std::int16_t> signal(coded.size() * ADPCM_SAMPLES_PER_BYTE);
  std::string bytes;
  AdpcmState state = {0, 0};
  std::uint64_t done = 0;
  for (;;) {
    std::uint64_t left = length - done;
    // One byte past the length, so that a file that grew is seen.
    std::size_t want =
        left < coded.size() ? static_cast<std::size_t>(left) + 1 : coded.size();
    std::ptrdiff_t n = platform_read(file, coded.data(), want);
    if (n < 0) {
      *error = platform_error("cannot read it");
      return false;
    }
    auto got = static_cast<std::size_t>(n);
    // The header gave the length before the data: it must hold.
    if (got > left || (got == 0 && left > 0)) {
      *error = plain_error("it changed while being read");
      return false;
    }
    if (got == 0) return true;
    adpcm_decode(coded.data(), got, &state, signal.data());
    bytes.clear();
    wav_append_samples(signal.data(), got * ADPCM_SAMPLES_PER_BYTE, &bytes);
    if (!output_add(output, bytes.data(), bytes.size(), error)) return false;
    done += got;
  }
}

}  // namespace

std::string with_extension(const std::string &name, const char *extension) {
  std::size_t base = base_start(name);
  std::size_t dot = name.rfind('.');
  // A leading dot starts a name, not an extension.
  if (dot == std::string::npos || dot <= base) return name + extension;
  return name.substr(0, dot) + extension;
}

std::string output_name(const std::string &input, const AdpcmOptions &options,
                        const char *extension) {
  if (!options.output.empty()) return options.output;
  std::size_t base = base_start(input);
  std::string stem = with_extension(input.substr(base), extension);
  if (options.directory.empty()) return input.substr(0, base) + stem;
  std::string directory = options.directory;
  if (!is_separator(directory.back())) directory += '/';
  return directory + stem;
}

bool needs_analysis(const AdpcmOptions &options) {
  return !options.fixed_gain || options.trim;
}

double rate_lost_share(const SoundInput &sound, unsigned rate) {
  // Silence loses nothing; a rate as high keeps it all.
  if (sound.rate <= rate || sound.frames == 0 ||
      sound.read_power <= 1e-12 * static_cast<double>(sound.frames))
    return 0;
  double kept = (sound.passed_power / rate) / (sound.read_power / sound.rate);
  return std::clamp(1 - kept, 0.0, 1.0);
}

bool keeps_input_level(const SoundAnalysis &analysis,
                       const AdpcmOptions &options) {
  return !options.fixed_gain && !options.lift_residue &&
         analysis.rate_lost > ADPCM_LOSS_WARNED;
}

double level_peak(const SoundAnalysis &analysis, const AdpcmOptions &options) {
  if (!keeps_input_level(analysis, options)) return analysis.peak;
  return std::fmax(analysis.peak, analysis.read_peak);
}

bool analyse_file(const std::string &input, const AdpcmOptions &options,
                  SoundAnalysis *analysis, Error *error,
                  const std::function<void(double)> &progress) {
  SoundInput sound;
  Leveller leveller;
  leveller_start(&leveller, options.rate, options.keep_dc);
  double threshold = std::pow(10.0, options.trim_db / 20);
  std::vector<float> block;
  auto measure = [&](const float *samples, std::size_t count, Error *) {
    block.assign(samples, samples + count);
    leveller_filter(&leveller, block.data(), count);
    if (options.trim)
      leveller_find_sound(&leveller, block.data(), count, threshold);
    else
      leveller.position += count;
    return true;
  };
  if (!read_sound_file(input.c_str(), options.rate, options.channel, &sound,
                       measure, error, progress))
    return false;
  analysis->input_frames = sound.frames;
  analysis->peak = leveller.peak;
  analysis->length = leveller.position;
  analysis->loud = leveller.loud;
  analysis->first_loud = leveller.first_loud;
  analysis->last_loud = leveller.last_loud;
  analysis->read_peak = sound.read_peak;
  analysis->rate_lost = rate_lost_share(sound, options.rate);
  return true;
}

double encode_gain_db(const AdpcmOptions &options, double peak, bool *silent) {
  *silent = false;
  if (options.fixed_gain) return options.gain_db;
  LevelSettings settings;
  settings.peak_db = options.peak_db;
  return normalising_gain_db(settings, peak, silent);
}

bool encode_file(const std::string &input, const std::string &output,
                 const AdpcmOptions &options, const SoundAnalysis &analysis,
                 double gain_db, bool silent, EncodeReport *report,
                 Error *error, const std::function<void(double)> &progress) {
  report->input = input;
  report->output = output;
  report->rate = options.rate;
  // What is kept: [keep_from, keep_to) of the signal at the playback rate.
  std::uint64_t keep_from = 0, keep_to = UINT64_MAX;
  if (options.trim && analysis.loud) {
    auto margin = static_cast<std::uint64_t>(
        std::llround(TRIM_MARGIN_SECONDS * options.rate));
    keep_from = analysis.first_loud > margin ? analysis.first_loud - margin : 0;
    keep_to = std::min(analysis.last_loud + 1 + margin, analysis.length);
  }
  SoundInput sound;
  Leveller leveller;
  std::vector<float> block;
  leveller_start(&leveller, options.rate, options.keep_dc);
  leveller_set_gain(&leveller, gain_db, silent);
  OutputFile file;
  if (!output_start(&file, output, error)) return false;
  Encoding encoding;
  encoding.output = &file;
  std::vector<std::int16_t> targets;
  std::uint64_t position = 0;
  auto encode = [&](const float *samples, std::size_t count, Error *failure) {
    try {
      block.assign(samples, samples + count);
      // The filter runs over what is cut too, so that what is kept is what
      // it would be untrimmed.
      leveller_filter(&leveller, block.data(), count);
      std::uint64_t from = std::clamp(keep_from, position, position + count);
      std::uint64_t to = std::clamp(keep_to, position, position + count);
      auto at = static_cast<std::size_t>(from - position);
      auto kept = static_cast<std::size_t>(to - from);
      position += count;
      if (kept == 0) return true;
      targets.resize(kept);
      leveller_targets(&leveller, block.data() + at, kept, targets.data());
      return encode_targets(&encoding, targets.data(), kept, failure);
    } catch (const std::bad_alloc &) {
      *failure = plain_error("not enough memory");
      return false;
    }
  };
  try {
    adpcm_encoder_start(&encoding.encoder, options.quality);
    // Past the sound kept, nothing more is wanted.
    if (!read_sound_file(input.c_str(), options.rate, options.channel, &sound,
                         encode, error, progress, keep_to)) {
      output_abandon(&file);
      return false;
    }
    adpcm_encoder_finish(&encoding.encoder, options.settle, &encoding.codes);
    if (!take_codes(&encoding, error)) {
      output_abandon(&file);
      return false;
    }
  } catch (...) {
    output_abandon(&file);
    throw;
  }
  report->format = sound.format;
  report->encoding = sound.encoding;
  report->channels = sound.channels;
  report->input_rate = sound.rate;
  // A trimmed pass may stop short: the first pass read it all.
  report->input_seconds =
      static_cast<double>(options.trim ? analysis.input_frames : sound.frames) /
      sound.rate;
  report->gain_db = gain_db;
  // Under a gain of its own or another's (--together), an input is silent
  // when all of it rounds to 0.
  report->silent = !leveller.sounding;
  report->clipped = leveller.clipped;
  // The mean of the channels 20 dB below the loudest alone, and that one
  // above -60 dBFS: what is left is mostly what the channels do not share.
  report->mix_cancels =
      sound.mix_power < sound.loudest_power / 100 &&
      sound.loudest_power > 1e-6 * static_cast<double>(sound.frames);
  report->list_warning = list_name_warning(output);
  report->trim = options.trim;
  report->trim_db = options.trim_db;
  report->trim_found = analysis.loud;
  if (options.trim) {
    keep_to = std::min(keep_to, analysis.length);
    report->trimmed_start = static_cast<double>(keep_from) / options.rate;
    report->trimmed_end =
        static_cast<double>(analysis.length - keep_to) / options.rate;
  }
  // A trimmed pass may stop short: the first pass read it all.
  report->rate_lost = needs_analysis(options)
                          ? analysis.rate_lost
                          : rate_lost_share(sound, options.rate);
  report->input_level = keeps_input_level(analysis, options);
  report_encoding(encoding, report);
  return output_finish(&file, options.force, error);
}

bool decode_file(const std::string &input, const std::string &output,
                 const AdpcmOptions &options, Error *error) {
  PlatformFile file;
  PlatformResult opened = platform_open_regular(input.c_str(), &file);
  if (opened != PLATFORM_OK) {
    *error = opened == PLATFORM_IS_DIRECTORY ? plain_error("is a directory")
             : opened == PLATFORM_NOT_REGULAR
                 ? plain_error("is not a regular file")
                 : platform_error("cannot open it");
    return false;
  }
  std::int64_t length = platform_seek(file, 0, PLATFORM_SEEK_END);
  if (length < 0 || platform_seek(file, 0, PLATFORM_SEEK_START) != 0) {
    *error = platform_error("cannot read it");
    platform_close(file);
    return false;
  }
  auto size = static_cast<std::uint64_t>(length);
  if (!wav_fits(size)) {
    *error = plain_error("is too long for a WAV file");
    platform_close(file);
    return false;
  }
  OutputFile wav;
  bool done = output_start(&wav, output, error);
  if (done) {
    try {
      std::string header = wav_header(decoded_sample_count(size), options.rate);
      done = output_add(&wav, header.data(), header.size(), error) &&
             decode_stream(file, size, &wav, error);
    } catch (...) {
      output_abandon(&wav);
      platform_close(file);
      throw;
    }
    if (done)
      done = output_finish(&wav, options.force, error);
    else
      output_abandon(&wav);
  }
  platform_close(file);
  return done;
}
