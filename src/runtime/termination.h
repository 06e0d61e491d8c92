// Orderly termination with the fixed exit codes, and the key waits of the reports and pages.
// Owns the exit hook (set by the graphics set-up) and the exit message (the shortage banner).
#pragma once

#include <cstdint>

using ExitHook = void (*)();

struct TerminationState {
  ExitHook exit_hook = nullptr;        // called first by terminate; graph_close once graphics is open
  const char* exit_message = nullptr;  // CP866 text shown on the cleared screen by terminate
};

extern TerminationState termination_state;

// Calls the exit hook, shows the exit message, ends the process with code.
[[noreturn]] void terminate(int16_t code);

// Text-mode wait: returns the key's code (extended keys: their extended code);
// Ctrl-C ends the process at once with code 5.
int16_t wait_key();

// Graphics-page wait: discards the key; Ctrl-C ends the run through terminate(5).
void read_key();
