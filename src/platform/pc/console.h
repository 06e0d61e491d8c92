// Console stand-in: the DOS text console and keyboard on a POSIX terminal.
// Texts stay CP866 inside the program and become UTF-8 only on their way out, after
// formatting, so printf column widths keep counting one byte per character.
// Keys arrive as on DOS: an ordinary key is its character code, an extended key is 0
// followed by its PC extended code, Ctrl-C is 3. Like the PC's text memory, the console keeps
// its own copy of the 80x25 text screen, drawn again after a continue or a resize.
#pragma once

#include "platform/screen/screen.h"

#include <limits.h>

#include <cstdarg>
#include <cstdint>

constexpr int16_t SCREEN_TEXT_COLUMNS = 80;  // the text screen the console keeps, as the PC's
constexpr int16_t SCREEN_TEXT_ROWS = 25;

// The first output that could not be written: the report on standard output or a picture.
// The termination path turns it into its exit code and its line on standard error.
struct LostOutput {
  int error = 0;             // errno of the failure; 0 while nothing was lost
  char what[PATH_MAX] = {};  // "standard output" or the picture's path
};

extern LostOutput lost_output;

// Records a lost output unless an earlier one is recorded already.
void note_lost_output(const char* what, int error);

// Puts /dev/null, open for reading only, on a closed standard descriptor, so the files the
// run opens never take its place and the reports written to a closed standard output fail
// as on the closed descriptor. Called once at start-up, before anything is written. In the
// browser it also sets the process's file mode mask (browser_prepare_process) and hands the
// page the exit codes' words.
void console_prepare();

// Flushes standard output, noting its loss when the report could not be written.
void console_flush();

// Formatted output to standard output (the program's printf).
int cprintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
int vcprintf(const char* format, va_list args) __attribute__((format(printf, 1, 0)));

// Writes a text to the console as it stands (no formatting).
void cputs(const char* text);

// Clears the screen and homes the cursor; writes nothing when standard output is no terminal
// or a dumb one (TERM unset, empty or "dumb").
void clrscr();

// The text screen as the console keeps it: CP866 characters and the cursor.
struct TextScreen {
  char cells[SCREEN_TEXT_ROWS][SCREEN_TEXT_COLUMNS] = {};  // a character per cell; 0 where nothing was written
  int16_t row = 0;                                         // the cursor, 0 … SCREEN_TEXT_ROWS - 1
  int16_t column = 0;  // 0 … SCREEN_TEXT_COLUMNS (past the last: wraps on the next)
};

extern TextScreen text_screen;

// Every key wait numbers the run's next screen (1 … SCREEN_COUNT, the reports first): this is
// the number the next wait will give, which the screen's opening is told.
int16_t next_screen();

// Reads one key code without echo on a text screen: its key as getch gives it (0: an
// extended key's first half, its second code owed to the next read). At the end of standard
// input that is not a terminal it returns as if a key (13) was pressed. Each wait names its
// screen in the terminal's title, or, with standard output elsewhere and the keyboard on a
// terminal, in one hint line on standard error.
KeyWait wait_for_key();

// Presents this page and waits: while graphics is open, page 0 is shown as the next screen
// (and captured for the run's report) and its key comes from the screen, else the wait is
// wait_for_key's. A page that could not be shown is no key: the loss is in lost_output.
KeyWait wait_on_page();

// wait_for_key's key, for the text screens.
int16_t getch();

// Draws the kept text screen again on a terminal, cut to the terminal's size.
void redraw_text_screen();

// What the terminal shows, drawn again after a continue or a resize: the open screen's page
// where its backend draws it on the terminal, else the kept text screen and what the screen
// shows under it.
void redraw_console();
