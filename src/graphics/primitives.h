// Direct frame-buffer primitives: spans, dots and pattern stamps written straight into the
// active page of the adapter's display memory, clipped to the clip window of graph_state,
// in device_color. On EGA each leaves the graphics controller as it found it at rest.
#pragma once

#include <cstdint>

void hspan(int16_t x1, int16_t x2, int16_t y);
void vspan(int16_t x, int16_t y1, int16_t y2);
void put_dot(int16_t x, int16_t y);

// n rows of an 8-pixel pattern: row i is pattern[i] with bit 7 at (x + dx[i], y + dy[i]).
void stamp_pattern(int16_t x, int16_t y, const int8_t* dx, const int8_t* dy,
                   const uint8_t* pattern, int16_t n);
