// The host's terminal behind the console stand-in: standard input read key by key through the
// key decoder, the terminal in raw mode only during a wait, and its settings given back on
// every way out, signals included.
#pragma once

#include "platform/host/key_decoder.h"

// Remembers the terminal's settings and installs their restoration at exit and on every
// signal that ends the process (which then still ends by that signal); a stop at a wait gives
// the terminal back and the continue takes raw mode again. Signals the parent ignores stay
// ignored. Called once at start-up.
void terminal_prepare();

// A wait on standard input: raw mode for its duration when it is a terminal.
// keyboard_end_wait is async-signal-safe: it also gives the terminal back on a fatal path.
void keyboard_begin_wait();
void keyboard_end_wait();

// True when a key from standard input can be read without blocking beyond wait_ms
// (also at the end of input, which keyboard_read_key then reports).
bool keyboard_input_ready(int wait_ms);

// One key from standard input (see decode_key); KEY_END_OF_INPUT once the input has ended.
int keyboard_read_key();

// True once standard input has reported its end.
bool keyboard_input_ended();
