// Sixel pictures of a palette page for the terminals that show them: the page scaled to the
// size asked for (each pixel the page pixel under its centre), its colours exactly the palette's, run-length
// encoded band by band. It knows nothing of the page's memory; the caller gives the indices.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr uint32_t SIXEL_WIDTH_MAX = 4096;  // a sixel picture's side at most, either way
constexpr uint32_t SIXEL_COLOURS_MAX = 16;

// What to encode: the source's colour numbers, its palette and the picture's size.
struct SixelPicture {
  const uint8_t* indices = nullptr;       // width × height colour numbers, row after row
  uint32_t width = 0;                     // source pixels a row, ≥ 1
  uint32_t height = 0;                    // source rows, ≥ 1
  const uint32_t* palette_rgb = nullptr;  // 0xRRGGBB by colour number
  uint32_t colours = 0;                   // palette entries, 1 … SIXEL_COLOURS_MAX; indices below it
  uint32_t out_width = 0;                 // the picture, 1 … SIXEL_WIDTH_MAX
  uint32_t out_height = 0;
};

// Takes the encoded bytes a piece at a time, in order.
using SixelSink = void (*)(void* context, const char* bytes, size_t length);

// Sends the whole sixel sequence (DCS … ST) to sink; false, sending nothing, when the picture
// is beyond the limits above. Each band of six rows first paints its commonest colour across,
// then every other colour it holds, each only as far as its last pixel in the band.
bool sixel_encode(const SixelPicture& picture, SixelSink sink, void* context);
