// A private X server for window tests: starts Xvfb on a free display (and openbox on it when
// a test needs a window manager), finds a program's window, sends it keys (xdotool) or a
// window-manager close request, reads its size hints, class, icons and state (xprop,
// xwininfo) and the screen back (xwd -root) as 0xRRGGBB pixels, and checks a shown frame
// against the page it shows. Every call returns false/empty when it cannot work.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "process.h"

struct XvfbServer {
  Process process;            // Xvfb; its pid is -1 when not running
  std::string name;           // its display, e.g. ":7", for DISPLAY
  bool lsan_was_set = false;  // LSAN_OPTIONS before xvfb_start, given back by xvfb_stop
  std::string lsan_before;
};

// Starts Xvfb (1600 × 1200, 24 bits) on a display it picks itself (the lowest free one), or
// with display_from on the first free display from that number on; false when it cannot.
// Until xvfb_stop it also turns leak detection off for the programs the test starts
// (LSAN_OPTIONS): SDL unloads the X and D-Bus client libraries at its quit, and the blocks
// they still hold would fail every sanitizer run of a window test as "leaks".
bool xvfb_start(XvfbServer* server, int display_from = -1);
void xvfb_stop(XvfbServer* server);

// The id of the first visible window whose title matches the pattern exactly, waiting up to
// timeout_ms for it to appear; 0 if none.
unsigned long xvfb_find_window(const XvfbServer& server, const std::string& title, int timeout_ms);

// Gives the window the input focus and types keys in xdotool's names, separated by blanks
// ("Up a ctrl+c Return").
bool xvfb_send_keys(const XvfbServer& server, unsigned long window, const std::string& keys);

// Presses (down) or releases one key in the window and leaves it so, e.g. to hold "ctrl".
bool xvfb_hold_key(const XvfbServer& server, unsigned long window, const std::string& key, bool down);

// Asks the window to close as a window manager's close button does (WM_DELETE_WINDOW).
bool xvfb_close_window(const XvfbServer& server, unsigned long window);

// Destroys the window from another client (xdotool windowclose), as a tool or a crashed
// window manager may.
bool xvfb_destroy_window(const XvfbServer& server, unsigned long window);

// Moves the window's top left corner to (x, y) on the screen.
bool xvfb_move_window(const XvfbServer& server, unsigned long window, int x, int y);

// Resizes the window as a user dragging its border would.
bool xvfb_resize_window(const XvfbServer& server, unsigned long window, int width, int height);

// The window's position and size on the screen.
struct XvfbRect {
  int x = 0, y = 0, width = 0, height = 0;
};
bool xvfb_window_rect(const XvfbServer& server, unsigned long window, XvfbRect* rect);

// The whole screen as pixels.
struct XvfbCapture {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> rgb;  // width × height, 0xRRGGBB, row after row
  uint32_t at(int x, int y) const
  {
    return rgb[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
  }
};
bool xvfb_capture(const XvfbServer& server, XvfbCapture* capture);

// The screen colour (0xRRGGBB) at the centre of page pixel (x, y), for a page_w × page_h page
// shown in the largest 4:3 frame centred in the window; XVFB_OFF_SCREEN where that point
// lies outside the capture.
constexpr uint32_t XVFB_OFF_SCREEN = 0xFF000000u;
uint32_t xvfb_page_pixel(const XvfbCapture& screen, const XvfbRect& window, int page_w, int page_h, int x, int y);

// The window's UTF-8 title (_NET_WM_NAME), "" when it has none.
std::string xvfb_window_title(const XvfbServer& server, unsigned long window);

// The window's class as xprop shows WM_CLASS ("\"lsqlab\", \"lsqlab\""), "" when it has none.
std::string xvfb_window_class(const XvfbServer& server, unsigned long window);

// The window's icons (_NET_WM_ICON) in their order, each its size and pixels (0xAARRGGBB).
struct XvfbIcon {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> argb;
};
std::vector<XvfbIcon> xvfb_window_icons(const XvfbServer& server, unsigned long window);

// The window's _NET_WM_STATE as xprop shows it ("" when it has none).
std::string xvfb_window_state(const XvfbServer& server, unsigned long window);

// Starts openbox on the server and waits until it has taken the screen (its
// _NET_SUPPORTING_WM_CHECK on the root window); false when it did not. Stop it with
// xvfb_stop_window_manager before the server.
bool xvfb_start_window_manager(const XvfbServer& server, Process* manager);
void xvfb_stop_window_manager(Process* manager);

// The minimum size the window asks the window manager for (WM_NORMAL_HINTS).
bool xvfb_minimum_size(const XvfbServer& server, unsigned long window, int* width, int* height);

// A shown frame checked against its page: how many screen pixels of the window's 4:3 frame
// are wrong, and the first of them (frame position, shown and expected colour) in words.
struct FrameCheck {
  int wrong = 0;
  std::string first;
};

// Checks the largest 4:3 frame centred in the window against page (page_w × page_h, 0xRRGGBB
// row after row). sharp: the page at the whole multiple that fits each axis, scaled linearly to
// the frame, so every frame pixel is exactly its page pixel's colour except where the linear
// step samples between two page pixels of different colours: there each channel lies between
// theirs. Nearest: the centre of each page pixel shows exactly its colour (the frame must be at
// least the page's size).
FrameCheck xvfb_check_frame(const XvfbCapture& screen, const XvfbRect& window, const std::vector<uint32_t>& page,
                            int page_w, int page_h, bool sharp);
