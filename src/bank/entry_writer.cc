#include "bank/entry_writer.h"

#include <cstdlib>
#include <cstring>

#include "bank/bank_layout.h"
#include "bank/entry_rule.h"
#include "bank/placed_samples.h"
#include "driver/guarded_open.h"
#include "driver/messages.h"
#include "driver/run_end.h"
#include "platform/platform.h"

namespace {

void seek_or_fail(Stream *bank, std::int32_t offset, StreamOrigin origin) {
  if (seek_with_report(bank, offset, origin) != 0) fail_run();
}

// The name as the file is found on disk, looked up once: the self-check,
// the size and the copy see one file, and a name in another letter case
// costs one lookup, not three.
const char *find_once(const char *name, char **found) {
  if (*found) return *found;
  *found = static_cast<char *>(std::malloc(std::strlen(name) + 1));
  if (!*found) {
    print_no_memory();
    fail_run();
  }
  platform_find_name(name, *found);
  return *found;
}

// The bank's end and the size of the file found, for the bank's limit.
void measure(const char *found, Stream *bank, EntryFacts *facts) {
  seek_or_fail(bank, 0, STREAM_SEEK_END);
  std::int64_t position = stream_tell(bank);
  if (position < 0) {
    print_message(MSG_SEEK_FAILED);
    fail_run();
  }
  facts->end = static_cast<std::uint64_t>(position);
  facts->found =
      platform_file_size(found, &facts->size) == 0 ? FACT_YES : FACT_NO;
}

// The messages give the name as the list has it.
[[noreturn]] void refuse(EntryRefusal refusal, const char *name,
                         std::int32_t number) {
  switch (refusal) {
    case REFUSAL_SLOT_OUT_OF_RANGE:
      print_message(MSG_SLOT_OUT_OF_RANGE, name, number);
      break;
    case REFUSAL_SAMPLE_IS_BANK:
      print_message(MSG_SAMPLE_IS_BANK, name);
      break;
    case REFUSAL_NOT_FOUND:
      print_message(MSG_NOT_FOUND, name);
      break;
    case REFUSAL_TOO_LARGE:
      print_message(MSG_SAMPLE_TOO_LARGE, name);
      break;
    case REFUSAL_NONE:
      break;
  }
  fail_run();
}

// Appends the sample's bytes to the bank in one read and one write.
void copy_sample(const char *name, const char *found, std::size_t size,
                 Stream *bank) {
  unsigned char *buffer = static_cast<unsigned char *>(std::malloc(size + 1));
  if (!buffer) {
    print_no_memory();
    fail_run();
  }
  seek_or_fail(bank, 0, STREAM_SEEK_END);
  Stream *sample = stream_open(found, "rb");
  if (!sample) {
    print_message(MSG_OPEN_FAILED, name);
    fail_run();
  }
  // A sample that shrank or failed part-way must not leave unread memory in
  // the bank behind a slot that promises the full length.
  if (stream_read(sample, buffer, size) != size) {
    print_read_failed();
    fail_run();
  }
  if (stream_write(bank, buffer, size) != size) {
    print_message(MSG_DISK_FULL);
    fail_run();
  }
  print_message(MSG_DONE);
  stream_close(sample);
  std::free(buffer);
}

}  // namespace

int place_entry(std::int32_t number, const char *name, Stream *bank) {
  print_message(MSG_ENTRY_PREFIX, name);
  EntryFacts facts = {};
  facts.slot = number;
  std::uint32_t offset, length;
  if (find_placed_sample(name, &offset, &length) == 0) {
    facts.placed_before = true;
    facts.earlier_offset = offset;
    facts.earlier_length = length;
  }
  char *found = nullptr;
  EntryDecision decision;
  for (;;) {
    decision = decide_entry(facts);
    if (decision.verdict == VERDICT_ASK_IS_BANK)
      facts.is_bank =
          stream_is_file(bank, find_once(name, &found)) ? FACT_YES : FACT_NO;
    else if (decision.verdict == VERDICT_ASK_SIZE)
      measure(find_once(name, &found), bank, &facts);
    else
      break;
  }
  if (decision.verdict == VERDICT_REFUSE)
    refuse(decision.refusal, name, number);

  offset = static_cast<std::uint32_t>(decision.offset);
  length = static_cast<std::uint32_t>(decision.length);
  bool shared = decision.verdict == VERDICT_SHARE;
  if (!shared) remember_placed_sample(name, offset, length);
  BankSlot slot = {to_big_endian32(offset), to_big_endian32(length)};
  seek_or_fail(bank, number * static_cast<std::int32_t>(BANK_SLOT_SIZE),
               STREAM_SEEK_START);
  stream_write(bank, &slot.offset, sizeof slot.offset);
  stream_write(bank, &slot.length, sizeof slot.length);
  if (shared) return 0;

  copy_sample(name, found, static_cast<std::size_t>(length), bank);
  std::free(found);
  return 0;
}
