/*
 * Turns a float signal into ADPCM target samples. leveller_start resets all state and sets the
 * high-pass pole from the rate. leveller_filter removes DC in place unless keep_dc is set, and
 * tracks the peak. leveller_find_sound marks the first and last samples above a threshold,
 * counting position across calls. normalising_gain_db and leveller_set_gain turn a peak into a
 * linear gain on a 2048-step full scale. leveller_targets rounds and clamps the samples, and
 * counts the clips.
 */
#include "adpcm_tool/level.h"

#include <cmath>

#include "adpcm/adpcm.h"

namespace {

constexpr double PI = 3.14159265358979323846;
constexpr double HIGH_PASS_HZ = 10;
constexpr double FULL_SCALE = 2048;

}  // namespace

void leveller_start(Leveller *leveller, unsigned rate, bool keep_dc) {
  *leveller = Leveller{};
  leveller->keep_dc = keep_dc;
  // At 8000 Hz the pole is exp(-2π·10/8000), about 0.992.
  leveller->pole = std::exp(-2 * PI * HIGH_PASS_HZ / rate);
}

void leveller_filter(Leveller *leveller, float *samples, std::size_t count) {
  double peak = leveller->peak;
  // One pole and one zero: gentle enough to leave the bass alone.
  for (std::size_t i = 0; i < count; ++i) {
    if (!leveller->keep_dc) {
      double x = samples[i];
      // This is y[n] = x[n] − x[n−1] + pole·y[n−1]. The previous values persist in the leveller,
      // so blocks join without a step.
      double out =
          x - leveller->previous_in + leveller->pole * leveller->previous_out;
      leveller->previous_in = x;
      leveller->previous_out = out;
      samples[i] = static_cast<float>(out);
    }
    peak = std::fmax(peak, std::fabs(samples[i]));
  }
  leveller->peak = peak;
}

void leveller_find_sound(Leveller *leveller, const float *samples,
                         std::size_t count, double threshold) {
  for (std::size_t i = 0; i < count; ++i) {
    if (std::fabs(samples[i]) <= threshold) continue;
    std::uint64_t at = leveller->position + i;
    if (!leveller->loud) leveller->first_loud = at;
    leveller->loud = true;
    leveller->last_loud = at;
  }
  leveller->position += count;
}

double normalising_gain_db(const LevelSettings &settings, double peak,
                           bool *silent) {
  *silent = peak * FULL_SCALE < 1;
  // For example, with peak 0.5 and peak_db −1, the gain is −1 − (−6.02) = 5.02 dB.
  return *silent ? 0 : settings.peak_db - 20 * std::log10(peak);
}

void leveller_set_gain(Leveller *leveller, double gain_db, bool silent) {
  leveller->silent = silent;
  // The full scale is folded into the gain, so a gain_db of 0 maps 1.0 to 2048 steps.
  leveller->gain = silent ? 0 : FULL_SCALE * std::pow(10.0, gain_db / 20);
}

void leveller_targets(Leveller *leveller, const float *samples,
                      std::size_t count, std::int16_t *targets) {
  for (std::size_t i = 0; i < count; ++i) {
    double value = std::nearbyint(samples[i] * leveller->gain);
    if (value > ADPCM_SIGNAL_MAX || value < ADPCM_SIGNAL_MIN) {
      // A peak at 0 dBFS stands one step past the top: not a clip.
      if (std::fabs(value) > FULL_SCALE) ++leveller->clipped;
      value = value > 0 ? ADPCM_SIGNAL_MAX : ADPCM_SIGNAL_MIN;
    }
    // Sounding stays false only while every target rounds to 0.
    if (value != 0) leveller->sounding = true;
    targets[i] = static_cast<std::int16_t>(value);
  }
}
