// The native build's backends, in auto mode's order: the window where a display is named, the
// terminal's own pictures where it shows them, then the picture files. lsqlab itself holds no
// window: its row stands in for the window program, which the run was handed to at start, and
// registers the SDL window over it there.
#include "platform/screen/screen_backend.h"

#include "platform/host/messages.h"
#include "platform/host/window_program.h"

namespace {

// The window lsqlab would have had, had the hand-over worked: it never opens, and says why.
ScreenOpened window_program_open(const ScreenConfig&)
{
  screen_note_failure("%s", window_program_failure());
  return ScreenOpened::no_display;
}

PageShown no_present(const ShownPage&) { return {}; }
KeyWait no_key() { return {}; }
void no_close() {}

bool display_named(const ScreenConfig&) { return window_display_named(); }

const ScreenBackend window_program_screen = {
    .name = N_("window"),  // also read in the fallback's line
    .open = window_program_open,
    .present = no_present,
    .wait_key = no_key,
    .redraw = nullptr,
    .close = no_close,
    .wanted_in_auto = display_named,
    .prepare = nullptr,
    .describe = nullptr,
    .redraw_under_text = nullptr,
};

}  // namespace

extern const ScreenBackend terminal_screen;       // screen_terminal.cpp
extern const ScreenBackend picture_files_screen;  // screen_png.cpp

ScreenTable screen_table = {{&window_program_screen, &terminal_screen, &picture_files_screen}, 3};
