// The adapters' colour numbers 0-15 as a reader sees them: which ones Hercules shows lit, and
// each colour's name on the adapter (the EGA's sixteen names; on Hercules "lit" or "dark"),
// the one table every text that names a curve's or the rings' colour takes its words from.
#pragma once

#include <cstdint>

// Hercules lights the colours 2, 3, 6, 7, 10, 11, 14 and 15: bit 15 - c of the mask is set
// for a lit colour c.
constexpr uint16_t HERC_LIT_COLORS = 0x3333;

// True when Hercules shows colour c lit; like the EGA's four-bit Set/Reset register, it looks
// only at the low four bits of a colour number.
constexpr bool herc_color_lit(int16_t c) { return (HERC_LIT_COLORS >> (15 - (c & 15))) & 1; }

// clang-format off
// The EGA colours as a reader names them; 12 and 13 are the bright red and magenta the pages draw.
inline constexpr const char* EGA_COLOR_WORDS[16] = {
  "black", "blue", "green", "cyan", "dark red", "dark magenta", "brown", "light grey",
  "dark grey", "light blue", "light green", "light cyan", "red", "magenta", "yellow", "white",
};
// clang-format on

// Colour c as a reader names it on the adapter: "red", "yellow", …; on Hercules "lit" or "dark".
constexpr const char* color_words(int16_t c, int16_t hercules)
{
  if (hercules)
    return herc_color_lit(c) ? "lit" : "dark";
  return EGA_COLOR_WORDS[c & 15];
}
