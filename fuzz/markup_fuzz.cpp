// Fuzzes render_markup with arbitrary bytes on one adapter (FUZZ_HERCULES), at arbitrary
// positions, colours and text windows, measured and then drawn. Measuring must leave the
// screen alone and end where drawing ends; drawing may change pixels of the active page
// inside the text window only, and none at all when the window is unusable.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <unistd.h>

#include "graphics/graph.h"
#include "platform/host/settings.h"
#include "platform/hardware/video.h"
#include "text/markup.h"

namespace {

VideoHardware before;
GraphState opened;  // graph_state as graph_open left it

struct Reader {
  const uint8_t* data;
  size_t size;
  uint8_t byte()
  {
    if (size == 0)
      return 0;
    --size;
    return *data++;
  }
  int16_t word() { return static_cast<int16_t>(byte() | byte() << 8); }
  // Mostly on and around the screen, sometimes anywhere in the 16-bit range.
  int16_t coordinate()
  {
    const uint16_t r = static_cast<uint16_t>(byte() | byte() << 8);
    if (r & 0x8000)
      return static_cast<int16_t>(r);
    return static_cast<int16_t>(r % 800 - 40);
  }
};

[[noreturn]] void fail(const char* what, int16_t x, int16_t y, const char* text, int px, int py)
{
  const GraphState& g = graph_state;
  std::fprintf(stderr, "%s: pixel (%d, %d); text at (%d, %d), window x %d..%d y %d..%d\n  \"", what, px, py, x, y,
               g.text_left, g.text_right, g.text_top, g.text_bottom);
  for (const char* p = text; *p; ++p)
    std::fprintf(stderr, (*p >= 32 && *p < 127) ? "%c" : "\\x%02x", static_cast<uint8_t>(*p));
  std::fprintf(stderr, "\"\n");
  std::abort();
}

bool window_usable()
{
  const GraphState& g = graph_state;
  return g.text_left >= 0 && g.text_right <= g.max_x && g.text_left <= g.text_right && g.text_top >= 0 &&
         g.text_bottom <= g.max_y && g.text_top <= g.text_bottom;
}

bool in_window(int x, int y)
{
  const GraphState& g = graph_state;
  return window_usable() && x >= g.text_left && x <= g.text_right && y >= g.text_top && y <= g.text_bottom;
}

// Pixel row and first column of a display byte on page 0, or false outside the page.
bool locate(uint32_t offset, int& y, int& x0)
{
  const VideoLayout& l = video_layout(graph_state.hercules != 0);
  const uint32_t bank = offset / l.bank_bytes, within = offset % l.bank_bytes;
  y = static_cast<int>(within / l.bytes_per_row * l.banks + bank);
  x0 = static_cast<int>(within % l.bytes_per_row * 8);
  return bank < l.banks && y <= graph_state.max_y;
}

void check_byte(uint32_t offset, uint8_t old_byte, uint8_t new_byte, int16_t x, int16_t y, const char* text)
{
  const uint8_t changed = old_byte ^ new_byte;
  if (!changed)
    return;
  int py = 0, px0 = 0;
  if (!locate(offset, py, px0))
    fail("write outside the active page", x, y, text, -1, static_cast<int>(offset));
  for (int k = 0; k < 8; ++k)
    if ((changed & (0x80 >> k)) && !in_window(px0 + k, py))
      fail("ink outside the text window", x, y, text, px0 + k, py);
}

// Compares a display array with its copy from before the drawing, 256 bytes at a time.
void check_array(const uint8_t* now, const uint8_t* old, uint32_t bytes, int16_t x, int16_t y, const char* text)
{
  constexpr uint32_t CHUNK = 256;
  for (uint32_t start = 0; start < bytes; start += CHUNK) {
    const uint32_t end = std::min(start + CHUNK, bytes);
    if (std::memcmp(now + start, old + start, end - start) != 0)
      for (uint32_t offset = start; offset < end; ++offset)
        check_byte(offset, old[offset], now[offset], x, y, text);
  }
}

void check_screen(int16_t x, int16_t y, const char* text)
{
  check_array(video.herc_memory, before.herc_memory, sizeof video.herc_memory, x, y, text);
  for (int p = 0; p < 4; ++p)
    check_array(video.ega_planes[p], before.ega_planes[p], sizeof video.ega_planes[p], x, y, text);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  // png mode writes only at a key wait, which the fuzzer never reaches: no folder of its own.
  platform_settings.screen = ScreenKind::png;
  platform_settings.png_dir = ".";
  platform_settings.hercules = FUZZ_HERCULES;
  graph_open();
  opened = graph_state;
  // A striped screen, so that both lit and dark ink show as changes.
  for (uint32_t k = 0; k < sizeof video.herc_memory; ++k)
    video.herc_memory[k] = static_cast<uint8_t>(k % 3 ? 0x55 : 0x0F);
  for (int p = 0; p < 4; ++p)
    for (uint32_t k = 0; k < sizeof video.ega_planes[p]; ++k)
      video.ega_planes[p][k] = static_cast<uint8_t>((k >> p) % 3 ? 0x33 : 0xC0);
  return 0;
}

namespace {

// What the record holds, member by member: the padding before bus_log is no part of it.
bool same_hardware(const VideoHardware& a, const VideoHardware& b)
{
  return std::memcmp(a.ega_planes, b.ega_planes, sizeof a.ega_planes) == 0 &&
         std::memcmp(a.herc_memory, b.herc_memory, sizeof a.herc_memory) == 0 && a.gc_index == b.gc_index &&
         a.gc_set_reset == b.gc_set_reset && a.gc_enable_set_reset == b.gc_enable_set_reset &&
         a.gc_function_select == b.gc_function_select && a.gc_bit_mask.complement == b.gc_bit_mask.complement &&
         std::memcmp(a.latches, b.latches, sizeof a.latches) == 0 && a.bus_log == b.bus_log;
}
static_assert(offsetof(VideoHardware, bus_log) + sizeof(BusLog*) == sizeof(VideoHardware),
              "same_hardware compares every member: a new one goes there too");

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  Reader in{data, size};
  const int16_t x = in.coordinate();
  const int16_t y = in.coordinate();
  const uint8_t setup = in.byte();
  graph_state = opened;
  set_draw_color(setup & 15);
  if (setup & 0x80) {
    graph_state.text_left = in.coordinate();
    graph_state.text_right = in.coordinate();
    graph_state.text_top = in.coordinate();
    graph_state.text_bottom = in.coordinate();
  }
  std::vector<char> text(in.data, in.data + in.size);
  text.push_back('\0');
  const int16_t colour = graph_state.logical_color;

  before = video;
  int16_t mx = x, my = y;
  render_markup(&mx, &my, text.data(), MarkupMode::measure);
  if (!same_hardware(before, video))
    fail("measuring changed the screen", x, y, text.data(), -1, -1);

  int16_t dx = x, dy = y;
  render_markup(&dx, &dy, text.data(), MarkupMode::draw);
  if (dx != mx || dy != my) {
    std::fprintf(stderr, "measured end (%d, %d), drawn end (%d, %d)\n", mx, my, dx, dy);
    fail("measured and drawn end positions differ", x, y, text.data(), -1, -1);
  }
  if (graph_state.logical_color != colour)
    fail("logical colour changed", x, y, text.data(), -1, -1);
  check_screen(x, y, text.data());
  return 0;
}
