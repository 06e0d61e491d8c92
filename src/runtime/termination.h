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

// Calls the exit hook, shows the exit message, ends the process with code (end_process).
[[noreturn]] void terminate(int16_t code);

// Every end of the run: flushes standard output and ends the process with code. An output
// that could not be written (the report or a picture) is one line on standard error naming it
// and why, and turns a normal end (0) into code 3; other codes stay.
[[noreturn]] void end_process(int16_t code);

// Text-mode wait: returns the key's code (extended keys: their extended code);
// Ctrl-C ends the process at once with code 5.
int16_t wait_key();

// Graphics-page wait: the platform presents the page and waits (wait_on_page); the key is
// discarded. Ctrl-C ends the run through terminate(5), a page that could not be written
// through terminate(3).
void read_key();
