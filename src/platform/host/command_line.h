// The command line: --help (or -h) prints the usage, --version the program's version, and
// anything else is refused with exit code 2. Called by the entry point before the settings
// are read, so that these answers never start the run or write a file.
#pragma once

// Returns when there are no arguments (the run goes on); otherwise answers and exits.
void handle_command_line(int argc, char** argv);
