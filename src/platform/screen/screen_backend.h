// The backends behind the screen interface (platform/screen/screen.h), one file each: the SDL window
// (screen_window.cpp), the picture files (screen_png.cpp), the browser canvas (screen_web.cpp).
// Only screen.cpp calls them, after choosing one at open; hercules names the adapter.
#pragma once

#include "platform/screen/screen.h"

#include <cstddef>
#include <cstdint>

// Notes why opening failed, for screen_failure.
void screen_note_failure(const char* format, ...) __attribute__((format(printf, 1, 2)));

// An environment variable with a value; set but empty counts as unset, as SDL takes it.
bool environment_has_value(const char* name);

// True when a display is named in the environment (DISPLAY, WAYLAND_DISPLAY or SDL_VIDEODRIVER).
bool window_display_named();

// The window, reached through window_backend: set by the programs that link the SDL window
// in (lsqlab-window, the tools and tests that open one), null in lsqlab itself, which hands
// a windowed run to lsqlab-window at start. open is false, with the failure noted, when no
// window can be had; page_number counts the pages presented, from 1, for the title.
struct WindowBackend {
  bool (*open)(int16_t hercules, uint32_t page_number);
  void (*present)(uint32_t page_number);
  int (*wait_key)();
  void (*close)();
};
extern const WindowBackend* window_backend;

// The program's icon for the window (draw_icon of chart/icon.h), set beside window_backend;
// null: the window has no icon. It fills colours (size × size) with the adapter's colour
// numbers, false when it cannot. The window asks for no more than ICON_SIZE_PIXELS_MAX.
using IconDrawer = bool (*)(int16_t size, uint8_t* colours);
extern IconDrawer window_icon;
constexpr uint32_t ICON_SIZE_PIXELS_MAX = 128u * 128u;
extern const WindowBackend sdl_window;  // screen_window.cpp

// The picture files in the picture directory (made ready by pictures_prepare_directory): a
// present writes lsqlab-page<page_number>.png.
// On a terminal the wait's line (compose_wait_status) is shown under the text instead of a
// note at the end; redraw shows it again under the text screen drawn anew, close puts the
// cursor under it.
PageShown pictures_present(int16_t hercules, uint32_t page_number);
int pictures_wait_key();
void pictures_redraw();
void pictures_close();

// The terminal's own pictures (kitty graphics, sixel or inline images), asked for once at the
// first open and only where standard input and output are a terminal. open is false when it
// shows none; with_files the pages are also written as picture files, and the status line
// under each page names its file. redraw draws the page again at the terminal's new size;
// close takes it off and gives the text screen back.
bool terminal_shows_pictures();
bool terminal_open(int16_t hercules, bool with_files);
PageShown terminal_present(uint32_t page_number);
int terminal_wait_key();
void terminal_redraw();
void terminal_close();

// The line of a plot page's wait into out (size bytes): "lsqlab: plot page 1 of 2 written to
// ./lsqlab-page1.png — any key continues, Ctrl-C quits", without "written to" when path is "".
void compose_wait_status(uint32_t page_number, int16_t hercules, const char* path, char* out, size_t size);

// The browser canvas: shown from open to close, drawn again at every present; page_number
// counts the pages presented, from 1, for the page's words.
void canvas_open(int16_t hercules);
void canvas_present(uint32_t page_number);
// The words of a plot page for the canvas's label (page_summary of app/page_summary.h), set by
// the browser build's entry point; null: the canvas has no label.
using PageWords = const char* (*)(int16_t page);
extern PageWords canvas_page_words;
int canvas_wait_key();
void canvas_close();
