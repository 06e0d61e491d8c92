// Test probe of the console and the screen: prints each getch code on its own line.
// "key_probe N" reads N codes from the console; "key_probe N screen" first fills page 0 with
// the test pattern and opens the screen for the adapter of LSQLAB_ADAPTER, so the codes come
// through the window or the PNG pages. Prints "open <result>" after opening.
#include "platform/pc/console.h"
#include "platform/screen/screen.h"
#include "platform/screen/screen_backend.h"
#include "platform/host/settings.h"
#include "platform/pc/startup.h"
#include "platform/hardware/video.h"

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

}  // namespace

int main(int argc, char** argv)
{
  window_backend = &sdl_window;
  platform_start();
  const int count = argc > 1 ? std::atoi(argv[1]) : 1;
  if (argc > 2 && std::strcmp(argv[2], "screen") == 0) {
    fill_pattern(platform_settings.hercules);
    std::printf("open %d\n", static_cast<int>(screen_open(platform_settings.hercules)));
  }
  std::printf("ready\n");
  for (int i = 0; i < count; ++i)
    std::printf("%d\n", getch());
  std::fflush(stdout);
  screen_close();
  return 0;
}
