// The screen in the browser: page 0 of the display memory drawn 1:1 on the page's canvas
// in the adapter's colours at every key wait; the keys of the wait come from the page.
#include "platform/screen.h"

#include "platform/graphics_kernel.h"
#include "platform/png_writer.h"
#include "platform/video.h"
#include "platform/web_io.h"

extern "C" {
void lsqlab_web_show_page(const uint32_t* rgba, int width, int height);  // the canvas in front
void lsqlab_web_close_page();  // the console pane in front again
}

namespace {

constexpr uint32_t EGA_BYTES_PER_ROW = 80;
constexpr uint32_t HERC_BYTES_PER_ROW = 90;
constexpr uint32_t HERC_BANK_BYTES = 0x2000;  // rows y % 4 == k lie in bank k
constexpr uint32_t OPAQUE = 0xFF000000u;

struct ScreenState {
  int16_t open = 0;       // 1 between screen_open and screen_close
  int16_t hercules = 0;   // adapter of the open screen
  uint32_t pixels[PAGE_PIXELS_MAX] = {};  // the page as canvas pixels: R, G, B, A in memory order
};

ScreenState screen;

// 0xRRGGBB as the canvas lays out one pixel in memory (bytes R, G, B, A).
uint32_t canvas_pixel(uint32_t rgb)
{
  return OPAQUE | (rgb & 0xFF) << 16 | (rgb & 0xFF00) | (rgb >> 16 & 0xFF);
}

// Colour number of pixel (x, y) of page 0, from bit 7 − x % 8 of its byte in each plane.
int page_colour(int x, int y)
{
  const int bit = 7 - x % 8;
  if (screen.hercules) {
    const uint32_t at = static_cast<uint32_t>(y % 4) * HERC_BANK_BYTES + static_cast<uint32_t>(y / 4) * HERC_BYTES_PER_ROW +
                        static_cast<uint32_t>(x / 8);
    return video.herc_memory[at] >> bit & 1;
  }
  const uint32_t at = static_cast<uint32_t>(y) * EGA_BYTES_PER_ROW + static_cast<uint32_t>(x / 8);
  int colour = 0;
  for (int plane = 0; plane < 4; ++plane)
    colour |= (video.ega_planes[plane][at] >> bit & 1) << plane;
  return colour;
}

void present_page()
{
  const int width = page_width(screen.hercules);
  const int height = page_height(screen.hercules);
  uint32_t colours[16];
  for (int i = 0; i < (screen.hercules ? 2 : 16); ++i)
    colours[i] = canvas_pixel(screen.hercules ? herc_palette_rgb[i] : ega_palette_rgb[i]);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      screen.pixels[y * width + x] = colours[page_colour(x, y)];
  lsqlab_web_show_page(screen.pixels, width, height);
}

}  // namespace

int16_t screen_open(int16_t hercules)
{
  screen.hercules = hercules ? 1 : 0;
  screen.open = 1;
  present_page();
  return grOk;
}

void screen_close()
{
  if (!screen.open)
    return;
  screen.open = 0;
  lsqlab_web_close_page();
}

bool screen_is_open() { return screen.open != 0; }

int screen_wait_key()
{
  present_page();
  return web_wait_key("a key to leave the plot page");
}

// The canvas needs no picture directory, and opening it cannot fail.
int screen_prepare_pictures() { return 0; }
const char* screen_failure() { return ""; }
