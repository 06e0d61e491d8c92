// The terminal as the screen, on a pseudo-terminal that plays each kind of terminal: it answers
// the program's queries (or not), keys are pressed at the waits, and what the program sends is
// decoded (sixel by sixel2png, kitty graphics and inline images as their PNG) and compared with
// the page's own file: 4:3, inside the pixel area above the status line, the page's colour at
// the centre of every page pixel, on both adapters and both pages. Terminals without pictures
// get the wait's line under the text instead.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "process.h"
#include "pty_run.h"
#include "terminal_pictures.h"

namespace {

enum class Shows { line, sixel, kitty, inline_image };

struct FakeTerminal {
  const char* what;
  std::string term;
  std::vector<std::pair<std::string, std::string>> env;
  winsize size;        // cells, and pixels where the kernel keeps them
  std::string answer;  // written once the queries have come; "" for a silent terminal
  Shows shows;
  uint32_t width, height;  // its pixel area, as the program can learn it
};

const std::string SIXEL_ANSWERS = "\x1b[4;600;800t\x1b[6;20;10t\x1b[?63;1;2;4;6;9;15;22c";

// clang-format off
const FakeTerminal TERMINALS[] = {
  {"xterm -ti vt340: sixel, its size from CSI 14 t", "xterm", {}, {30, 80, 0, 0}, SIXEL_ANSWERS, Shows::sixel, 800, 600},
  {"foot: sixel, its size from the kernel", "foot", {}, {40, 100, 1000, 800}, "\x1b[?62;4;22c", Shows::sixel, 1000, 800},
  {"a huge one: the sixel picture clamped to 4096 across", "foot", {}, {200, 600, 65000, 60000}, "\x1b[?62;4c",
   Shows::sixel, 65000, 60000},
  {"kitty", "xterm-kitty", {}, {40, 120, 1200, 800}, "\x1b_Gi=31;OK\x1b\\\x1b[4;800;1200t\x1b[?62;c", Shows::kitty,
   1200, 800},
  {"WezTerm by its environment: inline images", "xterm-256color", {{"TERM_PROGRAM", "WezTerm"}}, {50, 160, 1600, 1000},
   "\x1b[?65;1;9c", Shows::inline_image, 1600, 1000},
  {"a plain xterm", "xterm", {}, {25, 80, 0, 0}, "\x1b[?64;1;2;6;9;15;18;21;22c", Shows::line, 0, 0},
  {"tmux", "screen-256color", {{"TERM_PROGRAM", "tmux"}}, {25, 80, 0, 0}, "\x1b[?1;2c", Shows::line, 0, 0},
  {"the linux console", "linux", {}, {25, 80, 0, 0}, "\x1b[?6c", Shows::line, 0, 0},
  {"silent", "xterm", {}, {25, 80, 0, 0}, "", Shows::line, 0, 0},
  {"garbage that never ends", "xterm", {}, {25, 80, 0, 0}, "\x1b[4;-5;99999999999t\x1b_Gi=31;OK\x1b[?63;4c",
   Shows::line, 0, 0},
};
// clang-format on

// The fake terminal whose description starts with what.
const FakeTerminal& terminal_named(const std::string& what)
{
  for (const FakeTerminal& terminal : TERMINALS)
    if (std::string(terminal.what).starts_with(what))
      return terminal;
  std::abort();
}

size_t occurrences(const std::string& text, const std::string& part)
{
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
    ++count;
  return count;
}

size_t characters(const std::string& text)
{
  size_t count = 0;
  for (const char c : text)
    count += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
  return count;
}

// The first count characters of a UTF-8 text.
std::string first_characters(const std::string& text, size_t count)
{
  size_t bytes = 0;
  for (size_t seen = 0; bytes < text.size() && seen < count; ++seen) {
    ++bytes;
    while (bytes < text.size() && (static_cast<unsigned char>(text[bytes]) & 0xC0) == 0x80)
      ++bytes;
  }
  return text.substr(0, bytes);
}

struct Options {
  const char* adapter = "ega";
  std::string screen = "auto";
  bool job_control = false;
};

PtyRun start_fake(const FakeTerminal& terminal, const std::string& dir, const Options& o = {})
{
  PtyOptions options;
  options.screen = o.screen;
  options.job_control = o.job_control;
  options.env = {{"TERM", terminal.term}, {"LSQLAB_ADAPTER", o.adapter}, {"LSQLAB_PNG_FORM", "raw"}};
  options.env.insert(options.env.end(), terminal.env.begin(), terminal.env.end());
  options.unset_env = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "TERM_PROGRAM", "LC_TERMINAL"};
  for (const auto& [name, value] : terminal.env)
    std::erase(options.unset_env, name);
  PtyRun run = start_on_pty(dir, options);
  if (run.pid > 0)
    ioctl(run.master, TIOCSWINSZ, &terminal.size);
  return run;
}

// Through the two text waits to the queries of the first plot page, then the terminal's answer
// (or none), written together with what was typed ahead of it and after it.
// The Linux console is not asked: it shows no pictures, and a query it does not know shows as text.
bool asked(const FakeTerminal& terminal) { return terminal.term != "linux"; }

void answer_queries(PtyRun* run, const FakeTerminal& terminal, const std::string& before = "",
                    const std::string& after = "")
{
  ASSERT_TRUE(wait_for_key_wait(run, at_first_wait)) << run->output;
  ASSERT_EQ(write(run->master, "\r", 1), 1);
  ASSERT_TRUE(wait_for_key_wait(run, at_table_wait)) << run->output;
  ASSERT_EQ(write(run->master, "\r", 1), 1);
  if (!asked(terminal))
    return;
  ASSERT_TRUE(wait_for_text(run, "\x1b[c")) << run->output;
  const std::string typed = before + terminal.answer + after;
  if (!typed.empty()) {
    ASSERT_EQ(write(run->master, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
  }
}

std::string status_words(int page, const char* adapter)
{
  if (page == 1)
    return "lsqlab: plot page 1 of 2";
  return std::string("lsqlab: plot page 2 of 2: G (") +
         (std::string(adapter) == "ega" ? "red) and F (yellow)" : "dark) and F (lit)");
}

// The wait of plot page `page`: its status line has come whole (up to the erase that ends
// it), after the queries.
std::function<bool(const std::string&)> at_plot_page(int page, const char* adapter)
{
  const std::string words = status_words(page, adapter);
  return [words](const std::string& out) {
    const size_t line = out.find(words);
    return line != std::string::npos && out.find("\x1b[K", line) != std::string::npos;
  };
}

// A run through its text waits and the answers, to the wait at EGA plot page 1.
void answer_up_to_plot_page_1(PtyRun* run, const FakeTerminal& terminal)
{
  ASSERT_GT(run->pid, 0);
  ASSERT_NO_FATAL_FAILURE(answer_queries(run, terminal));
  ASSERT_TRUE(wait_for_key_wait(run, at_plot_page(1, "ega"))) << run->output;
}

// The picture last drawn, decoded, compared with the page's file: 4:3 within 3 %, inside the
// pixel area less one text row, the page's colours at the centres of its pixels.
void expect_page_shown(const std::string& out, const FakeTerminal& terminal, const std::string& page_file)
{
  const PngImage page = read_png(page_file);
  ASSERT_TRUE(page.ok && page.has_palette) << page.error;
  const uint32_t row_height = terminal.height / terminal.size.ws_row;
  const uint32_t cell_width = terminal.width / terminal.size.ws_col;
  PngImage shown;
  int tolerance = 0;
  if (terminal.shows == Shows::sixel) {
    shown = decode_sixel(last_sixel(out));
    ASSERT_TRUE(shown.ok) << shown.error;
    EXPECT_NEAR(static_cast<double>(shown.width) / shown.height, 4.0 / 3.0, 0.04);
    EXPECT_LE(static_cast<uint32_t>(shown.width), terminal.width);
    EXPECT_LE(static_cast<uint32_t>(shown.height), terminal.height - row_height);
    tolerance = 2;  // sixel gives each primary in per cent
  } else {
    const SentPng sent = terminal.shows == Shows::kitty ? last_kitty_png(out) : last_inline_png(out);
    ASSERT_FALSE(sent.png.empty());
    const double shape = static_cast<double>(sent.columns * cell_width) / (sent.rows * row_height);
    EXPECT_NEAR(shape, 4.0 / 3.0, 0.04);
    EXPECT_LE(static_cast<uint32_t>(sent.rows), terminal.size.ws_row - 1u);
    EXPECT_LE(static_cast<uint32_t>(sent.columns), terminal.size.ws_col);
    shown = read_png_bytes(sent.png);
    ASSERT_TRUE(shown.ok) << shown.error;
  }
  std::vector<uint32_t> palette(page.palette.begin(), page.palette.end());
  std::string mismatch;
  EXPECT_EQ(page_mismatches(shown, page.indices, page.width, page.height, palette.data(), tolerance, &mismatch), 0)
      << mismatch;
}

TEST(ScreenTerminal, EachTerminalShowsThePagesOrTheWaitsLine)
{
  for (const FakeTerminal& terminal : TERMINALS)
    for (const char* adapter : {"ega", "hercules"}) {
      SCOPED_TRACE(std::string(terminal.what) + ", " + adapter);
      const std::string dir = make_temp_dir();
      PtyRun run = start_fake(terminal, dir, {adapter});
      ASSERT_GT(run.pid, 0);
      ASSERT_NO_FATAL_FAILURE(answer_queries(&run, terminal));
      for (const int page : {1, 2}) {
        ASSERT_TRUE(wait_for_key_wait(&run, at_plot_page(page, adapter))) << run.output;
        const std::string file = dir + "/lsqlab-page" + std::to_string(page) + ".png";
        // The line names the file; under a picture, where the whole line does not fit the
        // terminal's width, it goes without the file, cut short of the last column.
        const std::string what = " \u2014 any key continues, Ctrl-C quits";
        const std::string line = status_words(page, adapter) + " written to " + file + what;
        const size_t room = terminal.size.ws_col - 1u;
        const std::string shown = terminal.shows == Shows::line || characters(line) <= room
                                      ? line
                                      : first_characters(status_words(page, adapter) + what, room);
        EXPECT_NE(run.output.find(shown), std::string::npos) << shown;
        EXPECT_TRUE(read_png(file).ok);
        if (terminal.shows == Shows::line)
          EXPECT_EQ(run.output.find("\x1b[?1049h"), std::string::npos) << "no picture screen";
        else
          ASSERT_NO_FATAL_FAILURE(expect_page_shown(run.output, terminal, file));
        ASSERT_EQ(write(run.master, "\r", 1), 1);
      }
      ASSERT_EQ(wait_for_end(&run), 0) << run.output;
      EXPECT_EQ(occurrences(run.output, "\x1b[c"), asked(terminal) ? 1u : 0u) << "asked once, or not at all";
      if (!asked(terminal)) {
        EXPECT_EQ(run.output.find("\x1b_G"), std::string::npos) << "no kitty query";
      }
      if (terminal.shows != Shows::line) {
        const size_t left = run.output.rfind("\x1b[?1049l");
        EXPECT_NE(left, std::string::npos);
        EXPECT_GT(left, run.output.rfind(status_words(2, adapter)));
        if (terminal.shows == Shows::kitty) {
          EXPECT_NE(run.output.find("\x1b_Ga=d,d=I,i=31", run.output.rfind("\x1b_Ga=T")), std::string::npos);
        }
      }
      expect_settings_restored(run);
      finish(&run);
      remove_tree(dir);
    }
}

// A resize at a plot page draws it again at the new size: the kernel's new pixels, or the
// cell's pixels the terminal gave, times the new cells.
TEST(ScreenTerminal, AResizeDrawsThePageAgainAtTheNewSize)
{
  for (const FakeTerminal& terminal : {terminal_named("xterm -ti vt340"), terminal_named("foot")}) {
    SCOPED_TRACE(terminal.what);
    const std::string dir = make_temp_dir();
    PtyRun run = start_fake(terminal, dir);
    ASSERT_NO_FATAL_FAILURE(answer_up_to_plot_page_1(&run, terminal));
    FakeTerminal resized = terminal;
    resized.size.ws_row = static_cast<unsigned short>(terminal.size.ws_row * 5 / 4);
    resized.size.ws_col = static_cast<unsigned short>(terminal.size.ws_col * 5 / 4);
    resized.size.ws_xpixel = static_cast<unsigned short>(terminal.size.ws_xpixel * 5 / 4);
    resized.size.ws_ypixel = static_cast<unsigned short>(terminal.size.ws_ypixel * 5 / 4);
    resized.width = terminal.width * 5 / 4;
    resized.height = terminal.height * 5 / 4;
    const size_t before = run.output.size();
    ASSERT_EQ(ioctl(run.master, TIOCSWINSZ, &resized.size), 0);  // SIGWINCH to the program
    ASSERT_TRUE(wait_for_key_wait(&run, [&](const std::string& out) {
      return out.find(status_words(1, "ega"), out.find("\x1b\\", out.find("\x1bP", before))) != std::string::npos;
    })) << run.output;
    const PngImage shown = decode_sixel(last_sixel(run.output));
    ASSERT_TRUE(shown.ok);
    EXPECT_LE(static_cast<uint32_t>(shown.width), resized.width);
    EXPECT_GT(static_cast<uint32_t>(shown.width), terminal.width) << "as large as fits now";
    ASSERT_NO_FATAL_FAILURE(expect_page_shown(run.output, resized, dir + "/lsqlab-page1.png"));
    ASSERT_NO_FATAL_FAILURE(expect_ctrl_c_ends_with_five(&run));
    finish(&run);
    remove_tree(dir);
  }
}

// Without pictures, a resize at a plot page draws the text screen again and the wait's line
// under it.
TEST(ScreenTerminal, AResizeWithoutPicturesDrawsTheWaitsLineAgain)
{
  const FakeTerminal& terminal = terminal_named("a plain xterm");
  const std::string dir = make_temp_dir();
  PtyRun run = start_fake(terminal, dir);
  ASSERT_NO_FATAL_FAILURE(answer_up_to_plot_page_1(&run, terminal));
  const size_t before = run.output.size();
  const winsize larger = {30, 100, 0, 0};
  ASSERT_EQ(ioctl(run.master, TIOCSWINSZ, &larger), 0);  // SIGWINCH to the program
  const std::string line = "\r" + status_words(1, "ega") + " written to " + dir + "/lsqlab-page1.png";
  ASSERT_TRUE(wait_for_text(&run, line, before)) << run.output.substr(before);
  const size_t cleared = run.output.find("\x1b[2J", before);
  EXPECT_LT(cleared, run.output.find(line, before)) << "the text screen first, the line under it";
  ASSERT_NO_FATAL_FAILURE(expect_ctrl_c_ends_with_five(&run));
  finish(&run);
  remove_tree(dir);
}

// Ctrl-Z at a plot page gives the shell its text screen (the picture's screen left); fg draws
// the page again. Ctrl-C there ends the run with 5, the picture taken off, the terminal restored.
TEST(ScreenTerminal, StopAndContinueDrawAgainAndCtrlCTakesThePictureOff)
{
  const FakeTerminal& terminal = terminal_named("xterm -ti vt340");
  const std::string dir = make_temp_dir();
  PtyRun run = start_fake(terminal, dir, {"ega", "auto", true});
  ASSERT_NO_FATAL_FAILURE(answer_up_to_plot_page_1(&run, terminal));
  const size_t before_stop = run.output.size();
  ASSERT_EQ(write(run.master, "\x1a", 1), 1);  // Ctrl-Z
  ASSERT_TRUE(wait_for_group_stopped(&run));
  ASSERT_TRUE(wait_for_text(&run, "\x1b[?1049l", before_stop)) << "the text screen given back for the stop";
  expect_settings_restored(run);
  const size_t before_continue = run.output.size();
  kill(-getpgid(run.pid), SIGCONT);
  ASSERT_TRUE(wait_for_key_wait(&run, [&](const std::string& out) {
    const size_t drawn = out.find("\x1bP", before_continue);
    return drawn != std::string::npos && out.find(status_words(1, "ega"), drawn) != std::string::npos;
  })) << run.output;
  ASSERT_NO_FATAL_FAILURE(expect_page_shown(run.output, terminal, dir + "/lsqlab-page1.png"));
  const size_t before_end = run.output.size();
  ASSERT_NO_FATAL_FAILURE(expect_ctrl_c_ends_with_five(&run));
  EXPECT_NE(run.output.find("\x1b[H\x1b[2J\x1b[?1049l", before_end), std::string::npos);
  finish(&run);
  remove_tree(dir);
}

// A fatal signal at a plot page still takes the picture off (kitty's deleted, the text screen
// given back) before the run ends by it.
TEST(ScreenTerminal, AFatalSignalAtAPlotPageTakesThePictureOff)
{
  const FakeTerminal& terminal = terminal_named("kitty");
  const std::string dir = make_temp_dir();
  PtyRun run = start_fake(terminal, dir);
  ASSERT_NO_FATAL_FAILURE(answer_up_to_plot_page_1(&run, terminal));
  const size_t before = run.output.size();
  kill(run.pid, SIGTERM);
  const int status = wait_for_end(&run);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  EXPECT_NE(run.output.find("\x1b_Ga=d,d=I,i=31,q=2\x1b\\\x1b[H\x1b[2J\x1b[?1049l", before), std::string::npos);
  expect_settings_restored(run);
  finish(&run);
  remove_tree(dir);
}

// A memory shortage while page 2 is drawn: page 1's picture is taken off before the shortage's
// banner goes to the text screen, and the run ends with 5.
TEST(ScreenTerminal, AShortageTakesThePictureOffBeforeItsBanner)
{
  FakeTerminal terminal = terminal_named("xterm -ti vt340");
  terminal.env.emplace_back("LSQLAB_HEAP_FAIL_AT", "50");  // the last label of page 2
  const std::string dir = make_temp_dir();
  PtyRun run = start_fake(terminal, dir);
  ASSERT_NO_FATAL_FAILURE(answer_up_to_plot_page_1(&run, terminal));
  ASSERT_EQ(write(run.master, "\r", 1), 1);
  const int status = wait_for_end(&run);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 5);
  const size_t left = run.output.rfind("\x1b[H\x1b[2J\x1b[?1049l");
  ASSERT_NE(left, std::string::npos);
  EXPECT_GT(left, run.output.rfind("\x1bP")) << "after the last picture";
  EXPECT_NE(run.output.find("SORRY.INF", left), std::string::npos) << "the banner after it";
  expect_settings_restored(run);
  finish(&run);
  remove_tree(dir);
}

// Keys typed before the answers and after them keep their order: Enter first passes page 1,
// then Ctrl-C ends the run at page 2. None of the answers is taken as a key.
TEST(ScreenTerminal, KeysTypedAroundTheAnswersKeepTheirOrder)
{
  const FakeTerminal& terminal = terminal_named("xterm -ti vt340");
  const std::string dir = make_temp_dir();
  PtyRun run = start_fake(terminal, dir);
  ASSERT_GT(run.pid, 0);
  ASSERT_NO_FATAL_FAILURE(answer_queries(&run, terminal, "\r", "\x03"));
  const int status = wait_for_end(&run);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 5);
  EXPECT_NE(run.output.find(status_words(2, "ega")), std::string::npos) << "page 1 passed by the Enter";
  ASSERT_NO_FATAL_FAILURE(expect_page_shown(run.output, terminal, dir + "/lsqlab-page2.png"));
  expect_settings_restored(run);
  finish(&run);
  remove_tree(dir);
}

// Answers that come after the program stopped waiting for them (a slow line) are no keys at
// the waits, even one whose bytes come with a long pause among them: with Ctrl-C after them
// the run ends at page 1. A key's escape sequence after them is still its key: an arrow passes
// page 1, and Ctrl-C ends the run at page 2.
TEST(ScreenTerminal, LateAnswersAreNoKeys)
{
  const FakeTerminal& terminal = terminal_named("silent");  // while the program waits
  const std::string late = "\x1b_Gi=31;OK\x1b\\\x1b[4;600;800t\x1b[?2;0;800;600S\x1b[?63;1;4c";
  const struct {
    std::string keys;
    size_t pause_at;  // where the answers pause for 200 ms
    bool at_page2;
  } cases[] = {
      {"\x03", late.size(), false},
      {"\x1b[A\x03", late.size(), true},
      {"\x03", late.size() - 4, false},
      {"\x1b[A\x03", late.size() - 2, true},
  };
  for (const auto& c : cases) {
    const std::string dir = make_temp_dir();
    PtyRun run = start_fake(terminal, dir);
    ASSERT_NO_FATAL_FAILURE(answer_up_to_plot_page_1(&run, terminal));
    const std::string typed = late + c.keys;
    ASSERT_EQ(write(run.master, typed.data(), c.pause_at), static_cast<ssize_t>(c.pause_at));
    usleep(200000);
    const std::string rest = typed.substr(c.pause_at);
    ASSERT_EQ(write(run.master, rest.data(), rest.size()), static_cast<ssize_t>(rest.size()));
    const int status = wait_for_end(&run);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 5);
    EXPECT_EQ(run.output.find(status_words(2, "ega")) != std::string::npos, c.at_page2) << run.output;
    finish(&run);
    remove_tree(dir);
  }
}

// The terminal screen alone: the pages only shown, F12 saving the page as a screenshot; on a
// terminal without pictures it cannot start (exit 1, one line why).
TEST(ScreenTerminal, TerminalModeShowsOnlyAndF12SavesTheShown)
{
  const std::string dir = make_temp_dir();
  PtyRun run = start_fake(terminal_named("xterm -ti vt340"), dir, {"ega", "terminal"});
  ASSERT_NO_FATAL_FAILURE(answer_up_to_plot_page_1(&run, terminal_named("xterm -ti vt340")));
  EXPECT_EQ(run.output.find(" written to "), std::string::npos);
  ASSERT_EQ(write(run.master, "\x1b[24~", 5), 5);
  // The status line says so, cut to the terminal's 80 columns.
  ASSERT_TRUE(wait_for_text(&run, "lsqlab: picture saved as " + dir.substr(0, 20))) << run.output;
  const PngImage shot = read_png(dir + "/lsqlab-shot-1.png");
  EXPECT_TRUE(shot.ok);
  ASSERT_EQ(write(run.master, "\r\r", 2), 2);
  ASSERT_EQ(wait_for_end(&run), 0);
  EXPECT_EQ(entries(dir), std::vector<std::string>{"lsqlab-shot-1.png"});
  finish(&run);

  PtyRun plain = start_fake(terminal_named("a plain xterm"), dir, {"ega", "terminal"});
  ASSERT_NO_FATAL_FAILURE(answer_queries(&plain, terminal_named("a plain xterm")));
  const int status = wait_for_end(&plain);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_NE(plain.output.find("the terminal shows no pictures"), std::string::npos) << plain.output;
  finish(&plain);
  remove_tree(dir);
}

// Standard output elsewhere: the terminal is never asked, not one byte more.
TEST(ScreenTerminal, NoQueryWhereStandardOutputIsNoTerminal)
{
  const std::string dir = make_temp_dir();
  RunOptions options;
  options.env = {{"TERM", "xterm"}, {"LSQLAB_SCREEN", "auto"}, {"LSQLAB_PNG_DIR", dir}};
  options.unset_env = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"};
  const RunResult run = run_lsqlab(options);
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.out.find('\x1b'), std::string::npos);
  EXPECT_EQ(run.err.find('\x1b'), std::string::npos);
  remove_tree(dir);
}

}  // namespace
