// A real terminal: Debian's xterm as a VT340 (sixel) on a private X server runs the program in
// auto mode; at each plot page its window shows the page, found by its own colours between
// xterm's, 4:3, with the page's colour at the centre of every page pixel, on both adapters. The
// screenshots of EGA page 1 go to the build folder for the README.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "process.h"
#include "terminal_pictures.h"
#include "xvfb.h"

namespace {

constexpr uint32_t BACKGROUND = 0x123456;  // xterm's colours: none of the page's
constexpr uint32_t FOREGROUND = 0xFEDCBA;
constexpr int TIMEOUT_MS = 15000;

// The part of the window the page covers: the box around every pixel in neither of xterm's
// colours, inside the window's own border. ok false when there is none.
struct Found {
  bool ok = false;
  PngImage picture;
};

Found find_picture(const XvfbCapture& screen, const XvfbRect& window)
{
  constexpr int BORDER = 2;
  int left = window.width, top = window.height, right = -1, bottom = -1;
  for (int y = BORDER; y < window.height - BORDER && window.y + y < screen.height; ++y)
    for (int x = BORDER; x < window.width - BORDER && window.x + x < screen.width; ++x) {
      const uint32_t colour = screen.at(window.x + x, window.y + y);
      if (colour == BACKGROUND || colour == FOREGROUND)
        continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  Found found;
  if (right < left || bottom < top)
    return found;
  found.ok = true;
  PngImage& p = found.picture;
  p.ok = true;
  p.width = right - left + 1;
  p.height = bottom - top + 1;
  for (int y = top; y <= bottom; ++y)
    for (int x = left; x <= right; ++x)
      p.rgb.push_back(screen.at(window.x + x, window.y + y));
  return found;
}

std::string title_of(const std::string& words)
{
  std::string escaped;
  for (const char c : words)
    escaped += c == '(' || c == ')' ? std::string("\\") + c : std::string(1, c);
  return "lsqlab .* " + escaped + " .* any key continues, Ctrl-C quits";  // the dash as xterm gives it
}

// Waits until the window shows the page of page_file: true once it does; the last capture
// and what was found stay in screen and found.
bool wait_for_page(const XvfbServer& server, const XvfbRect& window, const std::string& page_file, XvfbCapture* screen,
                   Found* found, std::string* mismatch)
{
  const PngImage page = read_png(page_file);
  if (!page.ok)
    return false;
  for (int waited = 0; waited < TIMEOUT_MS; waited += 100) {
    if (xvfb_capture(server, screen)) {
      *found = find_picture(*screen, window);
      if (found->ok &&
          page_mismatches(found->picture, page.indices, page.width, page.height, page.palette.data(), 3, mismatch) == 0)
        return true;
    }
    usleep(100 * 1000);
  }
  return false;
}

TEST(ScreenTerminalXterm, XtermShowsEachPlotPage)
{
  XvfbServer server;
  if (!xvfb_start(&server))
    GTEST_SKIP() << "Xvfb could not be started";
  for (const char* adapter : {"ega", "hercules"}) {
    SCOPED_TRACE(adapter);
    const std::string dir = make_temp_dir();
    write_text(dir + "/run.sh", "cd '" + dir + "' && unset DISPLAY && LSQLAB_SCREEN=auto LSQLAB_PNG_FORM=raw " +
                                    "LSQLAB_ADAPTER=" + adapter + " exec '" + LSQLAB_EXE + "'\n");
    RunOptions options;
    options.env = {{"DISPLAY", server.name}, {"TERM", "xterm"}};
    options.args = {"-ti",       "vt340",      "-bg", "#123456", "-fg",          "#fedcba",
                    "-geometry", "180x60+0+0", "-e",  "sh",      dir + "/run.sh"};
    options.deadline_ms = 60000;
    Process xterm = start_process("xterm", options);
    ASSERT_GT(xterm.pid, 0);
    for (const char* words : {"report 1 of 2", "report 2 of 2"}) {
      const unsigned long window = xvfb_find_window(server, title_of(words), TIMEOUT_MS);
      ASSERT_NE(window, 0u) << words;
      ASSERT_TRUE(xvfb_send_keys(server, window, "Return"));
    }
    const std::string page2 = std::string("plot page 2 of 2: G ") +
                              (std::string(adapter) == "ega" ? "(red) and F (yellow)" : "(dark) and F (lit)");
    for (const std::string& words : {std::string("plot page 1 of 2"), page2}) {
      SCOPED_TRACE(words);
      const unsigned long window = xvfb_find_window(server, title_of(words), TIMEOUT_MS);
      ASSERT_NE(window, 0u);
      XvfbRect rect;
      ASSERT_TRUE(xvfb_window_rect(server, window, &rect));
      const std::string file = dir + "/lsqlab-page" + words.substr(10, 1) + ".png";
      XvfbCapture screen;
      Found found;
      std::string mismatch;
      EXPECT_TRUE(wait_for_page(server, rect, file, &screen, &found, &mismatch)) << mismatch;
      ASSERT_TRUE(found.ok);
      EXPECT_NEAR(static_cast<double>(found.picture.width) / found.picture.height, 4.0 / 3.0, 0.04);
      if (std::string(adapter) == "ega" && words == "plot page 1 of 2") {
        std::vector<uint32_t> shot;
        for (int y = 0; y < rect.height; ++y)
          for (int x = 0; x < rect.width; ++x)
            shot.push_back(screen.at(rect.x + x, rect.y + y));
        write_png_rgb(std::string(LSQLAB_BINARY_DIR) + "/xterm-plot-page.png", rect.width, rect.height, shot);
      }
      ASSERT_TRUE(xvfb_send_keys(server, window, "Return"));
    }
    wait_for_exit(&xterm);
    EXPECT_EQ(exit_code(xterm), 0);
    remove_tree(dir);
  }
  xvfb_stop(&server);
}

}  // namespace
