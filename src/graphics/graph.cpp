// Graphics set-up: opens the mode through the kernel once, fills graph_state, and keeps the
// colour rule and the page addresses that the frame-buffer primitives read.
#include "graphics/graph.h"

#include <cstdio>

#include "platform/pc/graphics_kernel.h"
#include "platform/pc/console.h"
#include "platform/hardware/video.h"
#include "platform/host/messages.h"
#include "runtime/alloc.h"
#include "runtime/termination.h"

GraphState graph_state;
GraphOpening graph_opening;

namespace {

constexpr int16_t HERC_X_ASPECT = 6428;  // square pixels on each monitor, over 10000
constexpr int16_t EGA_X_ASPECT = 7142;
constexpr int16_t ASPECT_UNIT = 10000;
constexpr int16_t LINE_STEP_PX = 13;

// The graphics error line and exit code 1, straight out of the process; the reason also goes
// to standard error, where a redirected report does not hide it.
[[noreturn]] void fail_graphics()
{
  cprintf(" Eraro de Grafika Sistemo: %s\n", grapherrormsg(graph_state.graph_result));
  std::fprintf(stderr, _("lsqlab: cannot start graphics: %s\n"), graph_error_reason(graph_state.graph_result));
  end_process(1);
}

void check_result()
{
  if (graph_state.graph_result < 0)
    fail_graphics();
}

// Hercules shows colour c lit when bit 15 - c of the mask is set. Like the EGA's four-bit
// Set/Reset register, it looks only at the low four bits of a colour number.
int16_t herc_device_color(int16_t c)
{
  return static_cast<int16_t>((graph_state.herc_color_mask >> (15 - (c & 15))) & 1);
}

void take_text_row_buffers()
{
  GraphState& g = graph_state;
  const uint32_t plane_bytes = static_cast<uint32_t>(TEXT_ROWS * g.bytes_per_row);
  g.text_rows_mono = static_cast<uint8_t*>(guarded_alloc(plane_bytes));
  if (g.hercules)
    return;
  auto* planes = static_cast<uint8_t*>(guarded_alloc(4 * plane_bytes));
  for (uint32_t k = 0; k < 4; ++k)
    g.text_rows_plane[k] = planes + k * plane_bytes;
}

}  // namespace

void graph_open()
{
  GraphState& g = graph_state;
  int16_t driver = DETECT;
  int16_t mode = 0;
  detectgraph(&driver, &mode);
  g.graph_result = graphresult();
  check_result();

  g.hercules = driver == HERCMONO ? 1 : 0;
  if (g.hercules) {
    mode = HERCMONOHI;
    g.bytes_per_row = static_cast<int16_t>(HERC_LAYOUT.bytes_per_row);
    g.graph_result = registerfarbgidriver(KernelDriver::herc);
  } else {
    driver = EGA;  // whatever was detected is driven as EGA
    mode = EGAHI;
    g.bytes_per_row = static_cast<int16_t>(EGA_LAYOUT.bytes_per_row);
    g.graph_result = registerfarbgidriver(KernelDriver::egavga);
  }
  check_result();

  initgraph(&driver, &mode, "");
  g.graph_result = graphresult();
  check_result();

  cleardevice();
  set_active_page(0);

  g.max_x = getmaxx();
  g.max_y = getmaxy();
  g.clip_left = 0;
  g.clip_right = g.max_x;
  g.clip_top = 0;
  g.clip_bottom = g.max_y;
  g.text_left = 0;
  g.text_right = static_cast<int16_t>(g.max_x - 5);
  g.text_top = 0;
  g.text_bottom = g.max_y;

  g.herc_color_mask = HERC_LIT_COLORS;
  g.plane_mask = 15;
  g.line_step = LINE_STEP_PX;
  set_draw_color(15);
  setaspectratio(g.hercules ? HERC_X_ASPECT : EGA_X_ASPECT, ASPECT_UNIT);

  take_text_row_buffers();

  setviewport(0, 0, g.max_x, g.max_y, 1);
  moveto(0, 5);

  (void)graphresult();  // drop whatever the kernel still holds
  settextstyle(0, 0, 1);
  g.graph_result = graphresult();
  if (g.graph_result < 0) {
    graph_close();
    fail_graphics();
  }

  settextjustify(0, 2);
  set_fill(1, 0);
  termination_state.exit_hook = graph_close;
}

void graph_ensure_open()
{
  if (!graph_opening.graph_pending)
    return;
  graph_open();
  graph_opening.graph_pending = 0;
}

void graph_close() { closegraph(); }

void set_active_page(int16_t page)
{
  GraphState& g = graph_state;
  g.active_page = page ? 1 : 0;
  setactivepage(g.active_page);
  const VideoLayout& l = video_layout(g.hercules != 0);
  const auto base = static_cast<uint16_t>(page_start(l, g.active_page));
  if (g.hercules) {
    for (uint16_t k = 0; k < l.banks; ++k)
      g.herc_bank[k] = static_cast<uint16_t>(base + k * l.bank_bytes);
  } else {
    g.ega_page_base = base;
  }
}

void set_fill(int16_t pattern, int16_t color)
{
  setfillstyle(pattern, graph_state.hercules ? herc_device_color(color) : color);
}

void set_draw_color(int16_t c)
{
  GraphState& g = graph_state;
  g.logical_color = c;
  g.device_color = g.hercules ? herc_device_color(c) : c;
  setcolor(g.device_color);
}
