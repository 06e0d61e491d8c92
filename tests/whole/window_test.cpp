// The whole run in a window on a private X server, with a terminal (pty) as its console:
// page 1 on the screen as the PNG run draws it, keys through both pages to exit code 0, the
// window's class, icon and titles, the screenshot key saving the page without ending the
// wait, and Ctrl-C at page 1 ending with exit code 5 and the terminal's settings put back;
// and auto mode without a window writing the pictures with one line that says why. The
// tests wait for what the program reports: its frames (LSQLAB_FRAME_LOG) and lines on the
// terminal, the window's title.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "chart/icon.h"
#include "expected_reports.h"
#include "png_pixels.h"
#include "process.h"
#include "test_graphics.h"
#include "xvfb.h"

namespace {

// Starts lsqlab on a fresh pty in window mode and answers the two report pauses.
Process start_in_window(const XvfbServer& x, const std::string& dir, const std::string& png_dir = ".",
                        const char* adapter = "ega", const std::string& report = "")
{
  termios t{};
  cfmakeraw(&t);
  t.c_lflag |= ICANON | ECHO | ISIG;
  t.c_oflag |= OPOST | ONLCR;
  RunOptions options;
  options.env = {{"DISPLAY", x.name},
                 {"LSQLAB_SCREEN", "window"},
                 {"LSQLAB_FRAME_LOG", "1"},
                 {"LSQLAB_PNG_DIR", png_dir},
                 {"LSQLAB_ADAPTER", adapter}};
  options.unset_env = {"SDL_VIDEODRIVER"};
  if (!report.empty())
    options.env.emplace_back("LSQLAB_REPORT_HTML", report);
  options.work_dir = dir;
  options.on_pty = true;
  options.pty_settings = t;
  Process r = start_process(LSQLAB_EXE, options);
  const char keys[] = "\r\r";
  EXPECT_EQ(write(r.master, keys, 2), 2);
  return r;
}

// What the title says of plot page 1 or 2: page 2 names its curves in the adapter's words.
std::string page_words(int page, bool hercules = false)
{
  if (page == 1)
    return "plot page 1 of 2";
  return hercules ? "plot page 2 of 2: G (dark) and F (lit)" : "plot page 2 of 2: G (red) and F (yellow)";
}

// The title as a pattern for xdotool, which matches the legible WM_NAME (hyphens for dashes).
std::string title_pattern(int page, bool hercules = false)
{
  std::string words;
  for (const char c : page_words(page, hercules))
    words += c == '(' || c == ')' ? std::string("\\") + c : std::string(1, c);
  return "lsqlab . " + words + " . any key continues, Ctrl-C quits";
}

// Reads what the program writes (so it never blocks) until it ends: its exit code, -100 - the
// signal that ended it, or -1 when it had to be killed after the timeout.
int finish(Process& r, int timeout_ms)
{
  r.deadline = std::min(r.deadline, deadline_after(timeout_ms));
  wait_for_exit(&r);
  if (r.killed_at_deadline)
    return -1;
  return end_signal(r) ? -100 - end_signal(r) : exit_code(r);
}

// Whether the pty's line modes (canonical input, echo, signals) are as before the run.
bool terminal_modes_restored(const Process& r)
{
  termios after{};
  constexpr tcflag_t modes = ICANON | ECHO | ISIG;
  return tcgetattr(r.slave, &after) == 0 && (after.c_lflag & modes) == (r.before.c_lflag & modes);
}

// The window's frame checked against the page (sharp scaling, the default).
FrameCheck window_frame_check(const XvfbServer& x, unsigned long window, const PagePicture& page)
{
  XvfbRect rect;
  XvfbCapture cap;
  if (!xvfb_window_rect(x, window, &rect) || !xvfb_capture(x, &cap))
    return {-1, "no capture"};
  std::vector<uint32_t> colours;
  for (const int index : page.px)
    colours.push_back(ega_palette_rgb[index]);
  return xvfb_check_frame(cap, rect, colours, page.width, page.height, true);
}

class WindowRunTest : public ::testing::Test {
 protected:
  XvfbServer x;
  std::string dir;
  void SetUp() override
  {
    if (!xvfb_start(&x))
      GTEST_SKIP() << "no Xvfb";
    dir = make_temp_dir();
  }
  void TearDown() override
  {
    if (x.process.pid > 0)
      xvfb_stop(&x);
    if (!dir.empty())
      remove_tree(dir);
  }
  // Page 1 as a headless run in dir writes it, in the given picture form.
  PagePicture headless_page1(const char* form)
  {
    RunOptions o;
    o.env = {{"LSQLAB_SCREEN", "png"}, {"LSQLAB_PNG_DIR", dir}, {"LSQLAB_PNG_FORM", form}};
    o.work_dir = dir;
    EXPECT_EQ(run_lsqlab(o).exit_code, 0);
    return read_page_png(dir + "/lsqlab-page1.png", false);
  }
  // Page 1 at its key wait in the window (its second frame drawn): the window, 0 when the
  // window or the frame did not come.
  unsigned long page_one_window(Process* r)
  {
    const unsigned long window = xvfb_find_window(x, title_pattern(1), 15000);
    return window && wait_for_text(r, "lsqlab: frame 2 drawn") ? window : 0;
  }
};

TEST_F(WindowRunTest, ShowsPageOneAsThePngRunAndKeysLeadToTheNormalEnd)
{
  const PagePicture page1 = headless_page1("raw");
  ASSERT_TRUE(page1.ok);

  Process r = start_in_window(x, dir);
  const unsigned long window = page_one_window(&r);
  ASSERT_NE(window, 0u) << r.output;
  const FrameCheck check = window_frame_check(x, window, page1);
  EXPECT_EQ(check.wrong, 0) << "page pixels not shown as in the PNG: " << check.first;
  EXPECT_TRUE(xvfb_send_keys(x, window, "Return"));
  EXPECT_NE(xvfb_find_window(x, title_pattern(2), 15000), 0u);
  EXPECT_TRUE(xvfb_send_keys(x, window, "space"));
  EXPECT_EQ(finish(r, 10000), 0);
  close_terminal(&r);
}

// The run's report from a window run on a terminal: the reports without the terminal's
// clearing of the screen, both pages as pictures.
TEST_F(WindowRunTest, WritesTheRunsReportAtTheNormalEnd)
{
  Process r = start_in_window(x, dir, ".", "ega", dir + "/run.html");
  const unsigned long window = page_one_window(&r);
  ASSERT_NE(window, 0u) << r.output;
  EXPECT_TRUE(xvfb_send_keys(x, window, "Return"));
  EXPECT_NE(xvfb_find_window(x, title_pattern(2), 15000), 0u);
  EXPECT_TRUE(xvfb_send_keys(x, window, "space"));
  EXPECT_EQ(finish(r, 10000), 0);
  close_terminal(&r);
  const std::string html = read_file(dir + "/run.html");
  EXPECT_NE(html.find("<pre lang=\"ru\">\n" + expected_fit_report + "</pre>"), std::string::npos) << html;
  EXPECT_NE(html.find("<pre lang=\"ru\">\n" + expected_table_report + "</pre>"), std::string::npos) << html;
  const size_t first = html.find("data:image/png;base64,");
  EXPECT_NE(first, std::string::npos);
  EXPECT_NE(html.find("data:image/png;base64,", first + 1), std::string::npos);
}

// The window's class names the desktop entry; its icons are the program's icon drawn at each
// size (SDL's first, then the others X11 takes), opaque, in the EGA colours.
TEST_F(WindowRunTest, WindowHasTheClassAndTheIconsAtTheirSizes)
{
  Process r = start_in_window(x, dir);
  const unsigned long window = page_one_window(&r);
  ASSERT_NE(window, 0u) << r.output;
  EXPECT_EQ(xvfb_window_class(x, window), "\"lsqlab\", \"lsqlab\"");
  const std::vector<XvfbIcon> icons = xvfb_window_icons(x, window);
  std::vector<int> sizes;
  for (const XvfbIcon& icon : icons)
    sizes.push_back(icon.width == icon.height ? icon.width : -1);
  EXPECT_EQ(sizes, (std::vector<int>{64, 16, 24, 32, 48, 128}));
  open_test_graphics(false);
  static uint8_t colours[ICON_SIZE_MAX * ICON_SIZE_MAX];
  for (const XvfbIcon& icon : icons) {
    SCOPED_TRACE(icon.width);
    ASSERT_TRUE(draw_icon(static_cast<int16_t>(icon.width), colours));
    int wrong = 0;
    for (size_t i = 0; i < icon.argb.size(); ++i)
      wrong += icon.argb[i] != (0xFF000000u | ega_palette_rgb[colours[i]]);
    EXPECT_EQ(wrong, 0);
  }
  EXPECT_TRUE(xvfb_send_keys(x, window, "ctrl+c"));
  EXPECT_EQ(finish(r, 10000), 5);
  close_terminal(&r);
}

// Page 2's title names its two curves by what they look like on the adapter.
TEST_F(WindowRunTest, PageTwoTitleNamesTheCurves)
{
  for (const bool hercules : {false, true}) {
    SCOPED_TRACE(hercules ? "hercules" : "ega");
    Process r = start_in_window(x, dir, ".", hercules ? "hercules" : "ega");
    const unsigned long window = page_one_window(&r);
    ASSERT_NE(window, 0u) << r.output;
    EXPECT_EQ(xvfb_window_title(x, window), "lsqlab \u2014 plot page 1 of 2 \u2014 any key continues, Ctrl-C quits");
    // So it is from the moment the window opens, before page 1 is presented.
    const size_t first_title = r.output.find("lsqlab: titled ");
    ASSERT_NE(first_title, std::string::npos) << r.output;
    EXPECT_EQ(r.output.substr(first_title, r.output.find("\r\n", first_title) - first_title),
              "lsqlab: titled lsqlab \u2014 plot page 1 of 2 \u2014 any key continues, Ctrl-C quits");
    ASSERT_TRUE(xvfb_send_keys(x, window, "Return"));
    ASSERT_NE(xvfb_find_window(x, title_pattern(2, hercules), 15000), 0u);
    EXPECT_EQ(xvfb_window_title(x, window),
              hercules
                  ? "lsqlab \u2014 plot page 2 of 2: G (dark) and F (lit) \u2014 any key continues, Ctrl-C quits"
                  : "lsqlab \u2014 plot page 2 of 2: G (red) and F (yellow) \u2014 any key continues, Ctrl-C quits");
    EXPECT_TRUE(xvfb_send_keys(x, window, "Return"));
    EXPECT_EQ(finish(r, 10000), 0);
    close_terminal(&r);
  }
}

// F12 and Print Screen save the page as the next free lsqlab-shot-N.png and are no key: the
// wait goes on until a key leads to page 2. A shot that cannot be written is one line and
// the run goes on to its normal end. The note shows the folder's path escaped (an ESC in it).
TEST_F(WindowRunTest, ScreenshotKeySavesThePageAndTheWaitGoesOn)
{
  const PagePicture page1 = headless_page1("display");  // the shots' form
  ASSERT_TRUE(page1.ok);

  const std::string shots = dir + "/shots\x1b[31m";
  const std::string shown = dir + "/shots\\x1b[31m";
  ASSERT_EQ(mkdir(shots.c_str(), 0755), 0);
  std::FILE* taken = std::fopen((shots + "/lsqlab-shot-1.png").c_str(), "w");  // never overwritten
  ASSERT_NE(taken, nullptr);
  std::fclose(taken);
  Process r = start_in_window(x, dir, shots);
  const unsigned long window = page_one_window(&r);
  ASSERT_NE(window, 0u) << r.output;
  ASSERT_TRUE(xvfb_send_keys(x, window, "F12"));
  ASSERT_TRUE(wait_for_text(&r, "lsqlab: picture saved as " + shown + "/lsqlab-shot-2.png\r\n")) << r.output;
  ASSERT_TRUE(xvfb_send_keys(x, window, "Print"));
  ASSERT_TRUE(wait_for_text(&r, "lsqlab: picture saved as " + shown + "/lsqlab-shot-3.png\r\n")) << r.output;
  for (const char* name : {"/lsqlab-shot-2.png", "/lsqlab-shot-3.png"}) {
    const PagePicture shot = read_page_png(shots + name, false);
    EXPECT_TRUE(shot.ok && shot.px == page1.px) << name << " is not page 1";
  }
  EXPECT_NE(xvfb_find_window(x, title_pattern(1), 0), 0u) << "still at page 1";
  EXPECT_TRUE(xvfb_send_keys(x, window, "Return"));
  EXPECT_NE(xvfb_find_window(x, title_pattern(2), 15000), 0u);
  EXPECT_TRUE(xvfb_send_keys(x, window, "Return"));
  EXPECT_EQ(finish(r, 10000), 0);
  close_terminal(&r);
}

TEST_F(WindowRunTest, ScreenshotThatCannotBeWrittenIsOneLineAndTheRunGoesOn)
{
  const std::string not_a_dir = dir + "/file";
  std::FILE* file = std::fopen(not_a_dir.c_str(), "w");
  ASSERT_NE(file, nullptr);
  std::fclose(file);
  Process r = start_in_window(x, dir, not_a_dir);
  const unsigned long window = page_one_window(&r);
  ASSERT_NE(window, 0u) << r.output;
  ASSERT_TRUE(xvfb_send_keys(x, window, "F12"));
  ASSERT_TRUE(wait_for_text(&r, "lsqlab: cannot write " + not_a_dir + "/")) << r.output;
  ASSERT_TRUE(wait_for_text(&r, ": Not a directory\r\n")) << r.output;
  EXPECT_TRUE(xvfb_send_keys(x, window, "Return"));
  EXPECT_NE(xvfb_find_window(x, title_pattern(2), 15000), 0u);
  EXPECT_TRUE(xvfb_send_keys(x, window, "Return"));
  EXPECT_EQ(finish(r, 10000), 0);
  close_terminal(&r);
}

TEST_F(WindowRunTest, CtrlCAtPageOneEndsWithCodeFiveAndTheTerminalRestored)
{
  Process r = start_in_window(x, dir);
  const unsigned long window = page_one_window(&r);
  ASSERT_NE(window, 0u) << r.output;
  EXPECT_TRUE(xvfb_send_keys(x, window, "ctrl+c"));
  EXPECT_EQ(finish(r, 10000), 5);
  EXPECT_TRUE(terminal_modes_restored(r));
  close_terminal(&r);
}

// The X server killed under the window, or the window destroyed by another program: Xlib's
// dump is replaced by one line of the program's own, the terminal gets its settings back and
// the run ends with code 1.
TEST_F(WindowRunTest, LostDisplayEndsWithCodeOneOneLineAndTheTerminalRestored)
{
  for (const bool destroyed : {false, true}) {
    SCOPED_TRACE(destroyed ? "the window destroyed" : "the server killed");
    if (x.process.pid < 0) {
      ASSERT_TRUE(xvfb_start(&x));
    }
    Process r = start_in_window(x, dir);
    const unsigned long window = page_one_window(&r);
    ASSERT_NE(window, 0u) << r.output;
    if (destroyed)
      ASSERT_TRUE(xvfb_destroy_window(x, window));
    else
      xvfb_stop(&x);
    const int status = finish(r, 10000);
    const std::string& output = r.output;
    EXPECT_EQ(status, 1) << output;
    const std::string line = destroyed ? "lsqlab: the display was lost: another program destroyed the window\r\n"
                                       : "lsqlab: the display was lost: the connection to " + x.name + " broke\r\n";
    const size_t at = output.find("lsqlab: the display was lost");
    std::string last = output.substr(at == std::string::npos ? 0 : at);
    const std::string title_back = "\x1b[23;0t";  // the exit gives the terminal its title back
    if (last.size() > title_back.size() &&
        last.compare(last.size() - title_back.size(), title_back.size(), title_back) == 0)
      last.resize(last.size() - title_back.size());
    EXPECT_EQ(last, line) << output;  // the one line, last
    for (const char* library_text : {"XIO", "X Error", "X connection"})
      EXPECT_EQ(output.find(library_text), std::string::npos) << output;
    EXPECT_TRUE(terminal_modes_restored(r));
    close_terminal(&r);
  }
}

// The X server killed at a spread of moments from the start of a run, through the making of the
// window: never a crash or a library's text; the run ends with 1 and lines of its own. The
// servers sit on displays far above those the other tests' servers take: a run that comes to
// its display after the kill must find no server there, not another test's.
TEST(WindowFaults, ServerKilledWhileTheWindowIsMadeEndsWithOneLine)
{
  const int display_from = 5000 + static_cast<int>(getpid() % 900) * 64;
  for (int delay_ms = 0; delay_ms <= 240; delay_ms += 12) {
    SCOPED_TRACE("killed after " + std::to_string(delay_ms) + " ms");
    XvfbServer x;
    if (!xvfb_start(&x, display_from))
      GTEST_SKIP() << "no Xvfb";
    const std::string dir = make_temp_dir();
    RunOptions options;
    options.env = {{"DISPLAY", x.name}, {"LSQLAB_SCREEN", "window"}, {"LSQLAB_PNG_DIR", dir}};
    options.unset_env = {"SDL_VIDEODRIVER", "WAYLAND_DISPLAY"};
    options.work_dir = dir;
    options.deadline_ms = 20000;
    Process r = start_process(LSQLAB_EXE, options);
    usleep(static_cast<useconds_t>(delay_ms) * 1000);
    kill(x.process.pid, SIGKILL);
    xvfb_stop(&x);
    wait_for_exit(&r);
    EXPECT_FALSE(r.killed_at_deadline) << r.errors;
    EXPECT_EQ(end_signal(r), 0) << r.errors;
    EXPECT_EQ(exit_code(r), 1) << r.errors;
    ASSERT_FALSE(r.errors.empty());
    for (size_t at = 0; at < r.errors.size(); at = r.errors.find('\n', at) + 1)
      EXPECT_EQ(r.errors.compare(at, 8, "lsqlab: "), 0) << r.errors;
    EXPECT_EQ(r.errors.back(), '\n') << r.errors;
    remove_tree(dir);
  }
}

// Auto mode with a display named but no window to be had writes the pictures, with one line
// first that says so and why: SDL2 that cannot be loaded (a broken copy found first), a
// display that cannot be reached.
TEST(WindowFallback, AutoModeWithoutAWindowSaysWhyAndWritesThePictures)
{
  const std::string dir = make_temp_dir();
  const std::string broken_sdl = dir + "/lib";
  ASSERT_EQ(mkdir(broken_sdl.c_str(), 0755), 0);
  std::FILE* library = std::fopen((broken_sdl + "/libSDL2-2.0.so.0").c_str(), "w");
  ASSERT_NE(library, nullptr);
  std::fputs("not a library\n", library);
  std::fclose(library);
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> env;
    std::string reason;
  };
  const Case cases[] = {
      {"no SDL2", {{"DISPLAY", ":1"}, {"LD_LIBRARY_PATH", broken_sdl}}, "SDL2 could not be loaded: " + broken_sdl},
      {"no display", {{"DISPLAY", ":4093"}}, "no display: SDL could not open :4093"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string pictures = make_temp_dir();
    RunOptions options;
    options.env = c.env;
    options.env.emplace_back("LSQLAB_PNG_DIR", pictures);
    // SDL, once loaded, unloads the D-Bus client at its quit: the blocks it still holds are no
    // leak of this program's (as under xvfb_start).
    options.env.emplace_back("LSAN_OPTIONS", "detect_leaks=0");
    options.unset_env = {"WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "LSQLAB_SCREEN"};
    options.work_dir = pictures;
    const RunResult run = run_lsqlab(options);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    const size_t at = run.err.find("lsqlab: no window (");
    ASSERT_NE(at, std::string::npos) << run.err;
    const std::string line = run.err.substr(at, run.err.find('\n', at) - at);
    EXPECT_EQ(line.find("lsqlab: no window (" + c.reason), 0u) << line;
    const std::string tail = "); writing the pages as PNG files in " + pictures;
    EXPECT_TRUE(line.size() > tail.size() && line.compare(line.size() - tail.size(), tail.size(), tail) == 0) << line;
    EXPECT_EQ(run.err.find("lsqlab: no window", at + 1), std::string::npos) << "said once";
    EXPECT_TRUE(read_page_png(pictures + "/lsqlab-page2.png", false).ok);
    remove_tree(pictures);
  }
  remove_tree(dir);
}

}  // namespace
