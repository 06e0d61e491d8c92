// The whole headless run of lsqlab against two yardsticks, as whole processes:
//   run    lsqlab with LSQLAB_SCREEN=png and the picture form asked for (raw unless told),
//          pictures into a temporary work directory, standard input /dev/null, standard
//          output and error /dev/null;
//   empty  an empty statically linked C program (bench/empty_static.c);
//   floor  the job's unavoidable work alone (bench/job_floor.c), sized from a first run.
// The three run in interleaved rounds (run, empty, floor, run, ...), each spawned and reaped
// with wait4; the table gives the median and quartiles of the wall time, the peak resident
// memory (ru_maxrss) and the ratios of the medians.
//   cmake -S . -B build-bench -DLSQLAB_BENCH=ON
//   cmake --build build-bench -j8 --target run_bench
//   build-bench/bench/run_bench [rounds, default 31] [raw|display, default raw]
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace {

// Two EGA pages of four planes, 80 bytes by 350 rows each: the memory the floor touches.
constexpr long DISPLAY_BYTES = 2L * 4 * 80 * 350;
constexpr int DEFAULT_ROUNDS = 31;

struct Sample {
  double micros = 0.0;
  long max_rss_kib = 0;
};

[[noreturn]] void fail(const std::string& what)
{
  std::fprintf(stderr, "run_bench: %s\n", what.c_str());
  std::exit(1);
}

double now_micros()
{
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

// Runs argv[0] in the work directory with stdin /dev/null, stdout into out_path, stderr
// /dev/null and a fixed environment; fails unless it exits with code 0. A plain fork, not
// posix_spawn: a child sharing the parent's memory until exec would report the parent's
// resident size as its own peak.
Sample spawn_and_wait(const std::vector<std::string>& args, const char* out_path, char* form_setting)
{
  static char screen[] = "LSQLAB_SCREEN=png";
  static char png_dir[] = "LSQLAB_PNG_DIR=.";
  char* env[] = {screen, png_dir, form_setting, nullptr};
  std::vector<char*> argv;
  for (const std::string& a : args)
    argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  const double start = now_micros();
  const pid_t pid = fork();
  if (pid < 0)
    fail("cannot fork");
  if (pid == 0) {
    const int in = open("/dev/null", O_RDONLY);
    const int out = open(out_path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open("/dev/null", O_WRONLY);
    if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0)
      _exit(126);
    execve(argv[0], argv.data(), env);
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid)
    fail("lost the child " + args[0]);
  Sample s;
  s.micros = now_micros() - start;
  s.max_rss_kib = usage.ru_maxrss;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    fail(args[0] + " did not end with exit code 0");
  return s;
}

long file_size(const char* path)
{
  struct stat st {};
  if (stat(path, &st) != 0)
    fail(std::string("no file ") + path);
  return static_cast<long>(st.st_size);
}

struct Summary {
  double q1, median, q3;
  long peak_rss_kib;
};

Summary summarise(std::vector<Sample> samples)
{
  std::sort(samples.begin(), samples.end(), [](const Sample& a, const Sample& b) { return a.micros < b.micros; });
  const size_t n = samples.size();
  long peak = 0;
  for (const Sample& s : samples)
    peak = std::max(peak, s.max_rss_kib);
  return {samples[n / 4].micros, samples[n / 2].micros, samples[(3 * n) / 4].micros, peak};
}

}  // namespace

int main(int argc, char** argv)
{
  const int rounds = argc > 1 ? std::atoi(argv[1]) : DEFAULT_ROUNDS;
  if (rounds < 1)
    fail("rounds must be a positive number");
  const std::string form = argc > 2 ? argv[2] : "raw";
  if (form != "raw" && form != "display")
    fail("the picture form is raw or display");
  std::string form_setting = "LSQLAB_PNG_FORM=" + form;
  char work_dir[] = "/tmp/lsqlab-run-bench-XXXXXX";
  if (!mkdtemp(work_dir) || chdir(work_dir) != 0)
    fail("cannot make a work directory");

  // A first run sizes the floor's report and pictures and leaves the pictures in place,
  // so every timed round of both replaces existing files.
  const std::vector<std::string> run = {LSQLAB_EXE};
  spawn_and_wait(run, "report.txt", form_setting.data());
  const std::vector<std::string> floor = {
      JOB_FLOOR_EXE, std::to_string(DISPLAY_BYTES), std::to_string(file_size("report.txt")),
      std::to_string(file_size("lsqlab-page1.png")), std::to_string(file_size("lsqlab-page2.png"))};
  const std::vector<std::string> empty = {EMPTY_STATIC_EXE};
  const std::vector<std::string>* programs[3] = {&run, &empty, &floor};
  const char* names[3] = {"run", "empty", "floor"};

  std::vector<Sample> samples[3];
  for (int r = 0; r < rounds; ++r)
    for (int p = 0; p < 3; ++p)
      samples[p].push_back(spawn_and_wait(*programs[p], "/dev/null", form_setting.data()));

  Summary summary[3];
  for (int p = 0; p < 3; ++p)
    summary[p] = summarise(samples[p]);
  std::printf("%d interleaved rounds, %s pictures; wall time per process in microseconds\n", rounds, form.c_str());
  std::printf("%-6s %10s %10s %10s %14s\n", "", "q1", "median", "q3", "peak RSS KiB");
  for (int p = 0; p < 3; ++p)
    std::printf("%-6s %10.0f %10.0f %10.0f %14ld\n", names[p], summary[p].q1, summary[p].median, summary[p].q3,
                summary[p].peak_rss_kib);
  std::printf("run / empty %.2f   run / floor %.2f   floor / empty %.2f\n", summary[0].median / summary[1].median,
              summary[0].median / summary[2].median, summary[2].median / summary[1].median);

  for (const char* name : {"report.txt", "lsqlab-page1.png", "lsqlab-page2.png"})
    unlink(name);
  if (chdir("/") != 0 || rmdir(work_dir) != 0)
    fail(std::string("cannot remove ") + work_dir);
}
