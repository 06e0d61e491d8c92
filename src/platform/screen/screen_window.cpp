// The window backend: page 0 of the display memory in a resizable SDL window of class lsqlab
// with the program's icon, in the largest centred 4:3 frame, scaled sharp (the largest whole
// multiple by nearest, then linearly to the frame) or nearest. Its keys count at a wait
// alongside the terminal's; F11 and Alt+Enter switch full screen, F12 and Print Screen save a
// screenshot instead.
#include "platform/screen/screen_backend.h"

#include "platform/hardware/cp866.h"
#include "platform/host/terminal.h"
#include "platform/picture/page_png.h"
#include "platform/screen/screen_words.h"
#include "platform/screen/sdl_api.h"

#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <dlfcn.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int WINDOW_START_WIDTH = 933;  // 4:3 at 700 rows
constexpr int WINDOW_START_HEIGHT = 700;
constexpr int STDIN_POLL_MS = 10;               // how often a window wait looks at the terminal
constexpr int EVENT_WAIT_MS = 100;              // window wait when the terminal has no more input
constexpr const char* WINDOW_CLASS = "lsqlab";  // names the desktop entry (StartupWMClass)
constexpr int16_t SDL_ICON_SIZE = 64;           // the icon given through SDL
// Drawn at their own sizes beside it where the window is on X11, so that a panel or a dock
// need not shrink the icon.
constexpr int16_t X11_ICON_SIZES[] = {16, 24, 32, 48, 128};

// The pixels the window hands to SDL and X11, made afresh for each use.
struct WindowBuffers {
  uint8_t icon_colours[ICON_SIZE_PIXELS_MAX];  // the icon in the adapter's colour numbers
  uint32_t icon_argb[ICON_SIZE_PIXELS_MAX];    // the same as 0xAARRGGBB
  long x11_icon[2 + ICON_SIZE_PIXELS_MAX];     // one size of _NET_WM_ICON: width, height, pixels
  uint8_t page_indices[PAGE_PIXELS_MAX];       // page 0 in colour numbers
  uint32_t page_argb[PAGE_PIXELS_MAX];         // the same as the page texture takes it
};

struct WindowState {
  int16_t hercules = 0;              // adapter of the open window
  Scaling scaling = Scaling::sharp;  // how the page comes to the frame
  const char* shot_dir = ".";        // where screenshots go, in shot_form
  PageForm shot_form = PageForm::display;
  int16_t icon_set = 0;              // 1 once the window has its icon
  int16_t ctrl_on_last_keydown = 0;  // 1 when the last key press came with Ctrl: its text is no key
  int16_t log_frames = 0;            // 1 when LSQLAB_FRAME_LOG is set: a stderr line per frame and title (tests)
  int16_t full_screen_refused = 0;   // 1 once the refusal of full screen was said
  int16_t key_place_told = 0;        // 1 once a wait said that its key is to be pressed in the window
  int16_t closing = 0;               // 1 from the moment the run closes the window
  uint32_t frames = 0;               // frames drawn since the window opened
  ShownPage shown;                   // the page shown, for the title and the wait's line
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* page = nullptr;      // the page at native size, ARGB8888, scaled nearest
  SDL_Texture* multiple = nullptr;  // sharp scaling: the page at whole multiples, scaled linearly
  int multiple_width = 0;           // its size, 0 before the first sharp frame
  int multiple_height = 0;
  void* x11 = nullptr;            // libX11 as SDL loads it, once its fault handlers are set
  Window x11_window = 0;          // the window's X11 id, 0 when it is not on X11
  const char* display_name = "";  // DISPLAY of the open window, for the lost-display line
  WindowBuffers buffers;
};

WindowState win;

// {=== Display connection ===

// The display gone from under the window (the server killed, the connection broken, the
// window destroyed by another program, a request refused): instead of Xlib's dump, or a run
// left without its window, the run ends with code 1 and one line. Nothing of the window can
// be closed any more; the exit gives the terminal back.
[[noreturn]] void end_with_display_lost(const char* reason)
{
  stdin_end_wait();
  std::fflush(stdout);
  std::fprintf(stderr, "lsqlab: the display was lost: %s\n", reason);
  std::exit(1);
}

int on_connection_broken(Display*)
{
  char reason[128];
  std::snprintf(reason, sizeof reason, "the connection to %s broke", win.display_name);
  end_with_display_lost(reason);
}

constexpr const char* WINDOW_DESTROYED = "another program destroyed the window";

// A request refused because its window is no more: the window lives until the run closes it,
// so another program destroyed it. Once the run closes the window, SDL's last requests to it
// may be refused as they cross its end: that is no fault.
int on_request_refused(Display* display, XErrorEvent* error)
{
  if (win.closing)
    return 0;
  if (win.x11_window && error->resourceid == win.x11_window &&
      (error->error_code == BadWindow || error->error_code == BadDrawable))
    end_with_display_lost(WINDOW_DESTROYED);
  using GetErrorText = int (*)(Display*, int, char*, int);
  char text[80] = "";
  if (auto get_text = reinterpret_cast<GetErrorText>(dlsym(win.x11, "XGetErrorText")))
    get_text(display, error->error_code, text, sizeof text);
  char reason[160];
  std::snprintf(reason, sizeof reason, "the display refused a request: %s", *text ? text : "an X error");
  end_with_display_lost(reason);
}

// SDL keeps Xlib to itself (loaded locally), so the handlers are set in the copy SDL loads:
// once before SDL opens the display, so that a fault while it does is caught, and again after,
// in case SDL set handlers of its own.
void watch_display_faults()
{
  if (!environment_has_value("DISPLAY"))
    return;
  if (!win.x11)
    win.x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);  // kept: the handlers live in it
  if (!win.x11)
    return;
  using SetIoHandler = XIOErrorHandler (*)(XIOErrorHandler);
  using SetHandler = XErrorHandler (*)(XErrorHandler);
  win.display_name = std::getenv("DISPLAY");
  if (auto set_io_handler = reinterpret_cast<SetIoHandler>(dlsym(win.x11, "XSetIOErrorHandler")))
    set_io_handler(on_connection_broken);
  if (auto set_handler = reinterpret_cast<SetHandler>(dlsym(win.x11, "XSetErrorHandler")))
    set_handler(on_request_refused);
}

// The threads SDL and its drivers start take the signal mask of the thread that starts them:
// with every signal held there, the program's handlers run in its own thread only (where a
// kill of its own group runs them before it returns).
void hold_signals_for_new_threads(sigset_t* mask_before)
{
  sigset_t all;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, mask_before);
}

void release_signals(const sigset_t* mask_before) { pthread_sigmask(SIG_SETMASK, mask_before, nullptr); }

void destroy_window()
{
  if (win.multiple)
    sdl.DestroyTexture(win.multiple);
  if (win.page)
    sdl.DestroyTexture(win.page);
  if (win.renderer)
    sdl.DestroyRenderer(win.renderer);
  if (win.window)
    sdl.DestroyWindow(win.window);
  win.multiple = nullptr;
  win.multiple_width = win.multiple_height = 0;
  win.page = nullptr;
  win.renderer = nullptr;
  win.window = nullptr;
  sdl.QuitSubSystem(SDL_INIT_VIDEO);
}

// SDL falls back to drivers that draw nowhere when no display is reachable; those count as
// a display only when asked for by name (SDL_VIDEODRIVER).
bool shows_on_a_display()
{
  const char* driver = sdl.GetCurrentVideoDriver();
  const bool invisible = driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
  return !invisible || environment_has_value("SDL_VIDEODRIVER");
}

// }===

// {=== Title and icon ===

// The Xlib calls the window makes itself, resolved in the copy SDL loaded, with the open
// window's connection; display is null when the window is not on X11.
struct X11Calls {
  Display* display = nullptr;
  Window window = 0;
  Atom (*intern_atom)(Display*, const char*, Bool) = nullptr;
  int (*change_property)(Display*, Window, Atom, Atom, int, int, const unsigned char*, int) = nullptr;
  int (*get_window_property)(Display*, Window, Atom, long, long, Bool, Atom, Atom*, int*, unsigned long*,
                             unsigned long*, unsigned char**) = nullptr;
  int (*free)(void*) = nullptr;
  int (*flush)(Display*) = nullptr;
};

X11Calls x11_calls()
{
  X11Calls x;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
  if (!x11 || !sdl.GetWindowWMInfo(win.window, &info) || info.subsystem != SDL_SYSWM_X11)
    return x;
  x.intern_atom = reinterpret_cast<decltype(x.intern_atom)>(dlsym(x11, "XInternAtom"));
  x.change_property = reinterpret_cast<decltype(x.change_property)>(dlsym(x11, "XChangeProperty"));
  x.get_window_property = reinterpret_cast<decltype(x.get_window_property)>(dlsym(x11, "XGetWindowProperty"));
  x.free = reinterpret_cast<decltype(x.free)>(dlsym(x11, "XFree"));
  x.flush = reinterpret_cast<decltype(x.flush)>(dlsym(x11, "XFlush"));
  if (x.intern_atom && x.change_property && x.get_window_property && x.free && x.flush) {
    x.display = info.info.x11.display;
    x.window = info.info.x11.window;
  }
  return x;
}

// SDL's X11 driver converts a title through the C library's character type, which this
// program leaves at ASCII: there the legible WM_NAME gets hyphens for the dashes and the
// UTF-8 title, which window managers show, is set as _NET_WM_NAME directly.
void set_x11_utf8_title(const char* title)
{
  const X11Calls x = x11_calls();
  if (!x.display)
    return;
  x.change_property(x.display, x.window, x.intern_atom(x.display, "_NET_WM_NAME", False),
                    x.intern_atom(x.display, "UTF8_STRING", False), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(title), static_cast<int>(std::strlen(title)));
  x.flush(x.display);
}

// The title says where the run is, what the page shows and what a key does.
void set_title(const ShownPage& shown)
{
  const char* driver = sdl.GetCurrentVideoDriver();
  const bool x11 = driver && std::strcmp(driver, "x11") == 0;
  char words[64];
  const char* screen = screen_words(shown.screen, win.hercules);
  if (*screen)
    std::snprintf(words, sizeof words, "%s", screen);
  else
    std::snprintf(words, sizeof words, "plot page %d", shown.page);
  char title[160];
  screen_title(words, x11 ? "-" : "\u2014", title, sizeof title);
  sdl.SetWindowTitle(win.window, title);
  if (x11) {
    screen_title(words, "\u2014", title, sizeof title);
    set_x11_utf8_title(title);
  }
  if (win.log_frames)
    std::fprintf(stderr, "lsqlab: titled %s\n", title);
}

// The icon at size in the adapter's colours as 0xAARRGGBB, opaque, into the buffers'
// icon_argb; false when it cannot be drawn.
bool icon_pixels(int16_t size)
{
  uint8_t* colours = win.buffers.icon_colours;
  if (!window_icon || size * size > static_cast<int>(ICON_SIZE_PIXELS_MAX) || !window_icon(size, colours))
    return false;
  const uint32_t* palette = win.hercules ? herc_palette_rgb : ega_palette_rgb;
  for (int i = 0; i < size * size; ++i)
    win.buffers.icon_argb[i] = 0xFF000000u | palette[colours[i]];
  return true;
}

// On X11 the other sizes follow SDL's in _NET_WM_ICON, each as width, height, then its
// pixels, one long each.
void add_x11_icon_sizes()
{
  const X11Calls x = x11_calls();
  if (!x.display)
    return;
  long* data = win.buffers.x11_icon;
  const Atom icon = x.intern_atom(x.display, "_NET_WM_ICON", False);
  for (const int16_t size : X11_ICON_SIZES) {
    if (!icon_pixels(size))
      return;
    data[0] = data[1] = size;
    for (int i = 0; i < size * size; ++i)
      data[2 + i] = static_cast<long>(win.buffers.icon_argb[i]);
    x.change_property(x.display, x.window, icon, XA_CARDINAL, 32, PropModeAppend,
                      reinterpret_cast<const unsigned char*>(data), 2 + size * size);
  }
  x.flush(x.display);
}

// The window's icon, drawn once graphics is open (at the first page shown).
void set_icon()
{
  if (win.icon_set || !icon_pixels(SDL_ICON_SIZE))
    return;
  SDL_Surface* surface = sdl.CreateRGBSurfaceWithFormatFrom(win.buffers.icon_argb, SDL_ICON_SIZE, SDL_ICON_SIZE, 32,
                                                            SDL_ICON_SIZE * 4, SDL_PIXELFORMAT_ARGB8888);
  if (!surface)
    return;
  sdl.SetWindowIcon(win.window, surface);  // SDL keeps a copy of its own
  sdl.FreeSurface(surface);
  add_x11_icon_sizes();
  win.icon_set = 1;
}

// }===

// {=== Frame, drawing and full screen ===

// Whether full screen can be asked for: on X11 only a window manager that offers it
// (_NET_SUPPORTED naming _NET_WM_STATE_FULLSCREEN) resizes the window; without one SDL
// would draw a screen-sized page into the unchanged window. Other drivers do it themselves.
bool full_screen_offered()
{
  const X11Calls x = x11_calls();
  if (!x.display)
    return true;
  const Atom supported = x.intern_atom(x.display, "_NET_SUPPORTED", False);
  const Atom full_screen = x.intern_atom(x.display, "_NET_WM_STATE_FULLSCREEN", False);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  bool offered = false;
  if (x.get_window_property(x.display, DefaultRootWindow(x.display), supported, 0, 4096, False, XA_ATOM, &type, &format,
                            &count, &after, &data) == Success &&
      data && format == 32) {
    const auto* atoms = reinterpret_cast<const Atom*>(data);
    offered = std::find(atoms, atoms + count, full_screen) != atoms + count;
  }
  if (data)
    x.free(data);
  return offered;
}

// The smallest window whose 4:3 frame holds the page at 1×.
void set_minimum_size()
{
  const int height = std::max<int>(page_height(win.hercules), page_width(win.hercules) * 3 / 4);
  sdl.SetWindowMinimumSize(win.window, height * 4 / 3, height);
}

// Creates the window, its renderer and the page texture; false with the reason noted.
bool create_window(const ShownPage& first_page)
{
  win.window = sdl.CreateWindow("lsqlab", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, WINDOW_START_WIDTH,
                                WINDOW_START_HEIGHT, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (win.window)
    win.renderer = sdl.CreateRenderer(win.window, -1, SDL_RENDERER_TARGETTEXTURE);
  if (win.renderer)
    win.page = sdl.CreateTexture(win.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                 page_width(win.hercules), page_height(win.hercules));
  if (!win.page) {
    screen_note_failure("SDL window: %s", sdl.GetError());
    destroy_window();
    return false;
  }
  sdl.SetTextureScaleMode(win.page, SDL_ScaleModeNearest);
  win.x11_window = x11_calls().window;
  set_title(first_page);
  set_minimum_size();
  return true;
}

// The largest 4:3 rectangle centred in the renderer's output.
SDL_Rect frame_rect()
{
  int out_w = 0;
  int out_h = 0;
  sdl.GetRendererOutputSize(win.renderer, &out_w, &out_h);
  SDL_Rect frame = {0, 0, out_w, out_w * 3 / 4};
  if (frame.h > out_h) {
    frame.h = out_h;
    frame.w = out_h * 4 / 3;
  }
  frame.x = (out_w - frame.w) / 2;
  frame.y = (out_h - frame.h) / 2;
  return frame;
}

// Sharp scaling's first step: the page drawn nearest at the largest whole multiple along each
// axis that fits the frame (at least 1×). Null when no such texture can be had.
SDL_Texture* page_at_whole_multiple(const SDL_Rect& frame)
{
  const int page_w = page_width(win.hercules);
  const int page_h = page_height(win.hercules);
  const int width = page_w * std::max(1, frame.w / page_w);
  const int height = page_h * std::max(1, frame.h / page_h);
  if (!win.multiple || width != win.multiple_width || height != win.multiple_height) {
    if (win.multiple)
      sdl.DestroyTexture(win.multiple);
    win.multiple = sdl.CreateTexture(win.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, width, height);
    win.multiple_width = win.multiple ? width : 0;
    win.multiple_height = win.multiple ? height : 0;
    if (!win.multiple)
      return nullptr;
    sdl.SetTextureScaleMode(win.multiple, SDL_ScaleModeLinear);
  }
  if (sdl.SetRenderTarget(win.renderer, win.multiple) != 0)
    return nullptr;
  sdl.RenderCopy(win.renderer, win.page, nullptr, nullptr);
  sdl.SetRenderTarget(win.renderer, nullptr);
  return win.multiple;
}

// Draws the page texture into the frame on black; also the redraw after an expose or resize.
// Where sharp scaling cannot have its texture, the page is scaled nearest.
void draw_frame()
{
  const SDL_Rect frame = frame_rect();
  SDL_Texture* source = win.page;
  if (win.scaling == Scaling::sharp)
    if (SDL_Texture* multiple = page_at_whole_multiple(frame))
      source = multiple;
  sdl.SetRenderDrawColor(win.renderer, 0, 0, 0, 255);
  sdl.RenderClear(win.renderer);
  sdl.RenderCopy(win.renderer, source, nullptr, &frame);
  sdl.RenderPresent(win.renderer);
  ++win.frames;
  if (win.log_frames) {
    int out_w = 0;
    int out_h = 0;
    sdl.GetRendererOutputSize(win.renderer, &out_w, &out_h);
    std::fprintf(stderr, "lsqlab: frame %u drawn at %dx%d\n", win.frames, out_w, out_h);
  }
}

// Copies page 0 into the page texture in the adapter's colours.
void upload_page()
{
  uint8_t* indices = win.buffers.page_indices;
  uint32_t* pixels = win.buffers.page_argb;
  const int width = page_width(win.hercules);
  const int height = page_height(win.hercules);
  const uint32_t* palette = win.hercules ? herc_palette_rgb : ega_palette_rgb;
  visible_page_indices(win.hercules, indices);
  for (int i = 0; i < width * height; ++i)
    pixels[i] = 0xFF000000u | palette[indices[i]];
  sdl.UpdateTexture(win.page, nullptr, pixels, width * 4);
}

// Full screen fills the desktop at its own resolution and gives back the window's earlier
// size; every change of size the window manager makes is drawn again as it comes. Where no
// window manager offers it, the window stays as it is and one line, once a run, says why.
void toggle_fullscreen()
{
  const bool leaving = (sdl.GetWindowFlags(win.window) & SDL_WINDOW_FULLSCREEN) != 0;
  if (!leaving && !full_screen_offered()) {
    if (!win.full_screen_refused)
      std::fprintf(stderr, "lsqlab: no full screen: the display has no window manager that offers it\n");
    win.full_screen_refused = 1;
    return;
  }
  sdl.SetWindowFullscreen(win.window, leaving ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  draw_frame();
}

// }===

// {=== Keys and events ===

// The screenshot key: the page as the next free lsqlab-shot-N.png; a failure is told and the
// run goes on.
void save_screenshot()
{
  const char* dir = win.shot_dir;
  char name[64] = "";
  const int error = write_shot_png(dir, win.hercules, win.shot_form, name, sizeof name);
  char path[PATH_MAX + 64], shown[SHOWN_PATH_BYTES + 64];
  std::snprintf(path, sizeof path, "%s/%s", dir, *name ? name : "lsqlab-shot-N.png");
  show_path(path, shown);
  if (error)
    std::fprintf(stderr, "lsqlab: cannot write %s: %s\n", shown, std::strerror(error));
  else
    std::fprintf(stderr, "lsqlab: picture saved as %s\n", shown);
}

// PC extended code of a window key, or 0 when it has none.
int extended_code(SDL_Keycode key)
{
  switch (key) {
    case SDLK_UP: return PC_UP;
    case SDLK_DOWN: return PC_DOWN;
    case SDLK_LEFT: return PC_LEFT;
    case SDLK_RIGHT: return PC_RIGHT;
    case SDLK_HOME: return PC_HOME;
    case SDLK_END: return PC_END;
    case SDLK_PAGEUP: return PC_PGUP;
    case SDLK_PAGEDOWN: return PC_PGDN;
    case SDLK_INSERT: return PC_INS;
    case SDLK_DELETE: return PC_DEL;
    default: break;
  }
  if (key >= SDLK_F1 && key <= SDLK_F10)
    return PC_F1 + (key - SDLK_F1);
  return 0;
}

// The key code of a key press in the window; -1 when it gives none here (printable keys come
// as text input; the full-screen toggles and the screenshot key do their work instead).
int key_from_keydown(const SDL_KeyboardEvent& event)
{
  const SDL_Keycode key = event.keysym.sym;
  const Uint16 mods = event.keysym.mod;
  win.ctrl_on_last_keydown = (mods & KMOD_CTRL) ? 1 : 0;
  if ((key == SDLK_RETURN && (mods & KMOD_ALT)) || key == SDLK_F11) {
    toggle_fullscreen();
    return -1;
  }
  if (key == SDLK_F12 || key == SDLK_PRINTSCREEN) {
    save_screenshot();
    return -1;
  }
  if (const int code = extended_code(key))
    return KEY_EXTENDED + code;
  switch (key) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return KEY_ENTER;
    case SDLK_ESCAPE: return KEY_ESC;
    case SDLK_BACKSPACE: return KEY_BACKSPACE;
    case SDLK_TAB: return KEY_TAB;
    default: break;
  }
  if ((mods & KMOD_CTRL) && key >= SDLK_a && key <= SDLK_z)
    return key - SDLK_a + 1;
  return -1;
}

// The first character of a text input event as its CP866 code, '?' when it has none.
int key_from_text(const char* utf8)
{
  const Utf8Char c = utf8_decode(utf8, std::strlen(utf8));
  const int cp866_code = c.length ? cp866_from_unicode(c.code) : -1;
  return cp866_code < 0 ? '?' : cp866_code;
}

// Closed by the window manager (its close button, Alt+F4): the run ends as by Ctrl-C, saying so.
int key_from_closing()
{
  std::fprintf(stderr, "lsqlab: the window was closed\n");
  return KEY_CTRL_C;
}

// X11's own events come through SDL only to see the window destroyed by another program,
// which SDL does not report.
void check_window_destroyed(const SDL_SysWMmsg* message)
{
  if (win.x11_window && message && message->subsystem == SDL_SYSWM_X11 &&
      message->msg.x11.event.type == DestroyNotify && message->msg.x11.event.xdestroywindow.window == win.x11_window)
    end_with_display_lost(WINDOW_DESTROYED);
}

// Handles one window event; returns a key, or -1 when the event gives none.
int key_from_event(const SDL_Event& event)
{
  switch (event.type) {
    case SDL_QUIT: return key_from_closing();
    case SDL_SYSWMEVENT: check_window_destroyed(event.syswm.msg); return -1;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_CLOSE)
        return key_from_closing();
      draw_frame();  // exposed, resized, shown: draw again
      return -1;
    case SDL_KEYDOWN: return key_from_keydown(event.key);
    case SDL_TEXTINPUT:  // follows the key press it comes from; Ctrl as it was then, not now
      return (event.text.text[0] && !win.ctrl_on_last_keydown) ? key_from_text(event.text.text) : -1;
    default: return -1;
  }
}

// }===

// {=== The backend ===

// Loads SDL and starts its video on a display that shows windows; false with the reason noted.
bool start_sdl_video()
{
  // Without a display to name, probing SDL's drivers only prints their complaints.
  if (!window_display_named()) {
    screen_note_failure("no display: DISPLAY and WAYLAND_DISPLAY are not set");
    return false;
  }
  const char* load_error = "";
  if (!sdl_load(&load_error)) {  // SDL2 not installed: no window
    screen_note_failure("SDL2 could not be loaded: %s", load_error);
    return false;
  }
  sdl.SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // SIGINT and SIGTERM stay the terminal's
  sdl.SetHint(SDL_HINT_APP_NAME, WINDOW_CLASS);
  // SDL 2 takes the window's class (X11 WM_CLASS, Wayland app id) from the environment only;
  // a class the user has set is kept.
  setenv("SDL_VIDEO_X11_WMCLASS", WINDOW_CLASS, 0);
  setenv("SDL_VIDEO_WAYLAND_WMCLASS", WINDOW_CLASS, 0);
  sdl.SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  // The page is one small picture scaled once a frame: SDL's own software renderer draws it
  // as fast as a GPU driver would and starts at a fraction of the cost. A renderer the user
  // names is kept (set but empty, SDL would take it for its default).
  if (!environment_has_value("SDL_RENDER_DRIVER")) {
    sdl.SetHintWithPriority(SDL_HINT_RENDER_DRIVER, "software", SDL_HINT_OVERRIDE);
    sdl.SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_OVERRIDE);
  }
  // With only an X display named, SDL tries X11 and else its invisible drivers: its Wayland
  // driver would only print the Wayland library's complaint about a display nobody named.
  if (!environment_has_value("SDL_VIDEODRIVER") && !environment_has_value("WAYLAND_DISPLAY"))
    sdl.SetHint(SDL_HINT_VIDEODRIVER, "x11,offscreen,dummy");
  watch_display_faults();  // from here on, as opening the display may already lose it
  if (sdl.InitSubSystem(SDL_INIT_VIDEO) != 0) {
    screen_note_failure("SDL video: %s", sdl.GetError());
    return false;
  }
  watch_display_faults();
  if (!shows_on_a_display()) {
    const char* display = environment_has_value("DISPLAY") ? std::getenv("DISPLAY") : std::getenv("WAYLAND_DISPLAY");
    screen_note_failure("no display: SDL could not open %s, only its invisible %s driver started",
                        display ? display : "one", sdl.GetCurrentVideoDriver());
    sdl.QuitSubSystem(SDL_INIT_VIDEO);
    return false;
  }
  return true;
}

bool open_window(const ScreenConfig& config)
{
  if (!start_sdl_video())
    return false;
  win.hercules = config.hercules;
  win.scaling = config.scaling;
  win.shot_dir = config.picture_dir;
  win.shot_form = config.picture_form;
  win.log_frames = environment_has_value("LSQLAB_FRAME_LOG") ? 1 : 0;
  win.frames = 0;
  win.icon_set = 0;
  win.full_screen_refused = 0;
  win.key_place_told = 0;
  win.closing = 0;
  win.shown = config.first_page;
  if (!create_window(config.first_page))
    return false;
  sdl.EventState(SDL_SYSWMEVENT, SDL_ENABLE);
  sdl.StartTextInput();
  upload_page();
  draw_frame();
  return true;
}

// Where standard input cannot answer a wait (not a terminal, or at its end), someone has to
// press the key in the window: the first such wait of a run says so, in one line.
void tell_where_the_key_goes()
{
  if (win.key_place_told || (isatty(0) && !stdin_ended()))
    return;
  win.key_place_told = 1;
  char line[160];
  screen_window_hint(win.shown.screen, win.hercules, line, sizeof line);
  std::fprintf(stderr, "%s\n", line);
}

ScreenOpened window_open(const ScreenConfig& config)
{
  sigset_t mask_before;
  hold_signals_for_new_threads(&mask_before);
  const bool opened = open_window(config);
  release_signals(&mask_before);
  return opened ? ScreenOpened::ok : ScreenOpened::no_display;
}

PageShown window_present(const ShownPage& shown)
{
  win.shown = shown;
  set_icon();
  set_title(shown);
  upload_page();
  draw_frame();
  return {};
}

// Standard input and the window's events are watched together: neither a pipe that stalls in
// the middle of a sequence nor a window without events holds up the other.
KeyWait window_wait_key()
{
  stdin_begin_wait();
  tell_where_the_key_goes();
  int key = -1;
  while (key < 0) {
    SDL_Event event;
    if (!stdin_ended()) {
      if (stdin_key_ready(STDIN_POLL_MS)) {
        key = stdin_read_key_promptly();
        if (key == KEY_END_OF_INPUT) {
          key = -1;  // from now on only the window's keys count
          tell_where_the_key_goes();
        }
      }
      while (key < 0 && sdl.PollEvent(&event))
        key = key_from_event(event);
    } else if (sdl.WaitEventTimeout(&event, EVENT_WAIT_MS)) {
      key = key_from_event(event);
    }
  }
  stdin_end_wait();
  return {static_cast<int16_t>(key), 0};
}

void window_close()
{
  win.closing = 1;
  sdl.StopTextInput();
  destroy_window();
  sdl.Quit();
}

// }===

bool display_named(const ScreenConfig&) { return window_display_named(); }

}  // namespace

const ScreenBackend sdl_window_screen = {
    .name = "window",
    .open = window_open,
    .present = window_present,
    .wait_key = window_wait_key,
    .redraw = nullptr,
    .close = window_close,
    .wanted_in_auto = display_named,
    .prepare = nullptr,
    .describe = nullptr,
    .redraw_under_text = nullptr,
};
