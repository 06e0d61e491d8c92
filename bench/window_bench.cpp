// The window's first frame against a bare SDL window, as whole processes on a private Xvfb:
//   run   lsqlab in window mode (LSQLAB_FRAME_LOG=1), standard input /dev/null so that the
//         reports' waits pass by themselves, from its start to its "frame 1 drawn" line;
//   bare  bench/bare_window.c: SDL alone with the same renderer, window and texture, from its
//         start to its "frame 1 drawn" line.
// The two run in interleaved rounds, each killed once its frame is drawn; the table gives the
// median and quartiles of the time to the first frame and the ratio of the medians.
//   cmake -S . -B build-bench -DLSQLAB_BENCH=ON
//   cmake --build build-bench -j8 --target window_bench
//   build-bench/bench/window_bench [rounds, default 21]
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

constexpr int DEFAULT_ROUNDS = 21;
constexpr int FRAME_TIMEOUT_MS = 20000;

[[noreturn]] void fail(const std::string& what)
{
  std::fprintf(stderr, "window_bench: %s\n", what.c_str());
  std::exit(1);
}

double now_ms()
{
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

struct Child {
  pid_t pid = -1;
  int read_end = -1;  // the stream of it read here
};

// Starts path with the environment given, its standard input /dev/null, standard error into
// a pipe read here and standard output to /dev/null.
Child start(const char* path, std::vector<std::string> env)
{
  int fds[2];
  if (pipe(fds) != 0)
    fail("cannot make a pipe");
  std::vector<char*> envp;
  for (std::string& e : env)
    envp.push_back(e.data());
  envp.push_back(nullptr);
  char* argv[] = {const_cast<char*>(path), nullptr};
  const pid_t pid = fork();
  if (pid < 0)
    fail("cannot fork");
  if (pid == 0) {
    const int in = open("/dev/null", O_RDONLY);
    const int null_out = open("/dev/null", O_WRONLY);
    dup2(in, 0);
    dup2(null_out, 1);
    dup2(fds[1], 2);
    close(fds[0]);
    execve(path, argv, envp.data());
    _exit(127);
  }
  close(fds[1]);
  return {pid, fds[0]};
}

// Reads the child's stream until text shows up; false at its end or after the timeout.
bool wait_for_text(const Child& child, const char* text, std::string* seen)
{
  const double deadline = now_ms() + FRAME_TIMEOUT_MS;
  char buffer[4096];
  while (seen->find(text) == std::string::npos) {
    pollfd fd = {child.read_end, POLLIN, 0};
    const int left = static_cast<int>(deadline - now_ms());
    if (left <= 0 || poll(&fd, 1, left) <= 0)
      return false;
    const ssize_t n = read(child.read_end, buffer, sizeof buffer);
    if (n <= 0)
      return false;
    seen->append(buffer, static_cast<size_t>(n));
  }
  return true;
}

void stop(Child* child)
{
  kill(child->pid, SIGKILL);
  waitpid(child->pid, nullptr, 0);
  close(child->read_end);
}

// Milliseconds from the start of path to its first frame.
double first_frame_ms(const char* path, const std::vector<std::string>& env)
{
  const double began = now_ms();
  Child child = start(path, env);
  std::string seen;
  const bool drawn = wait_for_text(child, "frame 1 drawn", &seen);
  const double took = now_ms() - began;
  stop(&child);
  if (!drawn)
    fail(std::string(path) + " drew no frame: " + seen);
  return took;
}

// Xvfb on a display it picks itself (-displayfd), the display's name into *display.
Child start_xvfb(std::string* display)
{
  int fds[2];
  if (pipe(fds) != 0)
    fail("cannot make a pipe");
  const pid_t pid = fork();
  if (pid == 0) {
    const int null_out = open("/dev/null", O_WRONLY);
    dup2(fds[1], 1);
    dup2(null_out, 2);
    close(fds[0]);
    execl("/usr/bin/Xvfb", "Xvfb", "-displayfd", "1", "-screen", "0", "1600x1200x24", "-nolisten", "tcp",
          static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  Child server{pid, fds[0]};
  std::string seen;
  if (!wait_for_text(server, "\n", &seen))
    fail("Xvfb did not start");
  *display = ":" + seen.substr(0, seen.find('\n'));
  return server;
}

struct Summary {
  double median, low_quartile, high_quartile;
};

Summary summarize(std::vector<double> values)
{
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return {values[n / 2], values[n / 4], values[(3 * n) / 4]};
}

}  // namespace

int main(int argc, char** argv)
{
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : DEFAULT_ROUNDS;
  std::string display;
  Child server = start_xvfb(&display);
  const std::string path_setting = std::string("PATH=") + (std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin");
  const std::vector<std::string> run_env = {"DISPLAY=" + display, path_setting, "LSQLAB_SCREEN=window",
                                            "LSQLAB_FRAME_LOG=1", "LSQLAB_PNG_DIR=/tmp"};
  const std::vector<std::string> bare_env = {"DISPLAY=" + display, path_setting};
  first_frame_ms(LSQLAB_EXE, run_env);  // once each unmeasured: the libraries in the page cache
  first_frame_ms(BARE_WINDOW_EXE, bare_env);
  std::vector<double> run, bare;
  for (int i = 0; i < rounds; ++i) {
    run.push_back(first_frame_ms(LSQLAB_EXE, run_env));
    bare.push_back(first_frame_ms(BARE_WINDOW_EXE, bare_env));
  }
  stop(&server);
  const Summary r = summarize(run);
  const Summary b = summarize(bare);
  std::printf("first frame under Xvfb, %d interleaved rounds (median, quartiles):\n", rounds);
  std::printf("  lsqlab      %7.1f ms  (%.1f … %.1f)\n", r.median, r.low_quartile, r.high_quartile);
  std::printf("  bare window %7.1f ms  (%.1f … %.1f)\n", b.median, b.low_quartile, b.high_quartile);
  std::printf("  ratio of the medians %.2f×\n", r.median / b.median);
  return 0;
}
