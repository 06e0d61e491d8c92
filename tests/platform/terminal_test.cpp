// The whole program on a pseudo-terminal: keys at the waits, Ctrl-C, and the terminal's
// settings given back after every way out (normal end, exit codes, signals from outside).
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "run_program.h"

namespace {

constexpr int TIMEOUT_MS = 15000;

struct PtyRun {
  pid_t pid = -1;
  int master = -1;
  int slave = -1;      // kept open so the settings can be read after the program ended
  termios before{};    // the slave's settings before the program started
  std::string output;  // everything the program wrote (standard output and error)
};

// Starts lsqlab on a new pseudo-terminal in dir, pages written as PNG files there.
PtyRun start_on_pty(const std::string& dir)
{
  PtyRun run;
  if (openpty(&run.master, &run.slave, nullptr, nullptr, nullptr) != 0)
    return run;
  tcgetattr(run.slave, &run.before);
  run.pid = fork();
  if (run.pid == 0) {
    close(run.master);
    login_tty(run.slave);
    rlimit no_core = {0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    setenv("LSQLAB_SCREEN", "png", 1);
    setenv("LSQLAB_PNG_DIR", dir.c_str(), 1);
    if (chdir(dir.c_str()) != 0)
      _exit(126);
    execl(LSQLAB_EXE, LSQLAB_EXE, static_cast<char*>(nullptr));
    _exit(127);
  }
  return run;
}

void drain(PtyRun* run, int wait_ms)
{
  pollfd fd = {run->master, POLLIN, 0};
  char buffer[4096];
  while (poll(&fd, 1, wait_ms) > 0) {
    const ssize_t n = read(run->master, buffer, sizeof buffer);
    if (n <= 0)
      break;
    run->output.append(buffer, static_cast<size_t>(n));
    wait_ms = 0;
  }
}

bool in_raw_mode(const PtyRun& run)
{
  termios now{};
  tcgetattr(run.slave, &now);
  return !(now.c_lflag & ICANON) && !(now.c_lflag & ECHO) && !(now.c_lflag & ISIG);
}

// Waits until the program is in a key wait (raw mode) and its output satisfies ready.
bool wait_for_key_wait(PtyRun* run, const std::function<bool(const std::string&)>& ready)
{
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(TIMEOUT_MS);
  while (std::chrono::steady_clock::now() < deadline) {
    drain(run, 5);
    if (in_raw_mode(*run) && ready(run->output))
      return true;
  }
  return false;
}

// The exit status once the program has ended, reading its output meanwhile.
int wait_for_end(PtyRun* run)
{
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(TIMEOUT_MS);
  int status = 0;
  while (std::chrono::steady_clock::now() < deadline) {
    drain(run, 5);
    if (waitpid(run->pid, &status, WNOHANG) == run->pid) {
      drain(run, 20);
      return status;
    }
  }
  kill(run->pid, SIGKILL);
  waitpid(run->pid, &status, 0);
  ADD_FAILURE() << "the program did not end";
  return status;
}

void expect_settings_restored(const PtyRun& run)
{
  termios after{};
  ASSERT_EQ(tcgetattr(run.slave, &after), 0);
  EXPECT_EQ(after.c_iflag, run.before.c_iflag);
  EXPECT_EQ(after.c_oflag, run.before.c_oflag);
  EXPECT_EQ(after.c_cflag, run.before.c_cflag);
  EXPECT_EQ(after.c_lflag, run.before.c_lflag);
  EXPECT_EQ(std::memcmp(after.c_cc, run.before.c_cc, sizeof after.c_cc), 0);
  EXPECT_EQ(cfgetispeed(&after), cfgetispeed(&run.before));
  EXPECT_EQ(cfgetospeed(&after), cfgetospeed(&run.before));
}

void finish(PtyRun* run)
{
  close(run->master);
  close(run->slave);
}

// The four waits of a run, told apart by what was written before each.
bool at_first_wait(const std::string&) { return true; }
bool at_table_wait(const std::string& out)
{
  const size_t header = out.find("G(x)");
  return header != std::string::npos && out.find("10.0", header) != std::string::npos;
}
bool at_page1_wait(const std::string& out) { return out.find("lsqlab-page1.png") != std::string::npos; }
bool at_page2_wait(const std::string& out) { return out.find("lsqlab-page2.png") != std::string::npos; }

struct Step {
  bool (*ready)(const std::string&);
  std::string keys;
};

struct Script {
  const char* what;
  std::vector<Step> steps;
  int exit_code;
};

TEST(Terminal, KeysAtTheWaitsAndSettingsRestored)
{
  const Script scripts[] = {
      {"Ctrl-C at the first wait", {{at_first_wait, "\x03"}}, 5},
      {"arrow, letter, Enter and F1 run to the end",
       {{at_first_wait, "\x1b[A"}, {at_table_wait, "~"}, {at_page1_wait, "\r"}, {at_page2_wait, "\x1bOP"}},
       0},
      {"Ctrl-C at a plot page", {{at_first_wait, "a"}, {at_table_wait, "b"}, {at_page1_wait, "\x03"}}, 5},
  };
  for (const auto& script : scripts) {
    SCOPED_TRACE(script.what);
    const std::string dir = make_temp_dir();
    PtyRun run = start_on_pty(dir);
    ASSERT_GT(run.pid, 0);
    size_t written_before_last_key = 0;
    for (const auto& step : script.steps) {
      ASSERT_TRUE(wait_for_key_wait(&run, step.ready)) << run.output;
      written_before_last_key = run.output.size();
      ASSERT_EQ(write(run.master, step.keys.data(), step.keys.size()), static_cast<ssize_t>(step.keys.size()));
    }
    const int status = wait_for_end(&run);
    ASSERT_TRUE(WIFEXITED(status)) << run.output;
    EXPECT_EQ(WEXITSTATUS(status), script.exit_code) << run.output;
    if (script.exit_code == 5 && script.steps.size() == 1) {
      EXPECT_EQ(run.output.substr(written_before_last_key), "");  // nothing more written
    }
    EXPECT_EQ(run.output.find('~'), std::string::npos) << "a key was echoed";
    if (script.exit_code == 0) {
      EXPECT_NE(run.output.find("\x1b[H\x1b[2J"), std::string::npos) << "the table's screen was cleared";
    }
    expect_settings_restored(run);
    finish(&run);
    remove_tree(dir);
  }
}

TEST(Terminal, SignalDuringAWaitRestoresSettingsAndEndsByTheSignal)
{
  for (const int signal_number : {SIGTERM, SIGHUP, SIGINT, SIGSEGV}) {
    SCOPED_TRACE(strsignal(signal_number));
    const std::string dir = make_temp_dir();
    PtyRun run = start_on_pty(dir);
    ASSERT_GT(run.pid, 0);
    ASSERT_TRUE(wait_for_key_wait(&run, at_first_wait));
    kill(run.pid, signal_number);
    const int status = wait_for_end(&run);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), signal_number);
    expect_settings_restored(run);
    finish(&run);
    remove_tree(dir);
  }
}

}  // namespace
