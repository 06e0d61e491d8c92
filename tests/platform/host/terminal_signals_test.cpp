// Signals at a key wait on a pseudo-terminal: every signal that ends the process gives the
// terminal back and still ends it by that signal; an ignored one stays ignored; a stop gives
// the terminal back and the continue takes raw mode again for the wait that goes on.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>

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
    ASSERT_EQ(write(run.master, "\x03", 1), 1);
    const int status = wait_for_end(&run);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by " << strsignal(WTERMSIG(status));
    EXPECT_EQ(WEXITSTATUS(status), 5);
    expect_settings_restored(run);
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
    ASSERT_EQ(write(run.master, "\x03", 1), 1);  // Ctrl-C is still a key, not SIGINT
    status = wait_for_end(&run);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 5);
    expect_settings_restored(run);
    finish(&run);
    remove_tree(dir);
  }
}

}  // namespace
