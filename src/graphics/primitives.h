// Direct frame-buffer primitives: spans, dots and pattern stamps written straight into the
// active page of the adapter's display memory, clipped to the clip window of graph_state,
// in device_color. On EGA each leaves the graphics controller as it found it at rest.
#pragma once

#include <cstdint>

void hspan(int16_t x1, int16_t x2, int16_t y);
void vspan(int16_t x, int16_t y1, int16_t y2);
void put_dot(int16_t x, int16_t y);

// n rows of an 8-pixel pattern: row i is pattern[i] with bit 7 at (x + dx[i], y + dy[i]).
void stamp_pattern(int16_t x, int16_t y, const int8_t* dx, const int8_t* dy, const uint8_t* pattern, int16_t n);

// The three tables of stamp_pattern for a shape drawn as a picture, so that a marker reads as
// what it draws. Built at compile time by stamp_shape.
constexpr int16_t STAMP_MAX_ROWS = 8;
struct StampShape {
  int16_t rows = 0;
  int8_t dx[STAMP_MAX_ROWS] = {};
  int8_t dy[STAMP_MAX_ROWS] = {};
  uint8_t pattern[STAMP_MAX_ROWS] = {};
};

// picture: rows of '.' (blank) and '#' (ink), each row's ink within 8 columns of its first
// '#'; the pixel at (centre_col, centre_row) of the picture lands on the stamped point.
template <int16_t N>
constexpr StampShape stamp_shape(const char* const (&picture)[N], int centre_col, int centre_row)
{
  static_assert(N <= STAMP_MAX_ROWS, "a stamp has at most 8 rows");
  StampShape s;
  s.rows = N;
  for (int r = 0; r < N; ++r) {
    const char* row = picture[r];
    int first = 0;
    while (row[first] == '.')
      ++first;
    s.dy[r] = static_cast<int8_t>(r - centre_row);
    s.dx[r] = static_cast<int8_t>(row[first] == '#' ? first - centre_col : 0);
    for (int k = first; row[k] != '\0'; ++k) {
      if (row[k] != '#')
        continue;
      if (k - first >= 8)
        throw "a stamp row spans more than 8 pixels";
      s.pattern[r] = static_cast<uint8_t>(s.pattern[r] | 0x80 >> (k - first));
    }
  }
  return s;
}
