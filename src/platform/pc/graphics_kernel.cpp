// The graphics-kernel stand-in over the emulated display memory. Its settings are kept in
// one record; only the screen, the page geometry and the pixel-row transfer have effects.
#include "platform/pc/graphics_kernel.h"

#include "platform/pc/console.h"
#include "platform/host/messages.h"
#include "platform/screen/screen.h"
#include "platform/hardware/video.h"

#include <algorithm>
#include <cstring>

namespace {

// {=== State ===

struct KernelState {
  int16_t result = grOk;    // pending result, cleared by graphresult
  bool open = false;        // between a successful initgraph and closegraph
  int16_t hercules = 0;     // adapter started by initgraph: 1 Hercules, 0 EGA
  int16_t active_page = 0;  // page the kernel draws on, 0 or 1
  int16_t view_left = 0;    // viewport, recorded only
  int16_t view_top = 0;
  int16_t view_right = 0;
  int16_t view_bottom = 0;
  int16_t view_clip = 0;
  int16_t color = 0;         // drawing colour, read back by getcolor
  int16_t fill_pattern = 0;  // fill style, read back by getfillsettings
  int16_t fill_color = 0;
  int16_t x_aspect = 10000;  // aspect ratio, read back by getaspectratio
  int16_t y_aspect = 10000;
  int16_t text_font = 0;  // text style; only the built-in font 0 exists
  int16_t text_direction = 0;
  int16_t text_size = 1;
  int16_t justify_horizontal = 0;  // text justification, recorded only
  int16_t justify_vertical = 2;
  int16_t cp_x = 0;  // current position
  int16_t cp_y = 0;
};

KernelState kernel;

// What the kernel finds at detection; kept apart from its record, which initgraph starts afresh.
struct KernelDetection {
  int16_t hercules = 0;  // 1 Hercules, 0 EGA
};

KernelDetection detection;

// }===

// {=== Screen geometry and rows ===

const VideoLayout& layout() { return video_layout(current_adapter() != 0); }

int16_t screen_width() { return layout().width; }
int16_t screen_height() { return layout().height; }

// Offset of byte column `column` of pixel row y of the active page; caller keeps both on screen.
uint16_t row_byte(int16_t y, int16_t column)
{
  const VideoLayout& l = layout();
  return static_cast<uint16_t>(page_start(l, kernel.active_page) +
                               static_cast<uint32_t>(pixel_offset(l, column * 8, y)));
}

// Plane `plane` of the pixel-row memory: EGA planes 0-3, Hercules its one array.
uint8_t* plane_memory(int plane) { return current_adapter() ? video.herc_memory : video.ega_planes[plane]; }

// Pixel row y of the active page in plane memory, or none when the row lies off the screen.
// A row's bytes are contiguous, so its columns are reached from here.
uint8_t* screen_row(uint8_t* memory, int y)
{
  if (y < 0 || y >= screen_height())
    return nullptr;
  return memory + row_byte(static_cast<int16_t>(y), 0);
}

// Byte `column` of a screen row, 0 when either lies off the screen.
uint8_t row_byte_or_zero(const uint8_t* row, int column, int bytes_per_row)
{
  return row && column >= 0 && column < bytes_per_row ? row[column] : 0;
}

// Eight bits of a bit row starting at bit `first` (bit 7 of byte 0 is bit 0); bits
// before the row or past its `bytes` bytes are 0.
uint8_t bits_from(const uint8_t* row, int bytes, int first)
{
  const int at = first >> 3;  // floor, also for bits before the row
  const int shift = first & 7;
  const unsigned high = at >= 0 && at < bytes ? row[at] : 0u;
  const unsigned low = shift && at + 1 >= 0 && at + 1 < bytes ? row[at + 1] : 0u;
  return static_cast<uint8_t>(high << shift | (shift ? low >> (8 - shift) : 0u));
}

// }===

// {=== Block transfer helpers ===

// putimage's operations on eight pixels at once: 0 copy, 1 XOR, 2 OR, 3 AND, 4 the block inverted.
uint8_t put_result(int16_t op, uint8_t screen, uint8_t block)
{
  switch (op) {
    case 1: return static_cast<uint8_t>(screen ^ block);
    case 2: return static_cast<uint8_t>(screen | block);
    case 3: return static_cast<uint8_t>(screen & block);
    case 4: return static_cast<uint8_t>(~block);
    default: return block;
  }
}

// `count` bytes of a screen row read from bit `shift` of byte column `first_column` on;
// bytes off the screen read as 0. A run lying wholly on the row is read without checks.
void read_shifted(uint8_t* out, const uint8_t* line, int first_column, int count, int shift, int bytes_per_row)
{
  if (line && first_column >= 0 && first_column + count + (shift ? 1 : 0) <= bytes_per_row) {
    const uint8_t* in = line + first_column;
    if (shift == 0) {
      std::memcpy(out, in, static_cast<size_t>(count));
      return;
    }
    for (int j = 0; j < count; ++j)
      out[j] = static_cast<uint8_t>(in[j] << shift | in[j + 1] >> (8 - shift));
    return;
  }
  for (int j = 0; j < count; ++j) {
    const int column = first_column + j;
    const unsigned high = row_byte_or_zero(line, column, bytes_per_row);
    const unsigned low = shift ? row_byte_or_zero(line, column + 1, bytes_per_row) : 0u;
    out[j] = static_cast<uint8_t>(high << shift | low >> (8 - shift));
  }
}

// One screen byte of a putimage row: the block's pixels over it take the operation's result.
void put_byte(uint8_t* line, int column, int left, int width, const uint8_t* in, int row_bytes, int16_t op)
{
  const int first = column * 8 - left;  // block bit under the byte's leftmost pixel
  const int skip_left = first < 0 ? -first : 0;
  const int skip_right = first + 7 > width - 1 ? first + 7 - (width - 1) : 0;
  const auto mask = static_cast<uint8_t>((0xFFu >> skip_left) & (0xFFu << skip_right));
  const uint8_t result = put_result(op, line[column], bits_from(in, row_bytes, first));
  line[column] = static_cast<uint8_t>((line[column] & ~mask) | (result & mask));
}

// Screen columns `from` to `to` whose eight pixels all lie inside the block, so every bit is
// taken and both block bytes behind each lie within the block's row.
void put_whole_bytes(uint8_t* line, int from, int to, int left, const uint8_t* in, int16_t op)
{
  const int shift = -left & 7;
  const int skew = -left >> 3;  // column + skew: the block byte under the column's leftmost pixel
  for (int column = from; column <= to; ++column) {
    const uint8_t* at = in + (column + skew);
    const auto bits = static_cast<uint8_t>(shift ? at[0] << shift | at[1] >> (8 - shift) : at[0]);
    line[column] = op == 0 ? bits : put_result(op, line[column], bits);
  }
}

uint16_t read_word(const uint8_t* at) { return static_cast<uint16_t>(at[0] | at[1] << 8); }

void write_word(uint8_t* at, uint16_t value)
{
  at[0] = static_cast<uint8_t>(value & 0xFF);
  at[1] = static_cast<uint8_t>(value >> 8);
}

// }===

}  // namespace

// {=== Detection, results and start-up ===

void set_detected_adapter(int16_t hercules) { detection.hercules = hercules ? 1 : 0; }

int16_t current_adapter() { return kernel.open ? kernel.hercules : detection.hercules; }

void detectgraph(int16_t* driver, int16_t* mode)
{
  *driver = detection.hercules ? HERCMONO : EGA;
  *mode = detection.hercules ? HERCMONOHI : EGAHI;
  kernel.result = grOk;
}

int16_t graphresult()
{
  const int16_t result = kernel.result;
  kernel.result = grOk;
  return result;
}

// Any code has a text, success and codes of no error too, as the kernel's callers may ask with
// whatever graphresult gave them; the program itself asks only after a failure.
const char* grapherrormsg(int16_t code)
{
  switch (code) {
    case grOk: return N_("no error");
    case grNoInitGraph: return N_("graphics not initialised (use initgraph)");
    case grInvalidDriver: return N_("invalid graphics driver");
    case grInvalidMode: return N_("invalid graphics mode for the driver");
    case grNoDisplay: return N_("no display for the graphics window");
    case grPictureDirectory: return N_("the picture directory cannot be written");
    case grInvalidTextStyle: return N_("invalid text style");
    default: return N_("unknown graphics error");
  }
}

const char* graph_error_reason(int16_t code)
{
  const bool from_screen = code == grNoDisplay || code == grPictureDirectory;
  return from_screen && *screen_failure() ? screen_failure() : _(grapherrormsg(code));
}

int16_t registerfarbgidriver(KernelDriver driver) { return driver == KernelDriver::herc ? HERCMONO : EGA; }

void initgraph(int16_t* driver, int16_t* mode, const char* path)
{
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
  if (kernel.open)
    closegraph();
  const ScreenOpened opened = screen_open(hercules ? 1 : 0, next_screen());
  if (opened != ScreenOpened::ok) {
    kernel.result = opened == ScreenOpened::no_display ? grNoDisplay : grPictureDirectory;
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

void closegraph()
{
  if (!kernel.open)
    return;
  screen_close();
  kernel.open = false;
  kernel.active_page = 0;
}

// }===

// {=== Page, settings and position ===

int16_t getmaxx() { return static_cast<int16_t>(screen_width() - 1); }
int16_t getmaxy() { return static_cast<int16_t>(screen_height() - 1); }

void cleardevice()
{
  const VideoLayout& l = layout();
  const uint32_t base = page_start(l, kernel.active_page);
  for (int p = 0; p < l.planes; ++p)
    std::memset(plane_memory(p) + base, 0, l.page_bytes);
}

void setactivepage(int16_t page) { kernel.active_page = page ? 1 : 0; }

void setviewport(int16_t left, int16_t top, int16_t right, int16_t bottom, int16_t clip)
{
  kernel.view_left = left;
  kernel.view_top = top;
  kernel.view_right = right;
  kernel.view_bottom = bottom;
  kernel.view_clip = clip;
}

void setcolor(int16_t color) { kernel.color = color; }
int16_t getcolor() { return kernel.color; }

void setfillstyle(int16_t pattern, int16_t color)
{
  kernel.fill_pattern = pattern;
  kernel.fill_color = color;
}

void getfillsettings(int16_t* pattern, int16_t* color)
{
  *pattern = kernel.fill_pattern;
  *color = kernel.fill_color;
}

void setaspectratio(int16_t x_aspect, int16_t y_aspect)
{
  kernel.x_aspect = x_aspect;
  kernel.y_aspect = y_aspect;
}

void getaspectratio(int16_t* x_aspect, int16_t* y_aspect)
{
  *x_aspect = kernel.x_aspect;
  *y_aspect = kernel.y_aspect;
}

// Only the built-in 8×8 font (0) exists; directions 0 (horizontal) and 1, sizes 1-10.
void settextstyle(int16_t font, int16_t direction, int16_t char_size)
{
  if (font != 0 || direction < 0 || direction > 1 || char_size < 1 || char_size > 10) {
    kernel.result = grInvalidTextStyle;
    return;
  }
  kernel.text_font = font;
  kernel.text_direction = direction;
  kernel.text_size = char_size;
}

void settextjustify(int16_t horizontal, int16_t vertical)
{
  kernel.justify_horizontal = horizontal;
  kernel.justify_vertical = vertical;
}

void moveto(int16_t x, int16_t y)
{
  kernel.cp_x = x;
  kernel.cp_y = y;
}

int16_t getx() { return kernel.cp_x; }
int16_t gety() { return kernel.cp_y; }

// }===

// {=== Image blocks ===

// Pixels of the rectangle that lie off the screen read as 0; the header keeps the full size.
// Both screen widths are whole bytes, so a screen byte is either all on or all off it.
void getimage(int16_t left, int16_t top, int16_t right, int16_t bottom, void* block)
{
  if (right < left || bottom < top)
    return;
  const int width = right - left + 1;
  const int height = bottom - top + 1;
  const int row_bytes = (width + 7) / 8;
  const int planes = layout().planes;
  const int first_column = left >> 3;  // floor, also left of the screen
  const int shift = left & 7;
  const auto last_byte_mask = static_cast<uint8_t>(0xFFu << (7 - (width - 1) % 8));
  uint8_t* out = static_cast<uint8_t*>(block);
  write_word(out, static_cast<uint16_t>(width - 1));
  write_word(out + 2, static_cast<uint16_t>(height - 1));
  out += 4;
  const int bytes_per_row = layout().bytes_per_row;
  for (int row = 0; row < height; ++row) {
    const int y = top + row;
    for (int k = 0; k < planes; ++k) {
      const uint8_t* line = screen_row(plane_memory(planes - 1 - k), y);  // colour value 8 first
      read_shifted(out, line, first_column, row_bytes, shift, bytes_per_row);
      out[row_bytes - 1] &= last_byte_mask;  // pixels past the width read as 0
      out += row_bytes;
    }
  }
}

// Pixels of the block that would land off the screen are left out.
void putimage(int16_t left, int16_t top, const void* block, int16_t op)
{
  const uint8_t* in = static_cast<const uint8_t*>(block);
  const int width = read_word(in) + 1;
  const int height = read_word(in + 2) + 1;
  const int row_bytes = (width + 7) / 8;
  const int planes = layout().planes;
  const int right = left + width - 1;
  const int first_column = left < 0 ? 0 : left >> 3;
  const int last_column = right >= screen_width() ? layout().bytes_per_row - 1 : right >> 3;
  const int first_whole = std::max(first_column, (left + 7) >> 3);  // ceil(left / 8)
  const int last_whole = std::min(last_column, (right - 7) >> 3);
  in += 4;
  for (int row = 0; row < height; ++row) {
    const int y = top + row;
    const bool on_screen = y >= 0 && y < screen_height();
    for (int k = 0; k < planes; ++k, in += row_bytes) {
      if (!on_screen)
        continue;
      uint8_t* line = screen_row(plane_memory(planes - 1 - k), y);
      if (last_whole < first_whole) {
        for (int column = first_column; column <= last_column; ++column)
          put_byte(line, column, left, width, in, row_bytes, op);
        continue;
      }
      for (int column = first_column; column < first_whole; ++column)
        put_byte(line, column, left, width, in, row_bytes, op);
      put_whole_bytes(line, first_whole, last_whole, left, in, op);
      for (int column = last_whole + 1; column <= last_column; ++column)
        put_byte(line, column, left, width, in, row_bytes, op);
    }
  }
}

// }===
