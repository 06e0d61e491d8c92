// Runs the lsqlab executable (or another program) as a child process for whole-run tests:
// environment additions, standard input from a file or /dev/null, a working directory, and
// the captured standard output, standard error and exit status.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "temp_root.h"

struct RunResult {
  std::string out;      // standard output, as bytes
  std::string err;      // standard error
  int exit_code = -1;   // exit status, or -1 when ended by a signal
  int signal = 0;       // the signal that ended it, if any
};

// Where the program's standard output goes.
enum class StdoutKind {
  captured,     // a pipe read into RunResult::out
  file,         // RunOptions::stdout_path opened for writing (e.g. /dev/full)
  closed,       // no descriptor 1 at all, as after >&-
  broken_pipe,  // a pipe whose reader has gone, with SIGPIPE ignored (trap '' PIPE)
};

struct RunOptions {
  std::vector<std::pair<std::string, std::string>> env;  // set on top of the test's environment
  std::vector<std::string> unset_env;                    // removed from it
  std::string stdin_path = "/dev/null";
  std::string work_dir;                                  // empty: the test's directory
  std::vector<std::string> args;                         // after the program name
  StdoutKind stdout_kind = StdoutKind::captured;
  std::string stdout_path;                               // the file of StdoutKind::file
};

RunResult run_program(const std::string& path, const RunOptions& options = {});

// The lsqlab executable of this build.
inline RunResult run_lsqlab(const RunOptions& options = {}) { return run_program(LSQLAB_EXE, options); }

std::string read_file(const std::string& path);
