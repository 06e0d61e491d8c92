// Measuring, drawing and formatting mark-up texts at a screen position. x is the left end,
// y the top of the text's 22-row band (base-level letters on rows y + 5 ... y + 16). Called
// by the chart for labels and titles; needs graphics open. Not re-entrant.
#pragma once

#include <cstdint>

constexpr int16_t TEXT_FORMAT_BYTES = 140;
// The formatted text of the last text_printf.
struct TextOutputState {
  char format_buffer[TEXT_FORMAT_BYTES] = {};
};

extern TextOutputState text_output;

// Width in pixels of a one-line mark-up text; for several lines, where the last one would end
// when started at text_left. Draws nothing.
int16_t text_width(const char* text);

// Draws text in the selected colour: only ink pixels change, clipped to the text window; a
// line break restarts at text_left, line_step rows down. The drawing colour is left as it
// was; the kernel's position ends right of the last line, at its band's top. "" does nothing.
void text_at(int16_t x, int16_t y, const char* text);

// text_at of the formatted text, which is cut to TEXT_FORMAT_BYTES − 1 bytes and stays in
// text_output.format_buffer until the next call.
void text_printf(int16_t x, int16_t y, const char* format, ...) __attribute__((format(printf, 3, 4)));
