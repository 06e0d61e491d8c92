// The browser's console and keyboard: the page's console pane and its key events, reached
// from the console and the screen at their few seams in the WebAssembly build. Keys come
// coded as the key decoder codes them, so everything above sees the terminal's codes.
#pragma once

// Waits for a key typed on the page, giving the page back its event loop meanwhile; the
// page's status line names the screen (the run's waits come one per screen) and what. Returns an ordinary code 0–255
// (CP866) or KEY_EXTENDED + a PC extended code.
int web_wait_key(const char* what);

// Empties the console pane, as clearing the screen does on the terminal.
void web_clear_console();

// Gives the module the file mode mask a shell gives a process (022). The browser's C library
// starts with 0777, under which every file made is unreadable, sorry.inf to the page as well.
// Also hands the page the exit codes' words, for the end of the run.
void web_prepare_process();
