#include "adpcm/encoder.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "adpcm/exact_search.h"

namespace {

constexpr std::int64_t NO_COST = std::numeric_limits<std::int64_t>::max();

// The onset cut (step_ahead) looks this many targets ahead.
constexpr std::size_t ONSET_LOOKAHEAD = 8;

// One path of the trellis: where the decoder stands after it, what it has
// cost so far, and its entry in the previous sample's row.
struct Path {
  std::int64_t cost;
  std::int32_t signal;
  std::int32_t step_index;
  std::uint32_t parent;
  std::uint32_t code;
};

}  // namespace

struct AdpcmSearch {
  AdpcmQuality quality;
  std::size_t paths_per_index;
  std::int64_t margin;
  std::uint64_t emitted;  // codes given out so far
  // The decoder's state after the codes given out so far: all fast keeps.
  AdpcmState decoder;
  // Each sample's kept paths since the last commit, one row after another:
  // row i starts at rows[row_starts[i]].
  std::vector<Path> rows;
  std::vector<std::size_t> row_starts;
  ExactSearchPtr exact;  // exact only; settling still runs the trellis
  // Targets read but not yet searched, for the onset cut to look at.
  std::int16_t ahead[ONSET_LOOKAHEAD + 1];
  std::size_t ahead_count;
};

void AdpcmSearchDelete::operator()(AdpcmSearch *search) const { delete search; }

namespace {

// Paths kept per step index. Keeping the cheapest paths overall instead
// would drop the large-step states a sharp attack needs a few samples
// later.
std::size_t paths_per_index(AdpcmQuality quality) {
  switch (quality) {
    case ADPCM_QUALITY_FAST:
      return 1;
    case ADPCM_QUALITY_GOOD:
      return 2;
    case ADPCM_QUALITY_BEST:
    case ADPCM_QUALITY_EXACT:
      return 6;
  }
  return 1;
}

// The distance cut: how far behind the best a path may fall, in mean errors
// a sample, before it is dropped. Best's, twice good's, costs it nothing
// measurable beside none at all and pays for its third path a side.
std::int64_t margin(AdpcmQuality quality) {
  return quality == ADPCM_QUALITY_GOOD ? 64 : 128;
}

// The least margin, so that a quiet start drops nothing too early.
constexpr std::int64_t MARGIN_FLOOR = 4096;

void start_rows(AdpcmSearch *search, AdpcmState state) {
  search->rows.clear();
  search->row_starts.assign(1, 0);
  search->rows.push_back({0, state.signal, state.step_index, 0, 0});
}

void emit(AdpcmSearch *search, unsigned code, int signal, AdpcmCodes *codes) {
  codes->codes.push_back(static_cast<unsigned char>(code));
  codes->signal.push_back(static_cast<std::int16_t>(signal));
  ++search->emitted;
}

std::size_t last_row_size(const AdpcmSearch *search) {
  return search->rows.size() - search->row_starts.back();
}

// Each step index's sixteen moves, worked out once from the decoder's own
// functions, so that the search reads a table instead of shifting.
struct StepCodes {
  alignas(32) std::int16_t difference[16];
  std::uint8_t next_index[16];
  std::int16_t near;  // the near merge's reach at this step index
};

// The near merge: best takes two paths of one step index whose signals are
// within a 128th of the step as one decoder state, the cheaper surviving,
// since the same codes keep them that close, and the room freed holds a
// path that differs (speech: 0.31 dB behind exact without it, 0.13 with).
constexpr int NEAR_MERGE_SHIFT = 7;

struct StepTable {
  StepCodes at[ADPCM_STEP_COUNT];
};

constexpr StepTable make_step_table() {
  StepTable table = {};
  for (int index = 0; index < ADPCM_STEP_COUNT; ++index)
    for (unsigned code = 0; code < 16; ++code) {
      table.at[index].difference[code] =
          static_cast<std::int16_t>(adpcm_difference(index, code));
      table.at[index].next_index[code] =
          static_cast<std::uint8_t>(adpcm_next_index(index, code));
    }
  for (int index = 0; index < ADPCM_STEP_COUNT; ++index)
    table.at[index].near =
        static_cast<std::int16_t>(ADPCM_STEP_SIZES[index] >> NEAR_MERGE_SHIFT);
  return table;
}

constexpr StepTable STEPS = make_step_table();

// The cheapest cost any code reaches from path.
std::int64_t best_next_cost(const Path &from, int target) {
  const StepCodes &moves = STEPS.at[from.step_index];
  std::int64_t best = NO_COST;
  for (unsigned code = 0; code < 16; ++code) {
    std::int64_t error =
        target - adpcm_clamp_signal(from.signal + moves.difference[code]);
    if (error * error < best) best = error * error;
  }
  return from.cost + best;
}

// The cheapest paths of one step index on one side of the target, at most
// one to each signal: two paths to the same decoder state have the same
// future, so only the cheaper can matter. Signals within near of each
// other count as one.
template <std::size_t capacity>
struct Bucket {
  Path paths[capacity];
  std::size_t count;
  // The dearest kept once full, the distance cut's limit until then, so that
  // one comparison turns away a path over either.
  std::int64_t worst;

  void offer(const Path &path, int near) {
    if constexpr (capacity == 1) {
      paths[0] = path;
      count = 1;
      worst = path.cost;
      return;
    }
    std::size_t at = count;
    for (std::size_t i = 0; i < count; ++i)
      if (paths[i].signal - path.signal <= near &&
          path.signal - paths[i].signal <= near) {
        if (path.cost >= paths[i].cost) return;
        at = i;
        break;
      }
    if (at == count && count == capacity) {
      at = 0;
      for (std::size_t i = 1; i < count; ++i)
        if (paths[i].cost > paths[at].cost) at = i;
    }
    paths[at] = path;
    if (at == count) ++count;
    if (count == capacity) {
      worst = paths[0].cost;
      for (std::size_t i = 1; i < count; ++i)
        if (paths[i].cost > worst) worst = paths[i].cost;
    }
  }
};

// A path's sixteen next signals side by side, worked out in the vector unit
// at once with their squared errors, cheaper than the codes tried one by
// one.
typedef std::int16_t Signals __attribute__((vector_size(32)));

// Every promising code from every kept path; the survivors become the next
// row. Each step index keeps as many paths below the target as at or above
// it: the cheapest alone crowd one side, and the next target may move to
// the other.
template <std::size_t per_index>
void trellis_step(AdpcmSearch *search, int target, std::int64_t onset) {
  // At one path a step index, as fast settles, the cheapest stays.
  constexpr std::size_t sides = per_index > 1 ? 2 : 1;
  constexpr std::size_t per_side = per_index / sides;
  std::size_t begin = search->row_starts.back();
  std::size_t end = search->rows.size();
  const Path *row = search->rows.data();
  // Paths far behind the best, by many times the mean error a sample, are
  // dropped: they are most of the work and hardly ever win. The cheapest
  // path's best code bounds the new row's best in advance, so that a path
  // past the limit is not even tried.
  std::int64_t limit = NO_COST - 1;
  auto samples = static_cast<std::int64_t>(search->row_starts.size());
  if (search->margin > 0) {
    std::size_t cheapest_from = begin;
    for (std::size_t i = begin + 1; i < end; ++i)
      if (row[i].cost < row[cheapest_from].cost) cheapest_from = i;
    std::int64_t bound = best_next_cost(row[cheapest_from], target);
    limit = bound + search->margin * (bound / samples) + MARGIN_FLOOR + onset;
  }
  Bucket<per_side> buckets[ADPCM_STEP_COUNT][sides];
  for (auto &at_index : buckets)
    for (Bucket<per_side> &bucket : at_index) {
      bucket.count = 0;
      bucket.worst = limit + 1;
    }
  const Signals low = Signals{} + ADPCM_SIGNAL_MIN;
  const Signals high = Signals{} + ADPCM_SIGNAL_MAX;
  for (std::size_t i = begin; i < end; ++i) {
    const Path from = row[i];
    if (from.cost > limit) continue;
    auto parent = static_cast<std::uint32_t>(i - begin);
    const StepCodes &moves = STEPS.at[from.step_index];
    Signals signals;
    std::memcpy(&signals, moves.difference, sizeof signals);
    signals += static_cast<std::int16_t>(from.signal);
    signals = signals < low ? low : signals;
    signals = signals > high ? high : signals;
    Signals differences = static_cast<std::int16_t>(target) - signals;
    // A loop, not a product of vectors, so that g++ finds the widening
    // multiply (two instructions a half) instead of four 32-bit ones.
    std::int32_t errors[16];
    for (int lane = 0; lane < 16; ++lane)
      errors[lane] = differences[lane] * differences[lane];
    auto try_code = [&](unsigned code) {
      std::int64_t cost = from.cost + errors[code];
      int signal = signals[code];
      std::size_t index = moves.next_index[code];
      Bucket<per_side> &bucket = buckets[index][sides > 1 && signal < target];
      if (cost < bucket.worst)
        bucket.offer(
            {cost, signal, static_cast<std::int32_t>(index), parent, code},
            per_index >= 6 ? STEPS.at[index].near : 0);
    };
    // A large step away from the target costs more than the same step
    // toward it, and such a path has not been seen to win: the codes tried
    // are the eight toward the target and the per_side least away.
    unsigned toward = target >= from.signal ? 0 : 8;
    unsigned away = toward ^ 8;
    if constexpr (per_side == 1) {
      // The codes that keep or shrink the step (the four least toward the
      // target and the least away) all lead to one step index, their
      // signals in order, so that only the nearest to the target on either
      // side of it can stay: near of the four stop short of it.
      unsigned near = 0;
      for (unsigned code = toward; code < toward + 4; ++code)
        near += (signals[code] < target) == (toward == 0);
      try_code(near > 0 ? toward + near - 1 : away);
      if (near < 4) try_code(toward + near);
    } else {
      // Those away from the target all land on one side of it, the larger
      // the farther, so only the per_side least of them can stay.
      for (unsigned code = toward; code < toward + 4; ++code) try_code(code);
      for (unsigned code = away; code < away + per_side; ++code) try_code(code);
    }
    for (unsigned code = toward + 4; code < toward + 8; ++code) try_code(code);
  }
  search->row_starts.push_back(end);
  std::int64_t best = NO_COST;
  for (const auto &at_index : buckets)
    for (const Bucket<per_side> &bucket : at_index)
      for (std::size_t i = 0; i < bucket.count; ++i)
        if (bucket.paths[i].cost < best) best = bucket.paths[i].cost;
  if (search->margin > 0)
    limit =
        best + search->margin * (best / (samples + 1)) + MARGIN_FLOOR + onset;
  for (const auto &at_index : buckets)
    for (const Bucket<per_side> &bucket : at_index)
      for (std::size_t i = 0; i < bucket.count; ++i)
        if (bucket.paths[i].cost <= limit)
          search->rows.push_back(bucket.paths[i]);
}

void trellis_step(AdpcmSearch *search, int target, std::int64_t onset = 0,
                  bool leaping = false) {
  switch (search->paths_per_index) {
    case 1:
      return trellis_step<1>(search, target, onset);
    case 2:
      if (leaping) return trellis_step<4>(search, target, onset);
      return trellis_step<2>(search, target, onset);
    default:
      if (leaping) return trellis_step<16>(search, target, onset);
      return trellis_step<6>(search, target, onset);
  }
}

// Gives out the codes of the path ending at the last row's entry chosen,
// and starts the search again from where that path leaves the decoder.
void commit(AdpcmSearch *search, std::size_t chosen, AdpcmCodes *codes) {
  std::size_t rows = search->row_starts.size();
  std::size_t first = codes->codes.size();
  codes->codes.resize(first + rows - 1);
  codes->signal.resize(first + rows - 1);
  std::size_t entry = chosen;
  for (std::size_t row = rows - 1; row > 0; --row) {
    const Path &path = search->rows[search->row_starts[row] + entry];
    codes->codes[first + row - 1] = static_cast<unsigned char>(path.code);
    codes->signal[first + row - 1] = static_cast<std::int16_t>(path.signal);
    entry = path.parent;
  }
  search->emitted += rows - 1;
  const Path &end = search->rows[search->row_starts.back() + chosen];
  search->decoder = {end.signal, end.step_index};
  start_rows(search, search->decoder);
}

std::size_t cheapest(const AdpcmSearch *search) {
  std::size_t begin = search->row_starts.back();
  std::size_t best = 0;
  for (std::size_t i = 1; i < last_row_size(search); ++i)
    if (search->rows[begin + i].cost < search->rows[begin + best].cost)
      best = i;
  return best;
}

int distance_from_zero(int signal) { return signal < 0 ? -signal : signal; }

void settle(AdpcmSearch *search, AdpcmCodes *codes) {
  if (distance_from_zero(search->decoder.signal) <= ADPCM_SETTLE_LEVEL) return;
  start_rows(search, search->decoder);
  // The trellis again, aiming at silence: the first row that reaches it
  // gives the fewest codes, its cheapest such path the gentlest way down.
  for (std::size_t n = 0; n < ADPCM_SETTLE_MAX_CODES; ++n) {
    trellis_step(search, 0);
    // Ending on an even count spares the padding code, which at a large
    // step could move the signal away again.
    if ((search->emitted + n + 1) % 2 != 0) continue;
    std::size_t begin = search->row_starts.back();
    std::size_t chosen = last_row_size(search);
    for (std::size_t i = 0; i < last_row_size(search); ++i) {
      const Path &path = search->rows[begin + i];
      if (distance_from_zero(path.signal) <= ADPCM_SETTLE_LEVEL &&
          (chosen == last_row_size(search) ||
           path.cost < search->rows[begin + chosen].cost))
        chosen = i;
    }
    if (chosen < last_row_size(search)) {
      commit(search, chosen, codes);
      return;
    }
  }
  // Not within reach: as near as it came.
  std::size_t begin = search->row_starts.back();
  std::size_t nearest = 0;
  for (std::size_t i = 1; i < last_row_size(search); ++i)
    if (distance_from_zero(search->rows[begin + i].signal) <
        distance_from_zero(search->rows[begin + nearest].signal))
      nearest = i;
  commit(search, nearest, codes);
}

// The leap widening: while a target just ahead jumps by more than this
// from the one before, as loud noise does at every sample, good keeps two
// paths a side of the target for each step index instead of one, since the
// next target may then be almost anywhere (noise bursts: 0.55 dB behind
// exact without it, 0.41 with it); speech seldom jumps so far, and pays
// next to nothing for it. Best keeps eight a side instead of three (noise
// bursts: 0.27 dB behind exact with three, 0.23 with four, 0.14 with
// eight).
constexpr std::int64_t LEAP_JUMP = 1500;

// Searches the oldest target waiting. The onset cut: a path may fall
// behind the best by a quarter of the largest jump squared among the
// targets just ahead, more than the distance cut allows, so that the paths
// that grow their step early for an attack, dear until it comes, are still
// there when it does (a chord struck again, good: 1.55 dB behind exact
// without it, 0.44 with it).
void step_ahead(AdpcmSearch *search, AdpcmCodes *codes) {
  std::int64_t onset = 0;
  for (std::size_t i = 1; i < search->ahead_count; ++i) {
    std::int64_t jump = search->ahead[i] - search->ahead[i - 1];
    onset = std::max(onset, jump * jump);
  }
  trellis_step(search, search->ahead[0], onset / 4,
               onset > LEAP_JUMP * LEAP_JUMP);
  --search->ahead_count;
  for (std::size_t i = 0; i < search->ahead_count; ++i)
    search->ahead[i] = search->ahead[i + 1];
  if (search->row_starts.size() > ADPCM_COMMIT_SAMPLES - ONSET_LOOKAHEAD)
    commit(search, cheapest(search), codes);
}

}  // namespace

void adpcm_encoder_start(AdpcmEncoder *encoder, AdpcmQuality quality) {
  encoder->search.reset(new AdpcmSearch);
  AdpcmSearch *search = encoder->search.get();
  search->quality = quality;
  search->paths_per_index = paths_per_index(quality);
  search->margin = margin(quality);
  search->emitted = 0;
  search->ahead_count = 0;
  search->decoder = {0, 0};
  search->rows.reserve((ADPCM_COMMIT_SAMPLES + 1) * ADPCM_STEP_COUNT *
                       search->paths_per_index);
  search->row_starts.reserve(ADPCM_COMMIT_SAMPLES + 1);
  start_rows(search, {0, 0});
  if (quality == ADPCM_QUALITY_EXACT) search->exact = exact_search_start();
}

void adpcm_encode(AdpcmEncoder *encoder, const std::int16_t *targets,
                  std::size_t count, AdpcmCodes *codes) {
  AdpcmSearch *search = encoder->search.get();
  if (search->quality == ADPCM_QUALITY_FAST) {
    AdpcmState decoder = search->decoder;
    for (std::size_t i = 0; i < count; ++i) {
      const StepCodes &moves = STEPS.at[decoder.step_index];
      int best_signal =
          adpcm_clamp_signal(decoder.signal + moves.difference[0]);
      int best_distance = distance_from_zero(targets[i] - best_signal);
      unsigned best_code = 0;
      for (unsigned code = 1; code < 16; ++code) {
        int signal =
            adpcm_clamp_signal(decoder.signal + moves.difference[code]);
        int distance = distance_from_zero(targets[i] - signal);
        if (distance < best_distance) {
          best_signal = signal;
          best_distance = distance;
          best_code = code;
        }
      }
      decoder = {best_signal, moves.next_index[best_code]};
      emit(search, best_code, best_signal, codes);
    }
    search->decoder = decoder;
    return;
  }
  if (search->exact) {
    std::size_t before = codes->codes.size();
    exact_search_encode(search->exact.get(), targets, count,
                        {&codes->codes, &codes->signal});
    search->emitted += codes->codes.size() - before;
    return;
  }
  for (std::size_t i = 0; i < count; ++i) {
    search->ahead[search->ahead_count++] = targets[i];
    if (search->ahead_count > ONSET_LOOKAHEAD) step_ahead(search, codes);
  }
}

void adpcm_encoder_finish(AdpcmEncoder *encoder, bool settle_end,
                          AdpcmCodes *codes) {
  AdpcmSearch *search = encoder->search.get();
  if (search->exact) {
    std::size_t before = codes->codes.size();
    search->decoder = exact_search_finish(search->exact.get(),
                                          {&codes->codes, &codes->signal});
    search->emitted += codes->codes.size() - before;
    start_rows(search, search->decoder);
  } else if (search->quality != ADPCM_QUALITY_FAST) {
    while (search->ahead_count > 0) step_ahead(search, codes);
    commit(search, cheapest(search), codes);
  }
  if (settle_end) settle(search, codes);
  if (search->emitted % 2 == 0) return;
  AdpcmState from = search->decoder;
  AdpcmState best = from;
  adpcm_step(&best, 0);
  unsigned best_code = 0;
  for (unsigned code = 1; code < 16; ++code) {
    AdpcmState state = from;
    adpcm_step(&state, code);
    int moved = distance_from_zero(state.signal - from.signal);
    int best_moved = distance_from_zero(best.signal - from.signal);
    if (moved < best_moved ||
        (moved == best_moved &&
         distance_from_zero(state.signal) < distance_from_zero(best.signal))) {
      best = state;
      best_code = code;
    }
  }
  emit(search, best_code, best.signal, codes);
}

void adpcm_pack_codes(const unsigned char *codes, std::size_t count,
                      unsigned char *bytes) {
  for (std::size_t i = 0; i + 1 < count; i += 2)
    bytes[i / 2] = static_cast<unsigned char>((codes[i] & 15u) |
                                              ((codes[i + 1] & 15u) << 4));
}

std::uint64_t adpcm_count_clamps(const unsigned char *bytes, std::size_t count,
                                 AdpcmState *state) {
  std::uint64_t clamps = 0;
  for (std::size_t i = 0; i < 2 * count; ++i) {
    unsigned code = i % 2 == 0 ? bytes[i / 2] & 15u : bytes[i / 2] >> 4;
    int unclamped = state->signal + adpcm_difference(state->step_index, code);
    if (unclamped < ADPCM_SIGNAL_MIN || unclamped > ADPCM_SIGNAL_MAX) ++clamps;
    adpcm_step(state, code);
  }
  return clamps;
}
