/*
 * Holds the names the platform's interrupt handler removes: one set alone by
 * platform_remove_on_interrupt, and a list of at most PLATFORM_INTERRUPT_NAMES that is added to
 * and cut with interrupts held, so a handler never sees it half changed. Each name given installs
 * the handler first.
 */
#include "platform/platform-common.h"

const char *volatile interrupt_removes = nullptr;
const char *volatile interrupt_names[PLATFORM_INTERRUPT_NAMES];
volatile std::sig_atomic_t interrupt_name_count = 0;

void platform_remove_on_interrupt(const char *name) {
  interrupt_removes = name;
  if (name) handle_interrupts();
}

int platform_also_remove_on_interrupt(const char *name) {
  if (interrupt_name_count >= PLATFORM_INTERRUPT_NAMES) return -1;
  handle_interrupts();
  platform_hold_interrupts();
  interrupt_names[interrupt_name_count] = name;
  interrupt_name_count = interrupt_name_count + 1;
  platform_release_interrupts();
  return 0;
}

void platform_keep_on_interrupt(const char *name) {
  platform_hold_interrupts();
  std::sig_atomic_t kept = 0;
  // A null name keeps none, so it empties the list.
  for (std::sig_atomic_t i = 0; i < interrupt_name_count; ++i)
    if (name && interrupt_names[i] != name)
      interrupt_names[kept++] = interrupt_names[i];
  interrupt_name_count = kept;
  platform_release_interrupts();
}
