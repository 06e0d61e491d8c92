// Round axis scaling: a tick grid of round values (origin, step of 1, 2, 2.5 or 5 times a
// power of ten, interval count, origin index) that contains a value range.
#pragma once

#include <cstdint>

struct NiceScale {
  double origin = 0.0;       // value of the origin tick
  double step = 0.0;         // value between adjacent ticks, > 0
  int16_t count = 0;         // tick intervals; ticks 0 ... count
  int16_t origin_index = 0;  // tick carrying the origin
};

// a and b in either order. Tick k has the value origin + (k − origin_index) · step.
NiceScale nice_scale(double a, double b);
