/*
 * Drives lsqlab on a pseudo-terminal as someone at the keyboard would. start_on_pty turns
 * PtyOptions into RunOptions; the waits then hand a condition to wait_until, which reads output
 * between checks until the condition holds, the program ends or the deadline passes. Keys go in
 * through the master and settings are read back through the slave, so settings must be checked
 * before finish closes both.
 */
#include "pty_run.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>

PtyRun start_on_pty(const std::string& dir, const PtyOptions& options)
{
  RunOptions run;
  run.env = options.env;
  // Added after options.env, and exec_program sets the pairs in order with overwriting, so these
  // two win over entries of the same name.
  run.env.emplace_back("LSQLAB_SCREEN", options.screen);
  run.env.emplace_back("LSQLAB_PNG_DIR", dir);
  run.unset_env = options.unset_env;
  run.work_dir = dir;
  run.on_pty = true;
  run.job_control = options.job_control;
  run.no_core_dump = true;
  if (options.wrapper.empty())
    return start_process(LSQLAB_EXE, run);
  // exec_program supplies argv[0] from the path, so the wrapper's own name is left out here:
  // {"sh", "run.sh"} starts sh with run.sh and the lsqlab path as arguments.
  run.args.assign(options.wrapper.begin() + 1, options.wrapper.end());
  run.args.push_back(LSQLAB_EXE);
  return start_process(options.wrapper.front(), run);
}

bool in_raw_mode(const PtyRun& run)
{
  termios now{};
  tcgetattr(run.slave, &now);
  return !(now.c_lflag & ICANON) && !(now.c_lflag & ECHO) && !(now.c_lflag & ISIG);
}

bool wait_for_key_wait(PtyRun* run, const std::function<bool(const std::string&)>& ready)
{
  // What was written first: a wait's words come out before its raw mode, so raw mode seen after
  // them is that wait's, never the previous one's.
  return wait_until(run, [&](const Process& p) { return ready(p.output) && in_raw_mode(p); });
}

namespace {

// A line's hexadecimal signal mask from /proc/<pid>/status ("SigPnd:", "ShdPnd:").
unsigned long long status_mask(const std::string& status, const std::string& field)
{
  const size_t at = status.find(field);
  // A missing field counts as an empty mask; stoull skips the tab after the colon and stops at the
  // line's end.
  return at == std::string::npos ? 0 : std::stoull(status.substr(at + field.size()), nullptr, 16);
}

}  // namespace

bool wait_for_signal_taken(PtyRun* run, int signal_number)
{
  const std::string proc = "/proc/" + std::to_string(run->pid);
  // Signal n is bit n - 1 of the mask: SIGTERM, 15, gives 1 << 14 = 0x4000.
  const unsigned long long bit = 1ull << (signal_number - 1);
  return wait_until(run, [&](const Process&) {
    const std::string status = read_file(proc + "/status");
    const std::string stat = read_file(proc + "/stat");
    // The command name stands in parentheses and may hold some itself, so the last ") " is the one
    // before the state letter.
    const size_t state = stat.rfind(") ");
    return !status.empty() && !((status_mask(status, "SigPnd:") | status_mask(status, "ShdPnd:")) & bit) &&
           state != std::string::npos && stat[state + 2] == 'S';
  });
}

bool wait_for_group_stopped(PtyRun* run)
{
  const pid_t group = getpgid(run->pid);
  return wait_until(run, [group](const Process&) {
    int members = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
      const std::string stat = read_file(entry.path().string() + "/stat");
      const size_t end = stat.rfind(") ");
      if (end == std::string::npos)
        continue;
      char state = 0;
      int parent = 0, process_group = 0;
      // After the name come state, parent and process group: ") T 100 200" gives T, 100 and 200.
      if (std::sscanf(stat.c_str() + end + 2, "%c %d %d", &state, &parent, &process_group) != 3 ||
          process_group != group)
        continue;
      // One member not yet stopped fails this check only; wait_until scans /proc again.
      if (state != 'T')
        return false;
      ++members;
    }
    return members > 0;
  });
}

int wait_for_end(PtyRun* run)
{
  wait_for_exit(run);
  if (run->killed_at_deadline)
    ADD_FAILURE() << "the program did not end";
  return run->status;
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

void expect_ctrl_c_ends_with_five(PtyRun* run)
{
  // With ISIG off the terminal passes byte 3 on as a key; with it on the same byte would raise
  // SIGINT, so the run must already be in a key wait.
  ASSERT_EQ(write(run->master, "\x03", 1), 1);
  const int status = wait_for_end(run);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by " << strsignal(WTERMSIG(status)) << run->output;
  EXPECT_EQ(WEXITSTATUS(status), 5);
  expect_settings_restored(*run);
}

// Unlike wait_for_end, records no test failure when the program had to be killed.
void finish(PtyRun* run)
{
  wait_for_exit(run);
  close_terminal(run);
}

bool at_first_wait(const std::string&) { return true; }
std::function<bool(const std::string&)> at_titled_wait(const std::string& words)
{
  const std::string title = "\x1b]0;lsqlab \u2014 " + words + " \u2014 any key continues, Ctrl-C quits\a";
  return [title](const std::string& out) { return out.find(title) != std::string::npos; };
}
bool at_table_wait(const std::string& out)
{
  const size_t header = out.find("G(x)");
  return header != std::string::npos && out.find("10.0", header) != std::string::npos;
}
bool at_page1_wait(const std::string& out) { return out.find("plot page 1 of 2") != std::string::npos; }
bool at_page2_wait(const std::string& out) { return out.find("plot page 2 of 2") != std::string::npos; }

std::function<bool(const std::string&)> at_page_written(const std::string& dir, int page)
{
  const std::string picture = dir + "/lsqlab-page" + std::to_string(page) + ".png";
  return [picture](const std::string&) { return access(picture.c_str(), F_OK) == 0; };
}

void type_at_every_wait(PtyRun* run, const std::string& dir, const std::string& key)
{
  const std::function<bool(const std::string&)> waits[] = {at_first_wait, at_table_wait, at_page_written(dir, 1),
                                                           at_page_written(dir, 2)};
  // Output only grows, so a text condition once met stays met; the order of the list makes each
  // key wait for newer evidence than the one before.
  for (const auto& ready : waits) {
    if (!wait_for_key_wait(run, ready) ||
        write(run->master, key.data(), key.size()) != static_cast<ssize_t>(key.size()))
      return;
  }
}
