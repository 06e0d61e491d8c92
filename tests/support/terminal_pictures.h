// The pictures a program sends to a terminal, taken apart for the tests: sixel decoded by
// libsixel's sixel2png (a decoder written elsewhere), kitty graphics and inline images by their
// base64 PNG; and the check that a shown picture is the page at the centre of each page pixel.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "png_read.h"

// A PNG held in memory, decoded.
PngImage read_png_bytes(const std::string& png);

// Decodes a sixel sequence (DCS … ST) through sixel2png; ok false when it cannot.
PngImage decode_sixel(const std::string& sixel);

// The bytes of standard base64 text.
std::string base64_decode(const std::string& text);

// The last whole picture of each kind in out, "" when none: the sixel sequence, the kitty
// graphics transmission's PNG (its chunks joined) with its keys "c" and "r", the inline image's
// PNG with its width and height.
std::string last_sixel(const std::string& out);
struct SentPng {
  std::string png;
  int columns = 0;
  int rows = 0;
  std::vector<size_t> chunk_sizes;  // base64 bytes of each escape (kitty)
};
SentPng last_kitty_png(const std::string& out);
SentPng last_inline_png(const std::string& out);

// Compares the shown picture with the page (palette indices width × height, its palette): at the
// centre of every page pixel the shown colour is the page's, each primary within tolerance.
// Returns the mismatches (0: the page), at most a few described in first_mismatch.
int page_mismatches(const PngImage& shown, const std::vector<uint8_t>& page, int width, int height,
                    const uint32_t* palette, int tolerance, std::string* first_mismatch);
