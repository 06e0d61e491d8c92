// Signals at a key wait on a pseudo-terminal: every signal that ends the process gives the
// terminal back and still ends it by that signal; an ignored one stays ignored; a stop gives
// the terminal back and the continue takes raw mode again for the wait that goes on.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "pty_run.h"
#include "process.h"

namespace {

TEST(TerminalSignals, EveryTerminatingSignalRestoresSettingsAndEndsByTheSignal)
{
  const int signals[] = {SIGTERM, SIGHUP,    SIGINT,  SIGQUIT, SIGPIPE,      SIGALRM, SIGUSR1,
                         SIGUSR2, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ,      SIGPOLL, SIGSYS,
                         SIGTRAP, SIGPWR,    SIGSEGV, SIGABRT, SIGRTMIN + 1, SIGRTMAX};
  for (const int signal_number : signals) {
    SCOPED_TRACE(strsignal(signal_number));
    const std::string dir = make_temp_dir();
    PtyRun run = start_on_pty(dir);
    ASSERT_GT(run.pid, 0);
    ASSERT_TRUE(wait_for_key_wait(&run, at_first_wait));
    kill(run.pid, signal_number);
    const int status = wait_for_end(&run);
    ASSERT_TRUE(WIFSIGNALED(status)) << run.output;
    EXPECT_EQ(WTERMSIG(status), signal_number);
    expect_settings_restored(run);
    finish(&run);
    remove_tree(dir);
  }
}

// `nohup` and `trap '' PIPE` leave a signal ignored: it must not end the run.
TEST(TerminalSignals, SignalIgnoredByTheParentStaysIgnored)
{
  for (const int signal_number : {SIGPIPE, SIGHUP, SIGUSR1}) {
    SCOPED_TRACE(strsignal(signal_number));
    const std::string dir = make_temp_dir();
    signal(signal_number, SIG_IGN);  // inherited through fork and exec
    PtyRun run = start_on_pty(dir);
    signal(signal_number, SIG_DFL);
    ASSERT_GT(run.pid, 0);
    ASSERT_TRUE(wait_for_key_wait(&run, at_first_wait));
    kill(run.pid, signal_number);  // discarded at once, before kill returns
    ASSERT_NO_FATAL_FAILURE(expect_ctrl_c_ends_with_five(&run));
    finish(&run);
    remove_tree(dir);
  }
}

TEST(TerminalSignals, StopGivesTheTerminalBackAndContinueTakesRawModeAgain)
{
  for (const int signal_number : {SIGTSTP, SIGTTIN, SIGTTOU}) {
    SCOPED_TRACE(strsignal(signal_number));
    const std::string dir = make_temp_dir();
    PtyOptions options;
    options.job_control = true;
    PtyRun run = start_on_pty(dir, options);
    ASSERT_GT(run.pid, 0);
    ASSERT_TRUE(wait_for_key_wait(&run, at_first_wait));
    ASSERT_EQ(write(run.master, "\r", 1), 1);
    ASSERT_TRUE(wait_for_key_wait(&run, at_table_wait)) << run.output;

    kill(run.pid, signal_number);
    int status = wait_for_state_change(&run);
    ASSERT_TRUE(status != -1 && WIFSTOPPED(status)) << status;
    EXPECT_EQ(WSTOPSIG(status), signal_number);
    expect_settings_restored(run);  // the shell gets its terminal as it was

    kill(run.pid, SIGCONT);
    status = wait_for_state_change(&run);
    ASSERT_TRUE(status != -1 && WIFCONTINUED(status)) << status;
    ASSERT_TRUE(wait_for_key_wait(&run, at_table_wait));  // raw again, still the table's wait
    const size_t written = run.output.size();
    ASSERT_EQ(write(run.master, "~", 1), 1);
    ASSERT_TRUE(wait_for_key_wait(&run, at_page1_wait)) << run.output;
    EXPECT_EQ(run.output.find('~', written), std::string::npos) << "the key was echoed";
    ASSERT_NO_FATAL_FAILURE(expect_ctrl_c_ends_with_five(&run));
    finish(&run);
    remove_tree(dir);
  }
}

}  // namespace

// Ctrl-Z at a wait stops the process group where job control can stop it: the shell gets its
// terminal and its title as they were, and after the continue the wait is raw again with its
// title set again and the screen drawn anew.
// Where no stop can happen (SIGTSTP ignored, or an orphaned group: the program leads the
// pty's session itself) it stays the key it always was, and the run goes on to the next page.
TEST(TerminalSignals, CtrlZStopsWhereJobControlCan)
{
  const struct {
    const char* what;
    bool job_control;
    bool tstp_ignored;
    bool wrapped;  // started by a script that waits for it, in the same group
    bool stops;
  } cases[] = {
      {"under a job-control shell", true, false, false, true},
      {"through a wrapper script", true, false, true, true},
      {"SIGTSTP ignored", true, true, false, false},
      {"an orphaned group", false, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string dir = make_temp_dir();
    PtyOptions options;
    options.job_control = c.job_control;
    if (c.wrapped)
      options.wrapper = {"/bin/sh", "-c", "\"$0\"; exit $?"};
    if (c.tstp_ignored)
      signal(SIGTSTP, SIG_IGN);  // inherited through fork and exec
    PtyRun run = start_on_pty(dir, options);
    signal(SIGTSTP, SIG_DFL);
    ASSERT_GT(run.pid, 0);
    ASSERT_TRUE(wait_for_key_wait(&run, at_first_wait));
    ASSERT_EQ(write(run.master, "\r", 1), 1);
    ASSERT_TRUE(wait_for_key_wait(&run, at_titled_wait("report 2 of 2"))) << run.output;
    const size_t before_stop = run.output.size();
    ASSERT_EQ(write(run.master, "\x1a", 1), 1);
    if (c.stops) {
      int status = wait_for_state_change(&run);
      ASSERT_TRUE(status != -1 && WIFSTOPPED(status)) << status;
      EXPECT_EQ(WSTOPSIG(status), SIGTSTP);
      expect_settings_restored(run);
      ASSERT_TRUE(wait_for_text(&run, "\x1b[23;0t", before_stop)) << "the earlier title is not given back";
      EXPECT_EQ(run.output.substr(before_stop), "\x1b[23;0t");
      ASSERT_TRUE(wait_for_group_stopped(&run));
      const size_t before_continue = run.output.size();
      kill(-run.pid, SIGCONT);  // to the job's group, as fg does
      status = wait_for_state_change(&run);
      ASSERT_TRUE(status != -1 && WIFCONTINUED(status)) << status;
      // Drawn again: the cleared screen with the table's title and its last row.
      const auto redrawn = [before_continue](const std::string& out) {
        const size_t clear = out.find("\x1b[2J\x1b[1;1H", before_continue);
        return clear != std::string::npos && out.find("Результаты аппроксимации", clear) != std::string::npos &&
               out.find("10.0", clear) != std::string::npos &&
               out.find("\x1b[22;0t\x1b]0;lsqlab — report 2 of 2 — ", before_continue) != std::string::npos;
      };
      ASSERT_TRUE(wait_for_key_wait(&run, redrawn)) << run.output.substr(before_continue);
      EXPECT_EQ(run.output.find("plot page 1", before_continue), std::string::npos) << "the wait did not go on";
      ASSERT_EQ(write(run.master, "\r", 1), 1);
    }
    ASSERT_TRUE(wait_for_key_wait(&run, at_page1_wait)) << run.output;
    ASSERT_NO_FATAL_FAILURE(expect_ctrl_c_ends_with_five(&run));
    finish(&run);
    remove_tree(dir);
  }
}

// In an orphaned group the kernel discards a stop signal: the wait must stay raw, so that
// Ctrl-C is still the key that ends the run with 5 rather than SIGINT.
TEST(TerminalSignals, StopThatCannotStopKeepsTheWaitRaw)
{
  for (const int signal_number : {SIGTSTP, SIGTTIN, SIGTTOU}) {
    SCOPED_TRACE(strsignal(signal_number));
    const std::string dir = make_temp_dir();
    PtyRun run = start_on_pty(dir);  // the session's leader: an orphaned group
    ASSERT_GT(run.pid, 0);
    ASSERT_TRUE(wait_for_key_wait(&run, at_first_wait));
    kill(run.pid, signal_number);
    ASSERT_TRUE(wait_for_signal_taken(&run, signal_number));
    EXPECT_TRUE(in_raw_mode(run));
    ASSERT_NO_FATAL_FAILURE(expect_ctrl_c_ends_with_five(&run));
    finish(&run);
    remove_tree(dir);
  }
}

// A continue that lands right after the ioctl giving the terminal back, before the program
// notes that it did: strace delivers SIGCONT there. Its handler must not take raw mode again,
// so the terminal is as it was at the end. The ioctl is found by a first run's trace.
TEST(TerminalSignals, ContinueRightAfterTheRestoreLeavesTheTerminalRestored)
{
  if (access("/usr/bin/strace", X_OK) != 0)
    GTEST_SKIP() << "strace is not installed";
  const struct {
    const char* what;
    std::vector<std::string> keys;  // one per wait
    int exit_code;
  } cases[] = {
      {"the last wait of a normal end", {"\r", "\r", "\r", "\r"}, 0},
      {"Ctrl-C at the first wait", {"\x03"}, 5},
  };
  const auto traced_run = [](const std::string& dir, const std::vector<std::string>& strace_args,
                             const std::vector<std::string>& keys) {
    RunOptions options;
    // LeakSanitizer cannot run under ptrace: a sanitized build checks its leaks elsewhere.
    options.env = {
        {"TERM", "xterm"}, {"LSQLAB_SCREEN", "png"}, {"LSQLAB_PNG_DIR", dir}, {"LSAN_OPTIONS", "detect_leaks=0"}};
    options.work_dir = dir;
    options.on_pty = true;
    options.no_core_dump = true;
    options.args = strace_args;
    options.args.push_back(LSQLAB_EXE);
    PtyRun run = start_process("/usr/bin/strace", options);
    bool (*const waits[])(const std::string&) = {at_first_wait, at_table_wait, at_page1_wait, at_page2_wait};
    for (size_t i = 0; i < keys.size(); ++i) {
      if (!wait_for_key_wait(&run, waits[i]))
        ADD_FAILURE() << "no wait " << i + 1 << ": " << run.output;
      else if (write(run.master, keys[i].data(), keys[i].size()) != static_cast<ssize_t>(keys[i].size()))
        ADD_FAILURE() << "the key was not written";
    }
    wait_for_end(&run);
    return run;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string dir = make_temp_dir();
    const std::string log = dir + "/ioctl.log";
    PtyRun first = traced_run(dir, {"-o", log, "-e", "trace=ioctl"}, c.keys);
    ASSERT_EQ(exit_code(first), c.exit_code) << first.output;
    finish(&first);
    // The number of the last ioctl setting the terminal: the restore at the end.
    std::istringstream lines(read_file(log));
    int count = 0, restore = 0;
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind("ioctl(", 0) != 0)
        continue;
      ++count;
      if (line.find("TCSETS") != std::string::npos)
        restore = count;
    }
    ASSERT_GT(restore, 0) << read_file(log);
    PtyRun run = traced_run(
        dir, {"-o", "/dev/null", "-e", "trace=ioctl", "-e", "inject=ioctl:signal=CONT:when=" + std::to_string(restore)},
        c.keys);
    if (run.output.find("ptrace") != std::string::npos)
      GTEST_SKIP() << "strace cannot trace here: " << run.output;
    EXPECT_EQ(exit_code(run), c.exit_code) << run.output;
    expect_settings_restored(run);
    finish(&run);
    remove_tree(dir);
  }
}

namespace {

// How often text occurs in out.
size_t occurrences(const std::string& out, const std::string& text)
{
  size_t count = 0;
  for (size_t at = out.find(text); at != std::string::npos; at = out.find(text, at + text.size()))
    ++count;
  return count;
}

// A whole run on a titled terminal under strace (args before the program), the four keys
// typed ahead so that the run needs nobody at its waits.
PtyRun traced_titled_run(const std::string& dir, std::vector<std::string> strace_args)
{
  RunOptions options;
  options.env = {
      {"TERM", "xterm"}, {"LSQLAB_SCREEN", "png"}, {"LSQLAB_PNG_DIR", dir}, {"LSAN_OPTIONS", "detect_leaks=0"}};
  options.work_dir = dir;
  options.on_pty = true;
  options.no_core_dump = true;
  options.args = std::move(strace_args);
  options.args.push_back(LSQLAB_EXE);
  PtyRun run = start_process("/usr/bin/strace", options);
  if (run.pid > 0 && write(run.master, "\r\r\r\r", 4) != 4)
    ADD_FAILURE() << "the keys were not typed";
  wait_for_end(&run);
  return run;
}

}  // namespace

// A signal that ends the process at any system call of a run (strace delivers it as the call
// is made): a title pushed is always popped again, exactly once, whether the signal meets the
// push, the title, the pop or anything between; before the push nothing is popped.
TEST(TerminalSignals, TitlePushedIsPoppedAtASignalAtEverySystemCall)
{
  if (access("/usr/bin/strace", X_OK) != 0)
    GTEST_SKIP() << "strace is not installed";
  const std::string push = "\x1b[22;0t", pop = "\x1b[23;0t";
  const std::string dir = make_temp_dir();
  const std::string log = dir + "/calls.log";
  PtyRun first = traced_titled_run(dir, {"-o", log});
  if (first.output.find("ptrace") != std::string::npos)
    GTEST_SKIP() << "strace cannot trace here: " << first.output;
  ASSERT_EQ(exit_code(first), 0) << first.output;
  ASSERT_EQ(occurrences(first.output, push), 1u) << first.output;
  ASSERT_EQ(occurrences(first.output, pop), 1u);
  finish(&first);

  // Every call of the run, as strace counts them: its name and its number among its kind.
  std::vector<std::pair<std::string, int>> calls;
  std::map<std::string, int> counts;
  std::istringstream lines(read_file(log));
  for (std::string line; std::getline(lines, line);) {
    const size_t paren = line.find('(');
    if (paren == std::string::npos || line.rfind("+++", 0) == 0 || line.rfind("---", 0) == 0)
      continue;
    const std::string name = line.substr(0, paren);
    const int number = ++counts[name];
    if (name != "exit_group")
      calls.emplace_back(name, number);
  }
  ASSERT_GT(calls.size(), 100u) << read_file(log);

  const auto swept = [&](const std::string& name, int number, const char* signal_name) {
    SCOPED_TRACE(name + " #" + std::to_string(number) + " " + signal_name);
    PtyRun run = traced_titled_run(
        dir,
        {"-o", "/dev/null", "-e", "inject=" + name + ":signal=" + signal_name + ":when=" + std::to_string(number)});
    const size_t pushes = occurrences(run.output, push);
    EXPECT_LE(pushes, 1u) << run.output;
    EXPECT_EQ(occurrences(run.output, pop), pushes) << "the title is not given back once";
    if (pushes == 1) {
      EXPECT_LT(run.output.find(push), run.output.find(pop)) << run.output;
    }
    expect_settings_restored(run);
    finish(&run);
  };
  for (const auto& [name, number] : calls)
    swept(name, number, "TERM");
  // The restore's own write under the signals a shell or a closed terminal sends as well.
  const auto last_write = std::find_if(calls.rbegin(), calls.rend(), [](const auto& c) { return c.first == "write"; });
  ASSERT_NE(last_write, calls.rend());
  for (const char* signal_name : {"INT", "HUP", "QUIT"})
    swept(last_write->first, last_write->second, signal_name);
  remove_tree(dir);
}
