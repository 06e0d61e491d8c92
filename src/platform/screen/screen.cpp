// The screen interface: which backend shows the page, and the state they all share. The
// browser build has only its canvas; elsewhere the settings choose between the window and
// the picture files, and auto mode falls back to the files when no window opens.
#include "platform/screen/screen.h"

#include "platform/screen/screen_backend.h"
#include "platform/host/settings.h"
#include "platform/host/window_program.h"
#include "platform/picture/page_capture.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

#ifdef __EMSCRIPTEN__
constexpr bool IN_BROWSER = true;
#else
constexpr bool IN_BROWSER = false;
#endif

enum class Backend : int16_t { none, window, pictures, canvas };

struct ScreenState {
  Backend backend = Backend::none;            // the backend between screen_open and screen_close
  int16_t hercules = 0;                       // adapter of the open screen
  uint32_t pages_shown = 0;                   // pages presented at key waits (numbers files and titles)
  char failure[SHOWN_PATH_BYTES + 256] = {};  // why the last screen_open failed, "" when it did not
};

ScreenState screen;

}  // namespace

const WindowBackend* window_backend = nullptr;
IconDrawer window_icon = nullptr;

bool environment_has_value(const char* name)
{
  const char* value = std::getenv(name);
  return value && *value;
}

bool window_display_named()
{
  return environment_has_value("DISPLAY") || environment_has_value("WAYLAND_DISPLAY") ||
         environment_has_value("SDL_VIDEODRIVER");
}

bool window_wanted()
{
  const ScreenKind kind = platform_settings.screen;
  return !IN_BROWSER && (kind == ScreenKind::window || (kind == ScreenKind::automatic && window_display_named()));
}

void screen_note_failure(const char* format, ...)
{
  va_list args;
  va_start(args, format);
  std::vsnprintf(screen.failure, sizeof screen.failure, format, args);
  va_end(args);
}

// Native runs open the window unless in png mode; then, or when auto mode finds no window,
// the picture files in their directory.
ScreenOpened screen_open(int16_t hercules)
{
  screen.hercules = hercules ? 1 : 0;
  screen.failure[0] = '\0';
  if constexpr (IN_BROWSER) {
    canvas_open(screen.hercules);
    screen.backend = Backend::canvas;
  } else {
    const ScreenKind kind = platform_settings.screen;
    // The window of this program's own; without one, the hand-over to the window program failed.
    if (kind != ScreenKind::png) {
      if (!window_backend) {
        screen_note_failure("%s", window_program_failure());
      } else if (window_backend->open(screen.hercules, screen.pages_shown + 1)) {
        screen.backend = Backend::window;
        return ScreenOpened::ok;
      }
    }
    if (kind == ScreenKind::window)
      return ScreenOpened::no_display;
    char shown_dir[SHOWN_PATH_BYTES];
    show_path(platform_settings.png_dir, shown_dir);
    if (const int error = pictures_prepare_directory(platform_settings.png_dir)) {
      screen_note_failure("the picture directory %s cannot be written: %s", shown_dir, std::strerror(error));
      return ScreenOpened::picture_directory;
    }
    // Auto mode with a display named expected a window: one line says why pictures come instead.
    if (window_wanted())
      std::fprintf(stderr, "lsqlab: no window (%s); writing the pages as PNG files in %s\n", screen.failure, shown_dir);
    screen.backend = Backend::pictures;
  }
  return ScreenOpened::ok;
}

void screen_close()
{
  if constexpr (IN_BROWSER) {
    if (screen.backend == Backend::canvas)
      canvas_close();
  } else {
    if (screen.backend == Backend::window)
      window_backend->close();
  }
  screen.backend = Backend::none;
}

bool screen_is_open() { return screen.backend != Backend::none; }

const char* screen_failure() { return screen.failure; }

PageShown screen_present()
{
  ++screen.pages_shown;
  capture_page(screen.hercules, screen.pages_shown);
  if constexpr (IN_BROWSER) {
    canvas_present(screen.pages_shown);
  } else {
    if (screen.backend == Backend::pictures)
      return pictures_present(screen.hercules, screen.pages_shown);
    window_backend->present(screen.pages_shown);
  }
  return {};
}

int screen_wait_key()
{
  if constexpr (IN_BROWSER)
    return canvas_wait_key();
  else
    return screen.backend == Backend::window ? window_backend->wait_key() : pictures_wait_key();
}
