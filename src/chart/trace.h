// Series tracing: up to six curves traced column by column and joined by vertical runs.
// Uses the series members of plot_state; the axes must be set first. The plot page switches
// its two series on, traces every frame column in order, then reads rows for its markers.
#pragma once

#include <cstdint>

// Series k (0 ... SERIES_COUNT − 1) is traced in color, or switched off by a negative color.
// Ignored for any other k and once tracing has begun.
void plot_series_color(int16_t k, int16_t color);

// Traces frame column i (0 ... column_count) with values[s] for every series s switched on.
// Needs both axes set; a column at or before the last traced one is ignored, one that skips
// columns starts every curve afresh with a dot. Restores the colour selected on entry.
void plot_trace(int16_t i, const double* values);

// Pixel row of value v on the Y axis (which must be set), rounded half away from zero.
// Values whose row lies beyond ±PLOT_ROW_LIMIT (and not-a-number) are held at that limit,
// far off any screen.
constexpr int16_t PLOT_ROW_LIMIT = 30000;
int16_t plot_value_row(double v);
