// The host's terminal behind the console stand-in: standard input read key by key through the
// key decoder, the terminal in raw mode only during a wait, its settings and title given back
// on every way out (signals included), Ctrl-Z as a stop where job control exists, and the
// notes on standard error held back while they would break into a screen.
#pragma once

#include <cstddef>

#include "platform/host/key_decoder.h"

// Remembers the terminal's settings and installs their restoration at exit and, through the
// signal handlers (host/signals), on every signal that ends the process; a stop at a wait
// gives the terminal back and the continue takes raw mode again. Called once at start-up.
void terminal_prepare();

// Called at a wait after a continue and after the terminal was resized, to draw the screen
// again; none until set.
void terminal_on_redraw(void (*redraw)());

// Bytes that take a picture of the program's off the terminal (a constant text; null: none):
// written at exit, on a fatal signal and for a stop at a wait, as long as they are set.
void terminal_on_leave(const char* bytes);

// Bytes read ahead from standard input that were keys (typed while the terminal's answers were
// awaited): read again, in order, before anything new. At most KEYS_GIVEN_BACK_MAX are kept.
constexpr size_t KEYS_GIVEN_BACK_MAX = 256;
void stdin_give_back(const char* bytes, size_t count);

// The terminal was asked and its answers did not all come in time: from now on they are
// sifted out of standard input, never read as keys, until its device attributes have come.
void stdin_expect_late_answers();

// A wait on standard input: raw mode for its duration when it is a terminal.
// stdin_end_wait is async-signal-safe: it also gives the terminal back on a fatal path.
void stdin_begin_wait();
void stdin_end_wait();

// True when a key from standard input can be read without blocking beyond wait_ms
// (also at the end of input, which stdin_read_key then reports).
bool stdin_key_ready(int wait_ms);

// One key from standard input (see decode_key); KEY_END_OF_INPUT once the input has ended.
// Ctrl-Z at a raw wait stops the process group where job control allows a stop, and the wait
// goes on after the continue; where it does not (SIGTSTP ignored, an orphaned group) it is the
// key 26.
int stdin_read_key();

// stdin_read_key for a wait that must stay live beside another source of keys (the window):
// the rest of a sequence or a character is awaited as briefly as on a terminal, also on a pipe.
int stdin_read_key_promptly();

// True once standard input has reported its end.
bool stdin_ended();

// True when standard output is a terminal whose TERM names a family that shows a title.
bool terminal_has_title();

// Sets the terminal's title, saving the earlier title first (once); it comes back at exit,
// on a fatal signal and while a stop at a wait lasts, after which the continue sets it again.
// Only where terminal_has_title is true (the caller names the wait elsewhere otherwise).
void terminal_set_title(const char* title);

// A line for standard error (without its line end). Held back while standard error and
// standard output are the same terminal, where it would land in the middle of the screen;
// written at once otherwise.
void terminal_note(const char* line);

// Writes the notes held back: the screen they would have broken into has been left.
void terminal_flush_notes();
