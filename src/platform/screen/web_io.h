// The browser's console and keyboard: the page's console pane and its key events, reached
// from the console at its few seams in the WebAssembly build; the plot pages' waits take
// their keys here too. Keys come
// coded as the key decoder codes them, so everything above sees the terminal's codes.
#pragma once

#include <cstdint>

// Waits for a key typed on the page, giving the page back its event loop meanwhile; the
// page's status line names the screen (the run's screen number, on that adapter) and what a
// key does there, in the waits' words. Returns an ordinary code 0–255 (CP866) or
// KEY_EXTENDED + a PC extended code.
int web_wait_key(int16_t screen, int16_t hercules);

// Empties the console pane, as clearing the screen does on the terminal.
void web_clear_console();

// Hands the page the exit codes' words, for the end of the run.
void web_give_exit_words();
