// The mark-up engine: one pass over the text drives the pen, the levels, the bars and the
// colour, and rasterises each glyph into the text row buffers with at most three byte ORs
// per plane and row. Measuring and drawing differ only in the flush.
#include "text/markup.h"

#include <cstring>

#include "text/font.h"
#include "text/row_transfer.h"

MarkupRows markup_rows;

namespace {

// {=== Commands, glyphs and classes ===

constexpr int16_t LEVEL_BASE = 5;  // raised 0 and lowered 10 come from the command: (62 - c) × 5
constexpr int16_t TAB_ADVANCE = 32;
constexpr int16_t STRIKE_ROW_OFFSET = 6;
constexpr int16_t UNDER_ROW_OFFSET = 12;

constexpr uint16_t GLYPH_HASH = 35;
constexpr uint16_t GLYPH_SPACE = 32;
constexpr uint16_t GLYPH_TAB = 9;
constexpr uint16_t GLYPH_LINE_FEED = 10;
constexpr uint16_t GLYPH_CARET = 94;
constexpr uint16_t GLYPH_RADICAL = 278;
constexpr uint16_t GLYPH_NOT_SIGN = 327;
constexpr uint16_t GLYPH_ACUTE = 354;
constexpr int16_t COLOUR_CARET_V = 10;

// Character classes of the font's class table.
constexpr uint8_t CLASS_LETTER = 1;
constexpr uint8_t CLASS_CARET_LETTER = 2;
constexpr uint8_t CLASS_ESCAPE = 4;
constexpr uint8_t CLASS_RADICAL = 5;
constexpr uint8_t CLASS_DIGIT = 6;
constexpr uint8_t CLASS_BAR = 7;
constexpr uint8_t CLASS_CARET = 8;
constexpr uint8_t CLASS_LEVEL = 10;
constexpr uint8_t CLASS_TAB = 11;
constexpr uint8_t CLASS_LINE_FEED = 12;
constexpr uint8_t CLASS_COLOUR_LETTER = 14;
constexpr uint8_t CLASS_CARET_SIGN = 15;
constexpr uint8_t CLASS_CARET_CYRILLIC = 16;

// }===

// {=== Pen, colour and row buffers ===

// Pen arithmetic wraps around at 16 bits, as the original's int16 registers did: numeric
// arguments past 32767 are outside the design, so the result is only kept well defined
// (never undefined behaviour); a pen that wraps left of column 0 writes nothing.
int16_t wrap16(int32_t value) { return static_cast<int16_t>(value); }

int16_t max16(int16_t a, int16_t b) { return a > b ? a : b; }

void clear_row_buffers()
{
  const size_t plane_bytes = static_cast<size_t>(TEXT_ROWS) * graph_state.bytes_per_row;
  std::memset(graph_state.text_rows_mono, 0, plane_bytes);
  if (!graph_state.hercules)
    for (uint8_t* plane : graph_state.text_rows_plane)
      std::memset(plane, 0, plane_bytes);
  std::memset(markup_rows.row_used, 0, sizeof markup_rows.row_used);
}

// EGA: plane k carries the colour bit of value 8 >> k.
void select_colour(MarkupState& ms, int16_t colour)
{
  for (int k = 0; k < 4; ++k)
    ms.plane_on[k] = (colour & (8 >> k)) != 0;
}

void start_state(MarkupState& ms)
{
  ms = MarkupState{};
  ms.start_colour = graph_state.logical_color;
  if (graph_state.hercules) {
    const int shift = 15 - (graph_state.logical_color & 15);
    ms.mono_ink = ((graph_state.herc_color_mask >> shift) & 1) ? 0xFF : 0x00;
  } else {
    select_colour(ms, graph_state.logical_color);
  }
}

void advance_pending(MarkupState& ms)
{
  ms.pen_x = wrap16(ms.pen_x + ms.pending);
  ms.pending = 0;
}

void clear_prefixes(MarkupState& ms)
{
  ms.in_number = 0;
  ms.escape = 0;
  ms.caret = 0;
}

// }===

// {=== Glyphs ===

// One byte of a glyph row: the row word is shifted left then right, then masked.
struct GlyphPiece {
  int left_shift;
  int right_shift;
  uint8_t mask;
};

uint8_t left_cut_mask(int shift) { return static_cast<uint8_t>(0xFF << shift); }

// Splits a glyph of width w placed at a pen within its first byte (s = pen mod 8) into the
// byte pieces it covers; returns how many (1 to 3).
int glyph_pieces(int s, int w, GlyphPiece pieces[3])
{
  const int f = 8 - s;  // pixels left in the first byte
  const int rem = w - f;
  if (rem < 0) {
    pieces[0] = {-rem, 0, left_cut_mask(-rem)};
    return 1;
  }
  pieces[0] = {0, rem, static_cast<uint8_t>((1 << f) - 1)};
  if (rem == 0)
    return 1;
  const int rem2 = rem - 8;
  if (rem2 < 0) {
    pieces[1] = {-rem2, 0, left_cut_mask(-rem2)};
    return 2;
  }
  pieces[1] = {0, rem2, 0xFF};
  if (rem2 == 0)
    return 2;
  pieces[2] = {8 - rem2, 0, left_cut_mask(8 - rem2)};
  return 3;
}

// Ink of glyph g with its left edge at pen_x and its top on level_row; the buffer's right
// end cuts it, and a pen left of column 0 writes nothing.
void place_glyph(const MarkupState& ms, uint16_t g, int w)
{
  const int bytes_per_row = graph_state.bytes_per_row;
  if (ms.pen_x < 0)
    return;
  const int col = ms.pen_x / 8;
  if (col >= bytes_per_row)
    return;
  GlyphPiece pieces[3];
  int count = glyph_pieces(ms.pen_x % 8, w, pieces);
  if (count > bytes_per_row - col)
    count = bytes_per_row - col;

  uint8_t* planes[5] = {graph_state.text_rows_mono};
  int plane_count = 1;
  for (int k = 0; k < 4; ++k)
    if (ms.plane_on[k])
      planes[plane_count++] = graph_state.text_rows_plane[k];

  for (int16_t r = 0; r < GLYPH_ROWS; ++r) {
    const uint32_t word = glyph_row(g, r);
    if (word == 0)
      continue;
    const int row = ms.level_row + r;
    const int offset = row * bytes_per_row + col;
    for (int i = 0; i < count; ++i) {
      const auto byte =
          static_cast<uint8_t>(((word << pieces[i].left_shift) >> pieces[i].right_shift) & pieces[i].mask);
      for (int p = 0; p < plane_count; ++p)
        planes[p][offset + i] |= byte;
    }
    markup_rows.row_used[row] = 1;
  }
}

void draw_glyph(MarkupState& ms, uint16_t g)
{
  advance_pending(ms);
  const uint8_t w = glyph_width(g);
  place_glyph(ms, g, w);
  ms.pen_x = wrap16(ms.pen_x + w);
  if (ms.radical_pending) {
    ms.radical.active = 1;
    ms.radical.start_x = ms.pen_x;
    ms.radical_pending = 0;
  }
  clear_prefixes(ms);
}

// }===

// {=== Bars, levels and colour ===

void copy_planes(int16_t to[4], const int16_t from[4])
{
  for (int k = 0; k < 4; ++k)
    to[k] = from[k];
}

void close_bars(MarkupState& ms)
{
  advance_pending(ms);
  MarkupBar* const in_order[4] = {&ms.radical, &ms.strike, &ms.under, &ms.over};
  for (MarkupBar* bar : in_order) {
    if (!bar->active)
      continue;
    text_bar(bar->start_x, ms.pen_x, bar->row, bar->planes, markup_rows.row_used);
    bar->active = 0;
  }
  clear_prefixes(ms);
  ms.close_bars = 0;
}

bool any_bar_active(const MarkupState& ms)
{
  return ms.radical.active || ms.strike.active || ms.under.active || ms.over.active;
}

// #- #_ #~: the second of a kind closes every open bar at the pen.
void bar_command(MarkupState& ms, uint8_t c)
{
  MarkupBar& bar = c == '-' ? ms.strike : c == '_' ? ms.under : ms.over;
  if (bar.active) {
    ms.close_bars = 1;
    return;
  }
  advance_pending(ms);
  bar.active = 1;
  bar.start_x = ms.pen_x;
  bar.row = wrap16(ms.level_row + (c == '-' ? STRIKE_ROW_OFFSET : c == '_' ? UNDER_ROW_OFFSET : 0));
  copy_planes(bar.planes, ms.plane_on);
}

// #V: the radical sign opens its bar right of itself; a second #V closes the bars.
bool radical_command(MarkupState& ms)
{
  if (ms.radical.active) {
    ms.close_bars = 1;
    return false;
  }
  ms.radical_pending = 1;
  ms.radical.row = ms.level_row;
  copy_planes(ms.radical.planes, ms.plane_on);
  return true;
}

// #< #= #>: a raised and a lowered group both start where the base text left off, and the
// base text continues right of the wider of them.
void level_command(MarkupState& ms, uint8_t c)
{
  const auto target = static_cast<int16_t>((62 - c) * 5);
  if (ms.level_row == LEVEL_BASE) {
    advance_pending(ms);
    ms.level_start = ms.pen_x;
    ms.line_width = max16(ms.line_width, ms.pen_x);
  } else {
    ms.line_width = max16(ms.line_width, ms.pen_x);
    ms.pen_x = ms.level_start;
  }
  ms.level_row = target;
  if (target == LEVEL_BASE && ms.pen_x < ms.line_width)
    ms.pen_x = ms.line_width;
  ms.pending = 0;
}

// EGA only; on Hercules the command is accepted and changes nothing.
void colour_command(MarkupState& ms, int16_t colour)
{
  if (!graph_state.hercules)
    select_colour(ms, colour);
}

int16_t colour_of_letter(const MarkupState& ms, uint8_t c)
{
  const int16_t position = colour_letter_position(c);
  return position < 16 ? position : ms.start_colour;
}

// }===

// {=== Lines ===

void flush_line(MarkupState& ms, int16_t* x, int16_t* y, MarkupMode mode)
{
  if (mode == MarkupMode::draw && ms.line_width > 0)
    flush_text_rows(*x, *y, ms.line_width, ms.mono_ink, markup_rows.row_used);
}

void line_break(MarkupState& ms, int16_t* x, int16_t* y, MarkupMode mode)
{
  advance_pending(ms);
  ms.line_width = max16(ms.line_width, ms.pen_x);
  flush_line(ms, x, y, mode);
  *x = graph_state.text_left;
  *y = wrap16(*y + graph_state.line_step);
  clear_row_buffers();
  ms.level_row = LEVEL_BASE;
  ms.line_width = 0;
  ms.pen_x = 0;
  clear_prefixes(ms);
  ms.close_bars = 0;
  ms.radical_pending = 0;
  ms.radical.active = ms.strike.active = ms.under.active = ms.over.active = 0;
}

void end_of_text(MarkupState& ms, int16_t* x, int16_t* y, MarkupMode mode)
{
  if (any_bar_active(ms))
    advance_pending(ms);
  ms.line_width = max16(ms.line_width, ms.pen_x);
  flush_line(ms, x, y, mode);
  *x = wrap16(*x + ms.line_width);
}

// }===

// {=== Interpretation, one helper per class ===

// What a character does in its context: each class of mark-up has its helper, which gives the
// glyph to draw, CONSUMED when the character set a prefix or ended the line, or COMMAND when
// it was a command, whose prefix interpret then spends.
constexpr int32_t CONSUMED = -1;
constexpr int32_t COMMAND = -2;

// #: the escape prefix, which cancels a caret; ## is the hash sign.
int32_t escape_mark(MarkupState& ms)
{
  if (ms.escape)
    return GLYPH_HASH;
  ms.caret = 0;
  ms.escape = 1;
  return CONSUMED;
}

// ^: the caret prefix; #^ is the caret sign.
int32_t caret_mark(MarkupState& ms)
{
  if (ms.escape)
    return GLYPH_CARET;
  ms.caret = 1;
  return CONSUMED;
}

// A letter: after # its Greek glyph; after ^ a caret letter's own glyph, or a colour letter's
// colour command.
int32_t letter(MarkupState& ms, uint8_t c, uint8_t cls)
{
  if (ms.escape)
    return c + 192;
  if (ms.caret && cls == CLASS_CARET_LETTER)
    return caret_letter_glyph(c);
  if (ms.caret && cls == CLASS_COLOUR_LETTER) {
    colour_command(ms, colour_of_letter(ms, c));
    return COMMAND;
  }
  return c;
}

// V: #V the radical sign (or, when one is open, the end of the bars); ^V a colour command.
int32_t radical_letter(MarkupState& ms, uint8_t c)
{
  if (ms.escape)
    return radical_command(ms) ? GLYPH_RADICAL : COMMAND;
  if (ms.caret) {
    colour_command(ms, COLOUR_CARET_V);
    return COMMAND;
  }
  return c;
}

// The caret signs: ^! the not sign, ^/ the acute accent.
int32_t caret_sign(const MarkupState& ms, uint8_t c)
{
  if (ms.caret)
    return c == '!' ? GLYPH_NOT_SIGN : GLYPH_ACUTE;
  return c;
}

// < = >: ^< ^= ^> the signs ≤ ≠ ≥, #< #= #> the level commands.
int32_t level_mark(MarkupState& ms, uint8_t c)
{
  if (ms.caret)
    return c + 264;
  if (ms.escape) {
    level_command(ms, c);
    return COMMAND;
  }
  return c;
}

// A digit: ^ starts a number of pixels to advance, each further digit extends it.
int32_t digit(MarkupState& ms, uint8_t c)
{
  if (ms.in_number) {
    ms.pending = wrap16(ms.pending * 10 + (c - '0'));
    return COMMAND;
  }
  if (ms.caret) {
    ms.pending = static_cast<int16_t>(c - '0');
    ms.in_number = 1;
    return COMMAND;
  }
  return c;
}

// - _ ~: after # the bar commands.
int32_t bar_mark(MarkupState& ms, uint8_t c)
{
  if (ms.escape) {
    bar_command(ms, c);
    return COMMAND;
  }
  return c;
}

// A tab: a space and a wider advance; #tab is the tab glyph.
int32_t tab(MarkupState& ms)
{
  if (ms.escape)
    return GLYPH_TAB;
  ms.pending = wrap16(ms.pending + TAB_ADVANCE);
  return GLYPH_SPACE;
}

// A line feed ends the line; #line feed is its glyph.
int32_t line_feed(MarkupState& ms, int16_t* x, int16_t* y, MarkupMode mode)
{
  if (ms.escape)
    return GLYPH_LINE_FEED;
  line_break(ms, x, y, mode);
  return CONSUMED;
}

// The glyph a character stands for in its context, or -1 when it is consumed: a prefix, a
// line end or a command. Sets and clears the prefixes and the number as the command rules say.
int32_t interpret(MarkupState& ms, uint8_t c, int16_t* x, int16_t* y, MarkupMode mode)
{
  const uint8_t cls = class_of(c);
  if (cls != CLASS_DIGIT)
    ms.in_number = 0;

  int32_t result = c;
  switch (cls) {
    case CLASS_ESCAPE: result = escape_mark(ms); break;
    case CLASS_CARET: result = caret_mark(ms); break;
    case CLASS_LETTER:
    case CLASS_CARET_LETTER:
    case CLASS_COLOUR_LETTER: result = letter(ms, c, cls); break;
    case CLASS_RADICAL: result = radical_letter(ms, c); break;
    case CLASS_CARET_CYRILLIC: result = ms.caret ? caret_cyrillic_glyph(c) : c; break;
    case CLASS_CARET_SIGN: result = caret_sign(ms, c); break;
    case CLASS_LEVEL: result = level_mark(ms, c); break;
    case CLASS_DIGIT: result = digit(ms, c); break;
    case CLASS_BAR: result = bar_mark(ms, c); break;
    case CLASS_TAB: result = tab(ms); break;
    case CLASS_LINE_FEED: result = line_feed(ms, x, y, mode); break;
    default: break;
  }
  if (result != COMMAND)
    return result;

  // A consumed command: the prefix it followed is spent, and a closing command ends the bars.
  if (ms.close_bars) {
    close_bars(ms);
  } else {
    ms.escape = 0;
    ms.caret = 0;
  }
  return CONSUMED;
}

// }===

}  // namespace

// {=== Rendering and bars ===

void render_markup(int16_t* x, int16_t* y, const char* text, MarkupMode mode)
{
  clear_row_buffers();
  MarkupState ms;
  start_state(ms);
  for (const char* p = text; *p != '\0'; ++p) {
    const auto c = static_cast<uint8_t>(*p);
    const int32_t glyph = interpret(ms, c, x, y, mode);
    if (glyph >= 0)
      draw_glyph(ms, static_cast<uint16_t>(glyph));
  }
  end_of_text(ms, x, y, mode);
}

void text_bar(int16_t start_x, int16_t end_x, int16_t row, const int16_t planes[4], uint8_t* used)
{
  if (row >= TEXT_ROWS || row < 0)
    return;
  // Pixels left of column 0 are dropped, like a glyph's (only a wrapped pen gets there).
  if (end_x < 0)
    return;
  if (start_x < 0)
    start_x = 0;
  const int bytes_per_row = graph_state.bytes_per_row;
  const int b0 = start_x / 8;
  uint8_t m0 = static_cast<uint8_t>(0xFF >> (start_x % 8));
  int b1 = end_x / 8;
  uint8_t m1 = static_cast<uint8_t>(~(0xFF >> (end_x % 8)));
  if (b1 >= bytes_per_row) {
    b1 = bytes_per_row - 1;
    m1 = 0xFF;
  }
  if (b0 == b1)
    m0 &= m1;

  uint8_t* row_planes[5] = {graph_state.text_rows_mono};
  int plane_count = 1;
  for (int k = 0; k < 4; ++k)
    if (planes[k])
      row_planes[plane_count++] = graph_state.text_rows_plane[k];

  const int offset = row * bytes_per_row;
  for (int b = b0; b <= b1; ++b) {
    const uint8_t mask = b == b0 ? m0 : b == b1 ? m1 : 0xFF;
    for (int p = 0; p < plane_count; ++p)
      row_planes[p][offset + b] |= mask;
    used[row] = 1;
  }
}

// }===
