// One complete plot page: axes, title, two curves, sample markers, then a key wait.
#pragma once

#include <cstdint>

void plot_page(int16_t variant, double x_min, double x_max, const double* series1,
               const double* series2, int16_t steps, const char* arg_name,
               const char* func_label, int16_t index, int16_t color1, int16_t color2);
