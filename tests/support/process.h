// Runs a program as a child process for the tests: environment changes, a working directory,
// standard input from a file, a pipe or a pseudo-terminal, standard output and error captured
// or sent elsewhere, an optional job-control shell; its output read while it runs, its end
// (exit code or signal) collected, and a deadline after which it is killed. Every process the
// tests start goes through start_process.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "temp_root.h"

// Where the program's standard output goes.
enum class StdoutKind {
  captured,     // a pipe read into Process::output
  file,         // RunOptions::stdout_path opened for writing (e.g. /dev/full)
  closed,       // no descriptor 1 at all, as after >&-
  broken_pipe,  // a pipe whose reader has gone, with SIGPIPE ignored (trap '' PIPE)
};

struct RunOptions {
  std::vector<std::string> args;                         // after the program name
  std::vector<std::pair<std::string, std::string>> env;  // set on top of the test's environment
  std::vector<std::string> unset_env;                    // removed from it
  std::string work_dir;                                  // empty: the test's directory
  std::string stdin_path = "/dev/null";
  bool stdin_pipe = false;  // a pipe written through Process::in instead
  StdoutKind stdout_kind = StdoutKind::captured;
  std::string stdout_path;  // the file of StdoutKind::file
  std::string stderr_path;  // empty: captured into Process::errors
  // On a pseudo-terminal the program is the leader of the pty's session, with the terminal as
  // its standard input, output and error (all read into Process::output).
  bool on_pty = false;
  std::optional<termios> pty_settings;  // the pty's settings at the start
  bool job_control = false;             // on the pty under a shell, the program in a foreground group of its own
  bool no_core_dump = false;
  int deadline_ms = 120000;  // from the start; then the program is killed
};

struct Process {
  pid_t pid = -1;      // the program (signals go here); -1 when it could not be started
  int in = -1;         // the writing end of its standard input (RunOptions::stdin_pipe)
  int out = -1;        // its standard output, when captured
  int err = -1;        // its standard error, when captured
  int master = -1;     // the pty's master
  int slave = -1;      // kept open so the settings can be read after the program ended
  termios before{};    // the pty's settings before the program started
  pid_t shell = -1;    // the job-control shell, -1 without one
  int reports = -1;    // its reports of the program's state changes (raw waitpid statuses)
  std::string output;  // standard output read so far (on a pty: everything written to it)
  std::string errors;  // standard error read so far
  bool ended = false;
  int status = 0;  // the raw waitpid status once ended
  bool killed_at_deadline = false;
  long long deadline = 0;  // steady-clock milliseconds
};

// The steady-clock time ms milliseconds from now, for Process::deadline.
long long deadline_after(int ms);

// Starts the program at path (a name without '/' is looked up on PATH).
Process start_process(const std::string& path, const RunOptions& options);

// Reads whatever the program writes within wait_ms, until a pause; false once all its output
// descriptors have ended.
bool read_output(Process* process, int wait_ms);

// Reads the program's output until ready holds for it; false at the deadline or when the
// program ends first (its output all read).
bool wait_until(Process* process, const std::function<bool(const Process&)>& ready);

// Whether text has appeared in the output (or, with on_errors, in standard error) after from.
bool wait_for_text(Process* process, const std::string& text, size_t from = 0, bool on_errors = false);

// Under job control: the next change of the program's state as waitpid reports it (a stop,
// a continue or its end), -1 at the deadline.
int wait_for_state_change(Process* process);

// Waits for the program's end, reading its output meanwhile; at the deadline it is killed.
// Closes the descriptors of its pipes; the pty stays open for its settings.
void wait_for_exit(Process* process);

// The exit code, or -1 when the program was ended by a signal.
int exit_code(const Process& process);
// The signal that ended the program, 0 if none.
int end_signal(const Process& process);

// Ends the program's standard input (RunOptions::stdin_pipe).
void close_input(Process* process);

// Closes the pty once its settings have been read.
void close_terminal(Process* process);

struct RunResult {
  std::string out;     // standard output, as bytes
  std::string err;     // standard error
  int exit_code = -1;  // exit status, or -1 when ended by a signal
  int signal = 0;      // the signal that ended it, if any
  bool timed_out = false;
};

// Runs the program to its end.
RunResult run_program(const std::string& path, const RunOptions& options = {});

// The lsqlab executable of this build.
inline RunResult run_lsqlab(const RunOptions& options = {}) { return run_program(LSQLAB_EXE, options); }

std::string read_file(const std::string& path);
