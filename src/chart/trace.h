// Series tracing: up to six curves traced column by column and joined by vertical runs.
#pragma once

#include <cstdint>

void plot_series_color(int16_t k, int16_t color);
void plot_trace(int16_t i, const double* values);
