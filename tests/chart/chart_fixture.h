// Test set-up for the charts: graphics opened for real on either adapter (PNG screen into a
// scratch directory, nothing written until a page is shown), the page cleared, and the
// visible page read back as colour numbers.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "chart/plot.h"
#include "graphics/graph.h"
#include "platform/pc/graphics_kernel.h"
#include "platform/picture/page_png.h"
#include "test_graphics.h"

// The visible page as colour numbers (Hercules: 0 dark, 1 lit).
struct Screen {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> px;
  int at(int x, int y) const { return px[static_cast<size_t>(y * width + x)]; }
  uint8_t& at(int x, int y) { return px[static_cast<size_t>(y * width + x)]; }
};

inline Screen snap_screen()
{
  Screen s;
  s.width = page_width(graph_state.hercules);
  s.height = page_height(graph_state.hercules);
  s.px.resize(static_cast<size_t>(s.width * s.height));
  visible_page_indices(graph_state.hercules, s.px.data());
  return s;
}

// Pixels that differ, listed as "(x,y) actual/expected" up to a handful.
inline std::string screen_differences(const Screen& actual, const Screen& expected)
{
  std::string out;
  int n = 0;
  for (int y = 0; y < actual.height; ++y)
    for (int x = 0; x < actual.width; ++x)
      if (actual.at(x, y) != expected.at(x, y) && n++ < 12)
#ifndef __clang__  // g++ 12 -O2 false positive inside std::string's operator+ (GCC bug 105329)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#endif
        out += "(" + std::to_string(x) + "," + std::to_string(y) + ") " + std::to_string(actual.at(x, y)) + "/" +
               std::to_string(expected.at(x, y)) + " ";
#ifndef __clang__
#pragma GCC diagnostic pop
#endif
  if (n > 12)
    out += "... " + std::to_string(n) + " in all";
  return out;
}

class ChartTest : public ::testing::Test {
 protected:
  void SetUp() override { open_adapter(false); }

  static void open_adapter(bool hercules)
  {
    open_test_graphics(hercules);
    cleardevice();
    plot_reset();
  }
};
