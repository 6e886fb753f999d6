// What adpack does with one list entry, from the facts about it alone:
// refuse it, let it share the bytes of an earlier entry of the same name, or
// copy its file to the end of the bank. adpack's entry writer acts on the
// decision; pdxdump's list check predicts the bank with the same call.
#ifndef ADPACK_BANK_ENTRY_RULE_H
#define ADPACK_BANK_ENTRY_RULE_H

#include <cstdint>

enum EntryVerdict {
  VERDICT_REFUSE,
  VERDICT_SHARE,  // the offset and length of the earlier placement
  VERDICT_PLACE,  // a new copy at the bank's end
  // The rule needs a fact about the file before it can go on: the caller
  // finds it out, records it in the facts and asks again. The file is looked
  // at only as far as the rule gets, so an entry refused for its slot or a
  // name already placed costs no lookup, and the bank's end is not sought
  // for a file that is the bank.
  VERDICT_ASK_IS_BANK,
  VERDICT_ASK_SIZE,  // the file's size and the bank's end
};

enum EntryRefusal {
  REFUSAL_NONE,
  REFUSAL_SLOT_OUT_OF_RANGE,
  REFUSAL_SAMPLE_IS_BANK,
  REFUSAL_NOT_FOUND,  // the name names nothing whose size can be taken
  REFUSAL_TOO_LARGE,  // the copy would take the bank past BANK_MAX_SIZE
};

enum EntryFact { FACT_UNKNOWN, FACT_NO, FACT_YES };

struct EntryFacts {
  std::int32_t slot;  // as the list reader reads it
  bool placed_before;
  std::uint64_t earlier_offset;  // when placed_before
  std::uint64_t earlier_length;
  EntryFact is_bank;   // the name names the bank being written
  EntryFact found;     // the file's size could be taken
  std::uint64_t size;  // when found
  std::uint64_t end;   // the bank's end, with the size
};

struct EntryDecision {
  EntryVerdict verdict;
  EntryRefusal refusal;  // REFUSAL_NONE unless refused
  std::uint64_t offset;  // shared or placed: the slot's, in host order
  std::uint64_t length;
};

// The checks go in adpack's order: the slot's range, a name already placed,
// the bank itself, a name that names nothing, the bank's limit.
EntryDecision decide_entry(const EntryFacts &facts);

#endif
