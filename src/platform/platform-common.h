// The names an interrupt removes, kept once for every platform; each
// platform's handler reads them and removes what they name. Inside the
// platform layer only.
#ifndef ADPACK_PLATFORM_PLATFORM_COMMON_H
#define ADPACK_PLATFORM_PLATFORM_COMMON_H

#include <csignal>

#include "platform/platform.h"

// platform_remove_on_interrupt's one name, then platform_also_remove_on_
// interrupt's, oldest first: a handler removes them newest first.
extern const char *volatile interrupt_removes;
extern const char *volatile interrupt_names[PLATFORM_INTERRUPT_NAMES];
extern volatile std::sig_atomic_t interrupt_name_count;

// Installs the platform's handler, once.
void handle_interrupts();

#endif
