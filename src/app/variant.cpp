// The built-in data of variant 27, the shared run-time record and the model function.
#include "app/variant.h"

#include <cmath>

const VariantData variant_data = {
    .samples = {0.16, 0.224, 0.25, 0.266, 0.273, 0.282, 0.286, 0.288, 0.292, 0.296, 0.298},
    .variant = 27,
    .table_steps = 160,
    .print_step = 8,
    .series1_color = 12,  // light red
    .marker_color = 13,   // light magenta
    .series2_color = 14,  // yellow
    .x_end = 10.0f,
};

VariantState variant_state;

double fit_model(double x)
{
  const double t = x + model_shift;
  return std::atan(t) * variant_state.coefficients[1] + variant_state.coefficients[0];
}
