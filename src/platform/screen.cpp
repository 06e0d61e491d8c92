// The screen: page 0 of the display memory shown in an SDL window (nearest scaling,
// letterboxed to 4:3, resizable) or written as PNG files at every key wait.
#include "platform/screen.h"

#include "platform/graphics_kernel.h"
#include "platform/console.h"
#include "platform/cp866.h"
#include "platform/keyboard.h"
#include "platform/png_writer.h"
#include "platform/sdl_api.h"
#include "platform/settings.h"

#include <X11/Xlib.h>
#include <dlfcn.h>
#include <errno.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int WINDOW_START_WIDTH = 933;   // 4:3 at 700 rows
constexpr int WINDOW_START_HEIGHT = 700;
constexpr int STDIN_POLL_MS = 10;         // how often a window wait looks at the terminal
constexpr int EVENT_WAIT_MS = 100;        // window wait when the terminal has no more input
constexpr int CTRL_C = 3;

struct ScreenState {
  int16_t open = 0;                    // 1 between screen_open and screen_close
  int16_t hercules = 0;                // adapter of the open screen
  int16_t window_mode = 0;             // 1: SDL window, 0: PNG files
  int16_t fullscreen = 0;              // 1 while the window fills the desktop
  int16_t ctrl_on_last_keydown = 0;    // 1 when the last key press came with Ctrl: its text is no key
  uint32_t pages_shown = 0;            // key waits that showed the page (numbers the PNG files)
  SDL_Window* window = nullptr;        // the window in window mode
  SDL_Renderer* renderer = nullptr;    // its renderer
  SDL_Texture* texture = nullptr;      // the page at native size, ARGB8888
  char failure[256] = {};              // why the last screen_open failed, "" when it did not
  const char* display_name = "";       // DISPLAY of the open window, for the lost-display line
};

ScreenState screen;

void note_failure(const char* format, ...) __attribute__((format(printf, 1, 2)));
void note_failure(const char* format, ...)
{
  va_list args;
  va_start(args, format);
  std::vsnprintf(screen.failure, sizeof screen.failure, format, args);
  va_end(args);
}

// Creates dir and its missing parents (mode 0777 before the umask); 0 or the errno of the
// last step. A parent that could not be made shows there as the reason.
int make_directories(const char* dir)
{
  char path[PATH_MAX];
  const int length = std::snprintf(path, sizeof path, "%s", dir);
  if (length < 0 || length >= PATH_MAX)
    return ENAMETOOLONG;
  for (char* p = path + 1; *p; ++p) {
    if (*p != '/')
      continue;
    *p = '\0';
    mkdir(path, 0777);
    *p = '/';
  }
  return (mkdir(path, 0777) == 0 || errno == EEXIST) ? 0 : errno;
}

// 0 when the pictures can be written into dir (created when missing), else the reason.
int picture_directory_error(const char* dir)
{
  struct stat info {};
  if (stat(dir, &info) != 0) {
    if (const int error = make_directories(dir))
      return error;
    if (stat(dir, &info) != 0)
      return errno;
  }
  if (!S_ISDIR(info.st_mode))
    return ENOTDIR;
  return access(dir, W_OK | X_OK) == 0 ? 0 : errno;
}

// The X server went away (killed, or the connection broke): instead of Xlib's dump and exit,
// the terminal is given back and the run ends with code 1 and one line. Nothing of the window
// can be closed any more, so the process ends here.
int on_display_lost(Display*)
{
  keyboard_end_wait();
  std::fflush(stdout);
  std::fprintf(stderr, "lsqlab: lost the connection to the display %s\n", screen.display_name);
  _exit(1);
}

// SDL keeps Xlib to itself (loaded locally), so its handler is set in the copy SDL loaded.
void watch_display_connection()
{
  const char* driver = sdl.GetCurrentVideoDriver();
  if (!driver || std::strcmp(driver, "x11") != 0)
    return;
  void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);  // kept: the handler lives in it
  if (!x11)
    return;
  using SetHandler = XIOErrorHandler (*)(XIOErrorHandler);
  if (auto set_handler = reinterpret_cast<SetHandler>(dlsym(x11, "XSetIOErrorHandler")))
    set_handler(on_display_lost);
  const char* display = std::getenv("DISPLAY");
  screen.display_name = display ? display : "";
}

void close_window()
{
  if (screen.texture)
    sdl.DestroyTexture(screen.texture);
  if (screen.renderer)
    sdl.DestroyRenderer(screen.renderer);
  if (screen.window)
    sdl.DestroyWindow(screen.window);
  screen.texture = nullptr;
  screen.renderer = nullptr;
  screen.window = nullptr;
  sdl.QuitSubSystem(SDL_INIT_VIDEO);
}

// An environment variable with a value; set but empty counts as unset, as SDL takes it.
bool has_value(const char* name)
{
  const char* value = std::getenv(name);
  return value && *value;
}

bool display_named() { return has_value("DISPLAY") || has_value("WAYLAND_DISPLAY") || has_value("SDL_VIDEODRIVER"); }

// SDL falls back to drivers that draw nowhere when no display is reachable; those count as
// a display only when asked for by name (SDL_VIDEODRIVER).
bool shows_on_a_display()
{
  const char* driver = sdl.GetCurrentVideoDriver();
  const bool invisible = driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
  return !invisible || has_value("SDL_VIDEODRIVER");
}

// Opens SDL's video and the window with its texture; false when there is no display.
bool open_window(int16_t hercules)
{
  // Without a display to name, probing SDL's drivers only prints their complaints.
  if (!display_named()) {
    note_failure("no display: DISPLAY and WAYLAND_DISPLAY are not set");
    return false;
  }
  const char* load_error = "";
  if (!sdl_load(&load_error)) {  // SDL2 not installed: no window
    note_failure("SDL2 could not be loaded: %s", load_error);
    return false;
  }
  sdl.SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // SIGINT and SIGTERM stay the terminal's
  sdl.SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  if (sdl.InitSubSystem(SDL_INIT_VIDEO) != 0) {
    note_failure("SDL video: %s", sdl.GetError());
    return false;
  }
  watch_display_connection();  // from here on, as creating the window may already lose it
  if (!shows_on_a_display()) {
    const char* display = has_value("DISPLAY") ? std::getenv("DISPLAY") : std::getenv("WAYLAND_DISPLAY");
    note_failure("no display: SDL could not open %s, only its invisible %s driver started", display ? display : "one",
                 sdl.GetCurrentVideoDriver());
    sdl.QuitSubSystem(SDL_INIT_VIDEO);
    return false;
  }
  screen.window = sdl.CreateWindow("lsqlab", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, WINDOW_START_WIDTH,
                                   WINDOW_START_HEIGHT, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (screen.window)
    screen.renderer = sdl.CreateRenderer(screen.window, -1, 0);
  if (screen.renderer)
    screen.texture = sdl.CreateTexture(screen.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                       page_width(hercules), page_height(hercules));
  if (!screen.texture) {
    note_failure("SDL window: %s", sdl.GetError());
    close_window();
    return false;
  }
  return true;
}

// Copies page 0 into the texture and draws it as large as a centred 4:3 frame allows.
void present_page()
{
  static uint8_t indices[PAGE_PIXELS_MAX];
  static uint32_t pixels[PAGE_PIXELS_MAX];
  const int width = page_width(screen.hercules);
  const int height = page_height(screen.hercules);
  const uint32_t* palette = screen.hercules ? herc_palette_rgb : ega_palette_rgb;
  visible_page_indices(screen.hercules, indices);
  for (int i = 0; i < width * height; ++i)
    pixels[i] = 0xFF000000u | palette[indices[i]];
  sdl.UpdateTexture(screen.texture, nullptr, pixels, width * 4);

  int out_w = 0;
  int out_h = 0;
  sdl.GetRendererOutputSize(screen.renderer, &out_w, &out_h);
  SDL_Rect frame = {0, 0, out_w, out_w * 3 / 4};
  if (frame.h > out_h) {
    frame.h = out_h;
    frame.w = out_h * 4 / 3;
  }
  frame.x = (out_w - frame.w) / 2;
  frame.y = (out_h - frame.h) / 2;
  sdl.SetRenderDrawColor(screen.renderer, 0, 0, 0, 255);
  sdl.RenderClear(screen.renderer);
  sdl.RenderCopy(screen.renderer, screen.texture, nullptr, &frame);
  sdl.RenderPresent(screen.renderer);
}

void toggle_fullscreen()
{
  screen.fullscreen = static_cast<int16_t>(!screen.fullscreen);
  sdl.SetWindowFullscreen(screen.window, screen.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

// PC extended code of a window key, or 0 when it has none.
int extended_code(SDL_Keycode key)
{
  switch (key) {
    case SDLK_UP: return 72;
    case SDLK_DOWN: return 80;
    case SDLK_LEFT: return 75;
    case SDLK_RIGHT: return 77;
    case SDLK_HOME: return 71;
    case SDLK_END: return 79;
    case SDLK_PAGEUP: return 73;
    case SDLK_PAGEDOWN: return 81;
    case SDLK_INSERT: return 82;
    case SDLK_DELETE: return 83;
    case SDLK_F12: return 134;
    default: break;
  }
  if (key >= SDLK_F1 && key <= SDLK_F10)
    return 59 + (key - SDLK_F1);
  return 0;
}

// The key code of a key press in the window; -1 when it gives none here (printable keys come
// as text input, the full-screen toggles are kept back).
int key_from_keydown(const SDL_KeyboardEvent& event)
{
  const SDL_Keycode key = event.keysym.sym;
  const Uint16 mods = event.keysym.mod;
  screen.ctrl_on_last_keydown = (mods & KMOD_CTRL) ? 1 : 0;
  if ((key == SDLK_RETURN && (mods & KMOD_ALT)) || key == SDLK_F11) {
    toggle_fullscreen();
    return -1;
  }
  if (const int code = extended_code(key))
    return KEY_EXTENDED + code;
  switch (key) {
    case SDLK_RETURN: case SDLK_KP_ENTER: return 13;
    case SDLK_ESCAPE: return 27;
    case SDLK_BACKSPACE: return 8;
    case SDLK_TAB: return 9;
    default: break;
  }
  if ((mods & KMOD_CTRL) && key >= SDLK_a && key <= SDLK_z)
    return key - SDLK_a + 1;
  return -1;
}

// The first character of a text input event as its CP866 code, '?' when it has none.
int key_from_text(const char* utf8)
{
  const auto lead = static_cast<unsigned char>(utf8[0]);
  int extra = 0;
  char32_t code = lead;
  if (lead >= 0xF0) {
    extra = 3;
    code = lead & 0x07;
  } else if (lead >= 0xE0) {
    extra = 2;
    code = lead & 0x0F;
  } else if (lead >= 0xC0) {
    extra = 1;
    code = lead & 0x1F;
  }
  for (int k = 1; k <= extra; ++k)
    code = (code << 6) | (static_cast<unsigned char>(utf8[k]) & 0x3F);
  const int cp866_code = cp866_from_unicode(code);
  return cp866_code < 0 ? '?' : cp866_code;
}

// Handles one window event; returns a key, or -1 when the event gives none.
int key_from_event(const SDL_Event& event)
{
  switch (event.type) {
    case SDL_QUIT:
      return CTRL_C;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_CLOSE)
        return CTRL_C;
      present_page();  // exposed, resized, shown: draw again
      return -1;
    case SDL_KEYDOWN:
      return key_from_keydown(event.key);
    case SDL_TEXTINPUT:  // follows the key press it comes from; Ctrl as it was then, not now
      return (event.text.text[0] && !screen.ctrl_on_last_keydown) ? key_from_text(event.text.text) : -1;
    default:
      return -1;
  }
}

int window_wait_key()
{
  present_page();
  keyboard_begin_wait();
  int key = -1;
  while (key < 0) {
    SDL_Event event;
    if (!keyboard_input_ended()) {
      if (keyboard_input_ready(STDIN_POLL_MS)) {
        key = keyboard_read_key();
        if (key == KEY_END_OF_INPUT)
          key = -1;  // from now on only the window's keys count
      }
      while (key < 0 && sdl.PollEvent(&event))
        key = key_from_event(event);
    } else if (sdl.WaitEventTimeout(&event, EVENT_WAIT_MS)) {
      key = key_from_event(event);
    }
  }
  keyboard_end_wait();
  return key;
}

int png_wait_key()
{
  const char* dir = platform_settings.png_dir;
  char name[64];
  std::snprintf(name, sizeof name, "lsqlab-page%u.png", screen.pages_shown);
  if (const int error = write_page_png(dir, name, screen.hercules)) {
    char path[PATH_MAX];
    std::snprintf(path, sizeof path, "%s/%s", dir, name);
    note_lost_output(path, error);
    return SCREEN_PAGE_LOST;
  }
  std::fprintf(stderr, "lsqlab: page written to %s/%s\n", dir, name);
  keyboard_begin_wait();
  const int key = keyboard_read_key();
  keyboard_end_wait();
  return key;
}

}  // namespace

int screen_prepare_pictures()
{
  const ScreenKind kind = platform_settings.screen;
  const bool pictures_only = kind == ScreenKind::png || (kind == ScreenKind::automatic && !display_named());
  return pictures_only ? picture_directory_error(platform_settings.png_dir) : 0;
}

int16_t screen_open(int16_t hercules)
{
  screen.hercules = hercules ? 1 : 0;
  screen.failure[0] = '\0';
  const ScreenKind kind = platform_settings.screen;
  if (kind != ScreenKind::png && open_window(screen.hercules)) {
    screen.window_mode = 1;
    sdl.StartTextInput();
  } else if (kind == ScreenKind::window) {
    return grNoDisplay;
  } else if (const int error = picture_directory_error(platform_settings.png_dir)) {
    note_failure("the picture directory %s cannot be written: %s", platform_settings.png_dir, std::strerror(error));
    return grPictureDirectory;
  } else {
    screen.window_mode = 0;
  }
  screen.open = 1;
  if (screen.window_mode)
    present_page();
  return grOk;
}

void screen_close()
{
  if (!screen.open)
    return;
  if (screen.window_mode) {
    sdl.StopTextInput();
    close_window();
    sdl.Quit();
  }
  screen.open = 0;
  screen.window_mode = 0;
  screen.fullscreen = 0;
}

bool screen_is_open() { return screen.open != 0; }

const char* screen_failure() { return screen.failure; }

int screen_wait_key()
{
  ++screen.pages_shown;
  return screen.window_mode ? window_wait_key() : png_wait_key();
}
