// The program's proportional 12-row bitmap font and the character tables of the mark-up
// engine. The glyph tables are generated at build time from the pictures in src/text/*.glyphs.
#pragma once

#include <cstdint>

constexpr uint16_t GLYPH_COUNT = 358;  // glyph numbers 0-357
constexpr int16_t GLYPH_ROWS = 12;
constexpr uint16_t GLYPH_BYTES = 24;  // 12 little-endian row words

// Row r of glyph g is the little-endian word at byte 24·g + 2·r; bit w − 1 is the leftmost
// column of a glyph of width w, bit 0 its rightmost.
extern const uint8_t glyph_bitmaps[GLYPH_COUNT * GLYPH_BYTES];
// Advance width of each glyph; entries 358-367 are 0.
extern const uint8_t glyph_widths[368];
// Class 0-16 of each CP866 byte, driving the mark-up engine.
extern const uint8_t char_class[256];
// "nbvtrpfaNBVTRPFAdD": positions 0-15 are colours, 16 and 17 the starting colour.
extern const char colour_letters[18];
// Caret keys "CGHJSUcghjsuOo" and their target codes (glyph = target + 192).
extern const char caret_letter_keys[14];
extern const uint8_t caret_letter_targets[14];
// The 26 class-16 Cyrillic letters and their glyph offsets (glyph = code + offset).
extern const uint8_t caret_cyrillic_keys[26];
extern const uint8_t caret_cyrillic_offsets[26];

// The six lookups of the mark-up engine.
uint8_t class_of(uint8_t c);
uint16_t glyph_row(uint16_t g, int16_t r);
uint8_t glyph_width(uint16_t g);
int16_t colour_letter_position(uint8_t c);  // 0-17
uint16_t caret_letter_glyph(uint8_t c);     // class-2 letters: 283-288, 315-322
uint16_t caret_cyrillic_glyph(uint8_t c);   // class-16 letters: 328-353
