// The whole program on a pseudo-terminal: keys at the waits, Ctrl-C, and the terminal's
// settings given back after every way out (normal end, exit codes).
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "pty_run.h"
#include "process.h"

namespace {

struct Step {
  std::function<bool(const std::string&)> ready;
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
      {"Ctrl-C at the first wait", {{at_titled_wait("report 1 of 2"), "\x03"}}, 5},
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
      type_at_every_wait(&run, dir, "\r");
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

std::string title(const std::string& words)
{
  return "\x1b]0;lsqlab — " + words + " — any key continues, Ctrl-C quits\x07";
}

size_t count_of(const std::string& text, const std::string& part)
{
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
    ++count;
  return count;
}

// The terminal's title names each screen where TERM's family keeps a title: the earlier title
// is saved once before the first and given back at the very end. Other terminals get no title
// sequence at all, and neither does a standard output that is not a terminal.
TEST(Terminal, TitleNamesEachScreenWhereTheTerminalHasOne)
{
  const char* const ega_pages[] = {"plot page 1 of 2", "plot page 2 of 2: G (red) and F (yellow)"};
  const char* const hercules_pages[] = {"plot page 1 of 2", "plot page 2 of 2: G (dark) and F (lit)"};
  const struct {
    const char* term;
    const char* adapter;
    bool titled;
  } cases[] = {
      {"xterm-256color", "ega", true}, {"screen", "ega", true},       {"tmux-256color", "ega", true},
      {"rxvt-unicode", "ega", true},   {"alacritty", "ega", true},    {"foot", "ega", true},
      {"xterm-kitty", "ega", true},    {"vte-256color", "ega", true}, {"xterm", "hercules", true},
      {"linux", "ega", false},         {"vt100", "ega", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.term) + ", " + c.adapter);
    const std::string dir = make_temp_dir();
    PtyOptions options;
    options.env = {{"TERM", c.term}, {"LSQLAB_ADAPTER", c.adapter}};
    PtyRun run = start_on_pty(dir, options);
    ASSERT_GT(run.pid, 0);
    type_at_every_wait(&run, dir, "\r");
    wait_for_end(&run);
    ASSERT_EQ(exit_code(run), 0) << run.output;
    const std::string& out = run.output;
    if (c.titled) {
      const char* const* pages = std::string(c.adapter) == "hercules" ? hercules_pages : ega_pages;
      const std::string expected[] = {"\x1b[22;0t" + title("report 1 of 2"), title("report 2 of 2"), title(pages[0]),
                                      title(pages[1])};
      size_t at = 0;
      for (const auto& sequence : expected) {
        at = out.find(sequence, at);
        ASSERT_NE(at, std::string::npos) << sequence << " in " << out;
      }
      EXPECT_EQ(count_of(out, "\x1b[22;0t"), 1u);
      EXPECT_EQ(count_of(out, "\x1b]0;"), 4u);
      const std::string given_back = "\x1b[23;0t";
      EXPECT_TRUE(out.size() > given_back.size() && out.substr(out.size() - given_back.size()) == given_back)
          << "not given back at the end";
    } else {
      EXPECT_EQ(out.find("\x1b]"), std::string::npos);
      EXPECT_EQ(out.find("\x1b[22;0t"), std::string::npos);
      EXPECT_EQ(out.find("\x1b[23;0t"), std::string::npos);
    }
    finish(&run);
    remove_tree(dir);
  }
  // Standard output elsewhere: not one escape byte in the reports.
  RunOptions piped;
  piped.env = {{"TERM", "xterm"}, {"LSQLAB_SCREEN", "png"}, {"LSQLAB_PNG_DIR", make_temp_dir()}};
  const RunResult run = run_lsqlab(piped);
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.out.find('\x1b'), std::string::npos);
  remove_tree(piped.env.back().second);
}

// The keyboard on a terminal, the reports in a file: each wait says on standard error which
// screen waits and what a key does, in the titles' words and in a line that fits 80 columns
// without wrapping (page 2 by its short words), and the file gets the reports byte for byte. A report past the
// file-size limit ends the run with 3 and its line, the terminal given back.
TEST(Terminal, HintLineWhenTheReportsGoElsewhere)
{
  const char* const words[] = {"report 1 of 2", "report 2 of 2", "plot page 1 of 2", "plot page 2 of 2"};
  const std::string expected_report = [] {
    RunOptions piped;
    const std::string dir = make_temp_dir();
    piped.env = {{"LSQLAB_SCREEN", "png"}, {"LSQLAB_PNG_DIR", dir}};
    const std::string out = run_lsqlab(piped).out;
    remove_tree(dir);
    return out;
  }();
  for (const bool limited : {false, true}) {
    SCOPED_TRACE(limited ? "past ulimit -f" : "a file");
    const std::string dir = make_temp_dir();
    RunOptions options;
    options.env = {{"TERM", "xterm"}, {"LSQLAB_SCREEN", "png"}, {"LSQLAB_PNG_DIR", dir}};
    options.work_dir = dir;
    options.on_pty = true;
    options.args = {"-c", std::string(limited ? "ulimit -f 1 && " : "") + "exec \"$0\" > report.txt", LSQLAB_EXE};
    PtyRun run = start_process("/bin/sh", options);
    ASSERT_GT(run.pid, 0);
    for (int wait = 0; wait < 4; ++wait) {
      const std::string hint = "lsqlab: " + std::string(words[wait]) + " — any key continues, Ctrl-C quits\r\n";
      EXPECT_LE(std::count_if(hint.begin(), hint.end() - 2, [](char c) { return (c & 0xC0) != 0x80; }), 79) << hint;
      if (!wait_for_key_wait(&run, [&](const std::string& out) { return out.find(hint) != std::string::npos; }))
        break;  // a lost report ends the run at the first page that cannot be written either
      EXPECT_EQ(count_of(run.output, "lsqlab: report"), static_cast<size_t>(std::min(wait + 1, 2)));
      ASSERT_EQ(write(run.master, "\r", 1), 1);
    }
    const int status = wait_for_end(&run);
    ASSERT_TRUE(WIFEXITED(status)) << run.output;
    if (limited) {
      EXPECT_EQ(WEXITSTATUS(status), 3);
      EXPECT_NE(run.output.find("lsqlab: cannot write standard output: File too large\r\n"), std::string::npos)
          << run.output;
    } else {
      EXPECT_EQ(WEXITSTATUS(status), 0) << run.output;
      EXPECT_EQ(read_file(dir + "/report.txt"), expected_report);
      EXPECT_EQ(count_of(run.output, "any key continues"), 4u);
    }
    expect_settings_restored(run);
    finish(&run);
    remove_tree(dir);
  }
}

// On a terminal each plot-page wait shows one line under the table naming the page and its
// file, so that the screen changes at every wait; the table stays whole on 80×25, and the
// "page written" notes are not repeated at the end.
TEST(Terminal, PlotPageWaitsShowALineNamingThePageFile)
{
  const std::string dir = make_temp_dir();
  PtyRun run = start_on_pty(dir);
  ASSERT_GT(run.pid, 0);
  const std::string lines[] = {
      "\r\x1b"
      "7lsqlab: plot page 1 of 2 written to " +
          dir + "/lsqlab-page1.png \u2014 any key continues, Ctrl-C quits\x1b[K",
      "\x1b"
      "8\x1b[J\x1b"
      "7lsqlab: plot page 2 of 2: G (red) and F (yellow) written to " +
          dir + "/lsqlab-page2.png \u2014 any key continues, Ctrl-C quits\x1b[K",
  };
  const auto shows = [](const std::string& line) {
    return [line](const std::string& out) { return out.find(line) != std::string::npos; };
  };
  for (const auto& ready : std::vector<std::function<bool(const std::string&)>>{at_first_wait, at_table_wait,
                                                                                shows(lines[0]), shows(lines[1])}) {
    ASSERT_TRUE(wait_for_key_wait(&run, ready)) << run.output;
    ASSERT_EQ(write(run.master, "\r", 1), 1);
  }
  ASSERT_EQ(wait_for_end(&run), 0);
  EXPECT_EQ(count_of(run.output, "lsqlab: plot page"), 2u) << run.output;
  EXPECT_EQ(run.output.find("page written"), std::string::npos) << run.output;
  const size_t table = run.output.rfind("\x1b[H\x1b[2J");
  const size_t first = run.output.find(lines[0]);
  ASSERT_NE(table, std::string::npos);
  ASSERT_LT(table, first);
  // The table fits 25 rows with the line under it, and the second line takes the first one's
  // place: nothing but the line's own wrap moves the table.
  EXPECT_LE(count_of(run.output.substr(table, first - table), "\n"), 24u);
  EXPECT_EQ(count_of(run.output.substr(first), "\n"), 1u) << "only the line end after the last line";
  finish(&run);
  remove_tree(dir);
}

// Up to `columns` characters of a UTF-8 line.
std::string first_columns(const std::string& line, size_t columns)
{
  size_t bytes = 0, seen = 0;
  while (bytes < line.size() && seen < columns) {
    ++seen;
    ++bytes;
    while (bytes < line.size() && (static_cast<unsigned char>(line[bytes]) & 0xC0) == 0x80)
      ++bytes;
  }
  return line.substr(0, bytes);
}

// A resize at a wait draws the kept text screen again, cut to the new size: the rows down to
// the cursor's that fit, each cut to the new width, and the cursor where it was.
TEST(Terminal, ResizeDrawsTheScreenAgainCutToTheNewSize)
{
  const std::string dir = make_temp_dir();
  PtyRun run = start_on_pty(dir);
  ASSERT_GT(run.pid, 0);
  ASSERT_TRUE(wait_for_key_wait(&run, at_first_wait));
  ASSERT_EQ(write(run.master, "\r", 1), 1);
  ASSERT_TRUE(wait_for_key_wait(&run, at_table_wait));
  const size_t clear = run.output.rfind("\x1b[H\x1b[2J");
  ASSERT_NE(clear, std::string::npos);
  std::vector<std::string> rows;  // the table's screen as written: rows ended by the pty's \r\n
  {
    const std::string screen = run.output.substr(clear + 7, run.output.rfind("\x1b]0;") - clear - 7);
    size_t from = 0;
    for (size_t end = screen.find("\r\n"); end != std::string::npos; end = screen.find("\r\n", from)) {
      rows.push_back(screen.substr(from, end - from));
      from = end + 2;
    }
    rows.push_back(screen.substr(from));  // the cursor's row
  }
  ASSERT_LE(rows.size(), 25u);
  constexpr int ROWS = 12, COLUMNS = 40;
  const size_t before = run.output.size();
  const winsize small = {ROWS, COLUMNS, 0, 0};
  ASSERT_EQ(ioctl(run.master, TIOCSWINSZ, &small), 0);  // SIGWINCH to the program
  const size_t first = rows.size() > ROWS ? rows.size() - ROWS : 0;
  std::string expected = "\x1b[2J";
  for (size_t r = first; r < rows.size(); ++r)
    expected += "\x1b[" + std::to_string(r - first + 1) + ";1H" + first_columns(rows[r], COLUMNS);
  expected += "\x1b[" + std::to_string(rows.size() - first) + ";1H";
  ASSERT_TRUE(wait_for_key_wait(&run, [&](const std::string& out) { return out.size() >= before + expected.size(); }));
  EXPECT_EQ(run.output.substr(before), expected);
  ASSERT_NO_FATAL_FAILURE(expect_ctrl_c_ends_with_five(&run));
  finish(&run);
  remove_tree(dir);
}

}  // namespace
