// The whole run in a window on a private X server, with a terminal (pty) as its console:
// page 1 on the screen as the PNG run draws it, keys through both pages to exit code 0, the
// screenshot key saving the page without ending the wait, and Ctrl-C at page 1 ending with
// exit code 5 and the terminal's settings put back. The tests wait for what the program
// reports: its frames (LSQLAB_FRAME_LOG) and lines on the terminal, the window's title.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "expected_reports.h"
#include "png_pixels.h"
#include "process.h"
#include "xvfb.h"

namespace {

// Starts lsqlab on a fresh pty in window mode and answers the two report pauses.
Process start_in_window(const XvfbServer& x, const std::string& dir, const std::string& png_dir = ".",
                        const std::string& report = "")
{
  termios t{};
  cfmakeraw(&t);
  t.c_lflag |= ICANON | ECHO | ISIG;
  t.c_oflag |= OPOST | ONLCR;
  RunOptions options;
  options.env = {
      {"DISPLAY", x.name}, {"LSQLAB_SCREEN", "window"}, {"LSQLAB_FRAME_LOG", "1"}, {"LSQLAB_PNG_DIR", png_dir}};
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

std::string title_pattern(int page)
{
  return "lsqlab . plot page " + std::to_string(page) + " of 2 . any key continues, Ctrl-C quits";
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
  Process r = start_in_window(x, dir, ".", dir + "/run.html");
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

// F12 and Print Screen save the page as the next free lsqlab-shot-N.png and are no key: the
// wait goes on until a key leads to page 2. A shot that cannot be written is one line and
// the run goes on to its normal end.
TEST_F(WindowRunTest, ScreenshotKeySavesThePageAndTheWaitGoesOn)
{
  const PagePicture page1 = headless_page1("display");  // the shots' form
  ASSERT_TRUE(page1.ok);

  const std::string shots = dir + "/shots";
  ASSERT_EQ(mkdir(shots.c_str(), 0755), 0);
  std::FILE* taken = std::fopen((shots + "/lsqlab-shot-1.png").c_str(), "w");  // never overwritten
  ASSERT_NE(taken, nullptr);
  std::fclose(taken);
  Process r = start_in_window(x, dir, shots);
  const unsigned long window = page_one_window(&r);
  ASSERT_NE(window, 0u) << r.output;
  ASSERT_TRUE(xvfb_send_keys(x, window, "F12"));
  ASSERT_TRUE(wait_for_text(&r, "lsqlab: picture saved as " + shots + "/lsqlab-shot-2.png\r\n")) << r.output;
  ASSERT_TRUE(xvfb_send_keys(x, window, "Print"));
  ASSERT_TRUE(wait_for_text(&r, "lsqlab: picture saved as " + shots + "/lsqlab-shot-3.png\r\n")) << r.output;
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

// The X server killed under the window: Xlib's dump is replaced by one line of the program's
// own, the terminal gets its settings back and the run ends with code 1.
TEST_F(WindowRunTest, LostDisplayEndsWithCodeOneOneLineAndTheTerminalRestored)
{
  Process r = start_in_window(x, dir);
  ASSERT_NE(xvfb_find_window(x, title_pattern(1), 15000), 0u);
  xvfb_stop(&x);
  const int status = finish(r, 10000);
  const std::string& output = r.output;
  EXPECT_EQ(status, 1) << output;
  const std::string line = "lsqlab: lost the connection to the display " + x.name + "\r\n";
  const size_t at = output.find("lsqlab: lost");
  EXPECT_EQ(output.substr(at == std::string::npos ? 0 : at), line) << output;  // the one line, last
  EXPECT_EQ(output.find("XIO"), std::string::npos) << output;
  EXPECT_TRUE(terminal_modes_restored(r));
  close_terminal(&r);
}

}  // namespace
