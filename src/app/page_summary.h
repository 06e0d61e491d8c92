// Words for a plot page made from the run's own numbers, for the page's text alternatives (a
// picture's alt text, a canvas's label): which page, the curves and markers in the colours the
// adapter shows, the x and y ranges of the axes, and the fitted model with its coefficients.
#pragma once

#include <cstdint>

// UTF-8 words for plot page 1 or 2 of the run once it has been drawn, e.g. "Plot page 2 of 2:
// the interpolant G (red) and the model F (yellow) with the 11 samples (magenta rings); x from
// 0 to 10, y from -0.1 to 0.5; F(x) = -0.1162 + 0.2797·atan(x + 1.5708)." "" before that.
const char* page_summary(int16_t page);
