// The whole run in a window on a private X server, with a terminal (pty) as its console:
// page 1 on the screen as the PNG run draws it, keys through both pages to exit code 0,
// and Ctrl-C at page 1 ending with exit code 5 and the terminal's settings put back.
#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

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
WindowRun start_in_window(const XvfbServer& x, const std::string& dir)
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

// Reads and drops the program's output for ms milliseconds (a closed pty only waits).
void drain(const WindowRun& r, int ms)
{
  char buffer[4096];
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) {
    pollfd fd = {r.master, POLLIN, 0};
    if (poll(&fd, 1, 20) > 0 && read(r.master, buffer, sizeof buffer) <= 0)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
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

int palette_index(uint32_t rgb)
{
  for (int k = 0; k < 16; ++k)
    if (ega_palette_rgb[k] == rgb)
      return k;
  return -1;
}

// Pixels of the page that differ from the window, sampled at each page pixel's centre in
// the window's centred 4:3 frame.
int window_differences(const XvfbServer& x, unsigned long window, const PagePicture& page)
{
  XvfbRect rect;
  XvfbCapture cap;
  if (!xvfb_window_rect(x, window, &rect) || !xvfb_capture(x, &cap))
    return -1;
  int differ = 0;
  for (int y = 0; y < page.height; ++y)
    for (int x0 = 0; x0 < page.width; ++x0) {
      const uint32_t colour = xvfb_page_pixel(cap, rect, page.width, page.height, x0, y);
      if (colour == XVFB_OFF_SCREEN || palette_index(colour) != page.at(x0, y))
        ++differ;
    }
  return differ;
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
  const unsigned long window = xvfb_find_window(x, "lsqlab", 15000);
  ASSERT_NE(window, 0u);
  int differ = -1;
  for (int attempt = 0; attempt < 50 && differ != 0; ++attempt) {
    drain(r, 100);
    differ = window_differences(x, window, page1);
  }
  EXPECT_EQ(differ, 0) << "page pixels not shown as in the PNG";
  EXPECT_TRUE(xvfb_send_keys(x, window, "Return"));
  drain(r, 300);
  EXPECT_TRUE(xvfb_send_keys(x, window, "space"));
  EXPECT_EQ(finish(r, 10000), 0);
  close(r.master);
}

TEST_F(WindowRunTest, CtrlCAtPageOneEndsWithCodeFiveAndTheTerminalRestored)
{
  WindowRun r = start_in_window(x, dir);
  const unsigned long window = xvfb_find_window(x, "lsqlab", 15000);
  ASSERT_NE(window, 0u);
  drain(r, 500);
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
  ASSERT_NE(xvfb_find_window(x, "lsqlab", 15000), 0u);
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
  const size_t at = output.find("lsqlab: ");
  EXPECT_EQ(output.substr(at == std::string::npos ? 0 : at), line) << output;  // the one line, last
  EXPECT_EQ(output.find("XIO"), std::string::npos) << output;
  termios after{};
  ASSERT_EQ(tcgetattr(r.master, &after), 0);
  EXPECT_EQ(after.c_lflag & (ICANON | ECHO | ISIG), r.before.c_lflag & (ICANON | ECHO | ISIG));
  close(r.master);
}

}  // namespace
