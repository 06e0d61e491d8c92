#include "process.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utmp.h>

#include <chrono>
#include <fstream>
#include <initializer_list>
#include <sstream>

namespace {

long long now_ms()
{
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void close_fd(int* fd)
{
  if (*fd >= 0)
    close(*fd);
  *fd = -1;
}

// In the child: makes descriptor 1 what the options ask for.
void redirect_stdout(const RunOptions& options, int captured_fd)
{
  switch (options.stdout_kind) {
    case StdoutKind::captured: dup2(captured_fd, 1); break;
    case StdoutKind::file: {
      const int fd = open(options.stdout_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (fd < 0)
        _exit(126);
      dup2(fd, 1);
      close(fd);
      break;
    }
    case StdoutKind::closed: close(1); break;
    case StdoutKind::broken_pipe: {
      int fds[2];
      if (pipe(fds) != 0)
        _exit(126);
      close(fds[0]);
      dup2(fds[1], 1);
      close(fds[1]);
      signal(SIGPIPE, SIG_IGN);  // kept across exec
      break;
    }
  }
}

// In the child: descriptor fd opened on path (standard input or error).
void open_onto(const std::string& path, int flags, int fd)
{
  const int opened = open(path.c_str(), flags, 0644);
  if (opened < 0)
    _exit(126);
  dup2(opened, fd);
  close(opened);
}

[[noreturn]] void exec_program(const std::string& path, const RunOptions& options)
{
  if (options.no_core_dump) {
    const rlimit no_core = {0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
  }
  // The program's English words whatever language the developer's session speaks, unless
  // the test names a locale.
  for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LC_CTYPE"})
    unsetenv(name);
  setenv("LANG", "C.UTF-8", 1);
  for (const auto& name : options.unset_env)
    unsetenv(name.c_str());
  for (const auto& [name, value] : options.env)
    setenv(name.c_str(), value.c_str(), 1);
  if (!options.work_dir.empty() && chdir(options.work_dir.c_str()) != 0)
    _exit(126);
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(path.c_str()));
  for (const auto& a : options.args)
    argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  execvp(path.c_str(), argv.data());
  _exit(127);
}

// The shell: session leader on the pty, the program in a process group of its own in the
// foreground (so the group is not orphaned and stops are not discarded); every state change
// waitpid sees is passed on as the raw status, the program's pid first.
[[noreturn]] void run_job_control_shell(const std::string& path, const RunOptions& options, int slave, int report)
{
  login_tty(slave);
  signal(SIGTTOU, SIG_IGN);  // the shell itself stays quiet in the background
  const pid_t job = fork();
  if (job == 0) {
    close(report);
    setpgid(0, 0);
    tcsetpgrp(0, getpid());  // before exec, so the first wait already runs in front
    signal(SIGTTOU, SIG_DFL);
    exec_program(path, options);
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

void start_on_terminal(Process* p, const std::string& path, const RunOptions& options)
{
  termios settings = options.pty_settings.value_or(termios{});
  if (openpty(&p->master, &p->slave, nullptr, options.pty_settings ? &settings : nullptr, nullptr) != 0)
    return;
  fcntl(p->master, F_SETFD, FD_CLOEXEC);
  fcntl(p->slave, F_SETFD, FD_CLOEXEC);
  tcgetattr(p->slave, &p->before);
  if (!options.job_control) {
    p->pid = fork();
    if (p->pid == 0) {
      login_tty(p->slave);
      exec_program(path, options);
    }
    p->shell = -1;
    return;
  }
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0)
    return;
  p->shell = fork();
  if (p->shell == 0)
    run_job_control_shell(path, options, p->slave, report[1]);
  close(report[1]);
  p->reports = report[0];
  pid_t job = -1;
  if (read(p->reports, &job, sizeof job) == sizeof job)
    p->pid = job;
}

void start_on_pipes(Process* p, const std::string& path, const RunOptions& options)
{
  int out[2] = {-1, -1}, err[2] = {-1, -1}, in[2] = {-1, -1};
  if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0 || (options.stdin_pipe && pipe2(in, O_CLOEXEC) != 0))
    return;
  p->pid = fork();
  if (p->pid == 0) {
    if (options.stdin_pipe)
      dup2(in[0], 0);
    else
      open_onto(options.stdin_path, O_RDONLY, 0);
    if (options.stderr_path.empty())
      dup2(err[1], 2);
    else
      open_onto(options.stderr_path, O_WRONLY | O_CREAT | O_TRUNC, 2);
    redirect_stdout(options, out[1]);
    exec_program(path, options);
  }
  close(out[1]);
  close(err[1]);
  close_fd(&in[0]);
  p->in = in[1];
  p->out = out[0];
  p->err = err[0];
  if (options.stdout_kind != StdoutKind::captured)
    close_fd(&p->out);
  if (!options.stderr_path.empty())
    close_fd(&p->err);
}

// The process this test forked (the program, or its shell): its end ends the run.
pid_t own_child(const Process& p) { return p.shell > 0 ? p.shell : p.pid; }

// Under job control the shell's reports give the program's status: the last one, its end
// (the shell has ended, so the pipe ends after it).
void read_final_report(Process* p)
{
  int status = 0;
  while (read(p->reports, &status, sizeof status) == sizeof status)
    p->status = status;
}

// Collects the end once the forked child is gone; then reads the output that is left.
void note_end(Process* p)
{
  int status = 0;
  if (p->ended || waitpid(own_child(*p), &status, WNOHANG) != own_child(*p))
    return;
  p->ended = true;
  if (p->shell < 0)
    p->status = status;
  while ((p->out >= 0 || p->err >= 0) && now_ms() < p->deadline)
    read_output(p, 20);
  if (p->master >= 0)
    read_output(p, 0);
}

// Waits up to wait_ms for output, the child's end or a report on extra_fd (-1: none); reads the
// output there is. Whether extra_fd is readable.
bool step(Process* p, int wait_ms, int extra_fd = -1)
{
  const int pid_fd = p->ended ? -1 : static_cast<int>(syscall(SYS_pidfd_open, own_child(*p), 0));
  pollfd fds[5] = {
      {p->out, POLLIN, 0}, {p->err, POLLIN, 0}, {p->master, POLLIN, 0}, {pid_fd, POLLIN, 0}, {extra_fd, POLLIN, 0}};
  poll(fds, 5, wait_ms);
  if (pid_fd >= 0)
    close(pid_fd);
  read_output(p, 0);
  note_end(p);
  return fds[4].revents & (POLLIN | POLLHUP);
}

}  // namespace

long long deadline_after(int ms) { return now_ms() + ms; }

Process start_process(const std::string& path, const RunOptions& options)
{
  Process p;
  p.deadline = deadline_after(options.deadline_ms);
  if (options.on_pty || options.job_control)
    start_on_terminal(&p, path, options);
  else
    start_on_pipes(&p, path, options);
  return p;
}

bool read_output(Process* p, int wait_ms)
{
  for (;;) {
    pollfd fds[3] = {{p->out, POLLIN, 0}, {p->err, POLLIN, 0}, {p->master, POLLIN, 0}};
    std::string* sinks[3] = {&p->output, &p->errors, &p->output};
    int* owners[3] = {&p->out, &p->err, &p->master};
    if (p->out < 0 && p->err < 0 && p->master < 0)
      return false;
    if (poll(fds, 3, wait_ms) <= 0)
      return true;
    wait_ms = 0;
    for (int i = 0; i < 3; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
        continue;
      char buffer[4096];
      const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0)
        sinks[i]->append(buffer, static_cast<size_t>(n));
      else
        close_fd(owners[i]);
    }
  }
}

bool wait_until(Process* p, const std::function<bool(const Process&)>& ready)
{
  for (;;) {
    if (ready(*p))
      return true;
    if (p->ended || p->pid < 0 || now_ms() > p->deadline)
      return false;
    step(p, 20);
  }
}

bool wait_for_text(Process* p, const std::string& text, size_t from, bool on_errors)
{
  return wait_until(
      p, [&](const Process& q) { return (on_errors ? q.errors : q.output).find(text, from) != std::string::npos; });
}

int wait_for_state_change(Process* p)
{
  while (now_ms() < p->deadline) {
    if (step(p, 20, p->reports)) {
      int status = 0;
      if (read(p->reports, &status, sizeof status) != sizeof status)
        return -1;
      p->status = status;
      return status;
    }
  }
  return -1;
}

void wait_for_exit(Process* p)
{
  if (p->pid < 0)
    return;
  while (!p->ended && now_ms() < p->deadline)
    step(p, 20);
  if (!p->ended) {
    kill(p->pid, SIGKILL);
    p->killed_at_deadline = true;
    p->deadline = now_ms() + 5000;
    while (!p->ended && now_ms() < p->deadline)
      step(p, 20);
  }
  if (p->shell > 0)
    read_final_report(p);
  close_fd(&p->in);
  close_fd(&p->out);
  close_fd(&p->err);
  close_fd(&p->reports);
}

int exit_code(const Process& p) { return p.ended && WIFEXITED(p.status) ? WEXITSTATUS(p.status) : -1; }

int end_signal(const Process& p) { return p.ended && WIFSIGNALED(p.status) ? WTERMSIG(p.status) : 0; }

void close_input(Process* p) { close_fd(&p->in); }

void close_terminal(Process* p)
{
  close_fd(&p->master);
  close_fd(&p->slave);
}

RunResult run_program(const std::string& path, const RunOptions& options)
{
  Process p = start_process(path, options);
  wait_for_exit(&p);
  close_terminal(&p);
  RunResult result;
  result.out = std::move(p.output);
  result.err = std::move(p.errors);
  result.exit_code = exit_code(p);
  result.signal = end_signal(p);
  result.timed_out = p.killed_at_deadline;
  return result;
}

std::string read_file(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}
