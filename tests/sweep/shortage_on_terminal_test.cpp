// A shortage in each phase of a run on a pseudo-terminal (keys typed at every wait): the
// run ends with code 5, the banner is the last thing on the cleared screen, and the
// terminal's settings are those from before the run.
#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>

#include <chrono>
#include <cstring>
#include <string>

#include "run_program.h"

namespace {

constexpr int TIMEOUT_MS = 15000;
const std::string banner_on_terminal = "\r\nНЕХВАТКА ОПЕРАТИВНОЙ ПАМЯТИ...  См. файл SORRY.INF\r\n";

struct TerminalRun {
  int status = -1;
  std::string output;
  termios before{};
  termios after{};
};

bool in_key_wait(int slave)
{
  termios now{};
  tcgetattr(slave, &now);
  return !(now.c_lflag & ICANON) && !(now.c_lflag & ECHO);
}

// Runs lsqlab on a new pseudo-terminal in dir with the fail_at-th request failing, typing a
// key whenever it waits for one.
TerminalRun run_on_terminal(const std::string& dir, const char* adapter, int fail_at)
{
  TerminalRun run;
  int master = -1, slave = -1;
  if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
    ADD_FAILURE() << "no pseudo-terminal";
    return run;
  }
  tcgetattr(slave, &run.before);
  const pid_t pid = fork();
  if (pid == 0) {
    close(master);
    login_tty(slave);
    setenv("LSQLAB_SCREEN", "png", 1);
    setenv("LSQLAB_ADAPTER", adapter, 1);
    setenv("LSQLAB_PNG_DIR", ".", 1);
    setenv("LSQLAB_HEAP_FAIL_AT", std::to_string(fail_at).c_str(), 1);
    unsetenv("LSQLAB_HEAP_LIMIT");
    if (chdir(dir.c_str()) != 0)
      _exit(126);
    execl(LSQLAB_EXE, LSQLAB_EXE, static_cast<char*>(nullptr));
    _exit(127);
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(TIMEOUT_MS);
  bool ended = false;
  size_t output_at_last_key = 0;
  while (!ended && std::chrono::steady_clock::now() < deadline) {
    pollfd fd = {master, POLLIN, 0};
    char buffer[4096];
    while (poll(&fd, 1, 5) > 0) {
      const ssize_t n = read(master, buffer, sizeof buffer);
      if (n <= 0)
        break;
      run.output.append(buffer, static_cast<size_t>(n));
    }
    ended = waitpid(pid, &run.status, WNOHANG) == pid;
    // One key per wait: every wait follows new output (a report, the table, a page's file line).
    if (!ended && in_key_wait(slave) && run.output.size() > output_at_last_key &&
        write(master, "x", 1) == 1)
      output_at_last_key = run.output.size();
  }
  if (!ended) {
    kill(pid, SIGKILL);
    waitpid(pid, &run.status, 0);
    ADD_FAILURE() << "the program did not end";
  }
  tcgetattr(slave, &run.after);
  close(master);
  close(slave);
  return run;
}

struct Phase {
  const char* adapter;
  int fail_at;
  const char* what;
};

TEST(ShortageOnTerminal, EndsWithBannerAndTheTerminalRestored)
{
  // Requests 1, 3, 10 and the last of each run: scratch block, design matrix, text rows, and
  // a tick-label copy of page 2.
  const Phase phases[] = {
      {"ega", 1, "scratch block"},         {"ega", 3, "design matrix"},
      {"ega", 10, "text row buffer"},      {"ega", 50, "last label of page 2"},
      {"hercules", 10, "text row buffer"}, {"hercules", 49, "last label of page 2"},
  };
  for (const Phase& phase : phases) {
    SCOPED_TRACE(std::string(phase.adapter) + ": " + phase.what);
    const std::string dir = make_temp_dir();
    const TerminalRun run = run_on_terminal(dir, phase.adapter, phase.fail_at);
    ASSERT_TRUE(WIFEXITED(run.status)) << run.output;
    EXPECT_EQ(WEXITSTATUS(run.status), 5) << run.output;
    ASSERT_GE(run.output.size(), banner_on_terminal.size());
    EXPECT_EQ(run.output.substr(run.output.size() - banner_on_terminal.size()), banner_on_terminal);
    EXPECT_FALSE(read_file(dir + "/sorry.inf").empty());
    EXPECT_EQ(run.after.c_iflag, run.before.c_iflag);
    EXPECT_EQ(run.after.c_oflag, run.before.c_oflag);
    EXPECT_EQ(run.after.c_cflag, run.before.c_cflag);
    EXPECT_EQ(run.after.c_lflag, run.before.c_lflag);
    EXPECT_EQ(std::memcmp(run.after.c_cc, run.before.c_cc, sizeof run.after.c_cc), 0);
    remove_tree(dir);
  }
}

}  // namespace
