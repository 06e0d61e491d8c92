// Folder screen/: the screen behind the adapter, one interface with a file per backend (the SDL
// window, the picture files, the browser canvas beside its JavaScript glue).

// The screen behind the emulated adapter: one interface over the backends of screen_backend.h,
// chosen from a ScreenConfig when initgraph opens it and closed by closegraph. A page wait
// presents the page through it as a ShownPage and then waits for a key from it.
#pragma once

#include "platform/host/settings.h"

#include <cstdint>

// The page a wait shows: the run's screen number (from 1, as the console numbers its waits;
// the reports are 1 and 2), the plot page it is (from 1, counted from the screen the opening
// was given) and the adapter it was drawn on.
struct ShownPage {
  int16_t screen = 0;
  int16_t page = 0;
  int16_t hercules = 0;
};

// What the screen is to be, made once from the settings at start-up (pc/startup) and given to
// the backend's open, which also learns there the adapter started and the first page it shows.
struct ScreenConfig {
  int16_t hercules = 0;                       // the adapter: detected at start-up, started at open
  ScreenKind kind = ScreenKind::automatic;    // the backend asked for, or auto mode's choice
  const char* picture_dir = ".";              // where the picture files and screenshots go
  PageForm picture_form = PageForm::display;  // the form of the picture files and screenshots
  Scaling scaling = Scaling::sharp;           // how the window brings the page to its frame
  ShownPage first_page;                       // at open: the page the first present will show
};

// What presenting the page gave: error 0, or the errno of the picture that could not be
// written, and then output names it (a path, for lost_output).
struct PageShown {
  int error = 0;
  const char* output = "";
};

// What a key wait gave: a key, or the page that could not be shown at a page wait; then no key
// was read, the loss is in lost_output and the run is to end.
struct KeyWait {
  int16_t key = 0;        // the key decoder's code (the console splits an extended key in two)
  int16_t page_lost = 0;  // 1 when the page was lost instead
};

// What opening the screen gave: open, no display for the window (or no pictures in the terminal)
// that was asked for, or a picture directory that cannot take the pages.
// In auto mode a backend may also decline (the terminal that shows no pictures): the next is
// tried without a word, as if it had not been wanted.
enum class ScreenOpened : int16_t { ok, no_display, picture_directory, declined };

// Keeps the start-up's config for every later open; the screen is closed.
void screen_configure(const ScreenConfig& config);

// True when the screen's first choice in this config is the window (window mode, or auto
// mode with a display named), so that the run goes to the window program.
bool window_wanted();

// Makes ready before the run what the first choice needs (the picture directory of the
// picture files): 0, or the errno saying why it cannot be had.
int screen_prepare();

// Opens the screen for the adapter (hercules non-zero: 720 × 348 mono, else 640 × 350 EGA);
// first_screen is the screen number of the first page it will show.
ScreenOpened screen_open(int16_t hercules, int16_t first_screen);
void screen_close();
bool screen_is_open();

// Why the last screen_open failed, with SDL's or the system's message; "" when it did not.
const char* screen_failure();

// The page the open screen shows on the console's screen number screen.
ShownPage screen_shown_page(int16_t screen);

// The first step of a page wait: shows page 0 as shown names it (window: draws it and names
// it in the title; png: writes lsqlab-pageN.png; browser: draws the canvas). Only the picture
// files can fail.
PageShown screen_present(const ShownPage& shown);

// True when the open screen has keys of its own (the window); else the page's key comes from
// the keyboard, as on the text screens.
bool screen_has_keys();

// The second step on a screen with keys of its own: a key as the key decoder codes it, from
// the window or the terminal alike (closing the window is Ctrl-C). The window's screenshot key
// is no key: the wait goes on.
KeyWait screen_wait_key();

// Draws the shown page again where the backend keeps none of its own (after a continue or a
// resize of the terminal); false when the open screen has nothing to draw again.
bool screen_redraw();

// After the console drew its text screen again (screen_redraw gave false): what the open screen
// shows under it, drawn again (the picture files' line of the wait on a terminal).
void screen_redraw_under_text();
