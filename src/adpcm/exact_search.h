// The exact search: the codes whose decoding has the least squared error
// against the targets, over every state the decoder can be in, so that no
// encoder can do better from the decoder's start.
#ifndef ADPACK_ADPCM_EXACT_SEARCH_H
#define ADPACK_ADPCM_EXACT_SEARCH_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "adpcm/adpcm.h"

struct ExactSearch;
struct ExactSearchDelete {
  void operator()(ExactSearch *search) const;
};
using ExactSearchPtr = std::unique_ptr<ExactSearch, ExactSearchDelete>;

// Samples of decisions the search keeps while its paths have not met: about
// 200 KB each. Speech and sharp squares meet within about 300 samples,
// mostly within 100.
constexpr std::size_t EXACT_SEARCH_WINDOW = 512;

// From the decoder's start, keeping window samples of decisions (a multiple
// of 16); throws std::bad_alloc without the memory.
ExactSearchPtr exact_search_start(std::size_t window = EXACT_SEARCH_WINDOW);

// What the search has proved: one code a byte, and beside each the signal
// the decoder will have after it (the encoder's AdpcmCodes).
struct ExactCodes {
  std::vector<unsigned char> *codes;
  std::vector<std::int16_t> *signal;
};

// Adds count targets, and to codes whatever the search has proved.
void exact_search_encode(ExactSearch *search, const std::int16_t *targets,
                         std::size_t count, ExactCodes codes);

// The rest of the codes; returns the decoder's state after them.
AdpcmState exact_search_finish(ExactSearch *search, ExactCodes codes);

// How many times the search gave out codes it could not prove optimal, and
// by how much squared error at most the optimum can beat its codes: both 0
// when they are the optimum.
std::uint64_t exact_search_unproved(const ExactSearch *search);
std::uint64_t exact_search_excess(const ExactSearch *search);

#endif
