// Folder screen/: the screen behind the adapter, one interface with a file per backend (the SDL
// window, the picture files, the browser canvas beside its JavaScript glue). It may include
// picture/, host/ and hardware/; of platform/ only pc/ includes it.

// The screen behind the emulated adapter, one interface over three backends: the SDL window,
// PNG files of the visible page, or the browser's canvas. Opened by initgraph, closed by
// closegraph; a key wait presents the page through it and then waits for a key from it.
#pragma once

#include <cstdint>

// What presenting the page gave: error 0, or the errno of the picture that could not be
// written, and then output names it (a path, for lost_output).
struct PageShown {
  int error = 0;
  const char* output = "";
};

// True when the settings ask for a window: window mode, or auto mode with a display named.
bool window_wanted();

// Makes dir ready to take the picture files: creates it with its missing parents, then checks
// that it is a directory this process may write in. Returns 0, or the errno saying why it
// cannot take them. Called at start-up when the run will write pictures without trying a
// window, and again when the screen falls back to them. Native builds only.
int pictures_prepare_directory(const char* dir);

// What opening the screen gave: open, no display for the window that was asked for, or a
// picture directory that cannot take the pages.
enum class ScreenOpened : int16_t { ok, no_display, picture_directory };

// Opens the screen for the adapter (hercules non-zero: 720 × 348 mono, else 640 × 350 EGA).
ScreenOpened screen_open(int16_t hercules);
void screen_close();
bool screen_is_open();

// Why the last screen_open failed, with SDL's or the system's message; "" when it did not.
const char* screen_failure();

// The first step of a key wait while the screen is open: shows page 0 as the next page
// (window: draws it and names it in the title; png: writes lsqlab-pageN.png; browser: draws
// the canvas). Only the picture files can fail.
PageShown screen_present();

// Draws the terminal again after it was resized or the run continued from a stop: the page,
// where the screen shows it on the terminal; else the text screen by draw_text_screen, and
// under it the wait's line where the picture files show one.
void screen_redraw(void (*draw_text_screen)());

// The second step: a key as the key decoder codes it, from the window or the terminal
// alike (closing the window is Ctrl-C). The window's screenshot key is no key: the wait goes on.
int screen_wait_key();
