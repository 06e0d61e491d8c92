/*
 * Runs a program to its end in a forked child and collects its output and the way it ended. The
 * parent drains both pipes until end of file and only then reaps the child, so a long output
 * cannot block the child on a full pipe. In the child a failed open, pipe or chdir exits with 126
 * and a failed exec with 127, which the caller sees as the exit code.
 */
#include "run_program.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace {

// In the child: makes descriptor 1 what the options ask for.
void redirect_stdout(const RunOptions& options, int captured_fd)
{
  switch (options.stdout_kind) {
  case StdoutKind::captured:
    dup2(captured_fd, 1);
    break;
  case StdoutKind::file: {
    const int fd = open(options.stdout_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
      _exit(126);
    dup2(fd, 1);
    close(fd);
    break;
  }
  case StdoutKind::closed:
    close(1);
    break;
  case StdoutKind::broken_pipe: {
    int fds[2];
    if (pipe(fds) != 0)
      _exit(126);
    // With the only reader closed, a write fails with EPIPE, and the ignored SIGPIPE lets the
    // program see that error.
    close(fds[0]);
    dup2(fds[1], 1);
    close(fds[1]);
    signal(SIGPIPE, SIG_IGN);  // kept across exec
    break;
  }
  }
}

}  // namespace

RunResult run_program(const std::string& path, const RunOptions& options)
{
  int out_pipe[2];
  int err_pipe[2];
  if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0)
    throw std::runtime_error("pipe failed");

  const pid_t pid = fork();
  if (pid < 0)
    throw std::runtime_error("fork failed");
  if (pid == 0) {
    const int in = open(options.stdin_path.c_str(), O_RDONLY);
    if (in < 0)
      _exit(126);
    dup2(in, 0);
    dup2(err_pipe[1], 2);
    close(in);
    redirect_stdout(options, out_pipe[1]);
    close(out_pipe[0]);
    close(out_pipe[1]);
    close(err_pipe[0]);
    close(err_pipe[1]);
    // Removal comes first, so a name in both lists ends up set.
    for (const auto& name : options.unset_env)
      unsetenv(name.c_str());
    for (const auto& [name, value] : options.env)
      setenv(name.c_str(), value.c_str(), 1);
    // After the redirections: relative stdin and stdout paths start from the test's directory, a
    // relative program path from work_dir.
    if (!options.work_dir.empty() && chdir(options.work_dir.c_str()) != 0)
      _exit(126);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const auto& a : options.args)
      argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(path.c_str(), argv.data());
    _exit(127);
  }
  // While the parent held a write end, its reads would never reach end of file.
  close(out_pipe[1]);
  close(err_pipe[1]);

  RunResult result;
  pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open_count = 2;
  while (open_count > 0) {
    if (poll(fds, 2, -1) < 0)
      break;
    for (int i = 0; i < 2; ++i) {
      // A writer that has gone may show as POLLHUP alone; the read then returns 0 and closes this
      // side. poll skips entries whose descriptor is -1.
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
        continue;
      char buffer[4096];
      const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<size_t>(n));
      } else {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open_count;
      }
    }
  }
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status))
    result.exit_code = WEXITSTATUS(status);
  else if (WIFSIGNALED(status))
    result.signal = WTERMSIG(status);
  return result;
}

std::string read_file(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  // A file that cannot be opened gives an empty string, no error.
  s << in.rdbuf();
  return s.str();
}
