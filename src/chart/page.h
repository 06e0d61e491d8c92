// One complete plot page: axes, title, two curves, sample markers, then a key wait. The
// driver calls it once per page; it opens graphics on its first call and owns the page
// layout (axes fitted into columns 130 ... 600 and rows 26 ... 306, title on row 328).
// draw_plot_page is the page without the wait, for callers that show the page themselves.
#pragma once

#include <cstdint>

#include "graphics/primitives.h"

// The sample marker: a 7 x 5 ring with an empty centre, centred on the sample's pixel.
// clang-format off
constexpr const char* SAMPLE_MARKER_PICTURE[] = {
  "..###..",
  ".#...#.",
  "#.....#",
  ".#...#.",
  "..###..",
};
// clang-format on
constexpr StampShape SAMPLE_MARKER = stamp_shape(SAMPLE_MARKER_PICTURE, 3, 2);

// Opens graphics if needed (a failed start ends the run with code 1), clears the screen,
// scales X over x_min ... x_max and Y over both series (steps + 1 values each, the span
// widened to at least 0.01), draws grid, labels and the centred title (variant < 0 leaves
// out "Вариант N.", index < 0 the subscript; cut to 139 bytes), traces the series in color1
// and color2 (negative: off; steps < 1: no curves) and stamps plot_state.sample_markers.
// Restores the colour selected once graphics is open.
void draw_plot_page(int16_t variant, double x_min, double x_max, const double* series1, const double* series2,
                    int16_t steps, const char* arg_name, const char* func_label, int16_t index, int16_t color1,
                    int16_t color2);

// What a drawn page shows, kept for the words that describe it: the values of its first and
// last grid lines, its curves' and markers' colours (negative: none) and the adapter.
struct DrawnPage {
  int16_t axes = 0;  // 1 when both axes were drawn; the ranges below are valid only then
  double x_first = 0.0, x_last = 0.0;
  double y_first = 0.0, y_last = 0.0;
  int16_t color1 = -1, color2 = -1;  // the curves' colours, -1 for a curve not drawn
  int16_t same_series = 0;           // 1 when both curves trace the same table
  int16_t markers = 0, marker_color = 0;
  int16_t hercules = 0;
};

// The pages of the run in the order drawn; pages past DRAWN_PAGES_KEPT are counted only.
constexpr int16_t DRAWN_PAGES_KEPT = 2;
struct DrawnPages {
  int16_t count = 0;
  DrawnPage page[DRAWN_PAGES_KEPT];
};
extern DrawnPages drawn_pages;

// draw_plot_page, then the key wait that shows the page: Ctrl-C ends the run with code 5.
void plot_page(int16_t variant, double x_min, double x_max, const double* series1, const double* series2, int16_t steps,
               const char* arg_name, const char* func_label, int16_t index, int16_t color1, int16_t color2);
