// The whole headless run of lsqlab (png mode, standard input at its end, a temporary work
// directory, reports to /dev/null, both pages written) against the start of an empty
// program (/bin/true), each as fork, exec and wait. Peak memory comes from the child's own
// resource usage (wait4), in KiB.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <initializer_list>
#include <string>

namespace {

struct ChildResult {
  int status = -1;
  long max_rss_kib = 0;
};

ChildResult run_child(const char* path, const char* work_dir, bool lsqlab)
{
  const pid_t pid = fork();
  if (pid < 0)
    std::abort();
  if (pid == 0) {
    const int null_in = open("/dev/null", O_RDONLY);
    const int null_out = open("/dev/null", O_WRONLY);
    dup2(null_in, 0);
    dup2(null_out, 1);
    dup2(null_out, 2);
    if (lsqlab) {
      setenv("LSQLAB_SCREEN", "png", 1);
      setenv("LSQLAB_PNG_DIR", ".", 1);
      if (chdir(work_dir) != 0)
        _exit(126);
    }
    execl(path, path, static_cast<char*>(nullptr));
    _exit(127);
  }
  ChildResult result;
  rusage usage{};
  wait4(pid, &result.status, 0, &usage);
  result.max_rss_kib = usage.ru_maxrss;
  return result;
}

void run_program(benchmark::State& state, const char* path, bool lsqlab)
{
  char work_dir[] = "/tmp/lsqlab-run-bench-XXXXXX";
  if (!mkdtemp(work_dir))
    std::abort();
  long peak = 0;
  for (auto _ : state) {
    const ChildResult child = run_child(path, work_dir, lsqlab);
    if (!WIFEXITED(child.status) || WEXITSTATUS(child.status) != 0) {
      state.SkipWithError("the program did not end with exit code 0");
      break;
    }
    if (child.max_rss_kib > peak)
      peak = child.max_rss_kib;
  }
  state.counters["peak_rss_KiB"] = static_cast<double>(peak);
  for (const char* name : {"lsqlab-page1.png", "lsqlab-page2.png"})
    unlink((std::string(work_dir) + "/" + name).c_str());
  rmdir(work_dir);
}

void BM_empty_program(benchmark::State& state) { run_program(state, "/bin/true", false); }
void BM_headless_run(benchmark::State& state) { run_program(state, LSQLAB_EXE, true); }

}  // namespace

BENCHMARK(BM_empty_program)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_headless_run)->Unit(benchmark::kMicrosecond)->UseRealTime();

BENCHMARK_MAIN();
