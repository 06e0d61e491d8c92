// A page picture placed in a terminal: where it goes (the 4:3 screen as large as fits above one
// text row) and the escapes that carry a PNG there, kitty graphics in chunks and the inline-image
// escape. Pure: the caller gives the terminal's size and takes the bytes through a sink.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr size_t KITTY_CHUNK_MAX = 4096;  // base64 bytes in one kitty graphics escape
constexpr uint32_t KITTY_IMAGE_ID = 31;   // the program's one picture, as the terminal knows it

// The terminal's size: its text area in pixels and in character cells, all ≥ 1.
struct TerminalSize {
  uint32_t width = 0;  // pixels
  uint32_t height = 0;
  uint32_t columns = 0;  // cells
  uint32_t rows = 0;
};

// Where the page goes, from the top left corner: its size in pixels (a sixel picture) and the
// cells a scaled PNG covers; all 0 when the terminal has no room (fewer than two rows).
struct PagePlace {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t columns = 0;
  uint32_t rows = 0;
};

// The 4:3 screen as large as fits in size less its last row, and no larger than width_max ×
// height_max (the sixel limit; 0: none). The cells give 4:3 as near as whole cells can.
PagePlace place_page(const TerminalSize& size, uint32_t width_max, uint32_t height_max);

// Takes escape bytes a piece at a time, in order.
using EscapeSink = void (*)(void* context, const char* bytes, size_t length);

// The PNG as kitty graphics, shown at the cursor scaled to columns × rows cells: the first
// escape transmits and places (a=T) picture KITTY_IMAGE_ID, the rest follow as chunks.
void send_kitty_png(const uint8_t* png, size_t length, uint32_t columns, uint32_t rows, EscapeSink sink, void* context);

// The PNG as the inline-image escape (OSC 1337 File=), shown at the cursor in columns × rows.
void send_inline_png(const uint8_t* png, size_t length, uint32_t columns, uint32_t rows, EscapeSink sink,
                     void* context);
