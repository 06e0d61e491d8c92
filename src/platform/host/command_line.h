// The command line, parsed by getopt_long as in GNU programs: --help (or -h) prints the
// usage, --version the version and licence; anything else is refused with exit code 2.
// Called by the entry point before the settings are read, so that these answers never start
// the run or write a file.
#pragma once

// Returns when there is nothing to answer (no arguments, or only "--"); otherwise answers
// or refuses, and exits.
void handle_command_line(int argc, char** argv);

// The usage's table of exit codes, a line for each ("  0  normal end\n" …), for a page that
// gives the end of a run in words.
const char* exit_code_lines();
