// The backends behind the screen interface (platform/screen/screen.h), one record and one file
// each: the SDL window (screen_window.cpp), the picture files (screen_png.cpp), the browser
// canvas (screen_web.cpp). The build's table file lists those it has; only screen.cpp calls them.
#pragma once

#include "platform/screen/screen.h"

#include <cstddef>
#include <cstdint>

// One way of showing the pages. open shows page 0 of the config's adapter (a failure noted for
// screen_failure; in auto mode a failure noted is also said when a later backend opens
// instead); present shows it again as the page named; wait_key waits for a key there.
// wait_key and the members after close may be null.
struct ScreenBackend {
  const char* name;  // the LSQLAB_SCREEN word that asks for it ("window", "png"), else its own
  ScreenOpened (*open)(const ScreenConfig&);
  PageShown (*present)(const ShownPage&);
  // Null where the backend has no keys of its own: the key comes from the keyboard, as at the
  // text screens (the terminal, or the browser page, where no wait may be reached through a
  // pointer).
  KeyWait (*wait_key)();
  void (*redraw)();  // draws the shown page again; null where the backend keeps it shown itself
  void (*close)();
  // Auto mode tries the backend when this is true for the config; null: only when named.
  bool (*wanted_in_auto)(const ScreenConfig&);
  // Readies what the backend needs before the run (0, or the errno why it cannot be had).
  int (*prepare)(const ScreenConfig&);
  // How the fallback line says what it does instead of an earlier choice that failed
  // ("writing the pages as PNG files in DIR"), into out of size bytes.
  void (*describe)(const ScreenConfig&, char* out, size_t size);
  // Draws again what the backend shows under the console's text screen, once that was drawn
  // again (the picture files' line of the wait on a terminal); null: nothing.
  void (*redraw_under_text)();
};

// The backends the build has, in auto mode's order: the first wanted that opens is chosen.
constexpr int SCREEN_BACKENDS_MAX = 6;
struct ScreenTable {
  const ScreenBackend* rows[SCREEN_BACKENDS_MAX] = {};
  int16_t count = 0;
};
extern ScreenTable screen_table;  // defined by the build's table file

// Puts backend in the row of the backend of the same name, or after the last row. The programs
// that link the SDL window in register it over the window program's stand-in; tests register
// a backend of their own the same way.
void screen_register(const ScreenBackend& backend);

// Notes why opening failed, for screen_failure.
void screen_note_failure(const char* format, ...) __attribute__((format(printf, 1, 2)));

// An environment variable with a value; set but empty counts as unset, as SDL takes it.
bool environment_has_value(const char* name);

// True when a display is named in the environment (DISPLAY, WAYLAND_DISPLAY or SDL_VIDEODRIVER).
bool window_display_named();

// The program's icon for the window (draw_icon of chart/icon.h), set by the programs that
// register the SDL window; null: the window has no icon. It fills colours (size × size) with
// the adapter's colour numbers, false when it cannot. The window asks for no more than
// ICON_SIZE_PIXELS_MAX.
using IconDrawer = bool (*)(int16_t size, uint8_t* colours);
extern IconDrawer window_icon;
constexpr uint32_t ICON_SIZE_PIXELS_MAX = 128u * 128u;

// The SDL window's record (screen_window.cpp), registered by the programs that link it in. The
// other backends' records are named only by their build's table.
extern const ScreenBackend sdl_window_screen;

// The line of a plot page's wait into out (size bytes): "lsqlab: plot page 1 of 2 written to
// ./lsqlab-page1.png — any key continues, Ctrl-C quits" with the page's words (screen_words),
// without "written to" when shown_path is "" (already escaped for showing).
void compose_wait_status(const ShownPage& shown, const char* shown_path, char* out, size_t size);

// Makes dir ready to take the picture files: creates it with its missing parents, then checks
// that it is a directory this process may write in. Returns 0, or the errno saying why it
// cannot take them.
int pictures_prepare_directory(const char* dir);

// The words of a plot page for the canvas's label (page_summary of app/page_summary.h), set by
// the browser build's entry point; null: the canvas has no label.
using PageWords = const char* (*)(int16_t page);
extern PageWords canvas_page_words;
