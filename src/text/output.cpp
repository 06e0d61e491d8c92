// The three calls through which the charts measure, draw and format mark-up texts; all of
// them run render_markup, which does the layout and, when drawing, the transfer.
#include "text/output.h"

#include <cstdarg>
#include <cstdio>

#include "platform/pc/graphics_kernel.h"
#include "text/markup.h"

TextOutputState text_output;

int16_t text_width(const char* text)
{
  int16_t x = 0;
  int16_t y = 0;
  render_markup(&x, &y, text, MarkupMode::measure);
  return x;
}

// Leaves the kernel's current position just right of the last line, at the top of its band.
void text_at(int16_t x, int16_t y, const char* text)
{
  if (text[0] == '\0')
    return;
  render_markup(&x, &y, text, MarkupMode::draw);
  moveto(x, y);
}

// A formatted text longer than the buffer is cut to it rather than written past its end.
void text_printf(int16_t x, int16_t y, const char* format, ...)
{
  va_list args;
  va_start(args, format);
  std::vsnprintf(text_output.format_buffer, sizeof text_output.format_buffer, format, args);
  va_end(args);
  text_at(x, y, text_output.format_buffer);
}
