// One complete plot page: axes, title, two curves, sample markers, then a key wait. The
// driver calls it once per page; it opens graphics on its first call and owns the page
// layout (axes fitted into columns 130 ... 600 and rows 26 ... 306, title on row 328).
#pragma once

#include <cstdint>

// Clears the screen, scales X over x_min ... x_max and Y over both series (steps + 1 values
// each, the span widened to at least 0.01), draws grid, labels and the centred title
// (variant < 0 leaves out "Вариант N.", index < 0 the subscript; cut to 139 bytes), traces
// the series in color1 and color2 (negative: off; steps < 1: no curves), stamps
// plot_state.sample_markers and waits for a key: Ctrl-C ends the run with code 5. A failed
// graphics start ends it with code 1. Restores the colour selected on entry.
void plot_page(int16_t variant, double x_min, double x_max, const double* series1,
               const double* series2, int16_t steps, const char* arg_name,
               const char* func_label, int16_t index, int16_t color1, int16_t color2);
