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

// a and b in either order; a pure function that never fails. Tick k has the value
// origin + (k − origin_index) · step, and ticks 0 ... count contain [min(a, b), max(a, b)].
// Where the rules overflow (an end not finite; the span past 1e308; its margin or an end tick
// past the largest double; a step below the normal doubles) the answer is the both-zero grid
// −1 ... 1 in steps of 0.2, which still contains the ranges of the last kind.
NiceScale nice_scale(double a, double b);
