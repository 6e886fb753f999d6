#include "adpcm_tool/sound_file.h"

#include <samplerate.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr sf_count_t BLOCK_FRAMES = 8192;

// Past any integer scale (up to 32 bits, 2^31) that a program writes float
// samples at, with room for the filter, the gain and a float to stay
// finite.
constexpr double NO_SOUND = 4294967296.0;

// A float file may hold what is no sound: infinity, NaN, or a magnitude
// such as 3.4e38 whose sum or float overflows. Infinity and those clip to
// full scale, NaN is silence, so that the level and the report stay
// numbers.
double sound_value(double value) {
  if (std::isnan(value)) return 0;
  if (std::fabs(value) > NO_SOUND) return value > 0 ? 1 : -1;
  return value;
}

// Closes the file on every way out, an exception's too.
struct OpenSoundFile {
  SNDFILE *file = nullptr;
  ~OpenSoundFile() {
    if (file) sf_close(file);
  }
};

std::string format_name(int format) {
  SF_FORMAT_INFO info = {};
  info.format = format;
  if (sf_command(nullptr, SFC_GET_FORMAT_INFO, &info, sizeof info) != 0 ||
      !info.name)
    return "unknown";
  return info.name;
}

// Feeds the converter one block at a time, so that the input's full rate is
// never held whole.
struct Converter {
  SRC_STATE *state = nullptr;
  double ratio = 1;
  std::vector<float> out_block;
  ~Converter() {
    if (state) src_delete(state);
  }
  bool start(unsigned in, unsigned out, Error *error) {
    // The converter's own limit, said in the musician's terms.
    if (out > 256.0 * in || in > 256.0 * out) {
      *error = plain_error("cannot resample " + std::to_string(in) + " Hz to " +
                           std::to_string(out) +
                           " Hz: the rates may differ 256 times at most");
      return false;
    }
    int code = 0;
    state = src_new(SRC_SINC_BEST_QUALITY, 1, &code);
    if (!state) {
      *error = plain_error(std::string("cannot start resampling: ") +
                           src_strerror(code));
      return false;
    }
    ratio = static_cast<double>(out) / in;
    return true;
  }
  bool run(const float *in, std::size_t count, bool last,
           std::vector<float> *converted, Error *error) {
    out_block.resize(
        static_cast<std::size_t>(static_cast<double>(count) * ratio + 4096));
    for (;;) {
      SRC_DATA data = {};
      data.data_in = in;
      data.input_frames = static_cast<long>(count);
      data.data_out = out_block.data();
      data.output_frames = static_cast<long>(out_block.size());
      data.end_of_input = last ? 1 : 0;
      data.src_ratio = ratio;
      int code = src_process(state, &data);
      if (code != 0) {
        *error =
            plain_error(std::string("cannot resample: ") + src_strerror(code));
        return false;
      }
      converted->insert(converted->end(), out_block.data(),
                        out_block.data() + data.output_frames_gen);
      in += data.input_frames_used;
      count -= static_cast<std::size_t>(data.input_frames_used);
      if (count == 0 && (!last || data.output_frames_gen == 0)) return true;
    }
  }
};

// The converter's count may differ from the input's length at the new rate
// by a sample or so at the end: the last HELD samples wait until the length
// is known, so that the output can be made exactly that long.
constexpr std::size_t HELD = 1024;

// Hands sink all of pending but the last keep samples.
bool pass_on(std::vector<float> *pending, std::size_t keep,
             std::uint64_t *passed, double *power, const SoundSink &sink,
             Error *error) {
  if (pending->size() <= keep) return true;
  std::size_t count = pending->size() - keep;
  for (std::size_t i = 0; i < count; ++i)
    *power += static_cast<double>((*pending)[i]) * (*pending)[i];
  if (!sink(pending->data(), count, error)) return false;
  *passed += count;
  pending->erase(pending->begin(),
                 pending->begin() + static_cast<std::ptrdiff_t>(count));
  return true;
}

}  // namespace

bool read_sound_file(const char *name, unsigned rate, SoundChannel channel,
                     SoundInput *sound, const SoundSink &sink, Error *error,
                     const std::function<void(double)> &progress,
                     std::uint64_t enough) {
  SF_INFO info = {};
  OpenSoundFile open;
  open.file = sf_open(name, SFM_READ, &info);
  SNDFILE *file = open.file;
  if (!file) {
    *error = plain_error(std::string("cannot read it as sound (") +
                         sf_strerror(nullptr) + ")");
    return false;
  }
  sound->format = format_name(info.format & SF_FORMAT_TYPEMASK);
  // The major format's name runs on ("WAV (Microsoft)"): its first word.
  sound->format = sound->format.substr(0, sound->format.find(' '));
  sound->encoding = format_name(info.format & SF_FORMAT_SUBMASK);
  sound->channels = info.channels;
  sound->rate = static_cast<unsigned>(info.samplerate);
  sound->frames = info.frames > 0 ? static_cast<std::uint64_t>(info.frames) : 0;
  sound->mix_power = sound->loudest_power = 0;
  sound->read_power = sound->read_peak = sound->passed_power = 0;
  if (info.channels < 1 || info.samplerate < 1) {
    *error = plain_error("cannot read it as sound (no channels or no rate)");
    return false;
  }
  bool convert = sound->rate != rate;
  Converter converter;
  if (convert && !converter.start(sound->rate, rate, error)) return false;
  auto channels = static_cast<std::size_t>(info.channels);
  std::vector<double> frames(static_cast<std::size_t>(BLOCK_FRAMES) * channels);
  std::vector<float> mono;
  std::vector<float> pending;
  std::uint64_t read_frames = 0, passed = 0;
  std::size_t alone = channel == SOUND_RIGHT && channels > 1 ? 1 : 0;
  // Each channel's power beside the mix's, to see a mix that cancels.
  std::vector<double> powers(channels);
  for (;;) {
    sf_count_t got = sf_readf_double(file, frames.data(), BLOCK_FRAMES);
    if (got < 0) got = 0;
    mono.resize(static_cast<std::size_t>(got));
    for (std::size_t i = 0; i < mono.size(); ++i) {
      const double *frame = frames.data() + i * channels;
      if (channel != SOUND_MIX) {
        mono[i] = static_cast<float>(sound_value(frame[alone]));
        continue;
      }
      double sum = 0;
      for (std::size_t c = 0; c < channels; ++c) {
        double value = sound_value(frame[c]);
        sum += value;
        powers[c] += value * value;
      }
      double mean = sum / static_cast<double>(channels);
      sound->mix_power += mean * mean;
      mono[i] = static_cast<float>(mean);
    }
    for (float value : mono) {
      sound->read_power += static_cast<double>(value) * value;
      sound->read_peak = std::fmax(sound->read_peak, std::fabs(value));
    }
    read_frames += static_cast<std::uint64_t>(got);
    bool last = got < BLOCK_FRAMES;
    bool going;
    if (!convert) {
      going = sink(mono.data(), mono.size(), error);
      passed += mono.size();
      sound->passed_power = sound->read_power;
    } else {
      going =
          converter.run(mono.data(), mono.size(), last, &pending, error) &&
          pass_on(&pending, HELD, &passed, &sound->passed_power, sink, error);
    }
    if (!going) return false;
    if (channels > 1 && channel == SOUND_MIX)
      sound->loudest_power = *std::max_element(powers.begin(), powers.end());
    // The rest is not wanted: the frames are the header's.
    if (passed >= enough) return true;
    if (progress && sound->frames > 0)
      progress(static_cast<double>(read_frames) /
               static_cast<double>(sound->frames));
    if (last) break;
  }
  if (sf_error(file) != 0) {
    *error = plain_error(std::string("cannot read it to the end (") +
                         sf_strerror(file) + ")");
    return false;
  }
  sound->frames = read_frames;
  if (!convert) return true;
  auto wanted = static_cast<std::uint64_t>(
      std::llround(static_cast<double>(read_frames) * rate / sound->rate));
  // Held back, the samples past the length cannot have been passed on.
  if (wanted < passed) wanted = passed;
  pending.resize(static_cast<std::size_t>(wanted - passed), 0.0f);
  return pass_on(&pending, 0, &passed, &sound->passed_power, sink, error);
}
