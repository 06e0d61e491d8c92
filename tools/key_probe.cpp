// Test probe of the console and the screen: prints each getch code on its own line.
// "key_probe N" reads N codes from the console; "key_probe N screen" first fills page 0 with
// the test pattern and opens the screen for the adapter of LSQLAB_ADAPTER, so the codes come
// through the window or the PNG pages. Prints "open <result>" after opening.
#include "platform/console.h"
#include "platform/screen.h"
#include "platform/settings.h"
#include "platform/video.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The test pattern: EGA colour (x / 3 + y / 5) mod 16; Hercules lit where (x / 3 + y / 2) is odd.
void fill_pattern(int16_t hercules)
{
  if (hercules) {
    for (int y = 0; y < 348; ++y)
      for (int x = 0; x < 720; ++x)
        if ((x / 3 + y / 2) % 2)
          video.herc_memory[(y % 4) * 0x2000 + (y / 4) * 90 + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    return;
  }
  for (int y = 0; y < 350; ++y)
    for (int x = 0; x < 640; ++x) {
      const int colour = (x / 3 + y / 5) % 16;
      for (int p = 0; p < 4; ++p)
        if (colour & (1 << p))
          video.ega_planes[p][y * 80 + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    }
}

}  // namespace

int main(int argc, char** argv)
{
  platform_start();
  const int count = argc > 1 ? std::atoi(argv[1]) : 1;
  if (argc > 2 && std::strcmp(argv[2], "screen") == 0) {
    fill_pattern(platform_settings.hercules);
    std::printf("open %d\n", screen_open(platform_settings.hercules));
  }
  std::printf("ready\n");
  for (int i = 0; i < count; ++i)
    std::printf("%d\n", getch());
  std::fflush(stdout);
  screen_close();
  return 0;
}
