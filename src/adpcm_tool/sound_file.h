// Sound files in: whatever libsndfile reads, mixed to mono and brought to
// the output rate by libsamplerate. The only unit that includes either
// library's header.
#ifndef ADPACK_ADPCM_TOOL_SOUND_FILE_H
#define ADPACK_ADPCM_TOOL_SOUND_FILE_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "support/error.h"

// Which of an input's channels is taken: their mean, or one alone (the
// first or second; a mono input's one channel either way).
enum SoundChannel { SOUND_MIX, SOUND_LEFT, SOUND_RIGHT };

struct SoundInput {
  std::string format;    // "WAV", "FLAC"...
  std::string encoding;  // "Signed 16 bit PCM"...
  int channels = 0;
  unsigned rate = 0;
  std::uint64_t frames = 0;
  // Mixing two channels or more: the sum of squares of the mix, and of the
  // loudest channel alone.
  double mix_power = 0;
  double loudest_power = 0;
  // The one channel taken (or the mix) as read: its sum of squares and its
  // peak; and the sum of squares of what was handed on at the new rate.
  // Power per second lost between the two lay above half the new rate.
  double read_power = 0;
  double read_peak = 0;
  double passed_power = 0;
};

// Takes the signal as it is read, a block at a time: mono, from -1 to 1 (or
// beyond, for floating-point input), at the rate asked for. Returns false,
// with the reason in *error, to stop the reading.
using SoundSink =
    std::function<bool(const float *samples, std::size_t count, Error *error)>;

// Reads name, converts it to mono (channel) at rate and hands it to sink
// block by block, so that no more than a block is ever held; progress, when
// set, is told the fraction read from time to time. Once enough samples
// have been handed on, the reading may stop short of the end (a block or
// so past enough), its frames left as the header gives them.
bool read_sound_file(const char *name, unsigned rate, SoundChannel channel,
                     SoundInput *sound, const SoundSink &sink, Error *error,
                     const std::function<void(double)> &progress = {},
                     std::uint64_t enough = UINT64_MAX);

#endif
