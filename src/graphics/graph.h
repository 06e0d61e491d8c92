// Graphics set-up and the one drawing record `graph_state`: adapter, geometry, colour,
// clip and text windows, active page and the text row buffers. Every change of drawing
// colour goes through set_draw_color; on Hercules only the colours of mask 0x3333 are lit.
#pragma once

#include <cstdint>

#include "platform/hardware/colors.h"  // the Hercules lit rule, HERC_LIT_COLORS

constexpr int16_t TEXT_ROWS = 22;  // pixel rows of a text line's band

struct GraphState {
  int16_t device_color = 0;    // colour the primitives draw: EGA 0-15, Hercules 0 dark / 1 lit
  uint16_t herc_bank[4] = {};  // Hercules: offset of bank k (rows y mod 4 = k) of the active page
  int16_t active_page = 0;     // page the primitives write to, 0 or 1
  int16_t clip_left = 0;       // clip window of the primitives, inclusive
  int16_t clip_right = 0;
  int16_t clip_top = 0;
  int16_t clip_bottom = 0;
  int16_t text_left = 0;  // text window, inclusive
  int16_t text_right = 0;
  int16_t text_top = 0;
  int16_t text_bottom = 0;
  int16_t hercules = 0;          // 1 on Hercules, 0 on EGA
  uint16_t herc_color_mask = 0;  // bit 15 - c set: colour c is lit on Hercules
  int16_t max_x = 0;             // largest pixel coordinates
  int16_t max_y = 0;
  uint16_t ega_page_base = 0;         // EGA: offset of the active page in each plane
  uint8_t* text_rows_mono = nullptr;  // ink mask: TEXT_ROWS rows of bytes_per_row bytes
  int16_t logical_color = 0;          // colour number 0-15 last selected
  uint8_t* text_rows_plane[4] = {};   // EGA: colour planes of value 8, 4, 2, 1
  int16_t bytes_per_row = 0;          // 80 EGA, 90 Hercules
  int16_t graph_result = 0;           // last result taken from the kernel
  int16_t plane_mask = 0;             // EGA: planes enabled for set/reset while drawing
  int16_t line_step = 0;              // vertical advance of a text line
};

extern GraphState graph_state;
// Besides the record: whether graphics is still to be opened.
struct GraphOpening {
  int16_t graph_pending = 1;  // non-zero while graphics has not been opened
};

extern GraphOpening graph_opening;

// Opens the graphics mode once: detects the adapter, fills graph_state (full-screen clip and
// text windows, page 0 active and cleared, colour 15), takes the text row buffers from
// guarded_alloc and installs graph_close as the exit hook. On a kernel error it prints the
// graphics error line and ends the process with code 1; it never returns without graphics.
void graph_open();
// graph_open on the first call only (graph_pending then becomes 0); later calls do nothing.
void graph_ensure_open();
// Back to text mode; the exit hook once graphics is open.
void graph_close();

// Page the primitives and the kernel write to: 1 for any non-zero page, else 0.
void set_active_page(int16_t page);
// The kernel's fill style, its colour passed through the Hercules colour rule.
void set_fill(int16_t pattern, int16_t color);
// Selects colour c (0 ... 15) as logical_color, as device_color through the Hercules colour
// rule, and in the kernel. The only way the drawing colour changes.
void set_draw_color(int16_t c);
