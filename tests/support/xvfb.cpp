/*
 * Drives window tests by running small X tools against a private Xvfb and reading their text or
 * binary output back. Most calls run a tool with DISPLAY set to the server's name and pick their
 * result out of what it printed; where no tool fits, libX11 is loaded at run time and called
 * directly. xvfb_start has to succeed first, because it fills in that name, and the window id from
 * xvfb_find_window is what the calls on a window work with. The frame check at the end needs no
 * server: it compares a capture and a window rectangle, both taken beforehand, with the page.
 */
#include "xvfb.h"

#include <X11/Xlib.h>
#include <dlfcn.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace {

// Runs a program with DISPLAY set to the server, capturing its standard output; whether it
// ended with code 0 within timeout_ms.
bool run_with_display(const XvfbServer& server, const std::vector<std::string>& argv, std::string* out,
                      int timeout_ms = 15000)
{
  RunOptions options;
  // argv[0] is the program itself, so argv must hold at least one entry.
  options.args.assign(argv.begin() + 1, argv.end());
  options.env = {{"DISPLAY", server.name}};
  options.stderr_path = "/dev/null";
  options.deadline_ms = timeout_ms;
  RunResult result = run_program(argv[0], options);
  if (out)
    *out = std::move(result.out);
  // out has been filled by now even when the program failed, so callers test the result before
  // they use the text.
  return result.exit_code == 0;
}

// The caller makes sure that four bytes are there from offset on. Reading through unsigned char
// keeps a byte of 0x80 or more from being sign-extended into the higher bits. Bytes 00 00 01 02
// give 258.
uint32_t big_endian_u32(const std::string& data, size_t offset)
{
  const auto* p = reinterpret_cast<const unsigned char*>(data.data() + offset);
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

// A colour channel from a pixel by its mask, scaled to 8 bits.
uint32_t channel(uint32_t pixel, uint32_t mask)
{
  // Without a set bit the loop below would never find where the mask starts.
  if (mask == 0)
    return 0;
  int shift = 0;
  while (!((mask >> shift) & 1))
    ++shift;
  // The mask moved down to bit 0 is also the channel's largest value, which has to become 255.
  // Mask 0xF800 gives shift 11 and max 31, so a channel value of 16 becomes 16 * 255 / 31 = 131
  // and 31 becomes 255. This relies on the mask's bits being adjacent.
  const uint32_t max = mask >> shift;
  return ((pixel & mask) >> shift) * 255 / max;
}

}  // namespace

namespace {

// Xvfb on the display given (or, for "", one it picks itself), which it writes to its
// standard output once it is ready (-displayfd 1); its pid is -1 when it did not come up
// (another server has that display).
Process start_xvfb_on(const std::string& display)
{
  RunOptions options;
  // Each tool is a client that connects and leaves again; -noreset keeps the server from resetting
  // itself whenever the last one has gone.
  options.args = {"-displayfd", "1", "-screen", "0", "1600x1200x24", "-nolisten", "tcp", "-noreset"};
  if (!display.empty())
    options.args.insert(options.args.begin(), display);
  options.stderr_path = "/dev/null";
  options.deadline_ms = 15000;
  Process xvfb = start_process("Xvfb", options);
  // The newline ends the display number, so waiting for it ensures that the number is complete
  // when xvfb_start cuts it out of the output.
  if (xvfb.pid >= 0 && !wait_for_text(&xvfb, "\n")) {
    kill(xvfb.pid, SIGTERM);
    // The process is reaped before its pid is given up; afterwards nothing could wait for it any
    // more. The -1 tells xvfb_start to try the next display.
    wait_for_exit(&xvfb);
    xvfb.pid = -1;
  }
  return xvfb;
}

}  // namespace

bool xvfb_start(XvfbServer* server, int display_from)
{
  Process xvfb;
  if (display_from < 0)
    xvfb = start_xvfb_on("");
  // Tries 64 displays at most: from 90 these are :90 to :153. A negative display_from fails the
  // first condition at once, so the server that picks its own display gets a single attempt.
  for (int display = display_from; display >= 0 && display < display_from + 64 && xvfb.pid < 0; ++display)
    xvfb = start_xvfb_on(":" + std::to_string(display));
  if (xvfb.pid < 0)
    return false;
  // The output "7" and a newline become ":7", the form DISPLAY takes.
  server->name = ":" + xvfb.output.substr(0, xvfb.output.find('\n'));
  server->process = std::move(xvfb);
  const char* lsan = std::getenv("LSAN_OPTIONS");
  // Unset and empty are told apart here, so that xvfb_stop can restore either exactly. The old
  // text is copied because setenv below may invalidate the pointer getenv gave.
  server->lsan_was_set = lsan != nullptr;
  server->lsan_before = lsan ? lsan : "";
  // The option goes last so that it overrides an earlier detect_leaks; "verbosity=1" becomes
  // "verbosity=1:detect_leaks=0". Options the user set for other purposes stay in force.
  setenv("LSAN_OPTIONS",
         (lsan && *lsan ? std::string(lsan) + ":detect_leaks=0" : std::string("detect_leaks=0")).c_str(), 1);
  return true;
}

void xvfb_stop(XvfbServer* server)
{
  // kill with pid 0 would signal the test's own process group, and with -1 every process it may
  // signal. The reset below makes a second stop end here, so the environment is restored only
  // once.
  if (server->process.pid <= 0)
    return;
  kill(server->process.pid, SIGTERM);
  // The 15 seconds given at the start may be long over, so the exit gets a deadline of its own.
  server->process.deadline = deadline_after(15000);
  wait_for_exit(&server->process);
  server->process = Process{};
  if (server->lsan_was_set)
    setenv("LSAN_OPTIONS", server->lsan_before.c_str(), 1);
  else
    unsetenv("LSAN_OPTIONS");
}

// xdotool's --sync waits for the window itself; the deadline ends that wait.
unsigned long xvfb_find_window(const XvfbServer& server, const std::string& title, int timeout_ms)
{
  // xdotool takes the name as a regular expression and would accept a match anywhere in a title;
  // the anchors keep "lab" from finding "lab 2". Characters special to expressions keep that
  // meaning in title.
  std::vector<std::string> argv = {"xdotool", "search", "--onlyvisible", "--name", "^" + title + "$"};
  // The option belongs after the subcommand, which makes the line "xdotool search --sync
  // --onlyvisible ...". Without a timeout the search looks once, and the 15 seconds only guard
  // against a tool that hangs.
  if (timeout_ms > 0)
    argv.insert(argv.begin() + 2, "--sync");
  std::string out;
  if (!run_with_display(server, argv, &out, timeout_ms > 0 ? timeout_ms : 15000) || out.empty())
    return 0;
  // xdotool prints one decimal id per line; the conversion stops at the first newline and so takes
  // the first window.
  return std::strtoul(out.c_str(), nullptr, 10);
}

bool xvfb_send_keys(const XvfbServer& server, unsigned long window, const std::string& keys)
{
  std::vector<std::string> argv = {"xdotool", "key", "--delay", "30"};
  // Splits at blanks and drops empty pieces, so doubled blanks do no harm. For the last key end is
  // keys.size(), which puts start one past it and ends the loop.
  for (size_t start = 0; start < keys.size();) {
    size_t end = keys.find(' ', start);
    if (end == std::string::npos)
      end = keys.size();
    if (end > start)
      argv.push_back(keys.substr(start, end - start));
    start = end + 1;
  }
  // The key command names no window, so the keys go to whichever has the focus. That is why the
  // focus is set and waited for first, and why nothing is typed when that fails.
  return run_with_display(server, {"xdotool", "windowfocus", "--sync", std::to_string(window)}, nullptr) &&
         run_with_display(server, argv, nullptr);
}

bool xvfb_hold_key(const XvfbServer& server, unsigned long window, const std::string& key, bool down)
{
  // The pressed state lives in the server, not in xdotool, so the key stays down after the tool
  // has ended, and later keys are affected by it until a call with down false.
  return run_with_display(server, {"xdotool", "windowfocus", "--sync", std::to_string(window)}, nullptr) &&
         run_with_display(server, {"xdotool", down ? "keydown" : "keyup", key}, nullptr);
}

// There is no window manager on the server, so the close request is sent the way one would:
// a WM_PROTOCOLS client message. libX11 is loaded at run time to keep the tests' link lean.
bool xvfb_close_window(const XvfbServer& server, unsigned long window)
{
  void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
  if (!x11)
    return false;
  // dlsym returns untyped pointers, so each cast has to repeat the Xlib declaration exactly; the
  // compiler can't check it.
  auto open_display = reinterpret_cast<Display* (*)(const char*)>(dlsym(x11, "XOpenDisplay"));
  auto intern_atom = reinterpret_cast<Atom (*)(Display*, const char*, Bool)>(dlsym(x11, "XInternAtom"));
  auto send_event = reinterpret_cast<Status (*)(Display*, Window, Bool, long, XEvent*)>(dlsym(x11, "XSendEvent"));
  auto sync = reinterpret_cast<int (*)(Display*, Bool)>(dlsym(x11, "XSync"));
  auto close_display = reinterpret_cast<int (*)(Display*)>(dlsym(x11, "XCloseDisplay"));
  bool sent = false;
  // All the functions are looked up before any is called, so a missing one leaves sent false and
  // no connection open.
  if (open_display && intern_atom && send_event && sync && close_display) {
    if (Display* display = open_display(server.name.c_str())) {
      XEvent event;
      // Clears the whole union, so the data words not set below go out as zero.
      std::memset(&event, 0, sizeof event);
      event.xclient.type = ClientMessage;
      event.xclient.window = window;
      event.xclient.message_type = intern_atom(display, "WM_PROTOCOLS", False);
      // Format 32 makes the server treat the data as five 32-bit items, which Xlib takes from the
      // longs in data.l.
      event.xclient.format = 32;
      event.xclient.data.l[0] = static_cast<long>(intern_atom(display, "WM_DELETE_WINDOW", False));
      event.xclient.data.l[1] = CurrentTime;
      // With an empty event mask the server delivers the event to the client that created the
      // window. Success means only that the message was sent: the program may still refuse or take
      // its time, so a test has to wait for the close itself.
      sent = send_event(display, window, False, NoEventMask, &event) != 0;
      // Waits until the server has processed the request, before the connection goes away.
      sync(display, False);
      close_display(display);
    }
  }
  dlclose(x11);
  return sent;
}

bool xvfb_destroy_window(const XvfbServer& server, unsigned long window)
{
  // The program is not asked, unlike with xvfb_close_window: the window is simply gone.
  return run_with_display(server, {"xdotool", "windowclose", std::to_string(window)}, nullptr);
}

bool xvfb_resize_window(const XvfbServer& server, unsigned long window, int width, int height)
{
  // --sync waits for the window's new size, not for the program to repaint its contents at that
  // size.
  return run_with_display(
      server,
      {"xdotool", "windowsize", "--sync", std::to_string(window), std::to_string(width), std::to_string(height)},
      nullptr);
}

bool xvfb_move_window(const XvfbServer& server, unsigned long window, int x, int y)
{
  return run_with_display(
      server, {"xdotool", "windowmove", "--sync", std::to_string(window), std::to_string(x), std::to_string(y)},
      nullptr);
}

// xwininfo's absolute position is where the window's pixels are, also inside a window
// manager's frame (xdotool's geometry adds the frame's offset once more there).
bool xvfb_window_rect(const XvfbServer& server, unsigned long window, XvfbRect* rect)
{
  std::string out;
  if (!run_with_display(server, {"xwininfo", "-id", std::to_string(window)}, &out))
    return false;
  // Each label is searched for on its own, so the order of xwininfo's lines does not matter. When
  // one is missing the result is false, but the fields found before are already written to rect.
  int found = 0;
  const std::pair<const char*, int*> fields[] = {{"Absolute upper-left X:", &rect->x},
                                                 {"Absolute upper-left Y:", &rect->y},
                                                 {"Width:", &rect->width},
                                                 {"Height:", &rect->height}};
  for (const auto& [label, field] : fields) {
    const size_t at = out.find(label);
    if (at != std::string::npos && std::sscanf(out.c_str() + at + std::strlen(label), "%d", field) == 1)
      ++found;
  }
  return found == 4;
}

// xwd's dump: a big-endian header (its size first), the window name, ncolours entries of
// 12 bytes, then the image in Z format.
bool xvfb_capture(const XvfbServer& server, XvfbCapture* capture)
{
  std::string data;
  // The fixed part of the header is 25 words of 4 bytes; this check covers the header reads below,
  // which end at byte 80.
  if (!run_with_display(server, {"xwd", "-root", "-silent"}, &data) || data.size() < 100)
    return false;
  const uint32_t header_size = big_endian_u32(data, 0);
  const uint32_t width = big_endian_u32(data, 16);
  const uint32_t height = big_endian_u32(data, 20);
  const uint32_t byte_order = big_endian_u32(data, 28);  // 0 least significant byte first
  const uint32_t bits_per_pixel = big_endian_u32(data, 44);
  const uint32_t bytes_per_line = big_endian_u32(data, 48);
  const uint32_t red_mask = big_endian_u32(data, 56);
  const uint32_t green_mask = big_endian_u32(data, 60);
  const uint32_t blue_mask = big_endian_u32(data, 64);
  const uint32_t colour_count = big_endian_u32(data, 76);
  // The header size already includes the window name. A size of 107 with 256 colour entries puts
  // the image at 107 + 3072 = 3179.
  const size_t image_start = header_size + static_cast<size_t>(colour_count) * 12;
  // Only pixels of whole 3 or 4 bytes are unpacked below. The length check rejects a dump that was
  // cut short before anything is written to capture.
  if ((bits_per_pixel != 32 && bits_per_pixel != 24) ||
      data.size() < image_start + static_cast<size_t>(bytes_per_line) * height)
    return false;
  capture->width = static_cast<int>(width);
  capture->height = static_cast<int>(height);
  capture->rgb.assign(static_cast<size_t>(width) * height, 0);
  const int bytes = static_cast<int>(bits_per_pixel / 8);
  for (uint32_t y = 0; y < height; ++y) {
    // Rows are bytes_per_line apart, which may be more than width * bytes because of padding.
    const auto* row = reinterpret_cast<const unsigned char*>(data.data() + image_start + y * bytes_per_line);
    for (uint32_t x = 0; x < width; ++x) {
      uint32_t pixel = 0;
      for (int b = 0; b < bytes; ++b) {
        const uint32_t byte = row[x * static_cast<uint32_t>(bytes) + static_cast<uint32_t>(b)];
        // Least significant first, the bytes 33 22 11 00 (hex) make 0x00112233; most significant
        // first, 00 11 22 33 make the same value. The masks then pick the channels out of it.
        pixel |= byte_order == 0 ? byte << (8 * b) : byte << (8 * (bytes - 1 - b));
      }
      capture->rgb[y * width + x] =
          (channel(pixel, red_mask) << 16) | (channel(pixel, green_mask) << 8) | channel(pixel, blue_mask);
    }
  }
  return true;
}

uint32_t xvfb_page_pixel(const XvfbCapture& screen, const XvfbRect& window, int page_w, int page_h, int x, int y)
{
  int frame_w = window.width;
  // The full width is tried first, and the height only limits it when 3/4 of the width does not
  // fit. An 800 × 700 window gives a frame of 800 × 600, centred 50 pixels down; page pixel (100,
  // 100) of a 640 × 350 page is then read at (125, 222) in the window. frame_in has the same
  // arithmetic, and the two must stay alike.
  int frame_h = window.width * 3 / 4;
  if (frame_h > window.height) {
    frame_h = window.height;
    frame_w = window.height * 4 / 3;
  }
  const int sx = window.x + (window.width - frame_w) / 2 + static_cast<int>((x + 0.5) * frame_w / page_w);
  const int sy = window.y + (window.height - frame_h) / 2 + static_cast<int>((y + 0.5) * frame_h / page_h);
  // at() does not check its arguments, so the point is tested here. The value returned has its top
  // byte set and can't equal a real colour, which is masked to 24 bits.
  if (sx < 0 || sy < 0 || sx >= screen.width || sy >= screen.height)
    return XVFB_OFF_SCREEN;
  return screen.at(sx, sy) & 0xFFFFFFu;
}

std::string xvfb_window_title(const XvfbServer& server, unsigned long window)
{
  std::string out;
  if (!run_with_display(server, {"xprop", "-id", std::to_string(window), "-notype", "_NET_WM_NAME"}, &out))
    return "";
  // The first opening mark and the last quote are used, so quotes within the title stay in it. In
  // _NET_WM_NAME = "lsqlab" open is 12 and close 22, which leaves 22 - 12 - 4 = 6 characters. A
  // property that is not set prints no equals sign and gives "".
  const size_t open = out.find(" = \"");
  const size_t close = out.rfind('"');
  return open == std::string::npos || close <= open + 4 ? "" : out.substr(open + 4, close - open - 4);
}

std::string xvfb_window_class(const XvfbServer& server, unsigned long window)
{
  std::string out;
  if (!run_with_display(server, {"xprop", "-id", std::to_string(window), "-notype", "WM_CLASS"}, &out))
    return "";
  const size_t at = out.find(" = ");
  // Keeps the quotes and commas as printed, up to the end of the line.
  return at == std::string::npos ? "" : out.substr(at + 3, out.find('\n') - at - 3);
}

// xprop lists the property as numbers with the format 32c: width, height, pixels, … all
// separated by commas.
std::vector<XvfbIcon> xvfb_window_icons(const XvfbServer& server, unsigned long window)
{
  std::string out;
  std::vector<XvfbIcon> icons;
  if (!run_with_display(
          server, {"xprop", "-id", std::to_string(window), "-notype", "-f", "_NET_WM_ICON", "32c", "_NET_WM_ICON"},
          &out))
    return icons;
  const size_t at = out.find(" = ");
  if (at == std::string::npos)
    return icons;
  std::vector<unsigned long> values;
  for (const char* p = out.c_str() + at + 3; *p;) {
    char* end = nullptr;
    const unsigned long value = std::strtoul(p, &end, 10);
    // No digits were consumed: the end of the list. Without this check p would stay where it is
    // and the loop would not end.
    if (end == p)
      break;
    values.push_back(value);
    p = end;
    while (*p == ',' || *p == ' ')
      ++p;
  }
  // The values are icons laid end to end, each of 2 + width * height numbers: 2, 2, four pixels,
  // 1, 1, one pixel are two icons, starting at 0 and 6.
  for (size_t i = 0; i + 2 <= values.size();) {
    XvfbIcon icon;
    icon.width = static_cast<int>(values[i]);
    icon.height = static_cast<int>(values[i + 1]);
    const size_t pixels = static_cast<size_t>(icon.width) * static_cast<size_t>(icon.height);
    // An icon whose pixels run past the end is dropped, and the reading stops, since the start of
    // another can't be known; those read before are still returned.
    if (i + 2 + pixels > values.size())
      break;
    for (size_t k = 0; k < pixels; ++k)
      icon.argb.push_back(static_cast<uint32_t>(values[i + 2 + k]));
    icons.push_back(std::move(icon));
    i += 2 + pixels;
  }
  return icons;
}

std::string xvfb_window_state(const XvfbServer& server, unsigned long window)
{
  std::string out;
  if (!run_with_display(server, {"xprop", "-id", std::to_string(window), "-notype", "_NET_WM_STATE"}, &out))
    return "";
  // Several states stand on the one line, separated by commas, and are returned together as a
  // single string.
  const size_t at = out.find(" = ");
  return at == std::string::npos ? "" : out.substr(at + 3, out.find('\n') - at - 3);
}

namespace {

// Whether the window manager frames (reparents) a window mapped now, trying a fresh window
// every half second until the deadline. openbox puts up its check window on the root before
// it handles the map requests it is sent: a window mapped in between is never managed, and
// stays unmapped for good (SDL then waits for it without end).
bool window_manager_frames_windows(const XvfbServer& server, long long deadline)
{
  void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
  if (!x11)
    return false;
  auto open_display = reinterpret_cast<Display* (*)(const char*)>(dlsym(x11, "XOpenDisplay"));
  auto create = reinterpret_cast<Window (*)(Display*, Window, int, int, unsigned, unsigned, unsigned, unsigned long,
                                            unsigned long)>(dlsym(x11, "XCreateSimpleWindow"));
  auto map = reinterpret_cast<int (*)(Display*, Window)>(dlsym(x11, "XMapWindow"));
  auto query_tree =
      reinterpret_cast<Status (*)(Display*, Window, Window*, Window*, Window**, unsigned*)>(dlsym(x11, "XQueryTree"));
  auto destroy = reinterpret_cast<int (*)(Display*, Window)>(dlsym(x11, "XDestroyWindow"));
  auto sync = reinterpret_cast<int (*)(Display*, Bool)>(dlsym(x11, "XSync"));
  auto free_data = reinterpret_cast<int (*)(void*)>(dlsym(x11, "XFree"));
  auto close_display = reinterpret_cast<int (*)(Display*)>(dlsym(x11, "XCloseDisplay"));
  bool framed = false;
  // The display is opened only when every function was found; otherwise it stays null, the loop is
  // skipped and the answer is false.
  Display* display = open_display && create && map && query_tree && destroy && sync && free_data && close_display
                         ? open_display(server.name.c_str())
                         : nullptr;
  // deadline_after(0) is the present time on the same clock as deadline.
  while (display && !framed && deadline_after(0) < deadline) {
    const Window root = DefaultRootWindow(display);
    const Window window = create(display, root, 0, 0, 1, 1, 0, 0, 0);
    map(display, window);
    sync(display, False);
    // Looks every 20 ms for up to half a second, then gives this window up for a new one.
    for (const long long until = deadline_after(500); !framed && deadline_after(0) < until; usleep(20000)) {
      Window root_of = 0, parent = 0;
      Window* children = nullptr;
      unsigned count = 0;
      // A new window is a child of the root; a manager that frames it moves it into a window of
      // its own, so another parent is the sign looked for.
      framed = query_tree(display, window, &root_of, &parent, &children, &count) && parent != root;
      // The list of children is allocated by Xlib and belongs to the caller, though only the
      // parent is wanted here.
      if (children)
        free_data(children);
    }
    destroy(display, window);
    sync(display, False);
  }
  if (display)
    close_display(display);
  dlclose(x11);
  return framed;
}

}  // namespace

// openbox says nothing when it is ready: its check window on the root is the first sign, a
// window it frames the second.
bool xvfb_start_window_manager(const XvfbServer& server, Process* manager)
{
  RunOptions options;
  options.env = {{"DISPLAY", server.name}};
  options.stderr_path = "/dev/null";
  // openbox runs in the background for the length of a test, hence five minutes instead of the
  // seconds a tool gets.
  options.deadline_ms = 300000;
  *manager = start_process("openbox", options);
  if (manager->pid < 0)
    return false;
  // One limit for both waits: the time spent on the check window is taken off what
  // window_manager_frames_windows has left. When either wait fails, a started openbox is still in
  // manager, to be ended with xvfb_stop_window_manager.
  const long long deadline = deadline_after(15000);
  while (deadline_after(0) < deadline) {
    std::string out;
    if (run_with_display(server, {"xprop", "-root", "-notype", "_NET_SUPPORTING_WM_CHECK"}, &out) &&
        out.find("window id") != std::string::npos)
      return window_manager_frames_windows(server, deadline);
    if (!read_output(manager, 50))  // its output ended: openbox did
      return false;
  }
  return false;
}

void xvfb_stop_window_manager(Process* manager)
{
  // The same guard as in xvfb_stop: a pid of 0 or -1 would make kill signal other processes.
  if (manager->pid <= 0)
    return;
  kill(manager->pid, SIGTERM);
  manager->deadline = deadline_after(15000);
  wait_for_exit(manager);
  *manager = Process{};
}

bool xvfb_minimum_size(const XvfbServer& server, unsigned long window, int* width, int* height)
{
  std::string out;
  if (!run_with_display(server, {"xprop", "-id", std::to_string(window), "WM_NORMAL_HINTS"}, &out))
    return false;
  const size_t at = out.find("minimum size: ");
  // Both numbers have to be read for true; the label is searched for because xprop prints other
  // hints and words before it.
  return at != std::string::npos && std::sscanf(out.c_str() + at, "minimum size: %d by %d", width, height) == 2;
}

namespace {

// The 4:3 picture area within a window, in screen coordinates.
struct Frame {
  int x = 0, y = 0, width = 0, height = 0;
};

// An 800 × 500 window can't hold 800 × 600, so the frame becomes 666 × 500 and starts 67 pixels
// from the window's left edge. Divisions round down, as in xvfb_page_pixel.
Frame frame_in(const XvfbRect& window)
{
  Frame f{0, 0, window.width, window.width * 3 / 4};
  if (f.height > window.height) {
    f.height = window.height;
    f.width = window.height * 4 / 3;
  }
  f.x = window.x + (window.width - f.width) / 2;
  f.y = window.y + (window.height - f.height) / 2;
  return f;
}

// The page pixels (along one axis) that a linear sample at frame position u may mix: the
// texels of a texture of texture_size (the page at multiple) whose centres lie within one
// texel of the sample point, as page indices first…last. A margin of 1/32 texel beyond that
// takes in the renderers' rounding of the sample point and of the weights.
void linear_sources(int u, int frame_size, int texture_size, int multiple, int* first, int* last)
{
  // t is the sample point counted in texels, with the centre of texel i at i. For a page of 320 in
  // a frame of 800 the multiple is 2 and the texture 640; u = 2 gives 2.5 * 0.8 - 0.5 = 1.5, so
  // texels 1 and 2 are mixed, which belong to page pixels 0 and 1.
  const double t = (u + 0.5) * texture_size / frame_size - 0.5;
  constexpr double margin = 1.0 / 32;
  // floor + 1 and ceil - 1 give the whole numbers strictly inside the interval. At the borders the
  // clamp repeats the edge texel: t = -0.1 would start at -1 and is held at 0.
  const int low = std::clamp(static_cast<int>(std::floor(t - 1 - margin)) + 1, 0, texture_size - 1);
  const int high = std::clamp(static_cast<int>(std::ceil(t + 1 + margin)) - 1, 0, texture_size - 1);
  *first = low / multiple;
  *last = high / multiple;
}

std::string colour_text(uint32_t rgb)
{
  // Room for eight digits as well, which XVFB_OFF_SCREEN needs: it prints as #FF000000.
  char text[16];
  std::snprintf(text, sizeof text, "#%06X", rgb);
  return text;
}

// Whether shown lies channel by channel between the colours of the page pixels it may mix;
// where they are all one colour, whether it is exactly that colour.
bool within_sources(uint32_t shown, const std::vector<uint32_t>& page, int page_w, int x0, int x1, int y0, int y1,
                    uint32_t* expected)
{
  // The ranges are inclusive and must lie within the page. Between 0x000000 and 0xFF5555 a shown
  // 0x7F2A2A passes, while 0x7F6000 fails because its green 0x60 exceeds 0x55. expected receives
  // just the top left source, for the message, and is not what decides.
  bool ok = true;
  for (int shift = 0; shift <= 16; shift += 8) {
    // Starts with the range turned inside out, so that the first source pixel sets both ends.
    uint32_t low = 255, high = 0;
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) {
        const uint32_t c =
            page[static_cast<size_t>(y) * static_cast<size_t>(page_w) + static_cast<size_t>(x)] >> shift & 0xFF;
        low = std::min(low, c);
        high = std::max(high, c);
      }
    const uint32_t c = shown >> shift & 0xFF;
    ok = ok && c >= low && c <= high;
  }
  *expected = page[static_cast<size_t>(y0) * static_cast<size_t>(page_w) + static_cast<size_t>(x0)];
  return ok;
}

}  // namespace

FrameCheck xvfb_check_frame(const XvfbCapture& screen, const XvfbRect& window, const std::vector<uint32_t>& page,
                            int page_w, int page_h, bool sharp)
{
  FrameCheck check;
  // Counts every mismatch but words only the first, which keeps the report short when a whole
  // frame is wrong.
  auto note = [&](int fx, int fy, uint32_t shown, uint32_t expected) {
    if (check.wrong++ == 0)
      check.first = "frame pixel (" + std::to_string(fx) + ", " + std::to_string(fy) + ") shows " + colour_text(shown) +
                    ", expected " + colour_text(expected);
  };
  const Frame f = frame_in(window);
  // The sharp pass reads the capture through at() without checks, so the frame must lie wholly on
  // the screen. The -1 sets this apart from a count and still differs from 0, the value of a
  // matching frame.
  if (f.x < 0 || f.y < 0 || f.x + f.width > screen.width || f.y + f.height > screen.height) {
    check.wrong = -1;
    check.first = "the frame lies outside the screen";
    return check;
  }
  // Only one point per page pixel is looked at, so the places where two of them meet are not
  // judged.
  if (!sharp) {
    for (int y = 0; y < page_h; ++y)
      for (int x = 0; x < page_w; ++x) {
        const uint32_t shown = xvfb_page_pixel(screen, window, page_w, page_h, x, y);
        const uint32_t expected = page[static_cast<size_t>(y) * static_cast<size_t>(page_w) + static_cast<size_t>(x)];
        if (shown != expected)
          note(x, y, shown, expected);
      }
    return check;
  }
  // A frame of 1600 × 1200 for a page of 640 × 350 gives multiples 2 and 3, a texture of 1280 ×
  // 1050. The two axes are independent; a frame smaller than the page would divide to 0 and is
  // held at 1.
  const int multiple_x = std::max(1, f.width / page_w);
  const int multiple_y = std::max(1, f.height / page_h);
  for (int v = 0; v < f.height; ++v) {
    int y0 = 0, y1 = 0;
    // The vertical sources are the same for the whole row, so they are worked out once, outside
    // the inner loop.
    linear_sources(v, f.height, page_h * multiple_y, multiple_y, &y0, &y1);
    for (int u = 0; u < f.width; ++u) {
      int x0 = 0, x1 = 0;
      linear_sources(u, f.width, page_w * multiple_x, multiple_x, &x0, &x1);
      const uint32_t shown = screen.at(f.x + u, f.y + v);
      uint32_t expected = 0;
      if (!within_sources(shown, page, page_w, x0, x1, y0, y1, &expected))
        note(u, v, shown, expected);
    }
  }
  return check;
}
