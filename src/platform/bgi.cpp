// The graphics-kernel stand-in over the emulated display memory. Its settings are kept in
// one record; only the screen, the page geometry and the pixel-row transfer have effects.
#include "platform/bgi.h"

#include "platform/screen.h"
#include "platform/settings.h"
#include "platform/video.h"

namespace {

constexpr uint32_t PAGE_OFFSET = 0x8000;    // page p starts at p × 0x8000 on both adapters
constexpr uint32_t EGA_PAGE_BYTES = 28000;  // 350 rows of 80 bytes
constexpr uint32_t HERC_PAGE_BYTES = 0x8000;
constexpr uint32_t HERC_BANK_BYTES = 0x2000;
constexpr int16_t EGA_ROW_BYTES = 80;
constexpr int16_t HERC_ROW_BYTES = 90;

struct KernelState {
  int16_t result = grOk;          // pending result, cleared by graphresult
  bool open = false;              // between a successful initgraph and closegraph
  int16_t hercules = 0;           // adapter started by initgraph: 1 Hercules, 0 EGA
  int16_t active_page = 0;        // page the kernel draws on, 0 or 1
  int16_t view_left = 0;          // viewport, recorded only
  int16_t view_top = 0;
  int16_t view_right = 0;
  int16_t view_bottom = 0;
  int16_t view_clip = 0;
  int16_t color = 0;              // drawing colour, read back by getcolor
  int16_t fill_pattern = 0;       // fill style, read back by getfillsettings
  int16_t fill_color = 0;
  int16_t x_aspect = 10000;       // aspect ratio, read back by getaspectratio
  int16_t y_aspect = 10000;
  int16_t text_font = 0;          // text style; only the built-in font 0 exists
  int16_t text_direction = 0;
  int16_t text_size = 1;
  int16_t justify_horizontal = 0; // text justification, recorded only
  int16_t justify_vertical = 2;
  int16_t cp_x = 0;               // current position
  int16_t cp_y = 0;
};

KernelState kernel;

// The adapter the pixel operations address: the started one, or before that the detected one.
int16_t on_hercules() { return kernel.open ? kernel.hercules : platform_settings.hercules; }

int16_t screen_width() { return on_hercules() ? 720 : 640; }
int16_t screen_height() { return on_hercules() ? 348 : 350; }

// Offset of byte column `column` of pixel row y of the active page; caller keeps both on screen.
uint16_t row_byte(int16_t y, int16_t column) {
  const uint32_t page = static_cast<uint32_t>(kernel.active_page) * PAGE_OFFSET;
  if (on_hercules())
    return static_cast<uint16_t>(page + static_cast<uint32_t>(y % 4) * HERC_BANK_BYTES +
                                 static_cast<uint32_t>(y / 4 * HERC_ROW_BYTES + column));
  return static_cast<uint16_t>(page + static_cast<uint32_t>(y * EGA_ROW_BYTES + column));
}

// Plane `plane` of the pixel-row memory: EGA planes 0-3, Hercules its one array.
uint8_t* plane_memory(int plane) {
  return on_hercules() ? video.herc_memory : video.ega_planes[plane];
}

bool pixel_of(const uint8_t* memory, int16_t x, int16_t y) {
  return (memory[row_byte(y, static_cast<int16_t>(x / 8))] >> (7 - x % 8)) & 1;
}

void set_pixel_of(uint8_t* memory, int16_t x, int16_t y, bool lit) {
  const uint16_t at = row_byte(y, static_cast<int16_t>(x / 8));
  const uint8_t bit = static_cast<uint8_t>(0x80u >> (x % 8));
  memory[at] = static_cast<uint8_t>(lit ? memory[at] | bit : memory[at] & ~bit);
}

// putimage's operations: 0 copy, 1 XOR, 2 OR, 3 AND, 4 the block inverted.
bool put_result(int16_t op, bool screen, bool block) {
  switch (op) {
    case 1: return screen != block;
    case 2: return screen || block;
    case 3: return screen && block;
    case 4: return !block;
    default: return block;
  }
}

uint16_t read_word(const uint8_t* at) { return static_cast<uint16_t>(at[0] | at[1] << 8); }

void write_word(uint8_t* at, uint16_t value) {
  at[0] = static_cast<uint8_t>(value & 0xFF);
  at[1] = static_cast<uint8_t>(value >> 8);
}

}  // namespace

void detectgraph(int16_t* driver, int16_t* mode) {
  *driver = platform_settings.hercules ? HERCMONO : EGA;
  *mode = platform_settings.hercules ? HERCMONOHI : EGAHI;
  kernel.result = grOk;
}

int16_t graphresult() {
  const int16_t result = kernel.result;
  kernel.result = grOk;
  return result;
}

const char* grapherrormsg(int16_t code) {
  switch (code) {
    case grOk: return "no error";
    case grNoInitGraph: return "graphics not initialised (use initgraph)";
    case grInvalidDriver: return "invalid graphics driver";
    case grInvalidMode: return "invalid graphics mode for the driver";
    case grNoDisplay: return "no display for the graphics window";
    case grPictureDirectory: return "the picture directory cannot be written";
    case grInvalidTextStyle: return "invalid text style";
    default: return "unknown graphics error";
  }
}

int16_t registerfarbgidriver(BgiDriver driver) {
  return driver == BgiDriver::herc ? HERCMONO : EGA;
}

void initgraph(int16_t* driver, int16_t* mode, const char* path) {
  (void)path;  // the drivers are built in
  const bool hercules = *driver == HERCMONO;
  if (*driver != EGA && !hercules) {
    kernel.result = grInvalidDriver;
    return;
  }
  if (*mode != (hercules ? HERCMONOHI : EGAHI)) {
    kernel.result = grInvalidMode;
    return;
  }
  if (kernel.open) closegraph();
  const int16_t opened = screen_open(hercules ? 1 : 0);
  if (opened != grOk) {
    kernel.result = opened;
    return;
  }
  kernel = KernelState{};
  kernel.open = true;
  kernel.hercules = hercules ? 1 : 0;
  kernel.view_right = getmaxx();
  kernel.view_bottom = getmaxy();
  kernel.view_clip = 1;
  kernel.color = hercules ? 1 : 15;
  cleardevice();
}

void closegraph() {
  if (!kernel.open) return;
  screen_close();
  kernel.open = false;
  kernel.active_page = 0;
}

int16_t getmaxx() { return static_cast<int16_t>(screen_width() - 1); }
int16_t getmaxy() { return static_cast<int16_t>(screen_height() - 1); }

void cleardevice() {
  const uint32_t base = static_cast<uint32_t>(kernel.active_page) * PAGE_OFFSET;
  if (on_hercules()) {
    for (uint32_t i = 0; i < HERC_PAGE_BYTES; ++i) video.herc_memory[base + i] = 0;
    return;
  }
  for (auto& plane : video.ega_planes)
    for (uint32_t i = 0; i < EGA_PAGE_BYTES; ++i) plane[base + i] = 0;
}

void setactivepage(int16_t page) { kernel.active_page = page ? 1 : 0; }

void setviewport(int16_t left, int16_t top, int16_t right, int16_t bottom, int16_t clip) {
  kernel.view_left = left;
  kernel.view_top = top;
  kernel.view_right = right;
  kernel.view_bottom = bottom;
  kernel.view_clip = clip;
}

void setcolor(int16_t color) { kernel.color = color; }
int16_t getcolor() { return kernel.color; }

void setfillstyle(int16_t pattern, int16_t color) {
  kernel.fill_pattern = pattern;
  kernel.fill_color = color;
}

void getfillsettings(int16_t* pattern, int16_t* color) {
  *pattern = kernel.fill_pattern;
  *color = kernel.fill_color;
}

void setaspectratio(int16_t x_aspect, int16_t y_aspect) {
  kernel.x_aspect = x_aspect;
  kernel.y_aspect = y_aspect;
}

void getaspectratio(int16_t* x_aspect, int16_t* y_aspect) {
  *x_aspect = kernel.x_aspect;
  *y_aspect = kernel.y_aspect;
}

// Only the built-in 8×8 font (0) exists; directions 0 (horizontal) and 1, sizes 1-10.
void settextstyle(int16_t font, int16_t direction, int16_t char_size) {
  if (font != 0 || direction < 0 || direction > 1 || char_size < 1 || char_size > 10) {
    kernel.result = grInvalidTextStyle;
    return;
  }
  kernel.text_font = font;
  kernel.text_direction = direction;
  kernel.text_size = char_size;
}

void settextjustify(int16_t horizontal, int16_t vertical) {
  kernel.justify_horizontal = horizontal;
  kernel.justify_vertical = vertical;
}

void moveto(int16_t x, int16_t y) {
  kernel.cp_x = x;
  kernel.cp_y = y;
}

int16_t getx() { return kernel.cp_x; }
int16_t gety() { return kernel.cp_y; }

// Pixels of the rectangle that lie off the screen read as 0; the header keeps the full size.
void getimage(int16_t left, int16_t top, int16_t right, int16_t bottom, void* block) {
  if (right < left || bottom < top) return;
  const int width = right - left + 1;
  const int height = bottom - top + 1;
  const int row_bytes = (width + 7) / 8;
  const int planes = on_hercules() ? 1 : 4;
  uint8_t* out = static_cast<uint8_t*>(block);
  write_word(out, static_cast<uint16_t>(width - 1));
  write_word(out + 2, static_cast<uint16_t>(height - 1));
  out += 4;
  for (int row = 0; row < height; ++row) {
    const int y = top + row;
    for (int k = 0; k < planes; ++k) {
      const uint8_t* memory = plane_memory(planes - 1 - k);  // colour value 8 first
      for (int j = 0; j < row_bytes; ++j) out[j] = 0;
      for (int i = 0; i < width; ++i) {
        const int x = left + i;
        if (x < 0 || x >= screen_width() || y < 0 || y >= screen_height()) continue;
        if (pixel_of(memory, static_cast<int16_t>(x), static_cast<int16_t>(y)))
          out[i / 8] = static_cast<uint8_t>(out[i / 8] | (0x80u >> (i % 8)));
      }
      out += row_bytes;
    }
  }
}

// Pixels of the block that would land off the screen are left out.
void putimage(int16_t left, int16_t top, const void* block, int16_t op) {
  const uint8_t* in = static_cast<const uint8_t*>(block);
  const int width = read_word(in) + 1;
  const int height = read_word(in + 2) + 1;
  const int row_bytes = (width + 7) / 8;
  const int planes = on_hercules() ? 1 : 4;
  in += 4;
  for (int row = 0; row < height; ++row) {
    const int y = top + row;
    for (int k = 0; k < planes; ++k) {
      uint8_t* memory = plane_memory(planes - 1 - k);
      for (int i = 0; i < width; ++i) {
        const int x = left + i;
        if (x < 0 || x >= screen_width() || y < 0 || y >= screen_height()) continue;
        const auto sx = static_cast<int16_t>(x);
        const auto sy = static_cast<int16_t>(y);
        const bool block_lit = (in[i / 8] >> (7 - i % 8)) & 1;
        set_pixel_of(memory, sx, sy, put_result(op, pixel_of(memory, sx, sy), block_lit));
      }
      in += row_bytes;
    }
  }
}
