// Fuzzes the four frame-buffer primitives with arbitrary coordinates, patterns, colours,
// pages and clip windows on both adapters. After every call the display memory must differ
// from before in exactly the pixels the call covers inside the clip window, now in the
// drawing colour, on the active page only, and the EGA controller must be back at rest.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "graphics/graph.h"
#include "graphics/primitives.h"
#include "pixel_model.h"
#include "platform/host/settings.h"
#include "platform/hardware/video.h"

namespace {

enum class Op : uint8_t { hspan, vspan, put_dot, stamp };

struct Call {
  Op op = Op::hspan;
  int16_t a = 0, b = 0, c = 0;  // hspan x1 x2 y; vspan x y1 y2; put_dot and stamp x y
  int16_t n = 0;
  int8_t dx[16] = {}, dy[16] = {};
  uint8_t pattern[16] = {};
};

struct Reader {
  const uint8_t* data;
  size_t size;
  bool ok() const { return size > 0; }
  uint8_t byte()
  {
    if (size == 0)
      return 0;
    --size;
    return *data++;
  }
  // Half the values land on and around the screen, half anywhere in the 16-bit range.
  int16_t coordinate()
  {
    const uint16_t r = static_cast<uint16_t>(byte() | byte() << 8);
    if (r & 0x8000)
      return static_cast<int16_t>(r);
    return static_cast<int16_t>(r % 780 - 30);
  }
};

VideoHardware before;
VideoHardware striped;  // the memory every input starts from

[[noreturn]] void fail(const char* what, const Call& call, int x, int y)
{
  const GraphState& g = graph_state;
  std::fprintf(stderr,
               "%s after op %d (%d, %d, %d, n %d) at pixel (%d, %d)\n"
               "  hercules %d page %d colour %d clip x %d..%d y %d..%d\n",
               what, static_cast<int>(call.op), call.a, call.b, call.c, call.n, x, y, g.hercules, g.active_page,
               g.device_color, g.clip_left, g.clip_right, g.clip_top, g.clip_bottom);
  std::abort();
}

bool in_clip(int x, int y)
{
  const GraphState& g = graph_state;
  return x >= g.clip_left && x <= g.clip_right && y >= g.clip_top && y <= g.clip_bottom;
}

// Does the call cover pixel (x, y), before clipping?
bool covers(const Call& call, int x, int y)
{
  switch (call.op) {
    case Op::hspan: return y == call.c && x >= call.a && x <= call.b;
    case Op::vspan: return x == call.a && y >= call.b && y <= call.c;
    case Op::put_dot: return x == call.a && y == call.b;
    case Op::stamp:
      for (int i = 0; i < call.n; ++i) {
        const int k = x - (call.a + call.dx[i]);
        if (y == call.b + call.dy[i] && k >= 0 && k <= 7 && (call.pattern[i] & (0x80 >> k)))
          return true;
      }
      return false;
  }
  return false;
}

int page_offset_of_row(int y)
{
  const GraphState& g = graph_state;
  return static_cast<int>(pixel_byte(g.hercules != 0, 0, y, g.active_page));
}

int colour_at(const VideoHardware& hw, int x, int y)
{
  return pixel_at(graph_state.hercules != 0, x, y, graph_state.active_page, hw);
}

// Maps a changed byte of display memory back to a pixel row of the active page, or -1.
int row_of_offset(int offset)
{
  const GraphState& g = graph_state;
  for (int y = 0; y <= g.max_y; ++y) {
    const int start = page_offset_of_row(y);
    if (offset >= start && offset < start + g.bytes_per_row)
      return y;
  }
  return -1;
}

void check_changed_byte(const Call& call, int offset, uint8_t old_byte, uint8_t new_byte)
{
  const int y = row_of_offset(offset);
  if (y < 0)
    fail("write outside the active page", call, -1, offset);
  const int row_start = page_offset_of_row(y);
  for (int k = 0; k < 8; ++k) {
    const int bit = 0x80 >> k;
    if ((old_byte ^ new_byte) & bit) {
      const int x = (offset - row_start) * 8 + k;
      if (!in_clip(x, y) || !covers(call, x, y))
        fail("pixel changed outside the covered and clipped pixels", call, x, y);
    }
  }
}

// Compares a display array with its copy from before the call, 256 bytes at a time.
void check_array(const Call& call, const uint8_t* now, const uint8_t* old, uint32_t bytes, bool allowed)
{
  constexpr uint32_t CHUNK = 256;
  for (uint32_t start = 0; start < bytes; start += CHUNK) {
    const uint32_t end = std::min(start + CHUNK, bytes);
    if (std::memcmp(now + start, old + start, end - start) == 0)
      continue;
    for (uint32_t offset = start; offset < end; ++offset)
      if (now[offset] != old[offset]) {
        if (!allowed)
          fail("memory of the other adapter written", call, -1, static_cast<int>(offset));
        check_changed_byte(call, static_cast<int>(offset), old[offset], now[offset]);
      }
  }
}

void check_covered_pixel(const Call& call, int x, int y)
{
  const GraphState& g = graph_state;
  const int colour = g.hercules ? (g.device_color != 0) : (g.device_color & 15);
  if (in_clip(x, y) && colour_at(video, x, y) != colour)
    fail("covered pixel not in the drawing colour", call, x, y);
}

void check_call(const Call& call)
{
  const GraphState& g = graph_state;
  check_array(call, video.herc_memory, before.herc_memory, sizeof video.herc_memory, g.hercules != 0);
  for (int p = 0; p < 4; ++p)
    check_array(call, video.ega_planes[p], before.ega_planes[p], sizeof video.ega_planes[p], g.hercules == 0);

  // Every covered pixel inside the window now has the drawing colour.
  switch (call.op) {
    case Op::hspan:
      for (int x = call.a; x <= call.b; ++x)
        check_covered_pixel(call, x, call.c);
      break;
    case Op::vspan:
      for (int y = call.b; y <= call.c; ++y)
        check_covered_pixel(call, call.a, y);
      break;
    case Op::put_dot: check_covered_pixel(call, call.a, call.b); break;
    case Op::stamp:
      for (int i = 0; i < call.n; ++i)
        for (int k = 0; k < 8; ++k)
          if (call.pattern[i] & (0x80 >> k))
            check_covered_pixel(call, call.a + call.dx[i] + k, call.b + call.dy[i]);
      break;
  }
  if (video.gc_set_reset != 0 || video.gc_enable_set_reset != 0 || video.gc_function_select != 0 ||
      video.gc_bit_mask != 0xFF)
    fail("graphics controller not left at rest", call, -1, -1);
}

GraphState opened[2];  // graph_state as graph_open left it: EGA, Hercules

// The adapter, page and colour through the program's own set-up; the clip window, any window
// inside the screen, empty (crossed bounds) included.
void set_up(Reader& in)
{
  const uint8_t mode = in.byte();
  graph_state = opened[mode & 1];
  set_active_page((mode >> 1) & 1);
  set_draw_color(mode >> 4);
  GraphState& g = graph_state;
  g.clip_left = static_cast<int16_t>(in.byte() * 3 % (g.max_x + 1));
  g.clip_right = static_cast<int16_t>((in.byte() * 3 + in.byte()) % (g.max_x + 1));
  g.clip_top = static_cast<int16_t>(in.byte() * 2 % (g.max_y + 1));
  g.clip_bottom = static_cast<int16_t>((in.byte() * 2 + in.byte()) % (g.max_y + 1));
}

Call read_call(Reader& in)
{
  Call call;
  call.op = static_cast<Op>(in.byte() % 4);
  call.a = in.coordinate();
  call.b = in.coordinate();
  call.c = in.coordinate();
  if (call.op == Op::stamp) {
    call.n = static_cast<int16_t>(in.byte() % 17);
    for (int i = 0; i < call.n; ++i) {
      call.dx[i] = static_cast<int8_t>(in.byte());
      call.dy[i] = static_cast<int8_t>(in.byte());
      call.pattern[i] = in.byte();
    }
  }
  return call;
}

void run(const Call& call)
{
  switch (call.op) {
    case Op::hspan: hspan(call.a, call.b, call.c); break;
    case Op::vspan: vspan(call.a, call.b, call.c); break;
    case Op::put_dot: put_dot(call.a, call.b); break;
    case Op::stamp: stamp_pattern(call.a, call.b, call.dx, call.dy, call.pattern, call.n); break;
  }
}

}  // namespace

// Graphics is opened once on each adapter (png mode writes only at a key wait, which the
// fuzzer never reaches). Memory starts with a pattern so that clearing shows as well as setting.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  platform_settings.screen = ScreenKind::png;
  platform_settings.png_dir = ".";
  for (const int16_t hercules : {int16_t{0}, int16_t{1}}) {
    platform_settings.hercules = hercules;
    graph_open();
    opened[hercules] = graph_state;
    graph_close();
  }
  for (uint32_t k = 0; k < sizeof striped.herc_memory; ++k)
    striped.herc_memory[k] = static_cast<uint8_t>(k * 37);
  for (int p = 0; p < 4; ++p)
    for (uint32_t k = 0; k < sizeof striped.ega_planes[p]; ++k)
      striped.ega_planes[p][k] = static_cast<uint8_t>(k * (p + 3) >> 3);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  Reader in{data, size};
  set_up(in);
  video = striped;
  for (int calls = 0; calls < 8 && in.ok(); ++calls) {
    const Call call = read_call(in);
    before = video;
    run(call);
    check_call(call);
  }
  return 0;
}
