// Console stand-in: the DOS text console and keyboard on a POSIX terminal.
// Texts stay CP866 inside the program and become UTF-8 only on their way out, after
// formatting, so printf column widths keep counting one byte per character.
// Keys arrive as on DOS: an ordinary key is its character code, an extended key is 0
// followed by its PC extended code, Ctrl-C is 3.
#pragma once

#include <limits.h>

#include <cstdarg>
#include <cstdint>

// getch's answer when a picture could not be written at a graphics wait: no key was read,
// the loss is in lost_output and the run is to end.
constexpr int16_t KEY_OUTPUT_LOST = -1;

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
// browser it also sets the process's file mode mask (web_prepare_process).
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

// Reads one key code without echo. While graphics is open the screen's keys count too.
// At the end of standard input that is not a terminal it returns as if a key (13) was pressed.
// KEY_OUTPUT_LOST when the screen could not write the page at the wait.
int16_t getch();
