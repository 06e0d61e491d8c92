// The whole run in a window on a private X server, with a terminal (pty) as its console:
// page 1 on the screen as the PNG run draws it, keys through both pages to exit code 0, the
// screenshot key saving the page without ending the wait, and Ctrl-C at page 1 ending with
// exit code 5 and the terminal's settings put back. The tests wait for what the program
// reports: its frames (LSQLAB_FRAME_LOG) and lines on the terminal, the window's title.
#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "png_pixels.h"
#include "run_program.h"
#include "xvfb.h"

namespace {

struct WindowRun {
  pid_t pid = -1;
  int master = -1;
  termios before{};
};

// Starts lsqlab on a fresh pty in window mode and answers the two report pauses.
WindowRun start_in_window(const XvfbServer& x, const std::string& dir, const std::string& png_dir = ".")
{
  WindowRun r;
  termios t{};
  cfmakeraw(&t);
  t.c_lflag |= ICANON | ECHO | ISIG;
  t.c_oflag |= OPOST | ONLCR;
  r.pid = forkpty(&r.master, nullptr, &t, nullptr);
  if (r.pid == 0) {
    setenv("DISPLAY", x.name.c_str(), 1);
    setenv("LSQLAB_SCREEN", "window", 1);
    setenv("LSQLAB_FRAME_LOG", "1", 1);
    setenv("LSQLAB_PNG_DIR", png_dir.c_str(), 1);
    unsetenv("SDL_VIDEODRIVER");
    if (chdir(dir.c_str()) != 0)
      _exit(126);
    execl(LSQLAB_EXE, LSQLAB_EXE, static_cast<char*>(nullptr));
    _exit(127);
  }
  tcgetattr(r.master, &r.before);
  const char keys[] = "\r\r";
  EXPECT_EQ(write(r.master, keys, 2), 2);
  return r;
}

// Reads the program's output for up to ms milliseconds into *seen (a closed pty only waits).
void drain(const WindowRun& r, int ms, std::string* seen = nullptr)
{
  char buffer[4096];
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) {
    pollfd fd = {r.master, POLLIN, 0};
    if (poll(&fd, 1, 20) <= 0)
      continue;
    const ssize_t n = read(r.master, buffer, sizeof buffer);
    if (n <= 0)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    else if (seen)
      seen->append(buffer, static_cast<size_t>(n));
  }
}

// Reads the program's output into *seen until text appears in it after position from; false
// when it does not within 15 seconds.
bool wait_for_output(const WindowRun& r, const std::string& text, std::string* seen, size_t from = 0)
{
  for (int round = 0; round < 750; ++round) {
    if (seen->find(text, from) != std::string::npos)
      return true;
    drain(r, 20, seen);
  }
  return seen->find(text, from) != std::string::npos;
}

std::string title_pattern(int page)
{
  return "lsqlab . plot page " + std::to_string(page) + " of 2 . any key continues, Ctrl-C quits";
}

// Reads what the program writes (so it never blocks) until it ends: its exit code, -100 - the
// signal that ended it, or -1 when it had to be killed after the timeout.
int finish(WindowRun& r, int timeout_ms)
{
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (std::chrono::steady_clock::now() < end) {
    drain(r, 20);
    int status = 0;
    if (waitpid(r.pid, &status, WNOHANG) == r.pid)
      return WIFEXITED(status) ? WEXITSTATUS(status) : -100 - WTERMSIG(status);
  }
  kill(r.pid, SIGKILL);
  waitpid(r.pid, nullptr, 0);
  return -1;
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
    if (x.pid > 0)
      xvfb_stop(&x);
    if (!dir.empty())
      remove_tree(dir);
  }
};

TEST_F(WindowRunTest, ShowsPageOneAsThePngRunAndKeysLeadToTheNormalEnd)
{
  RunOptions o;
  o.env = {{"LSQLAB_SCREEN", "png"}, {"LSQLAB_PNG_DIR", dir}, {"LSQLAB_PNG_FORM", "raw"}};
  o.work_dir = dir;
  ASSERT_EQ(run_lsqlab(o).exit_code, 0);
  const PagePicture page1 = read_page_png(dir + "/lsqlab-page1.png", false);
  ASSERT_TRUE(page1.ok);

  WindowRun r = start_in_window(x, dir);
  const unsigned long window = xvfb_find_window(x, title_pattern(1), 15000);
  ASSERT_NE(window, 0u);
  std::string seen;
  ASSERT_TRUE(wait_for_output(r, "lsqlab: frame 2 drawn", &seen)) << seen;  // page 1 at its wait
  const FrameCheck check = window_frame_check(x, window, page1);
  EXPECT_EQ(check.wrong, 0) << "page pixels not shown as in the PNG: " << check.first;
  EXPECT_TRUE(xvfb_send_keys(x, window, "Return"));
  EXPECT_NE(xvfb_find_window(x, title_pattern(2), 15000), 0u);
  EXPECT_TRUE(xvfb_send_keys(x, window, "space"));
  EXPECT_EQ(finish(r, 10000), 0);
  close(r.master);
}

// F12 and Print Screen save the page as the next free lsqlab-shot-N.png and are no key: the
// wait goes on until a key leads to page 2. A shot that cannot be written is one line and
// the run goes on to its normal end.
TEST_F(WindowRunTest, ScreenshotKeySavesThePageAndTheWaitGoesOn)
{
  RunOptions o;
  o.env = {{"LSQLAB_SCREEN", "png"}, {"LSQLAB_PNG_DIR", dir}};
  o.work_dir = dir;
  ASSERT_EQ(run_lsqlab(o).exit_code, 0);
  const PagePicture page1 = read_page_png(dir + "/lsqlab-page1.png", false);
  ASSERT_TRUE(page1.ok);

  const std::string shots = dir + "/shots";
  ASSERT_EQ(mkdir(shots.c_str(), 0755), 0);
  std::FILE* taken = std::fopen((shots + "/lsqlab-shot-1.png").c_str(), "w");  // never overwritten
  ASSERT_NE(taken, nullptr);
  std::fclose(taken);
  WindowRun r = start_in_window(x, dir, shots);
  const unsigned long window = xvfb_find_window(x, title_pattern(1), 15000);
  ASSERT_NE(window, 0u);
  std::string seen;
  ASSERT_TRUE(wait_for_output(r, "lsqlab: frame 2 drawn", &seen)) << seen;
  ASSERT_TRUE(xvfb_send_keys(x, window, "F12"));
  ASSERT_TRUE(wait_for_output(r, "lsqlab: picture saved as " + shots + "/lsqlab-shot-2.png\r\n", &seen)) << seen;
  ASSERT_TRUE(xvfb_send_keys(x, window, "Print"));
  ASSERT_TRUE(wait_for_output(r, "lsqlab: picture saved as " + shots + "/lsqlab-shot-3.png\r\n", &seen)) << seen;
  for (const char* name : {"/lsqlab-shot-2.png", "/lsqlab-shot-3.png"}) {
    const PagePicture shot = read_page_png(shots + name, false);
    EXPECT_TRUE(shot.ok && shot.px == page1.px) << name << " is not page 1";
  }
  EXPECT_NE(xvfb_find_window(x, title_pattern(1), 0), 0u) << "still at page 1";
  EXPECT_TRUE(xvfb_send_keys(x, window, "Return"));
  EXPECT_NE(xvfb_find_window(x, title_pattern(2), 15000), 0u);
  EXPECT_TRUE(xvfb_send_keys(x, window, "Return"));
  EXPECT_EQ(finish(r, 10000), 0);
  close(r.master);
}

TEST_F(WindowRunTest, ScreenshotThatCannotBeWrittenIsOneLineAndTheRunGoesOn)
{
  const std::string not_a_dir = dir + "/file";
  std::FILE* file = std::fopen(not_a_dir.c_str(), "w");
  ASSERT_NE(file, nullptr);
  std::fclose(file);
  WindowRun r = start_in_window(x, dir, not_a_dir);
  const unsigned long window = xvfb_find_window(x, title_pattern(1), 15000);
  ASSERT_NE(window, 0u);
  std::string seen;
  ASSERT_TRUE(wait_for_output(r, "lsqlab: frame 2 drawn", &seen)) << seen;
  ASSERT_TRUE(xvfb_send_keys(x, window, "F12"));
  ASSERT_TRUE(wait_for_output(r, "lsqlab: cannot write " + not_a_dir + "/", &seen)) << seen;
  ASSERT_TRUE(wait_for_output(r, ": Not a directory\r\n", &seen)) << seen;
  EXPECT_TRUE(xvfb_send_keys(x, window, "Return"));
  EXPECT_NE(xvfb_find_window(x, title_pattern(2), 15000), 0u);
  EXPECT_TRUE(xvfb_send_keys(x, window, "Return"));
  EXPECT_EQ(finish(r, 10000), 0);
  close(r.master);
}

TEST_F(WindowRunTest, CtrlCAtPageOneEndsWithCodeFiveAndTheTerminalRestored)
{
  WindowRun r = start_in_window(x, dir);
  const unsigned long window = xvfb_find_window(x, title_pattern(1), 15000);
  ASSERT_NE(window, 0u);
  std::string seen;
  ASSERT_TRUE(wait_for_output(r, "lsqlab: frame 2 drawn", &seen)) << seen;
  EXPECT_TRUE(xvfb_send_keys(x, window, "ctrl+c"));
  EXPECT_EQ(finish(r, 10000), 5);
  termios after{};
  ASSERT_EQ(tcgetattr(r.master, &after), 0);
  EXPECT_EQ(after.c_lflag & (ICANON | ECHO | ISIG), r.before.c_lflag & (ICANON | ECHO | ISIG));
  close(r.master);
}

// The X server killed under the window: Xlib's dump is replaced by one line of the program's
// own, the terminal gets its settings back and the run ends with code 1.
TEST_F(WindowRunTest, LostDisplayEndsWithCodeOneOneLineAndTheTerminalRestored)
{
  WindowRun r = start_in_window(x, dir);
  ASSERT_NE(xvfb_find_window(x, title_pattern(1), 15000), 0u);
  xvfb_stop(&x);
  std::string output;
  int status = -1;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (status == -1 && std::chrono::steady_clock::now() < end) {
    pollfd fd = {r.master, POLLIN, 0};
    char buffer[4096];
    ssize_t n = 0;
    if (poll(&fd, 1, 20) > 0 && (n = read(r.master, buffer, sizeof buffer)) > 0)
      output.append(buffer, static_cast<size_t>(n));
    int raw_status = 0;
    if (waitpid(r.pid, &raw_status, WNOHANG) == r.pid)
      status = WIFEXITED(raw_status) ? WEXITSTATUS(raw_status) : -100 - WTERMSIG(raw_status);
  }
  if (status == -1) {
    kill(r.pid, SIGKILL);
    waitpid(r.pid, nullptr, 0);
  }
  EXPECT_EQ(status, 1) << output;
  const std::string line = "lsqlab: lost the connection to the display " + x.name + "\r\n";
  const size_t at = output.find("lsqlab: lost");
  EXPECT_EQ(output.substr(at == std::string::npos ? 0 : at), line) << output;  // the one line, last
  EXPECT_EQ(output.find("XIO"), std::string::npos) << output;
  termios after{};
  ASSERT_EQ(tcgetattr(r.master, &after), 0);
  EXPECT_EQ(after.c_lflag & (ICANON | ECHO | ISIG), r.before.c_lflag & (ICANON | ECHO | ISIG));
  close(r.master);
}

}  // namespace
