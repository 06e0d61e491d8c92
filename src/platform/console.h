// Console stand-in: the DOS text console and keyboard on a POSIX terminal.
// Texts stay CP866 inside the program and become UTF-8 only on their way out, after
// formatting, so printf column widths keep counting one byte per character.
// Keys arrive as on DOS: an ordinary key is its character code, an extended key is 0
// followed by its PC extended code, Ctrl-C is 3.
#pragma once

#include <cstdarg>
#include <cstdint>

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
int16_t getch();
