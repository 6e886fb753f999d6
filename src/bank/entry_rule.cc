#include "bank/entry_rule.h"

#include "bank/bank_layout.h"

namespace {

EntryDecision refuse(EntryRefusal refusal) {
  return {VERDICT_REFUSE, refusal, 0, 0};
}

EntryDecision ask(EntryVerdict question) {
  return {question, REFUSAL_NONE, 0, 0};
}

}  // namespace

EntryDecision decide_entry(const EntryFacts &facts) {
  if (facts.slot < 0 || facts.slot >= BANK_SLOT_COUNT)
    return refuse(REFUSAL_SLOT_OUT_OF_RANGE);
  // By name alone: the file is not looked at again, though it may have
  // changed or gone since.
  if (facts.placed_before)
    return {VERDICT_SHARE, REFUSAL_NONE, facts.earlier_offset,
            facts.earlier_length};
  // Copied into itself, the bank would hold a snapshot of its own first
  // bytes; a hard link's data would already be gone.
  if (facts.is_bank == FACT_UNKNOWN) return ask(VERDICT_ASK_IS_BANK);
  if (facts.is_bank == FACT_YES) return refuse(REFUSAL_SAMPLE_IS_BANK);
  if (facts.found == FACT_UNKNOWN) return ask(VERDICT_ASK_SIZE);
  if (facts.found == FACT_NO) return refuse(REFUSAL_NOT_FOUND);
  if (facts.end > BANK_MAX_SIZE || facts.size > BANK_MAX_SIZE - facts.end)
    return refuse(REFUSAL_TOO_LARGE);
  return {VERDICT_PLACE, REFUSAL_NONE, facts.end, facts.size};
}
