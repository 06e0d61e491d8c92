// The window screen under a private X server: it shows the frame buffer's pixels at every
// size (sharp or nearest scaling) and in full screen under a window manager, its title names
// the page, keys typed in it reach the waits, and Ctrl-C or closing it ends the run with code 5. The tests wait for
// what the program reports: its codes on standard output, its frames on standard error (LSQLAB_FRAME_LOG).
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "png_read.h"
#include "probe.h"
#include "process.h"
#include "xvfb.h"

namespace {

constexpr int TIMEOUT_MS = 15000;

// clang-format off
constexpr uint32_t EGA_COLOURS[16] = {
  0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
  0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};
// clang-format on

// What the title says of plot page 1 and 2 on EGA.
std::string page_words(int page) { return page == 1 ? "plot page 1 of 2" : "plot page 2 of 2: G (red) and F (yellow)"; }

std::string title_of_page(int page)
{
  return "lsqlab \u2014 " + page_words(page) + " \u2014 any key continues, Ctrl-C quits";
}

// The title as a pattern for xdotool, which matches the legible WM_NAME (hyphens for dashes).
std::string title_pattern(int page)
{
  std::string words;
  for (const char c : page_words(page))
    words += c == '(' || c == ')' ? std::string("\\") + c : std::string(1, c);
  return "lsqlab . " + words + " . any key continues, Ctrl-C quits";
}

// A program running in the background on the server's display, logging its frames; its
// standard input is /dev/null, or a pipe written through Process::in when with_input is set.
Process start_child(const std::string& path, const std::vector<std::string>& args, const XvfbServer& server,
                    const std::vector<std::pair<std::string, std::string>>& env, bool with_input = false)
{
  RunOptions options;
  options.args = args;
  options.env = {{"DISPLAY", server.name}, {"LSQLAB_FRAME_LOG", "1"}};
  options.env.insert(options.env.end(), env.begin(), env.end());
  options.unset_env = {"WAYLAND_DISPLAY"};
  options.stdin_pipe = with_input;
  return start_process(path, options);
}

// Waits until the child has written text (on standard output when on_output, else on standard
// error) after position from; false when it ends or time runs out first.
bool wait_for(Process* child, const std::string& text, bool on_output = false, size_t from = 0)
{
  return wait_for_text(child, text, from, !on_output);
}

// Waits for the child's end, collecting its output; the exit code, or -1 when it was killed.
int finish_child(Process* child)
{
  wait_for_exit(child);
  return exit_code(*child);
}

// The probe's test pattern as the window should show it.
std::vector<uint32_t> probe_page(bool hercules)
{
  const int page_w = hercules ? 720 : 640;
  const int page_h = hercules ? 348 : 350;
  std::vector<uint32_t> page(static_cast<size_t>(page_w * page_h));
  for (int y = 0; y < page_h; ++y)
    for (int x = 0; x < page_w; ++x)
      page[static_cast<size_t>(y * page_w + x)] =
          hercules ? (probe_herc_lit(x, y) ? 0xFFFFFFu : 0u) : EGA_COLOURS[probe_ega_colour(x, y)];
  return page;
}

class Window : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { xvfb_start(&server_); }
  static void TearDownTestSuite() { xvfb_stop(&server_); }
  void SetUp() override
  {
    if (server_.process.pid < 0)
      GTEST_SKIP() << "Xvfb could not be started";
  }
  static XvfbServer server_;
};

XvfbServer Window::server_;

// Checks the window's frame, just drawn at its present size, against the probe's pattern. A
// mismatch leaves the capture as name-ACTUAL.png for a person to look at.
void expect_frame_shows_pattern(const XvfbServer& server, unsigned long window, bool hercules, bool sharp,
                                const std::string& name)
{
  XvfbRect rect;
  XvfbCapture screen;
  ASSERT_TRUE(xvfb_window_rect(server, window, &rect));
  ASSERT_TRUE(xvfb_capture(server, &screen));
  const FrameCheck check =
      xvfb_check_frame(screen, rect, probe_page(hercules), hercules ? 720 : 640, hercules ? 348 : 350, sharp);
  EXPECT_EQ(check.wrong, 0) << name << " at " << rect.width << "x" << rect.height << ": " << check.first;
  if (check.wrong != 0)
    write_png_rgb(name + "-ACTUAL.png", screen.width, screen.height, screen.rgb);
}

// Resizes the window and waits for the frame the program draws at the new size.
// The window is moved to the screen's corner first, so that every size lies on the screen.
void resize_and_wait(const XvfbServer& server, unsigned long window, Process* probe, int width, int height)
{
  const size_t from = probe->errors.size();
  ASSERT_TRUE(xvfb_move_window(server, window, 0, 0));
  ASSERT_TRUE(xvfb_resize_window(server, window, width, height));
  ASSERT_TRUE(wait_for(probe, " drawn at " + std::to_string(width) + "x" + std::to_string(height) + "\n", false, from))
      << probe->errors;
}

// The window opens at 933 × 700 with the first page's title and asks for no less than the
// 4:3 frame that holds the page at 1×; the first wait draws the page.
TEST_F(Window, OpensWithTitleAndMinimumAndShowsTheFrameBuffer)
{
  struct Adapter {
    const char* name;
    bool hercules;
    int minimum_w, minimum_h;
  };
  for (const Adapter& a : {Adapter{"ega", false, 640, 480}, Adapter{"hercules", true, 720, 540}}) {
    SCOPED_TRACE(a.name);
    Process probe = start_child(key_probe_path(), {"1", "screen"}, server_,
                                {{"LSQLAB_SCREEN", "window"}, {"LSQLAB_ADAPTER", a.name}});
    const unsigned long window = xvfb_find_window(server_, title_pattern(1), TIMEOUT_MS);
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(wait_for(&probe, "frame 2 drawn at 933x700\n")) << probe.errors;  // the wait's
    EXPECT_EQ(xvfb_window_title(server_, window), title_of_page(1));
    int min_w = 0, min_h = 0;
    ASSERT_TRUE(xvfb_minimum_size(server_, window, &min_w, &min_h));
    EXPECT_EQ(min_w, a.minimum_w);
    EXPECT_EQ(min_h, a.minimum_h);
    expect_frame_shows_pattern(server_, window, a.hercules, true, std::string("window-") + a.name);
    ASSERT_TRUE(xvfb_send_keys(server_, window, "Return"));
    EXPECT_EQ(finish_child(&probe), 0) << probe.errors;
    EXPECT_EQ(probe.output, "open 0\nready\n13\n");
  }
}

// A resized window is drawn again during the wait: sharp scaling at the minimum, at the start
// size, at twice the page and letterboxed in tall and wide windows; nearest where every page
// pixel has at least one screen pixel.
TEST_F(Window, ResizedWindowIsRedrawnAtEverySize)
{
  struct Size {
    int width, height;
  };
  struct Case {
    const char* adapter;
    const char* scaling;
    std::vector<Size> sizes;
  };
  const Case cases[] = {
      {"ega", "sharp", {{640, 480}, {1000, 560}, {700, 760}, {1300, 980}, {933, 700}}},
      {"hercules", "sharp", {{720, 540}, {1500, 1130}}},
      {"ega", "nearest", {{940, 720}, {970, 500}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.adapter) + " " + c.scaling);
    const bool hercules = std::strcmp(c.adapter, "hercules") == 0;
    Process probe =
        start_child(key_probe_path(), {"1", "screen"}, server_,
                    {{"LSQLAB_SCREEN", "window"}, {"LSQLAB_ADAPTER", c.adapter}, {"LSQLAB_SCALING", c.scaling}});
    const unsigned long window = xvfb_find_window(server_, title_pattern(1), TIMEOUT_MS);
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(wait_for(&probe, "frame 2 drawn")) << probe.errors;
    for (const Size& size : c.sizes) {
      resize_and_wait(server_, window, &probe, size.width, size.height);
      expect_frame_shows_pattern(server_, window, hercules, std::strcmp(c.scaling, "sharp") == 0,
                                 std::string("window-") + c.adapter + "-" + c.scaling);
    }
    ASSERT_TRUE(xvfb_send_keys(server_, window, "Return"));
    EXPECT_EQ(finish_child(&probe), 0) << probe.errors;
  }
}

TEST_F(Window, KeysGiveTheTerminalsCodes)
{
  Process probe = start_child(key_probe_path(), {"15", "screen"}, server_, {{"LSQLAB_SCREEN", "window"}});
  const unsigned long window = xvfb_find_window(server_, title_pattern(1), TIMEOUT_MS);
  ASSERT_NE(window, 0u);
  // F11 and Alt+Enter only switch full screen; Ctrl-C is 3 like any control key.
  ASSERT_TRUE(xvfb_send_keys(server_, window,
                             "Up a shift+z Escape BackSpace Tab Return F11 alt+Return b ctrl+c ctrl+a F1 Delete"));
  EXPECT_EQ(finish_child(&probe), 0) << probe.errors;
  EXPECT_EQ(probe.output, "open 0\nready\n0\n72\n97\n90\n27\n8\n9\n13\n98\n3\n1\n0\n59\n0\n83\n");
}

// A typed character counts even when Ctrl is already down by the time the program reads it:
// the probe is stopped while "b" is typed and Ctrl pressed, so it finds both at once. The
// first key gives the window the focus and shows that the probe has taken in its events.
TEST_F(Window, CharacterTypedBeforeCtrlIsKept)
{
  Process probe = start_child(key_probe_path(), {"3", "screen"}, server_, {{"LSQLAB_SCREEN", "window"}});
  const unsigned long window = xvfb_find_window(server_, title_pattern(1), TIMEOUT_MS);
  ASSERT_NE(window, 0u);
  ASSERT_TRUE(xvfb_send_keys(server_, window, "a"));
  ASSERT_TRUE(wait_for(&probe, "ready\n97\n", true));
  kill(probe.pid, SIGSTOP);
  const bool typed = xvfb_send_keys(server_, window, "b") && xvfb_hold_key(server_, window, "ctrl", true);
  kill(probe.pid, SIGCONT);
  EXPECT_TRUE(wait_for(&probe, "97\n98\n", true));  // it has read both
  const bool released = xvfb_hold_key(server_, window, "ctrl", false);
  ASSERT_TRUE(typed && released && xvfb_send_keys(server_, window, "Return"));
  EXPECT_EQ(finish_child(&probe), 0) << probe.errors;
  EXPECT_EQ(probe.output, "open 0\nready\n97\n98\n13\n");
}

// Standard input counts alongside the window until it ends; then only the window does.
TEST_F(Window, StandardInputKeysCountAlongside)
{
  Process probe = start_child(key_probe_path(), {"3", "screen"}, server_, {{"LSQLAB_SCREEN", "window"}}, true);
  const unsigned long window = xvfb_find_window(server_, title_pattern(1), TIMEOUT_MS);
  ASSERT_NE(window, 0u);
  ASSERT_EQ(write(probe.in, "\x1b[A", 3), 3);
  close_input(&probe);
  ASSERT_TRUE(wait_for(&probe, "ready\n0\n72\n", true));  // both read before the window's key
  ASSERT_TRUE(xvfb_send_keys(server_, window, "Return"));
  EXPECT_EQ(finish_child(&probe), 0) << probe.errors;
  EXPECT_EQ(probe.output, "open 0\nready\n0\n72\n13\n");
}

// A pipe that stalls inside a sequence or a character does not hold the window's wait: after a
// terminal's pause the bytes count as what they are, and the window's key is read next.
TEST_F(Window, StalledPipeLeavesTheWindowLive)
{
  struct Case {
    const char* what;
    const char* bytes;
    const char* key;  // the code the unfinished input gives
  };
  const Case cases[] = {
      {"a lone Esc", "\x1b", "27"}, {"an unfinished sequence", "\x1b[1;", "27"}, {"a UTF-8 lead byte", "\xd0", "63"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Process probe = start_child(key_probe_path(), {"2", "screen"}, server_, {{"LSQLAB_SCREEN", "window"}}, true);
    const unsigned long window = xvfb_find_window(server_, title_pattern(1), TIMEOUT_MS);
    ASSERT_NE(window, 0u);
    const auto length = static_cast<ssize_t>(std::strlen(c.bytes));
    ASSERT_EQ(write(probe.in, c.bytes, static_cast<size_t>(length)), length);  // and the pipe stays open
    ASSERT_TRUE(wait_for(&probe, std::string("ready\n") + c.key + "\n", true)) << probe.output;
    ASSERT_TRUE(xvfb_send_keys(server_, window, "Return"));
    ASSERT_TRUE(wait_for(&probe, "13\n", true)) << probe.output;
    close_input(&probe);
    EXPECT_EQ(finish_child(&probe), 0) << probe.errors;
    EXPECT_EQ(probe.output, std::string("open 0\nready\n") + c.key + "\n13\n");
  }
}

// Where standard input cannot answer (not a terminal), the first wait says where the key goes,
// in one line; the later waits do not repeat it.
TEST_F(Window, FirstWaitSaysTheKeyGoesInTheWindow)
{
  Process probe = start_child(key_probe_path(), {"2", "screen"}, server_, {{"LSQLAB_SCREEN", "window"}});
  const unsigned long window = xvfb_find_window(server_, title_pattern(1), TIMEOUT_MS);
  ASSERT_NE(window, 0u);
  const std::string line = "lsqlab: plot page 1 of 2 is in the window; a key there continues\n";
  ASSERT_TRUE(wait_for(&probe, line)) << probe.errors;
  ASSERT_TRUE(xvfb_send_keys(server_, window, "Return"));
  ASSERT_NE(xvfb_find_window(server_, title_pattern(2), TIMEOUT_MS), 0u);
  ASSERT_TRUE(xvfb_send_keys(server_, window, "Return"));
  EXPECT_EQ(finish_child(&probe), 0) << probe.errors;
  EXPECT_EQ(probe.output, "open 0\nready\n13\n13\n");
  EXPECT_EQ(probe.errors.find(" is in the window"), probe.errors.rfind(" is in the window")) << probe.errors;
}

// The names in a folder but . and ..
std::vector<std::string> list_dir(const std::string& path)
{
  std::vector<std::string> names;
  if (DIR* dir = opendir(path.c_str())) {
    while (const dirent* entry = readdir(dir))
      if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
        names.emplace_back(entry->d_name);
    closedir(dir);
  }
  return names;
}

// The signals of a thread from its /proc status (SigBlk), as a bit per signal (bit n - 1).
unsigned long long blocked_signals(const std::string& status_path)
{
  const std::string status = read_file(status_path);
  const size_t at = status.find("SigBlk:\t");
  return at == std::string::npos ? 0 : std::strtoull(status.c_str() + at + 8, nullptr, 16);
}

// Every thread that SDL or a GPU driver starts holds the signals the program handles, so that
// each of them reaches the program's own thread; that thread holds none of them. With the GL
// renderer named, the driver starts threads of its own.
TEST_F(Window, ThreadsOfTheLibrariesHoldTheProgramsSignals)
{
  unsigned long long handled = 0;
  for (const int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGCONT, SIGWINCH, SIGSYS, SIGXFSZ, SIGUSR1})
    handled |= 1ull << (s - 1);
  for (const char* renderer : {"", "opengl"}) {
    SCOPED_TRACE(*renderer ? renderer : "the program's own choice");
    std::vector<std::pair<std::string, std::string>> env = {{"LSQLAB_SCREEN", "window"}};
    if (*renderer)
      env.emplace_back("SDL_RENDER_DRIVER", renderer);
    Process probe = start_child(key_probe_path(), {"1", "screen"}, server_, env);
    const unsigned long window = xvfb_find_window(server_, title_pattern(1), TIMEOUT_MS);
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(wait_for(&probe, "frame 2 drawn")) << probe.errors;
    const std::string tasks = "/proc/" + std::to_string(probe.pid) + "/task/";
    EXPECT_EQ(blocked_signals(tasks + std::to_string(probe.pid) + "/status") & handled, 0u);
    int others = 0;
    for (const std::string& task : list_dir(tasks)) {
      if (task == std::to_string(probe.pid))
        continue;
      ++others;
      EXPECT_EQ(blocked_signals(tasks + task + "/status") & handled, handled) << "thread " << task;
    }
    if (*renderer) {
      EXPECT_GT(others, 0) << "the GL driver started no thread";
    }
    ASSERT_TRUE(xvfb_send_keys(server_, window, "Return"));
    EXPECT_EQ(finish_child(&probe), 0) << probe.errors;
  }
}

struct EndCase {
  const char* what;
  std::vector<const char*> keys;  // typed at pages 1, 2 … each once its title shows; none: closed
  int exit_code;
};

TEST_F(Window, WholeRunEndsByKeysCtrlCOrClosing)
{
  const EndCase cases[] = {
      {"Enter on both pages", {"Return", "Return"}, 0},
      {"Ctrl-C on the first page", {"ctrl+c"}, 5},
      {"closing the window", {}, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string dir = make_temp_dir();
    Process run = start_child(LSQLAB_EXE, {}, server_, {{"LSQLAB_SCREEN", "window"}, {"LSQLAB_PNG_DIR", dir}});
    for (size_t page = 0; page < c.keys.size(); ++page) {
      const unsigned long window = xvfb_find_window(server_, title_pattern(static_cast<int>(page) + 1), TIMEOUT_MS);
      ASSERT_NE(window, 0u);
      ASSERT_TRUE(xvfb_send_keys(server_, window, c.keys[page]));
    }
    if (c.keys.empty()) {
      const unsigned long window = xvfb_find_window(server_, title_pattern(1), TIMEOUT_MS);
      ASSERT_NE(window, 0u);
      ASSERT_TRUE(xvfb_close_window(server_, window));
    }
    EXPECT_EQ(finish_child(&run), c.exit_code);
    EXPECT_EQ(run.errors.find("lsqlab: the window was closed\n") != std::string::npos, c.keys.empty()) << run.errors;
    EXPECT_EQ(xvfb_find_window(server_, "lsqlab .*", 0), 0u) << "the window is gone";
    remove_tree(dir);
  }
}

// Without a window manager nothing would resize the window: full screen is refused with one
// line, said once however often it is asked for, and the page stays whole in the window as it was.
TEST_F(Window, FullScreenWithoutAWindowManagerIsRefusedOnceAndThePageStaysWhole)
{
  Process probe = start_child(key_probe_path(), {"1", "screen"}, server_, {{"LSQLAB_SCREEN", "window"}});
  const unsigned long window = xvfb_find_window(server_, title_pattern(1), TIMEOUT_MS);
  ASSERT_NE(window, 0u);
  ASSERT_TRUE(wait_for(&probe, "frame 2 drawn at 933x700\n")) << probe.errors;
  const std::string refusal = "lsqlab: no full screen: the display has no window manager that offers it\n";
  for (const char* key : {"F11", "alt+Return F11 alt+Return F11"}) {
    SCOPED_TRACE(key);
    ASSERT_TRUE(xvfb_send_keys(server_, window, key));
    ASSERT_TRUE(wait_for(&probe, refusal)) << probe.errors;
    XvfbRect rect;
    ASSERT_TRUE(xvfb_window_rect(server_, window, &rect));
    EXPECT_EQ(rect.width, 933);
    EXPECT_EQ(rect.height, 700);
    EXPECT_EQ(probe.errors.find("drawn at 1600x1200"), std::string::npos) << probe.errors;
    expect_frame_shows_pattern(server_, window, false, true, "window-no-wm-full-screen");
  }
  ASSERT_TRUE(xvfb_send_keys(server_, window, "Return"));  // read after every key before it
  EXPECT_EQ(finish_child(&probe), 0) << probe.errors;
  EXPECT_EQ(probe.output, "open 0\nready\n13\n");
  EXPECT_EQ(probe.errors.find(refusal), probe.errors.rfind(refusal)) << probe.errors;
}

// A server of its own with openbox on it, for what only a window manager does; both stopped
// after each test, also one that failed half way.
class WindowManager : public ::testing::Test {
 protected:
  void SetUp() override
  {
    if (!xvfb_start(&server))
      GTEST_SKIP() << "Xvfb could not be started";
    if (!xvfb_start_window_manager(server, &manager))
      GTEST_SKIP() << "openbox could not be started";
  }
  void TearDown() override
  {
    xvfb_stop_window_manager(&manager);
    xvfb_stop(&server);
  }
  XvfbServer server;
  Process manager;
};

// Under a window manager (openbox, on a server of its own) F11 and Alt+Enter each switch to
// full screen, where the page fills the 4:3 screen, and back, where the window has the size
// it had before and shows the page whole.
TEST_F(WindowManager, FullScreenInAndOutByF11AndAltEnter)
{
  Process probe = start_child(key_probe_path(), {"1", "screen"}, server, {{"LSQLAB_SCREEN", "window"}});
  const unsigned long window = xvfb_find_window(server, title_pattern(1), TIMEOUT_MS);
  ASSERT_NE(window, 0u);
  ASSERT_TRUE(wait_for(&probe, "drawn at 933x700\n")) << probe.errors;
  size_t from = probe.errors.size();
  ASSERT_TRUE(xvfb_resize_window(server, window, 1000, 600));  // an earlier size of the user's
  ASSERT_TRUE(wait_for(&probe, "drawn at 1000x600\n", false, from)) << probe.errors;
  for (const char* key : {"F11", "alt+Return"}) {
    SCOPED_TRACE(key);
    from = probe.errors.size();
    ASSERT_TRUE(xvfb_send_keys(server, window, key));
    ASSERT_TRUE(wait_for(&probe, "drawn at 1600x1200\n", false, from)) << probe.errors;
    EXPECT_NE(xvfb_window_state(server, window).find("_NET_WM_STATE_FULLSCREEN"), std::string::npos);
    XvfbRect rect;
    ASSERT_TRUE(xvfb_window_rect(server, window, &rect));
    EXPECT_EQ(rect.x, 0);
    EXPECT_EQ(rect.y, 0);
    EXPECT_EQ(rect.width, 1600);
    EXPECT_EQ(rect.height, 1200);
    expect_frame_shows_pattern(server, window, false, true, "window-full-screen");

    from = probe.errors.size();
    ASSERT_TRUE(xvfb_send_keys(server, window, key));
    ASSERT_TRUE(wait_for(&probe, "drawn at 1000x600\n", false, from)) << probe.errors;
    EXPECT_EQ(xvfb_window_state(server, window).find("_NET_WM_STATE_FULLSCREEN"), std::string::npos);
    ASSERT_TRUE(xvfb_window_rect(server, window, &rect));
    EXPECT_EQ(rect.width, 1000);
    EXPECT_EQ(rect.height, 600);
    expect_frame_shows_pattern(server, window, false, true, "window-after-full-screen");
  }
  EXPECT_TRUE(xvfb_send_keys(server, window, "Return"));
  EXPECT_EQ(finish_child(&probe), 0) << probe.errors;
  EXPECT_EQ(probe.output, "open 0\nready\n13\n");
}

// Alt+F4 under a window manager closes the window as its close button does: the run ends with
// 5 and its own line, and no library says a word on standard error.
TEST_F(WindowManager, AltF4EndsTheRunWithItsOwnLine)
{
  const std::string dir = make_temp_dir();
  Process run = start_child(LSQLAB_EXE, {}, server, {{"LSQLAB_SCREEN", "window"}, {"LSQLAB_PNG_DIR", dir}});
  const unsigned long window = xvfb_find_window(server, title_pattern(1), TIMEOUT_MS);
  ASSERT_NE(window, 0u);
  ASSERT_TRUE(xvfb_send_keys(server, window, "alt+F4"));
  EXPECT_EQ(finish_child(&run), 5) << run.errors;
  EXPECT_NE(run.errors.find("lsqlab: the window was closed\n"), std::string::npos) << run.errors;
  ASSERT_EQ(run.errors.empty() ? '\0' : run.errors.back(), '\n') << run.errors;
  for (size_t at = 0; at < run.errors.size(); at = run.errors.find('\n', at) + 1)
    EXPECT_EQ(run.errors.compare(at, 8, "lsqlab: "), 0) << run.errors;
  remove_tree(dir);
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
