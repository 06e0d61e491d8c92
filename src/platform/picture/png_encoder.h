// Palette PNG encoding of rows of packed palette indices, each pixel widened to a block of
// whole pixels, into one caller-owned buffer. Its own deflate suits drawings of few colours:
// runs of one byte and stretches equal to the row above become matches under the fixed
// Huffman codes. It knows nothing of who draws the rows; the caller gives size, palette, rows.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr uint32_t PNG_SCALE_MAX = 8;                // largest block side, in pixels
constexpr uint32_t PNG_SOURCE_ROW_BYTES_MAX = 1024;  // a packed source row at most
constexpr uint32_t PNG_IMAGE_ROW_BYTES_MAX = 4096;   // its scaled row (bytes × scale_x) at most

// What to encode: the source's size and depth, its palette of RGB entries, the block scale
// and the aspect. Each source pixel becomes a block of scale_x × scale_y pixels.
struct PngPicture {
  uint32_t width = 0;                     // source pixels a row, ≥ 1
  uint32_t height = 0;                    // source rows, ≥ 1
  uint32_t depth = 4;                     // bits a pixel: 4 (two a byte, first in the high nibble) or 1 (bit 7 first)
  uint32_t scale_x = 1;                   // block width, 1 … PNG_SCALE_MAX
  uint32_t scale_y = 1;                   // block height, 1 … PNG_SCALE_MAX
  const uint32_t* palette_rgb = nullptr;  // 0xRRGGBB by colour number
  uint32_t colours = 0;                   // palette entries, 1 … 2^depth
  uint32_t phys_x = 1;                    // pHYs pixels per unit along x
  uint32_t phys_y = 1;                    // and along y
  uint32_t phys_unit = 0;                 // 0 unknown (the numbers give the aspect only), 1 the metre
};

// Gives source row y (0 … height−1) packed at the picture's depth: either a pointer to
// rows the caller already holds packed, or scratch (room for PNG_SOURCE_ROW_BYTES_MAX) filled.
// The row returned for y−1 must stay unchanged while row y is asked for.
using PngRowSource = const uint8_t* (*)(void* context, uint32_t y, uint8_t* scratch);

// Bytes png_encode may write for this picture, 0 when the picture is beyond the limits
// above. Allocate the output at this size once: only the memory the picture fills is touched.
size_t png_encoded_size_max(const PngPicture& picture);

// Writes the whole PNG file into out (room for png_encoded_size_max bytes) and returns its
// length, 0 when the picture is beyond the limits.
size_t png_encode(const PngPicture& picture, PngRowSource rows, void* context, uint8_t* out);
