#include "adpcm/exact_search.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

// Viterbi over all 49 x 4096 decoder states, each sample. The squared error
// of a code depends only on the signal it lands on, so a state's cost is
// the least of its predecessors' costs plus its own error: for each step
// index, a minimum over shifted copies of a few rows of the previous
// sample's costs, which the vector unit does a row at a time.
//
// The search is exact with memory bounded by a window of decisions rather
// than by the input: every few samples it walks back the survivors of all
// live states together, and once they meet in a single state, every
// possible continuation passes through it, so the codes up to there are
// proved and given out (survivor-path merge detection). Checkpointed
// recomputation alone would be exact for any input but needs the input
// kept, or its checkpoints, which grow with it. Survivors that have not
// met within the window are settled by searching its last quarter again
// (give_out_window), which proves the codes when the survivors ran apart
// only between equally cheap paths. No search in bounded memory can be
// exact on every input: in a long stretch of silence, paths through +1 and
// -1 in turn cost the same and never meet, and which of them is best
// depends on the sound after it, however far away. There the search counts
// its unproved choices and keeps a bound on what they can have cost.
//
// Costs are doubles: sums of squares below 2^24 stay exact integers far
// past any input's length, and the min of two doubles is one instruction
// where the 64-bit integers' is not (SSE2).

namespace {

constexpr int SIGNALS = ADPCM_SIGNAL_MAX - ADPCM_SIGNAL_MIN + 1;
constexpr int STATES = SIGNALS * ADPCM_STEP_COUNT;
constexpr int TOP = SIGNALS - 1;

constexpr int largest_shift() {
  int largest = 0;
  for (unsigned code = 0; code < 16; ++code) {
    int difference = adpcm_difference(ADPCM_STEP_COUNT - 1, code);
    largest = std::max(largest, difference < 0 ? -difference : difference);
  }
  return largest;
}

// Each row is padded on both sides by more than any move, with costs that
// never win, so that the shifted reads need no bounds.
constexpr int PAD = (largest_shift() + 8) / 8 * 8;
constexpr int WIDTH = SIGNALS + 2 * PAD;
constexpr int TILE = 16;
constexpr double NEVER = std::numeric_limits<double>::infinity();

constexpr std::uint64_t RENORMALISE_EVERY = 1 << 16;

// A way into a step index: from which index, by which code, moving the
// signal by how much.
struct Move {
  std::uint8_t from_index;
  std::uint8_t code;
  std::int16_t shift;
};

constexpr int MOST_MOVES = 64;

struct MoveTable {
  Move into[ADPCM_STEP_COUNT][MOST_MOVES];
  int count[ADPCM_STEP_COUNT];
};

constexpr MoveTable make_moves() {
  MoveTable table = {};
  for (int from = 0; from < ADPCM_STEP_COUNT; ++from)
    for (unsigned code = 0; code < 16; ++code) {
      int to = adpcm_next_index(from, code);
      table.into[to][table.count[to]++] = {
          static_cast<std::uint8_t>(from), static_cast<std::uint8_t>(code),
          static_cast<std::int16_t>(adpcm_difference(from, code))};
    }
  return table;
}

constexpr MoveTable MOVES = make_moves();
static_assert(MOST_MOVES <= 256, "a decision is one byte");

// The cheapest way to land on the signal's end by clamping, for each step
// index and code: the moves past the end.
struct Clamped {
  double cost;
  int from;  // signal, 0 to TOP
};

}  // namespace

struct ExactSearch {
  std::vector<double> costs;  // this sample's, ADPCM_STEP_COUNT rows of WIDTH
  std::vector<double> next;
  std::vector<double> errors;  // each signal's, for this sample's target
  std::size_t window;
  // For each of the last `window` samples, the move that won into each state,
  // and for the two end signals of each index, the signal it came from.
  std::vector<std::uint8_t> decisions;
  std::vector<std::int16_t> end_from;
  std::vector<Clamped> clamped;       // [index][code]
  std::vector<std::int16_t> targets;  // the window's
  std::vector<double> before;         // costs, while searching again
  std::uint64_t time = 0;             // samples searched
  std::uint64_t committed = 0;        // codes given out
  std::uint64_t forced = 0;
  std::uint64_t excess = 0;
  // Scratch for the walk back.
  std::vector<std::uint32_t> marks;
  std::uint32_t mark = 0;
  std::vector<std::uint32_t> walking, walked;
};

void ExactSearchDelete::operator()(ExactSearch *search) const { delete search; }

namespace {

double *row(std::vector<double> &layer, int index) {
  return layer.data() + static_cast<std::size_t>(index) * WIDTH + PAD;
}

std::size_t slot(const ExactSearch &search, std::uint64_t time) {
  return static_cast<std::size_t>((time - 1) % search.window);
}

// The state (index * SIGNALS + signal) a state of sample `time` came from,
// and the code that brought it.
std::uint32_t parent(const ExactSearch &search, std::uint64_t time,
                     std::uint32_t state, unsigned *code) {
  std::size_t at = slot(search, time);
  int index = static_cast<int>(state / SIGNALS);
  int signal = static_cast<int>(state % SIGNALS);
  const Move &move = MOVES.into[index][search.decisions[at * STATES + state]];
  int from = signal - move.shift;
  if (signal == 0 || signal == TOP)
    from = search.end_from[(at * ADPCM_STEP_COUNT +
                            static_cast<std::size_t>(index)) *
                               2 +
                           (signal == TOP)];
  if (code) *code = move.code;
  if (from < 0 || from > TOP) return STATES;  // a state no path reached
  return static_cast<std::uint32_t>(move.from_index * SIGNALS + from);
}

// Gives out the codes of the survivor that is in state `state` at sample
// `time`, back to the last code given out.
void give_out(ExactSearch *search, std::uint64_t time, std::uint32_t state,
              ExactCodes codes) {
  auto count = static_cast<std::size_t>(time - search->committed);
  std::size_t first = codes.codes->size();
  codes.codes->resize(first + count);
  codes.signal->resize(first + count);
  for (std::size_t i = count; i > 0; --i, --time) {
    unsigned code = 0;
    (*codes.signal)[first + i - 1] = static_cast<std::int16_t>(
        static_cast<int>(state % SIGNALS) + ADPCM_SIGNAL_MIN);
    state = parent(*search, time, state, &code);
    (*codes.codes)[first + i - 1] = static_cast<unsigned char>(code);
  }
  search->committed += count;
}

// The cheapest way into each step index from each code's clamp, from the
// costs of one index: a running minimum from each end over the widest
// move, read off at each move's length.
void find_clamped(ExactSearch *search, int index) {
  const double *costs = row(search->costs, index);
  Clamped *out = &search->clamped[static_cast<std::size_t>(index) * 16];
  Clamped top = {NEVER, TOP}, bottom = {NEVER, 0};
  int reach = 0;
  // Codes 0 to 7 grow with the code, 8 to 15 likewise the other way.
  for (unsigned code = 0; code < 8; ++code) {
    int length = adpcm_difference(index, code);
    // Sources past TOP - length land past the top.
    for (; reach < length; ++reach) {
      if (costs[TOP - reach] < top.cost)
        top = {costs[TOP - reach], TOP - reach};
      if (costs[reach] < bottom.cost) bottom = {costs[reach], reach};
    }
    out[code] = top;
    out[code + 8] = bottom;
  }
}

#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && \
    defined(__linux__)
// The same loops built again for the wider vector units, picked at start.
#define ADPCM_WIDER_VECTORS __attribute__((target_clones("avx2", "default")))
#else
#define ADPCM_WIDER_VECTORS
#endif

// Four costs side by side: GCC's and clang's vector extension, which each
// target builds with the vector registers it has (halves on plain SSE2).
typedef double Lanes __attribute__((vector_size(32)));
constexpr int LANES = 4;

// The least over the moves into one index, a tile of 16 signals at a time:
// the tile's best costs and moves stay in registers while every move is
// read into them.
ADPCM_WIDER_VECTORS
void relax_index(const double *__restrict costs, int index,
                 const double *__restrict errors, double *__restrict out,
                 std::uint8_t *__restrict decisions,
                 const Clamped *__restrict clamped,
                 std::int16_t *__restrict end_from) {
  int count = MOVES.count[index];
  const Move *moves = MOVES.into[index];
  for (int start = 0; start < SIGNALS; start += TILE) {
    Lanes best0 = {NEVER, NEVER, NEVER, NEVER}, best1 = best0, best2 = best0,
          best3 = best0;
    Lanes won0 = {0, 0, 0, 0}, won1 = won0, won2 = won0, won3 = won0;
    for (int k = 0; k < count; ++k) {
      const double *from =
          costs + static_cast<std::ptrdiff_t>(moves[k].from_index) * WIDTH +
          PAD + start - moves[k].shift;
      auto which = static_cast<double>(k);
      Lanes move = {which, which, which, which};
      auto take = [&](Lanes *best, Lanes *won, const double *at) {
        Lanes cost;
        std::memcpy(&cost, at, sizeof cost);
        auto less = cost < *best;
        *best = less ? cost : *best;
        *won = less ? move : *won;
      };
      take(&best0, &won0, from);
      take(&best1, &won1, from + LANES);
      take(&best2, &won2, from + 2 * LANES);
      take(&best3, &won3, from + 3 * LANES);
    }
    double best[TILE], won[TILE];
    std::memcpy(best, &best0, sizeof best0);
    std::memcpy(best + LANES, &best1, sizeof best1);
    std::memcpy(best + 2 * LANES, &best2, sizeof best2);
    std::memcpy(best + 3 * LANES, &best3, sizeof best3);
    std::memcpy(won, &won0, sizeof won0);
    std::memcpy(won + LANES, &won1, sizeof won1);
    std::memcpy(won + 2 * LANES, &won2, sizeof won2);
    std::memcpy(won + 3 * LANES, &won3, sizeof won3);
    // The ends also take every move that overshoots them.
    for (int end : {0, TOP}) {
      int x = end - start;
      if (x < 0 || x >= TILE) continue;
      int from = end - moves[static_cast<int>(won[x])].shift;
      for (int k = 0; k < count; ++k) {
        if ((end == TOP) != (moves[k].code < 8)) continue;
        const Clamped &c = clamped[moves[k].from_index * 16 + moves[k].code];
        if (c.cost < best[x]) {
          best[x] = c.cost;
          won[x] = k;
          from = c.from;
        }
      }
      end_from[end == TOP] = static_cast<std::int16_t>(from);
    }
    for (int x = 0; x < TILE; ++x) {
      out[start + x] = best[x] + errors[start + x];
      decisions[start + x] = static_cast<std::uint8_t>(won[x]);
    }
  }
}

void advance(ExactSearch *search, int target) {
  for (int x = 0; x < SIGNALS; ++x) {
    double error = target - (x + ADPCM_SIGNAL_MIN);
    search->errors[static_cast<std::size_t>(x)] = error * error;
  }
  for (int index = 0; index < ADPCM_STEP_COUNT; ++index)
    find_clamped(search, index);
  ++search->time;
  std::size_t at = slot(*search, search->time);
  for (int index = 0; index < ADPCM_STEP_COUNT; ++index)
    relax_index(search->costs.data(), index, search->errors.data(),
                row(search->next, index),
                &search->decisions[at * STATES +
                                   static_cast<std::size_t>(index) * SIGNALS],
                search->clamped.data(),
                &search->end_from[(at * ADPCM_STEP_COUNT +
                                   static_cast<std::size_t>(index)) *
                                  2]);
  search->costs.swap(search->next);
  if (search->time % RENORMALISE_EVERY == 0) {
    double least = NEVER;
    for (int index = 0; index < ADPCM_STEP_COUNT; ++index)
      for (int x = 0; x < SIGNALS; ++x)
        least = std::min(least, row(search->costs, index)[x]);
    for (int index = 0; index < ADPCM_STEP_COUNT; ++index)
      for (int x = 0; x < SIGNALS; ++x) row(search->costs, index)[x] -= least;
  }
}

void live_states(ExactSearch *search, std::vector<std::uint32_t> *states) {
  states->clear();
  for (int index = 0; index < ADPCM_STEP_COUNT; ++index) {
    const double *costs = row(search->costs, index);
    for (int x = 0; x < SIGNALS; ++x)
      if (costs[x] < NEVER)
        states->push_back(static_cast<std::uint32_t>(index * SIGNALS + x));
  }
}

// Walks the survivors of all live states back until they meet; gives out
// the codes up to where they do.
void give_out_proved(ExactSearch *search, ExactCodes codes) {
  std::vector<std::uint32_t> &walking = search->walking;
  std::vector<std::uint32_t> &walked = search->walked;
  live_states(search, &walking);
  for (std::uint64_t time = search->time;
       time > search->committed && walking.size() > 1; --time) {
    ++search->mark;
    walked.clear();
    for (std::uint32_t state : walking) {
      std::uint32_t from = parent(*search, time, state, nullptr);
      if (search->marks[from] != search->mark) {
        search->marks[from] = search->mark;
        walked.push_back(from);
      }
    }
    walking.swap(walked);
    if (walking.size() == 1) give_out(search, time - 1, walking[0], codes);
  }
}

std::uint32_t cheapest_state(ExactSearch *search) {
  std::uint32_t best = 0;
  double best_cost = NEVER;
  for (int index = 0; index < ADPCM_STEP_COUNT; ++index) {
    const double *costs = row(search->costs, index);
    for (int x = 0; x < SIGNALS; ++x)
      if (costs[x] < best_cost) {
        best_cost = costs[x];
        best = static_cast<std::uint32_t>(index * SIGNALS + x);
      }
  }
  return best;
}

// The window is full and the survivors have not met, most often because
// equal costs let two survivors run side by side for ever (silence). Gives
// out all but the last quarter of the window along the cheapest state's
// survivor, then searches that quarter again from where it leaves the
// decoder: where every live state costs what it did, each has a survivor
// through the codes given out, and they are proved; a state that costs
// more has lost its cheaper paths: the optimum cannot cost less than ours
// by more than the largest such rise.
void give_out_window(ExactSearch *search, ExactCodes codes) {
  std::uint64_t now = search->time;
  std::uint64_t until = now - search->window / 4;
  std::uint32_t cheapest = cheapest_state(search);
  std::uint32_t state = cheapest;
  for (std::uint64_t time = now; time > until; --time)
    state = parent(*search, time, state, nullptr);
  give_out(search, until, state, codes);
  std::vector<double> &before = search->before;
  before = search->costs;
  std::fill(search->costs.begin(), search->costs.end(), NEVER);
  row(search->costs, static_cast<int>(state / SIGNALS))[state % SIGNALS] = 0;
  search->time = until;
  while (search->time < now)
    advance(search, search->targets[slot(*search, search->time + 1)]);
  auto at = [](std::uint32_t s) {
    return static_cast<std::size_t>(s / SIGNALS) * WIDTH + PAD + s % SIGNALS;
  };
  double shift = before[at(cheapest)] - search->costs[at(cheapest)];
  double rise = 0;
  for (std::uint32_t s = 0; s < STATES; ++s)
    if (before[at(s)] < NEVER)
      rise = std::max(rise, search->costs[at(s)] + shift - before[at(s)]);
  if (rise > 0) {
    ++search->forced;
    // A state no longer reachable at all: no bound.
    constexpr auto most = std::numeric_limits<std::uint64_t>::max();
    search->excess = rise < 1e18 && search->excess < most / 2
                         ? search->excess + static_cast<std::uint64_t>(rise)
                         : most;
  }
}

}  // namespace

ExactSearchPtr exact_search_start(std::size_t window) {
  ExactSearchPtr search(new ExactSearch);
  std::size_t layer = static_cast<std::size_t>(ADPCM_STEP_COUNT) * WIDTH;
  search->costs.assign(layer, NEVER);
  search->next.assign(layer, NEVER);
  search->errors.assign(SIGNALS, 0);
  search->window = window;
  search->decisions.assign(window * STATES, 0);
  search->end_from.assign(window * ADPCM_STEP_COUNT * 2, 0);
  search->targets.assign(window, 0);
  search->clamped.assign(ADPCM_STEP_COUNT * 16, {NEVER, 0});
  search->marks.assign(STATES + 1, 0);
  search->walking.reserve(STATES);
  search->walked.reserve(STATES);
  row(search->costs, 0)[-ADPCM_SIGNAL_MIN] = 0;
  return search;
}

void exact_search_encode(ExactSearch *search, const std::int16_t *targets,
                         std::size_t count, ExactCodes codes) {
  for (std::size_t i = 0; i < count; ++i) {
    if (search->time - search->committed == search->window) {
      give_out_proved(search, codes);
      if (search->time - search->committed == search->window)
        give_out_window(search, codes);
    }
    search->targets[slot(*search, search->time + 1)] = targets[i];
    advance(search, targets[i]);
    if (search->time % (search->window / 16) == 0)
      give_out_proved(search, codes);
  }
}

AdpcmState exact_search_finish(ExactSearch *search, ExactCodes codes) {
  std::uint32_t state = cheapest_state(search);
  give_out(search, search->time, state, codes);
  return {static_cast<int>(state % SIGNALS) + ADPCM_SIGNAL_MIN,
          static_cast<int>(state / SIGNALS)};
}

std::uint64_t exact_search_unproved(const ExactSearch *search) {
  return search->forced;
}

std::uint64_t exact_search_excess(const ExactSearch *search) {
  return search->excess;
}
