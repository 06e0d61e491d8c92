// Test probe of the console and the screen: prints each getch code on its own line.
// "key_probe N" reads N codes from the console; "key_probe N screen" first fills page 0 with
// the test pattern and opens the screen for the adapter of LSQLAB_ADAPTER as for the first
// plot page, so the codes come through the window or the PNG pages, each wait showing the
// next plot page. Prints "open <result>" after opening.
#include "platform/hardware/video.h"
#include "platform/host/key_decoder.h"
#include "platform/host/terminal.h"
#include "platform/pc/console.h"
#include "platform/pc/graphics_kernel.h"
#include "platform/pc/startup.h"
#include "platform/screen/screen.h"
#include "platform/screen/screen_backend.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The test pattern: EGA colour (x / 3 + y / 5) mod 16; Hercules lit where (x / 3 + y / 2) is odd.
int pattern_colour(int16_t hercules, int x, int y) { return hercules ? (x / 3 + y / 2) % 2 : (x / 3 + y / 5) % 16; }

void fill_pattern(int16_t hercules)
{
  const VideoLayout& l = video_layout(hercules != 0);
  for (int y = 0; y < l.height; ++y)
    for (int x = 0; x < l.width; ++x) {
      const int colour = pattern_colour(hercules, x, y);
      const int at = pixel_offset(l, x, y);
      for (int p = 0; p < l.planes; ++p)
        if (colour & (1 << p))
          (hercules ? video.herc_memory : video.ega_planes[p])[at] |= pixel_bit(x);
    }
}

// The screen of the run's first plot page: the two reports' come before it.
constexpr int16_t FIRST_PLOT_SCREEN = 3;

// The codes of the screen's waits, as getch gives them: an extended key is 0 and then its
// code, an ended input 13. Each wait presents the next plot page.
struct ScreenKeys {
  int16_t screen = FIRST_PLOT_SCREEN - 1;  // the screen of the latest wait
  int16_t owed = -1;                       // an extended key's second code, -1 none
};

// A key from standard input, for a screen without keys of its own.
int16_t keyboard_key()
{
  stdin_begin_wait();
  const int key = stdin_read_key();
  stdin_end_wait();
  return static_cast<int16_t>(key);
}

int16_t screen_getch(ScreenKeys& keys)
{
  if (keys.owed >= 0) {
    const int16_t code = keys.owed;
    keys.owed = -1;
    return code;
  }
  std::fflush(stdout);
  const PageShown shown = screen_present(screen_shown_page(++keys.screen));
  if (shown.error)
    return KEY_ENTER;
  const int16_t key = screen_has_keys() ? screen_wait_key().key : keyboard_key();
  if (key == KEY_END_OF_INPUT)
    return KEY_ENTER;
  if (key >= KEY_EXTENDED) {
    keys.owed = static_cast<int16_t>(key - KEY_EXTENDED);
    return 0;
  }
  return key;
}

}  // namespace

int main(int argc, char** argv)
{
  screen_register(sdl_window_screen);
  platform_start();
  const int count = argc > 1 ? std::atoi(argv[1]) : 1;
  const bool on_screen = argc > 2 && std::strcmp(argv[2], "screen") == 0;
  if (on_screen) {
    fill_pattern(current_adapter());
    std::printf("open %d\n", static_cast<int>(screen_open(current_adapter(), FIRST_PLOT_SCREEN)));
  }
  std::printf("ready\n");
  ScreenKeys keys;
  for (int i = 0; i < count; ++i)
    std::printf("%d\n", on_screen && screen_is_open() ? screen_getch(keys) : getch());
  std::fflush(stdout);
  screen_close();
  return 0;
}
