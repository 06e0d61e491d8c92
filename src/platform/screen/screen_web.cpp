// The canvas backend of the browser build: page 0 of the display memory handed to the page in
// the adapter's colours at every present, with the page's number, its words for the canvas's
// label and its picture in display form for Save picture; the keys of the wait come from the
// page's keyboard, as at the reports.
#include "platform/screen/screen_backend.h"

#include "platform/picture/page_png.h"
#include "platform/picture/visible_page.h"

extern "C" {
// The canvas in front showing rgba; page_number 0 while no page has been presented, summary
// the page's words and png its picture (png_length bytes; "", null and 0 then, and null too
// when the picture could not be encoded).
void lsqlab_web_show_page(const uint32_t* rgba, int width, int height, int page_number, const char* summary,
                          const uint8_t* png, size_t png_length);
void lsqlab_web_close_page();  // the console pane in front again
}

PageWords canvas_page_words = nullptr;

namespace {

constexpr uint32_t OPAQUE = 0xFF000000u;

struct CanvasState {
  int16_t hercules = 0;                   // adapter of the open canvas
  uint8_t indices[PAGE_PIXELS_MAX] = {};  // the page as colour numbers
  uint32_t pixels[PAGE_PIXELS_MAX] = {};  // the page as canvas pixels: R, G, B, A in memory order
};

CanvasState canvas;

// 0xRRGGBB as the canvas lays out one pixel in memory (bytes R, G, B, A).
uint32_t canvas_pixel(uint32_t rgb) { return OPAQUE | (rgb & 0xFF) << 16 | (rgb & 0xFF00) | (rgb >> 16 & 0xFF); }

void show_page(int16_t page_number)
{
  const VideoLayout& l = video_layout(canvas.hercules != 0);
  uint32_t colours[16];
  for (int i = 0; i < (canvas.hercules ? 2 : 16); ++i)
    colours[i] = canvas_pixel(canvas.hercules ? herc_palette_rgb[i] : ega_palette_rgb[i]);
  visible_page_indices(canvas.hercules, canvas.indices);
  for (int i = 0; i < l.width * l.height; ++i)
    canvas.pixels[i] = colours[canvas.indices[i]];
  const char* summary = "";
  const uint8_t* png = nullptr;
  size_t png_length = 0;
  if (page_number) {
    if (canvas_page_words)
      summary = canvas_page_words(page_number);
    png = encode_page_png(canvas.hercules, PageForm::display, &png_length);
  }
  lsqlab_web_show_page(canvas.pixels, l.width, l.height, static_cast<int>(page_number), summary, png,
                       png ? png_length : 0);
}

ScreenOpened canvas_open(const ScreenConfig& config)
{
  canvas.hercules = config.hercules;
  show_page(0);
  return ScreenOpened::ok;
}

PageShown canvas_present(const ShownPage& shown)
{
  show_page(shown.page);
  return {};
}

void canvas_close() { lsqlab_web_close_page(); }

// The browser's only screen, so always at hand.
bool canvas_always(const ScreenConfig&) { return true; }

}  // namespace

// Named by the browser table (screen_table_browser.cpp).
extern const ScreenBackend canvas_screen = {
    .name = "canvas",
    .open = canvas_open,
    .present = canvas_present,
    .wait_key = nullptr,  // the keys come from the page, as the reports' do
    .redraw = nullptr,
    .close = canvas_close,
    .wanted_in_auto = canvas_always,
    .prepare = nullptr,
    .describe = nullptr,
    .redraw_under_text = nullptr,
};
