// Series tracing: up to six curves traced column by column and joined by vertical runs.
// Uses the series members of plot_state; the axes must be set first.
#pragma once

#include <cstdint>

void plot_series_color(int16_t k, int16_t color);
void plot_trace(int16_t i, const double* values);

// Pixel row of value v on the Y axis, rounded half away from zero. Values whose row lies
// beyond ±PLOT_ROW_LIMIT (and not-a-number) are held at that limit, far off any screen.
constexpr int16_t PLOT_ROW_LIMIT = 30000;
int16_t plot_value_row(double v);
