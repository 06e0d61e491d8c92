#include "pty_run.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utmp.h>

#include <chrono>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int TIMEOUT_MS = 15000;

[[noreturn]] void exec_lsqlab(const std::string& dir, const PtyOptions& options)
{
  rlimit no_core = {0, 0};
  setrlimit(RLIMIT_CORE, &no_core);
  for (const auto& name : options.unset_env)
    unsetenv(name.c_str());
  for (const auto& [name, value] : options.env)
    setenv(name.c_str(), value.c_str(), 1);
  setenv("LSQLAB_SCREEN", "png", 1);
  setenv("LSQLAB_PNG_DIR", dir.c_str(), 1);
  if (chdir(dir.c_str()) != 0)
    _exit(126);
  execl(LSQLAB_EXE, LSQLAB_EXE, static_cast<char*>(nullptr));
  _exit(127);
}

// The shell: session leader on the pty, the program in a process group of its own in the
// foreground (so the group is not orphaned and stops are not discarded); every state change
// waitpid sees is passed on as the raw status, the program's pid first.
[[noreturn]] void run_job_control_shell(const std::string& dir, const PtyOptions& options, int slave, int report)
{
  login_tty(slave);
  signal(SIGTTOU, SIG_IGN);  // the shell itself stays quiet in the background
  const pid_t job = fork();
  if (job == 0) {
    close(report);
    setpgid(0, 0);
    tcsetpgrp(0, getpid());  // before exec, so the first wait already runs in front
    signal(SIGTTOU, SIG_DFL);
    exec_lsqlab(dir, options);
  }
  setpgid(job, job);
  if (write(report, &job, sizeof job) != sizeof job)
    _exit(126);
  for (;;) {
    int status = 0;
    if (waitpid(job, &status, WUNTRACED | WCONTINUED) != job)
      _exit(126);
    if (write(report, &status, sizeof status) != sizeof status || WIFEXITED(status) || WIFSIGNALED(status))
      _exit(0);
  }
}

}  // namespace

PtyRun start_on_pty(const std::string& dir, const PtyOptions& options)
{
  PtyRun run;
  if (openpty(&run.master, &run.slave, nullptr, nullptr, nullptr) != 0)
    return run;
  tcgetattr(run.slave, &run.before);
  if (!options.job_control) {
    run.pid = fork();
    if (run.pid == 0) {
      close(run.master);
      login_tty(run.slave);
      exec_lsqlab(dir, options);
    }
    return run;
  }
  int report[2];
  if (pipe(report) != 0)
    return run;
  run.shell = fork();
  if (run.shell == 0) {
    close(run.master);
    close(report[0]);
    run_job_control_shell(dir, options, run.slave, report[1]);
  }
  close(report[1]);
  run.reports = report[0];
  pid_t job = -1;
  if (read(run.reports, &job, sizeof job) == sizeof job)
    run.pid = job;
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

int wait_for_state_change(PtyRun* run)
{
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(TIMEOUT_MS);
  while (std::chrono::steady_clock::now() < deadline) {
    drain(run, 0);
    pollfd fd = {run->reports, POLLIN, 0};
    if (poll(&fd, 1, 5) > 0) {
      int status = 0;
      return read(run->reports, &status, sizeof status) == sizeof status ? status : -1;
    }
  }
  return -1;
}

int wait_for_end(PtyRun* run)
{
  int status = 0;
  if (run->shell > 0) {
    do
      status = wait_for_state_change(run);
    while (status != -1 && !WIFEXITED(status) && !WIFSIGNALED(status));
    if (status == -1) {
      kill(run->pid, SIGKILL);
      ADD_FAILURE() << "the program did not end";
    }
    waitpid(run->shell, nullptr, 0);
    drain(run, 20);
    return status;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(TIMEOUT_MS);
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
  if (run->reports >= 0)
    close(run->reports);
}

bool at_first_wait(const std::string&) { return true; }
bool at_table_wait(const std::string& out)
{
  const size_t header = out.find("G(x)");
  return header != std::string::npos && out.find("10.0", header) != std::string::npos;
}
bool at_page1_wait(const std::string& out) { return out.find("lsqlab-page1.png") != std::string::npos; }
bool at_page2_wait(const std::string& out) { return out.find("lsqlab-page2.png") != std::string::npos; }
