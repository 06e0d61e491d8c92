// The built-in data of variant 27 and the model F(x) = c0 + c1·atan(x + 1.5708).
// Owns the constant `variant_data` and the one run-time record `variant_state` that the
// driver, the interpolation and the least-squares fit fill in.
#pragma once

#include <cstdint>

constexpr int16_t node_count = 11;        // samples and nodes
constexpr int16_t coefficient_count = 2;  // c0, c1
constexpr double model_shift = 1.5708;    // the decimal 1.5708, not pi/2
constexpr double sv_tolerance = 1e-12;    // singular values at or below it are left out

struct VariantData {
  double samples[node_count];  // y_i at x_i = 0, 1, ..., 10
  int16_t variant;             // printed in both report headings and the page titles
  int16_t table_steps;         // intervals of the tabulation grid
  int16_t print_step;          // every print_step-th grid point is printed
  int16_t series1_color;       // first curve of each plot page
  int16_t marker_color;        // the sample markers
  int16_t series2_color;       // second curve of each plot page
  float x_end;                 // right end of the x range, widened to double by the driver
};

extern const VariantData variant_data;

struct VariantState {
  double nodes[node_count] = {};                // x_0 ... x_10, built by the driver
  double slopes[node_count] = {};               // interval slopes; the last repeats the one before
  double coefficients[coefficient_count] = {};  // c0, c1; zero until the fit has run
  double x_min = 0.0;                           // left end of the x range
  double x_max = 0.0;                           // right end of the x range
};

extern VariantState variant_state;

// atan(x + model_shift) · c1 + c0 with the shared coefficients.
double fit_model(double x);
