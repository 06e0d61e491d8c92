// The lsqlab executable on a pseudo-terminal: started directly as the leader of the pty's
// session, or under a small job-control shell so that stop signals really stop it; its
// output read from the master, its terminal settings read through the kept slave.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

struct PtyRun {
  pid_t pid = -1;      // lsqlab (signals go here)
  int master = -1;
  int slave = -1;      // kept open so the settings can be read after the program ended
  termios before{};    // the slave's settings before the program started
  std::string output;  // everything the program wrote (standard output and error)
  pid_t shell = -1;    // the job-control shell, -1 without one
  int reports = -1;    // its reports of the program's state changes
};

struct PtyOptions {
  std::vector<std::pair<std::string, std::string>> env = {{"TERM", "xterm"}};
  std::vector<std::string> unset_env;
  bool job_control = false;  // run under a shell with job control, in its own process group
};

// Starts lsqlab in dir, pages written as PNG files there; pid is -1 when that failed.
PtyRun start_on_pty(const std::string& dir, const PtyOptions& options = {});

// Reads the program's output for at most wait_ms (only until no more comes at once).
void drain(PtyRun* run, int wait_ms);

// ICANON, ECHO and ISIG all off: the settings of a key wait.
bool in_raw_mode(const PtyRun& run);

// Waits until the program is in a key wait (raw mode) and its output satisfies ready.
bool wait_for_key_wait(PtyRun* run, const std::function<bool(const std::string&)>& ready);

// Under job control: the next change of the program's state as waitpid reports it (a stop,
// a continue or its end), -1 after a timeout.
int wait_for_state_change(PtyRun* run);

// The exit status once the program has ended, reading its output meanwhile.
int wait_for_end(PtyRun* run);

// Every setting of the slave as it was before the program started.
void expect_settings_restored(const PtyRun& run);

void finish(PtyRun* run);

// The four waits of a run, told apart by what was written before each.
bool at_first_wait(const std::string&);
bool at_table_wait(const std::string& out);
bool at_page1_wait(const std::string& out);
bool at_page2_wait(const std::string& out);
