// The lsqlab executable on a pseudo-terminal, pages written as PNG files: started directly as
// the leader of the pty's session, or under a small job-control shell so that stop signals
// really stop it; its output read from the master, its terminal settings through the kept slave.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "process.h"

using PtyRun = Process;

struct PtyOptions {
  std::vector<std::pair<std::string, std::string>> env = {{"TERM", "xterm"}};
  std::vector<std::string> unset_env;
  bool job_control = false;          // run under a shell with job control, in its own process group
  std::vector<std::string> wrapper;  // a program (and its arguments) that runs lsqlab, named last
  std::string screen = "png";        // LSQLAB_SCREEN
};

// Starts lsqlab in dir on the screen options name (pages written as PNG files there unless
// told otherwise); pid is -1 when that failed.
PtyRun start_on_pty(const std::string& dir, const PtyOptions& options = {});

// ICANON, ECHO and ISIG all off: the settings of a key wait.
bool in_raw_mode(const PtyRun& run);

// Waits until the program is in a key wait (raw mode) and its output satisfies ready.
bool wait_for_key_wait(PtyRun* run, const std::function<bool(const std::string&)>& ready);

// Waits until a signal sent to the program has been taken (no longer pending) and the program
// sleeps again, in its wait; false when it ended first.
bool wait_for_signal_taken(PtyRun* run, int signal_number);

// Waits until every process of the program's group is stopped, as a shell finds a job it
// continues by hand (a wrapper script may stop before the program under it); false on timeout.
bool wait_for_group_stopped(PtyRun* run);

// The raw exit status once the program has ended, reading its output meanwhile; a failure
// when it had to be killed.
int wait_for_end(PtyRun* run);

// Every setting of the slave as it was before the program started.
void expect_settings_restored(const PtyRun& run);

// Ctrl-C typed at the wait the run is in: still the key that ends the run with code 5 (not
// SIGINT), and the terminal is given back as it was.
void expect_ctrl_c_ends_with_five(PtyRun* run);

void finish(PtyRun* run);

// The four waits of a run, told apart by what was written before each: the table for the
// second, the terminal's title (TERM=xterm) for the plot pages.
bool at_first_wait(const std::string&);
bool at_table_wait(const std::string& out);
bool at_page1_wait(const std::string& out);
bool at_page2_wait(const std::string& out);

// A wait on a titled terminal (TERM=xterm) once the title naming words has come through: raw
// mode can be seen before the bytes written ahead of it have been read from the terminal.
std::function<bool(const std::string&)> at_titled_wait(const std::string& words);

// The wait of plot page `page` told apart on any terminal, titled or not: its picture in dir,
// written before the wait.
std::function<bool(const std::string&)> at_page_written(const std::string& dir, int page);

// Walks a run through its waits, typing key at each (the four waits, or fewer when it ends
// earlier); the waits are told apart by the pictures in dir.
void type_at_every_wait(PtyRun* run, const std::string& dir, const std::string& key);
