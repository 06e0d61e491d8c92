// The whole program on a pseudo-terminal: keys at the waits, Ctrl-C, and the terminal's
// settings given back after every way out (normal end, exit codes).
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "pty_run.h"
#include "process.h"

namespace {

struct Step {
  bool (*ready)(const std::string&);
  std::string keys;
};

struct Script {
  const char* what;
  std::vector<Step> steps;
  int exit_code;
};

TEST(Terminal, KeysAtTheWaitsAndSettingsRestored)
{
  const Script scripts[] = {
      {"Ctrl-C at the first wait", {{at_first_wait, "\x03"}}, 5},
      {"arrow, letter, Enter and F1 run to the end",
       {{at_first_wait, "\x1b[A"}, {at_table_wait, "~"}, {at_page1_wait, "\r"}, {at_page2_wait, "\x1bOP"}},
       0},
      {"Ctrl-C at a plot page", {{at_first_wait, "a"}, {at_table_wait, "b"}, {at_page1_wait, "\x03"}}, 5},
      {"Ctrl-Z is a key, not a stop", {{at_first_wait, "\x1a"}, {at_table_wait, "\x03"}}, 5},
  };
  for (const auto& script : scripts) {
    SCOPED_TRACE(script.what);
    const std::string dir = make_temp_dir();
    PtyRun run = start_on_pty(dir);
    ASSERT_GT(run.pid, 0);
    size_t written_before_last_key = 0;
    for (const auto& step : script.steps) {
      ASSERT_TRUE(wait_for_key_wait(&run, step.ready)) << run.output;
      written_before_last_key = run.output.size();
      ASSERT_EQ(write(run.master, step.keys.data(), step.keys.size()), static_cast<ssize_t>(step.keys.size()));
    }
    const int status = wait_for_end(&run);
    ASSERT_TRUE(WIFEXITED(status)) << run.output;
    EXPECT_EQ(WEXITSTATUS(status), script.exit_code) << run.output;
    if (script.exit_code == 5 && script.steps.size() == 1) {
      EXPECT_EQ(run.output.substr(written_before_last_key), "\x1b[23;0t");  // only the title given back
    }
    EXPECT_EQ(run.output.find('~'), std::string::npos) << "a key was echoed";
    if (script.exit_code == 0) {
      EXPECT_NE(run.output.find("\x1b[H\x1b[2J"), std::string::npos) << "the table's screen was cleared";
    }
    expect_settings_restored(run);
    finish(&run);
    remove_tree(dir);
  }
}

// A dumb terminal (TERM unset, empty or "dumb") gets no escape sequence: neither the table's
// clearing nor the shortage banner's.
TEST(Terminal, DumbTerminalGetsNoEscapeSequence)
{
  struct DumbCase {
    const char* what;
    PtyOptions options;
    int exit_code;
  };
  PtyOptions unset;
  unset.env = {};
  unset.unset_env = {"TERM"};
  PtyOptions empty;
  empty.env = {{"TERM", ""}};
  PtyOptions dumb;
  dumb.env = {{"TERM", "dumb"}};
  PtyOptions dumb_shortage;
  dumb_shortage.env = {{"TERM", "dumb"}, {"LSQLAB_HEAP_FAIL_AT", "3"}};
  const DumbCase cases[] = {
      {"TERM unset", unset, 0},
      {"TERM empty", empty, 0},
      {"TERM=dumb", dumb, 0},
      {"TERM=dumb, shortage banner", dumb_shortage, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string dir = make_temp_dir();
    PtyRun run = start_on_pty(dir, c.options);
    ASSERT_GT(run.pid, 0);
    if (c.exit_code == 0) {
      // No title tells the plot pages apart here: their pictures, written before each wait, do.
      const auto page_written = [&](int page) {
        return [&dir, page](const std::string&) {
          return std::filesystem::exists(dir + "/lsqlab-page" + std::to_string(page) + ".png");
        };
      };
      const std::function<bool(const std::string&)> waits[] = {at_first_wait, at_table_wait, page_written(1),
                                                               page_written(2)};
      for (const auto& ready : waits) {
        ASSERT_TRUE(wait_for_key_wait(&run, ready)) << run.output;
        ASSERT_EQ(write(run.master, "\r", 1), 1);
      }
    }
    const int status = wait_for_end(&run);
    ASSERT_TRUE(WIFEXITED(status)) << run.output;
    EXPECT_EQ(WEXITSTATUS(status), c.exit_code) << run.output;
    EXPECT_FALSE(run.output.empty());  // the reports, or the banner
    EXPECT_EQ(run.output.find('\x1b'), std::string::npos) << run.output;
    finish(&run);
    remove_tree(dir);
  }
}

}  // namespace
