// A shortage in each phase of a run on a pseudo-terminal (keys typed at every wait): the
// run ends with code 5, the banner is the last thing on the cleared screen (followed only by
// the notes held back from the screen and the title given back), and the terminal's settings
// are those from before the run.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "process.h"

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
  RunOptions options;
  options.env = {{"TERM", "xterm"},
                 {"LSQLAB_SCREEN", "png"},
                 {"LSQLAB_ADAPTER", adapter},
                 {"LSQLAB_PNG_DIR", "."},
                 {"LSQLAB_HEAP_FAIL_AT", std::to_string(fail_at)}};
  options.unset_env = {"LSQLAB_HEAP_LIMIT"};
  options.work_dir = dir;
  options.on_pty = true;
  options.deadline_ms = TIMEOUT_MS;
  Process process = start_process(LSQLAB_EXE, options);
  TerminalRun run;
  run.before = process.before;
  // One key per wait: every wait follows new output (a report, the table, a page's file line).
  size_t output_at_last_key = 0;
  wait_until(&process, [&](const Process& p) {
    if (in_key_wait(p.slave) && p.output.size() > output_at_last_key && write(p.master, "x", 1) == 1)
      output_at_last_key = p.output.size();
    return false;  // on to the program's end
  });
  wait_for_exit(&process);
  if (process.killed_at_deadline)
    ADD_FAILURE() << "the program did not end";
  run.status = process.status;
  run.output = process.output;
  tcgetattr(process.slave, &run.after);
  close_terminal(&process);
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
    std::string screen = run.output;
    const std::string title_back = "\x1b[23;0t";
    const bool titled = screen.find("\x1b]0;") != std::string::npos;  // a wait came before
    if (titled) {
      ASSERT_GT(screen.size(), title_back.size());
      EXPECT_EQ(screen.substr(screen.size() - title_back.size()), title_back);
      screen.resize(screen.size() - title_back.size());
    }
    const size_t notes = screen.find("lsqlab: page written to ", screen.rfind("SORRY.INF"));
    if (notes != std::string::npos)
      screen.resize(notes);
    ASSERT_GE(screen.size(), banner_on_terminal.size());
    EXPECT_EQ(screen.substr(screen.size() - banner_on_terminal.size()), banner_on_terminal);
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
