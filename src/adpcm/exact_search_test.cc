/*
 * Checks the exact search against an independent dynamic program built only on adpcm_step, against
 * the other encoder qualities, and across window sizes and piece sizes. cost_of replays codes
 * through the decoder and sums squared error; least_cost finds the optimum cost without keeping
 * any codes; exact runs start, encode in pieces, then finish, and reads back the count of unproved
 * choices and their bound. noise and squares make the targets.
 */
#include "adpcm/exact_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "adpcm/encoder.h"
#include "adpcm/test_signals.h"

namespace {

using Targets = std::vector<std::int16_t>;

// The squared error the decoder makes of codes against target, played from
// its start.
std::uint64_t cost_of(const AdpcmCodes &codes, const Targets &target) {
  // The decoder's start: signal 0 at step index 0, the state exact_search_start gives cost 0.
  AdpcmState state = {0, 0};
  std::uint64_t cost = 0;
  for (std::size_t i = 0; i < target.size(); ++i) {
    adpcm_step(&state, codes.codes[i]);
    // Only the first target.size() codes are scored, so a code padded past the input adds nothing.
    std::int64_t error = target[i] - state.signal;
    cost += static_cast<std::uint64_t>(error * error);
  }
  return cost;
}

// The least squared error there is, by a plain search of its own over every
// state the decoder reaches (an unlimited beam), from adpcm_step itself.
std::uint64_t least_cost(const Targets &target) {
  constexpr int signals = ADPCM_SIGNAL_MAX - ADPCM_SIGNAL_MIN + 1;
  constexpr std::uint64_t none = std::numeric_limits<std::uint64_t>::max();
  // Numbers states as step_index * signals + (signal - ADPCM_SIGNAL_MIN), the same layout the
  // search uses.
  auto id = [](AdpcmState s) {
    return static_cast<std::size_t>(s.step_index * signals + s.signal -
                                    ADPCM_SIGNAL_MIN);
  };
  // none marks a state no path has reached; at first only the start state is reached.
  std::vector<std::uint64_t> costs(signals * ADPCM_STEP_COUNT, none);
  std::vector<std::uint64_t> next(costs.size());
  costs[id({0, 0})] = 0;
  for (std::int16_t t : target) {
    std::fill(next.begin(), next.end(), none);
    for (int index = 0; index < ADPCM_STEP_COUNT; ++index)
      for (int signal = ADPCM_SIGNAL_MIN; signal <= ADPCM_SIGNAL_MAX;
           ++signal) {
        std::uint64_t cost = costs[id({signal, index})];
        // Skipping unreached states keeps none from being added to and wrapping round.
        if (cost == none) continue;
        for (unsigned code = 0; code < 16; ++code) {
          AdpcmState to = {signal, index};
          adpcm_step(&to, code);
          std::int64_t error = t - to.signal;
          // Many codes from many states can land on one state, and only the cheapest arrival is
          // kept.
          next[id(to)] = std::min(
              next[id(to)], cost + static_cast<std::uint64_t>(error * error));
        }
      }
    costs.swap(next);
  }
  // Any final state may end the input, so the optimum is the least over all of them.
  return *std::min_element(costs.begin(), costs.end());
}

struct Search {
  AdpcmCodes codes;
  std::uint64_t unproved;
  std::uint64_t excess;
};

Search exact(const Targets &target, std::size_t piece,
             std::size_t window = EXACT_SEARCH_WINDOW) {
  Search run;
  ExactSearchPtr search = exact_search_start(window);
  // The last piece takes the remainder: 64 targets in pieces of 7 go as nine pieces of 7 and one
  // of 1.
  for (std::size_t at = 0; at < target.size(); at += piece)
    exact_search_encode(search.get(), target.data() + at,
                        std::min(piece, target.size() - at),
                        {&run.codes.codes, &run.codes.signal});
  exact_search_finish(search.get(), {&run.codes.codes, &run.codes.signal});
  run.unproved = exact_search_unproved(search.get());
  run.excess = exact_search_excess(search.get());
  return run;
}

Targets noise(std::size_t count, int amplitude, std::uint32_t seed) {
  Targets target(count);
  for (std::int16_t &t : target) {
    seed = seed * 1664525 + 1013904223;
    // seed >> 20 keeps the generator's top 12 bits, 0 to 4095, which the modulus folds into
    // -amplitude to amplitude.
    t = static_cast<std::int16_t>(
        static_cast<int>(seed >> 20) % (2 * amplitude + 1) - amplitude);
  }
  return target;
}

// Full-scale steps that hit the clamps, and a click after silence.
Targets squares(std::size_t count, int period) {
  Targets target(count);
  for (std::size_t i = 0; i < count; ++i)
    target[i] = static_cast<std::int16_t>(
        i / static_cast<std::size_t>(period) % 2 == 0 ? ADPCM_SIGNAL_MAX
                                                      : ADPCM_SIGNAL_MIN);
  return target;
}

TEST(ExactSearch, EqualsAnUnlimitedSearch) {
  Targets click(64, 0);
  click[40] = 2000;
  click[41] = -1500;
  Targets speech = levelled_12_bit(test_signal("speech", 15625));
  const Targets cases[] = {
      noise(64, 2048, 1), noise(64, 40, 2), squares(64, 17), click,
      Targets(speech.begin() + 2000, speech.begin() + 2064)};
  for (const Targets &target : cases) {
    std::uint64_t least = least_cost(target);
    // Pieces of 7 cross piece boundaries often; 64 samples fit well within the default window, so
    // every code should be proved.
    Search run = exact(target, 7);
    ASSERT_EQ(run.codes.codes.size(), target.size());
    EXPECT_EQ(cost_of(run.codes, target), least);
    EXPECT_EQ(run.unproved, 0u);
  }
}

// Silence whose best phase only the click at its end decides: a window too
// small to see it must choose, and its bound must cover what that cost.
TEST(ExactSearch, UnprovedChoicesStayWithinTheirBound) {
  Targets target(200, 0);
  target[197] = 3;
  target[198] = 9;
  std::uint64_t least = least_cost(target);
  // A 128-sample window fills long before the click at 197, so give_out_window must pick a phase
  // of the silence blind; the call at the last line, with the 512-sample default, sees all 200
  // samples and reaches the optimum.
  Search run = exact(target, target.size(), 128);
  EXPECT_GT(run.unproved, 0u);
  EXPECT_LT(run.excess, 100000u);
  // The forced choice must cost more than the optimum here, yet no more than the bound the search
  // kept.
  EXPECT_LE(cost_of(run.codes, target), least + run.excess);
  EXPECT_GT(cost_of(run.codes, target), least);
  EXPECT_EQ(cost_of(exact(target, target.size()).codes, target), least);
}

// What the search believed it wrote is what the decoder plays, and no
// other quality finds less error.
TEST(ExactSearch, NeverWorseThanTheTrellis) {
  const Targets cases[] = {noise(500, 2048, 3), noise(500, 300, 4),
                           squares(500, 40),
                           levelled_12_bit(test_signal("speech", 15625))};
  for (const Targets &whole : cases) {
    Targets target(whole.begin(), whole.begin() + 500);
    // Indexed by each quality's value, one result per quality.
    AdpcmCodes codes[4];
    for (AdpcmQuality quality : {ADPCM_QUALITY_FAST, ADPCM_QUALITY_GOOD,
                                 ADPCM_QUALITY_BEST, ADPCM_QUALITY_EXACT}) {
      AdpcmEncoder encoder;
      adpcm_encoder_start(&encoder, quality);
      adpcm_encode(&encoder, target.data(), target.size(), &codes[quality]);
      // Not settling adds no codes after the targets, so each encoder is scored on the input
      // alone.
      adpcm_encoder_finish(&encoder, false, &codes[quality]);
    }
    AdpcmState state = {0, 0};
    // Replaying each code must give exactly the signal the search recorded beside it.
    for (std::size_t i = 0; i < codes[ADPCM_QUALITY_EXACT].codes.size(); ++i)
      EXPECT_EQ(adpcm_decode_code(&state, codes[ADPCM_QUALITY_EXACT].codes[i]),
                codes[ADPCM_QUALITY_EXACT].signal[i]);
    std::uint64_t least = cost_of(codes[ADPCM_QUALITY_EXACT], target);
    for (AdpcmQuality quality :
         {ADPCM_QUALITY_FAST, ADPCM_QUALITY_GOOD, ADPCM_QUALITY_BEST})
      EXPECT_LE(least, cost_of(codes[quality], target)) << quality;
  }
}

// Longer than the window of decisions: the codes come out as the paths
// meet, the same whatever the pieces.
TEST(ExactSearch, LongInputsInBoundedMemory) {
  Targets speech = levelled_12_bit(test_signal("speech", 15625));
  // 1400 samples, nearly three times the window, fed in pieces of 100.
  Targets target(speech.begin() + 3000, speech.begin() + 4400);
  ExactSearchPtr search = exact_search_start();
  AdpcmCodes codes;
  std::size_t most_held = 0;
  for (std::size_t at = 0; at < target.size(); at += 100) {
    std::size_t count = std::min<std::size_t>(100, target.size() - at);
    exact_search_encode(search.get(), target.data() + at, count,
                        {&codes.codes, &codes.signal});
    // Targets given in minus codes given out: what the search still holds undecided, which it must
    // give out before it exceeds the window.
    most_held = std::max(most_held, at + count - codes.codes.size());
  }
  EXPECT_LE(most_held, EXACT_SEARCH_WINDOW);
  exact_search_finish(search.get(), {&codes.codes, &codes.signal});
  EXPECT_EQ(exact_search_unproved(search.get()), 0u);
  // Cutting the input into pieces must not change a single code.
  EXPECT_EQ(codes.codes, exact(target, target.size()).codes.codes);
}

}  // namespace
