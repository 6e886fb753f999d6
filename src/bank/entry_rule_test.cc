/*
 * Checks decide_entry against a table of facts and the decision each must yield, written as short
 * strings so that a failure shows the verdict, offset and length together. Three helpers build
 * facts at different stages of the rule: a new name with nothing looked up, a name placed before,
 * and a file at an in-range slot whose bank and size facts are filled in. The one test walks the
 * table in order and also checks that every verdict other than a refusal carries REFUSAL_NONE.
 */
#include "bank/entry_rule.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "bank/bank_layout.h"

namespace {

// The expected strings spell TABLE as 768, the first offset a copy can take once the empty slot
// table has been written.
constexpr std::uint64_t TABLE = BANK_TABLE_SIZE;
constexpr std::uint64_t LIMIT = BANK_MAX_SIZE;  // 4 GiB - 1

// Both file facts are unknown, so an in-range slot gets "ask: bank?" and never reaches a lookup.
EntryFacts new_name(std::int32_t slot) {
  return {slot, false, 0, 0, FACT_UNKNOWN, FACT_UNKNOWN, 0, 0};
}

// is_bank stays unknown, and found varies between cases, to show that a share is decided without
// looking at the file again.
EntryFacts placed_before(std::int32_t slot, std::uint64_t offset,
                         std::uint64_t length, EntryFact found) {
  return {slot, true, offset, length, FACT_UNKNOWN, found, 0, 0};
}

// Slot 7 is in range and the name is new, so these facts reach the file checks; size and end
// matter only once found is FACT_YES.
EntryFacts file(EntryFact is_bank, EntryFact found, std::uint64_t size,
                std::uint64_t end) {
  return {7, false, 0, 0, is_bank, found, size, end};
}

// Offsets are printed only for share and place. A refusal without a reason and an unknown verdict
// get strings of their own, so that they fail visibly instead of matching a real decision.
std::string described(const EntryDecision &decision) {
  switch (decision.verdict) {
    case VERDICT_REFUSE:
      switch (decision.refusal) {
        case REFUSAL_NONE:
          return "refuse without a reason";
        case REFUSAL_SLOT_OUT_OF_RANGE:
          return "refuse: slot";
        case REFUSAL_SAMPLE_IS_BANK:
          return "refuse: bank";
        case REFUSAL_NOT_FOUND:
          return "refuse: not found";
        case REFUSAL_TOO_LARGE:
          return "refuse: too large";
      }
      // A refusal value outside the enum falls through to "unknown verdict".
      break;
    case VERDICT_SHARE:
      return "share " + std::to_string(decision.offset) + "+" +
             std::to_string(decision.length);
    case VERDICT_PLACE:
      return "place " + std::to_string(decision.offset) + "+" +
             std::to_string(decision.length);
    case VERDICT_ASK_IS_BANK:
      return "ask: bank?";
    case VERDICT_ASK_SIZE:
      return "ask: size";
  }
  return "unknown verdict";
}

struct Case {
  const char *what;
  EntryFacts facts;
  std::string decision;
};

// Several cases pair a fact that would decide alone with an earlier check that must win, e.g. slot
// -1 with is_bank FACT_YES still refuses for the slot. The limit cases trace the sum: end 768 plus
// size LIMIT - 768 is exactly LIMIT and is placed, one more byte is refused. With size UINT64_MAX
// and end 769, the rule compares size against LIMIT - end and never adds, so no wrapped sum can
// slip under the limit.
const Case CASES[] = {
    {"slot -1", new_name(-1), "refuse: slot"},
    {"slot 96", new_name(96), "refuse: slot"},
    {"the lowest slot a number wraps to",
     new_name(std::numeric_limits<std::int32_t>::min()), "refuse: slot"},
    {"slot 0, a new name", new_name(0), "ask: bank?"},
    {"slot 95, a new name", new_name(95), "ask: bank?"},
    {"the slot before the name already placed",
     placed_before(96, TABLE, 10, FACT_YES), "refuse: slot"},
    {"the slot before the bank itself",
     {-1, false, 0, 0, FACT_YES, FACT_UNKNOWN, 0, 0},
     "refuse: slot"},
    {"a name placed before, the file not looked at",
     placed_before(0, TABLE, 1000, FACT_UNKNOWN), "share 768+1000"},
    {"a name placed before whose file is gone now",
     placed_before(95, 5000, 0, FACT_NO), "share 5000+0"},
    {"the bank itself", file(FACT_YES, FACT_UNKNOWN, 0, 0), "refuse: bank"},
    {"the bank itself before a name that names nothing",
     file(FACT_YES, FACT_NO, 0, 0), "refuse: bank"},
    {"not the bank", file(FACT_NO, FACT_UNKNOWN, 0, 0), "ask: size"},
    {"names nothing", file(FACT_NO, FACT_NO, 0, TABLE), "refuse: not found"},
    {"names nothing before the limit", file(FACT_NO, FACT_NO, 0, LIMIT + 1),
     "refuse: not found"},
    {"an empty file after the table", file(FACT_NO, FACT_YES, 0, TABLE),
     "place 768+0"},
    {"a file that ends the bank at 4 GiB - 1",
     file(FACT_NO, FACT_YES, LIMIT - TABLE, TABLE),
     "place 768+" + std::to_string(LIMIT - TABLE)},
    {"a file one byte past 4 GiB - 1",
     file(FACT_NO, FACT_YES, LIMIT - TABLE + 1, TABLE), "refuse: too large"},
    {"an empty file at 4 GiB - 1", file(FACT_NO, FACT_YES, 0, LIMIT),
     "place " + std::to_string(LIMIT) + "+0"},
    {"an empty file with the bank past the limit",
     file(FACT_NO, FACT_YES, 0, LIMIT + 1), "refuse: too large"},
    {"a size whose sum with the end wraps",
     file(FACT_NO, FACT_YES, std::numeric_limits<std::uint64_t>::max(),
          TABLE + 1),
     "refuse: too large"},
};

TEST(EntryRule, DecidesEachEntryInAdpacksOrder) {
  for (const Case &c : CASES) {
    EntryDecision decision = decide_entry(c.facts);
    EXPECT_EQ(described(decision), c.decision) << c.what;
    // A verdict that asks, shares or places must not carry a refusal reason.
    if (decision.verdict != VERDICT_REFUSE) {
      EXPECT_EQ(decision.refusal, REFUSAL_NONE) << c.what;
    }
  }
}

}  // namespace
