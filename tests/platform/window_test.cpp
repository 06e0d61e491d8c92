// The window screen under a private X server: it shows the frame buffer's pixels, keys typed
// in it reach the waits, and Ctrl-C or closing it ends the run with code 5.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "png_read.h"
#include "probe.h"
#include "run_program.h"
#include "xvfb.h"

namespace {

constexpr int TIMEOUT_MS = 15000;

// clang-format off
constexpr uint32_t EGA_COLOURS[16] = {
  0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
  0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};
// clang-format on

// A program running in the background on the server's display; its standard input is
// /dev/null, or a pipe written through in when with_input is set.
struct Child {
  pid_t pid = -1;
  int out = -1;        // its standard output
  int in = -1;         // the writing end of its standard input, when it has one
  std::string output;  // read so far
};

Child start_child(const std::string& path, const std::vector<std::string>& args, const XvfbServer& server,
                  const std::vector<std::pair<std::string, std::string>>& env, bool with_input = false)
{
  Child child;
  int fds[2];
  int in_fds[2] = {-1, -1};
  if (pipe(fds) != 0 || (with_input && pipe(in_fds) != 0))
    return child;
  child.pid = fork();
  if (child.pid == 0) {
    const int null_fd = open("/dev/null", O_RDWR);
    dup2(with_input ? in_fds[0] : null_fd, 0);
    if (with_input) {
      close(in_fds[0]);
      close(in_fds[1]);
    }
    dup2(fds[1], 1);
    dup2(null_fd, 2);
    close(fds[0]);
    close(fds[1]);
    setenv("DISPLAY", server.name.c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
    for (const auto& [name, value] : env)
      setenv(name.c_str(), value.c_str(), 1);
    std::vector<char*> argv = {const_cast<char*>(path.c_str())};
    for (const auto& a : args)
      argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(path.c_str(), argv.data());
    _exit(127);
  }
  close(fds[1]);
  child.out = fds[0];
  if (with_input) {
    close(in_fds[0]);
    child.in = in_fds[1];
  }
  return child;
}

// Waits for the child's end, collecting its output; the exit code, or -1 when it had to be killed.
int finish_child(Child* child)
{
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(TIMEOUT_MS);
  int status = 0;
  char buffer[4096];
  for (;;) {
    pollfd fd = {child->out, POLLIN, 0};
    if (poll(&fd, 1, 20) > 0) {
      const ssize_t n = read(child->out, buffer, sizeof buffer);
      if (n > 0)
        child->output.append(buffer, static_cast<size_t>(n));
    }
    if (waitpid(child->pid, &status, WNOHANG) == child->pid)
      break;
    if (std::chrono::steady_clock::now() > deadline) {
      kill(child->pid, SIGKILL);
      waitpid(child->pid, &status, 0);
      close(child->out);
      return -1;
    }
  }
  ssize_t n = 0;
  while ((n = read(child->out, buffer, sizeof buffer)) > 0)
    child->output.append(buffer, static_cast<size_t>(n));
  close(child->out);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class Window : public ::testing::Test {
 protected:
  static void SetUpTestSuite()
  {
    if (!xvfb_start(&server_))
      server_.pid = -1;
  }
  static void TearDownTestSuite() { xvfb_stop(&server_); }
  void SetUp() override
  {
    if (server_.pid < 0)
      GTEST_SKIP() << "Xvfb could not be started";
  }
  static XvfbServer server_;
};

XvfbServer Window::server_;

// Counts the page pixels that the window shows in another colour than expected, sampling
// each page pixel at its centre inside the 4:3 frame centred in the window.
int wrong_pixels(const XvfbCapture& screen, const XvfbRect& window, bool hercules)
{
  const int page_w = hercules ? 720 : 640;
  const int page_h = hercules ? 348 : 350;
  int wrong = 0;
  for (int y = 0; y < page_h; ++y)
    for (int x = 0; x < page_w; ++x) {
      const uint32_t expected =
          hercules ? (probe_herc_lit(x, y) ? 0xFFFFFFu : 0u) : EGA_COLOURS[probe_ega_colour(x, y)];
      wrong += xvfb_page_pixel(screen, window, page_w, page_h, x, y) != expected;
    }
  return wrong;
}

// Captures the screen until the window shows the page (or time runs out); the last count of
// wrong pixels. A mismatch leaves the capture as name-ACTUAL.png for a person to look at.
int wait_for_page(const XvfbServer& server, const XvfbRect& rect, bool hercules, const std::string& name)
{
  XvfbCapture screen;
  int wrong = -1;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (wrong != 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (!xvfb_capture(server, &screen))
      return -1;
    wrong = wrong_pixels(screen, rect, hercules);
  }
  if (wrong != 0)
    write_png_rgb(name + "-ACTUAL.png", screen.width, screen.height, screen.rgb);
  return wrong;
}

TEST_F(Window, ShowsTheFrameBufferAndAKeyContinues)
{
  for (const char* adapter : {"ega", "hercules"}) {
    SCOPED_TRACE(adapter);
    const bool hercules = std::strcmp(adapter, "hercules") == 0;
    Child probe = start_child(key_probe_path(), {"1", "screen"}, server_,
                              {{"LSQLAB_SCREEN", "window"}, {"LSQLAB_ADAPTER", adapter}});
    const unsigned long window = xvfb_find_window(server_, "lsqlab", TIMEOUT_MS);
    ASSERT_NE(window, 0u);
    XvfbRect rect;
    ASSERT_TRUE(xvfb_window_rect(server_, window, &rect));
    EXPECT_EQ(rect.width, 933);  // 4:3 at 700 rows when it opens
    EXPECT_EQ(rect.height, 700);
    EXPECT_EQ(wait_for_page(server_, rect, hercules, std::string("window-") + adapter), 0);
    ASSERT_TRUE(xvfb_send_keys(server_, window, "Return"));
    EXPECT_EQ(finish_child(&probe), 0);
    EXPECT_EQ(probe.output, "open 0\nready\n13\n");
  }
}

// A resized window is drawn again during the wait, letterboxed: a tall window gets black bars
// above and below the 4:3 picture, a wide one at its sides.
TEST_F(Window, ResizedWindowIsRedrawnLetterboxed)
{
  Child probe = start_child(key_probe_path(), {"1", "screen"}, server_, {{"LSQLAB_SCREEN", "window"}});
  const unsigned long window = xvfb_find_window(server_, "lsqlab", TIMEOUT_MS);
  ASSERT_NE(window, 0u);
  const int sizes[][2] = {{940, 720}, {970, 500}};  // larger than the page: every pixel shows
  for (const auto& size : sizes) {
    ASSERT_TRUE(xvfb_resize_window(server_, window, size[0], size[1]));
    XvfbRect rect;
    ASSERT_TRUE(xvfb_window_rect(server_, window, &rect));
    ASSERT_EQ(rect.width, size[0]);
    ASSERT_EQ(rect.height, size[1]);
    EXPECT_EQ(wait_for_page(server_, rect, false, "window-resized"), 0) << size[0] << "x" << size[1];
    XvfbCapture screen;
    ASSERT_TRUE(xvfb_capture(server_, &screen));
    const bool tall = size[1] * 4 > size[0] * 3;
    const int bar_x = rect.x + (tall ? rect.width / 2 : 2);
    const int bar_y = rect.y + (tall ? 2 : rect.height / 2);
    EXPECT_EQ(screen.at(bar_x, bar_y), 0u) << "bar of " << size[0] << "x" << size[1];
    EXPECT_NE(screen.at(bar_x + (tall ? 0 : rect.width / 2), bar_y + (tall ? rect.height / 2 : 0)), 0u);
  }
  ASSERT_TRUE(xvfb_send_keys(server_, window, "Return"));
  EXPECT_EQ(finish_child(&probe), 0);
}

TEST_F(Window, KeysGiveTheTerminalsCodes)
{
  Child probe = start_child(key_probe_path(), {"15", "screen"}, server_, {{"LSQLAB_SCREEN", "window"}});
  const unsigned long window = xvfb_find_window(server_, "lsqlab", TIMEOUT_MS);
  ASSERT_NE(window, 0u);
  // F11 and Alt+Enter only switch full screen; Ctrl-C is 3 like any control key.
  ASSERT_TRUE(xvfb_send_keys(server_, window,
                             "Up a shift+z Escape BackSpace Tab Return F11 alt+Return b ctrl+c ctrl+a F1 Delete"));
  EXPECT_EQ(finish_child(&probe), 0);
  EXPECT_EQ(probe.output, "open 0\nready\n0\n72\n97\n90\n27\n8\n9\n13\n98\n3\n1\n0\n59\n0\n83\n");
}

// A typed character counts even when Ctrl is already down by the time the program reads it:
// the probe is stopped while "b" is typed and Ctrl pressed, so it finds both at once.
TEST_F(Window, CharacterTypedBeforeCtrlIsKept)
{
  Child probe = start_child(key_probe_path(), {"2", "screen"}, server_, {{"LSQLAB_SCREEN", "window"}});
  const unsigned long window = xvfb_find_window(server_, "lsqlab", TIMEOUT_MS);
  ASSERT_NE(window, 0u);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // in its wait
  kill(probe.pid, SIGSTOP);
  const bool typed = xvfb_send_keys(server_, window, "b") && xvfb_hold_key(server_, window, "ctrl", true);
  kill(probe.pid, SIGCONT);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // it reads both
  const bool released = xvfb_hold_key(server_, window, "ctrl", false);
  ASSERT_TRUE(typed && released && xvfb_send_keys(server_, window, "Return"));
  EXPECT_EQ(finish_child(&probe), 0);
  EXPECT_EQ(probe.output, "open 0\nready\n98\n13\n");
}

// Standard input counts alongside the window until it ends; then only the window does.
TEST_F(Window, StandardInputKeysCountAlongside)
{
  Child probe = start_child(key_probe_path(), {"3", "screen"}, server_, {{"LSQLAB_SCREEN", "window"}}, true);
  const unsigned long window = xvfb_find_window(server_, "lsqlab", TIMEOUT_MS);
  ASSERT_NE(window, 0u);
  ASSERT_EQ(write(probe.in, "\x1b[A", 3), 3);
  close(probe.in);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // both read before the window's key
  ASSERT_TRUE(xvfb_send_keys(server_, window, "Return"));
  EXPECT_EQ(finish_child(&probe), 0);
  EXPECT_EQ(probe.output, "open 0\nready\n0\n72\n13\n");
}

struct EndCase {
  const char* what;
  const char* keys;  // typed into the window, or null: the window is closed instead
  int exit_code;
};

TEST_F(Window, WholeRunEndsByKeysCtrlCOrClosing)
{
  const EndCase cases[] = {
      {"Enter on both pages", "Return Return", 0},
      {"Ctrl-C on the first page", "ctrl+c", 5},
      {"closing the window", nullptr, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string dir = make_temp_dir();
    Child run = start_child(LSQLAB_EXE, {}, server_, {{"LSQLAB_SCREEN", "window"}, {"LSQLAB_PNG_DIR", dir}});
    const unsigned long window = xvfb_find_window(server_, "lsqlab", TIMEOUT_MS);
    ASSERT_NE(window, 0u);
    if (c.keys)
      ASSERT_TRUE(xvfb_send_keys(server_, window, c.keys));
    else
      ASSERT_TRUE(xvfb_close_window(server_, window));
    EXPECT_EQ(finish_child(&run), c.exit_code);
    EXPECT_EQ(xvfb_find_window(server_, "lsqlab", 0), 0u) << "the window is gone";
    remove_tree(dir);
  }
}

// Leak detection is off only while a server runs: later runs of the same test program keep it.
TEST(XvfbHelper, LeakDetectionComesBackAtStop)
{
  const char* original = std::getenv("LSAN_OPTIONS");
  const std::string saved = original ? original : "";
  for (const char* before : {static_cast<const char*>(nullptr), "verbosity=1"}) {
    if (before)
      setenv("LSAN_OPTIONS", before, 1);
    else
      unsetenv("LSAN_OPTIONS");
    XvfbServer server;
    if (!xvfb_start(&server))
      GTEST_SKIP() << "Xvfb could not be started";
    EXPECT_NE(std::string(std::getenv("LSAN_OPTIONS")).find("detect_leaks=0"), std::string::npos);
    xvfb_stop(&server);
    const char* after = std::getenv("LSAN_OPTIONS");
    if (before)
      EXPECT_STREQ(after, before);
    else
      EXPECT_EQ(after, nullptr);
  }
  if (original)
    setenv("LSAN_OPTIONS", saved.c_str(), 1);
  else
    unsetenv("LSAN_OPTIONS");
}

}  // namespace
