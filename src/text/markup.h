// The mark-up text engine: lays out a CP866 text with its # and ^ commands in the
// program's font, rasterises it into the text row buffers of graph_state line by line and
// hands each finished line to flush_text_rows. Measuring runs the same path without flushing.
#pragma once

#include <cstdint>

#include "graphics/graph.h"

struct MarkupBar {
  int16_t active = 0;      // 1 while the bar is open
  int16_t start_x = 0;     // pen position where it opened
  int16_t row = 0;         // buffer row it lies on
  int16_t planes[4] = {};  // colour-plane flags captured when it opened
};

struct MarkupState {
  int16_t pen_x = 0;            // pen position from the start of the current line
  int16_t pending = 0;          // extra advance added before the next glyph, bar or line end
  int16_t level_row = 5;        // top buffer row of the glyph cell: 5 base, 0 raised, 10 lowered
  int16_t line_width = 0;       // widest pen position reached on the line
  int16_t level_start = 0;      // pen_x where the current raised or lowered group began
  int16_t escape = 0;           // after #
  int16_t caret = 0;            // after ^
  int16_t in_number = 0;        // reading the digits of a ^ argument
  int16_t close_bars = 0;       // the next consumed character closes every open bar
  int16_t radical_pending = 0;  // the radical bar opens right of the next glyph
  MarkupBar radical;
  MarkupBar strike;
  MarkupBar under;
  MarkupBar over;
  int16_t plane_on[4] = {};  // EGA: plane k takes ink when the colour has bit 8 >> k
  uint8_t mono_ink = 0;      // Hercules: 0xFF lit, 0x00 dark
  int16_t start_colour = 0;  // logical_color at entry
};

// The flags shared by every call: the rows of the current line that received ink, cleared
// with the row buffers.
struct MarkupRows {
  uint8_t row_used[TEXT_ROWS] = {};
};

extern MarkupRows markup_rows;

// What render_markup does with each finished line: measure only lays it out, draw also merges
// it onto the screen. The values are the original's mode argument.
enum class MarkupMode : int16_t { draw = 0, measure = 1 };

// On return y is the top of the last line's band and x the start of the last line plus its
// width.
void render_markup(int16_t* x, int16_t* y, const char* text, MarkupMode mode);

// Ink on buffer row `row` over the pixels start_x <= p < end_x, in the flagged planes.
void text_bar(int16_t start_x, int16_t end_x, int16_t row, const int16_t planes[4], uint8_t* used);
