// The character tables of the mark-up engine and the lookups into them and into the glyph
// tables; the glyph tables themselves are generated from the pictures in src/text/*.glyphs.
#include "text/font.h"

#include <cassert>

// clang-format off
// Class of each CP866 byte: 1/2/14 letters with alternate (and caret or colour) forms, 4 '#',
// 5 'V', 6 digits, 7 bars, 8 '^', 9 '.' ':', 10 levels, 11 tab, 12 line feed, 15 '!' '/',
// 16 Cyrillic letters with a caret form, 0 everything else.
const uint8_t char_class[256] = {
   0,  0,  0,  0,  0,  0,  0,  0,  0, 11, 12,  0,  0,  0,  0,  0,  // 00
   0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  // 10
   0, 15,  0,  4,  0,  0,  0,  0,  0,  0,  0,  0,  0,  7,  9, 15,  // 20   ! # - . /
   6,  6,  6,  6,  6,  6,  6,  6,  6,  6,  9,  0, 10, 10, 10,  0,  // 30  0-9 : < = >
   1, 14, 14,  2, 14,  1, 14,  2,  2,  1,  2,  1,  1,  1, 14,  2,  // 40  @ A-O
  14,  1, 14,  2, 14,  2,  5,  1,  1,  1,  1,  0,  0,  0,  8,  7,  // 50  P-Z ^ _
   0, 14, 14,  2, 14,  1, 14,  2,  2,  1,  2,  1,  1,  1, 14,  2,  // 60  a-o
  14,  1, 14,  2, 14,  2, 14,  1,  1,  1,  1,  0,  0,  0,  7,  0,  // 70  p-z ~
   0,  0,  0, 16,  0, 16,  0,  0, 16, 16, 16,  0,  0, 16, 16,  0,  // 80  Г Е И Й К Н О
   0,  0,  0, 16,  0, 16,  0,  0,  0,  0, 16, 16, 16, 16,  0,  0,  // 90  У Х Ъ Ы Ь Э
   0,  0,  0, 16,  0, 16,  0,  0, 16, 16, 16,  0,  0, 16, 16,  0,  // A0  г е и й к н о
   0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  // B0
   0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  // C0
   0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  // D0
   0,  0,  0, 16,  0, 16,  0,  0,  0,  0, 16, 16, 16, 16,  0,  0,  // E0  у х ъ ы ь э
   0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  // F0
};

const char colour_letters[18] = {'n', 'b', 'v', 't', 'r', 'p', 'f', 'a',
                                 'N', 'B', 'V', 'T', 'R', 'P', 'F', 'A', 'd', 'D'};

const char caret_letter_keys[14] = {'C', 'G', 'H', 'J', 'S', 'U', 'c', 'g', 'h', 'j', 's', 'u', 'O', 'o'};
const uint8_t caret_letter_targets[14] = {0x5B, 0x5C, 0x5D, 0x5E, 0x5F, 0x60, 0x7B,
                                          0x7C, 0x7D, 0x7E, 0x7F, 0x80, 0x81, 0x82};

// Г Е И Й К Н О У Х Ъ Ы Ь Э, г е и й к н о у х ъ ы ь э; code + offset runs 328 … 353.
const uint8_t caret_cyrillic_keys[26] = {0x83, 0x85, 0x88, 0x89, 0x8A, 0x8D, 0x8E, 0x93, 0x95,
                                         0x9A, 0x9B, 0x9C, 0x9D, 0xA3, 0xA5, 0xA8, 0xA9, 0xAA,
                                         0xAD, 0xAE, 0xE3, 0xE5, 0xEA, 0xEB, 0xEC, 0xED};
const uint8_t caret_cyrillic_offsets[26] = {197, 196, 194, 194, 194, 192, 192, 188, 187,
                                            183, 183, 183, 183, 178, 177, 175, 175, 175,
                                            173, 173, 121, 120, 116, 116, 116, 116};
// clang-format on

// Caret glyphs are a target code plus this; the targets follow the last ASCII-based glyph 282.
constexpr uint16_t CARET_GLYPH_BASE = 192;
// Position of the first starting-colour letter ('d') in colour_letters.
constexpr int16_t START_COLOUR_POSITION = 16;

uint8_t class_of(uint8_t c) { return char_class[c]; }

uint16_t glyph_row(uint16_t g, int16_t r)
{
  assert(g < GLYPH_COUNT && r >= 0 && r < GLYPH_ROWS);
  const unsigned at = GLYPH_BYTES * g + 2u * static_cast<unsigned>(r);
  return static_cast<uint16_t>(glyph_bitmaps[at] | (glyph_bitmaps[at + 1] << 8));
}

uint8_t glyph_width(uint16_t g)
{
  assert(g < 368);
  return glyph_widths[g];
}

// The engine only asks for letters of the classes these tables cover, so the searches always
// succeed; an outsider gets the starting colour or its own plain glyph, never a read past the end.
int16_t colour_letter_position(uint8_t c)
{
  for (int16_t i = 0; i < 18; ++i)
    if (static_cast<uint8_t>(colour_letters[i]) == c)
      return i;
  return START_COLOUR_POSITION;
}

uint16_t caret_letter_glyph(uint8_t c)
{
  for (int i = 0; i < 14; ++i)
    if (static_cast<uint8_t>(caret_letter_keys[i]) == c)
      return static_cast<uint16_t>(caret_letter_targets[i] + CARET_GLYPH_BASE);
  return c;
}

uint16_t caret_cyrillic_glyph(uint8_t c)
{
  for (int i = 0; i < 26; ++i)
    if (caret_cyrillic_keys[i] == c)
      return static_cast<uint16_t>(c + caret_cyrillic_offsets[i]);
  return c;
}
