// The words for the plot pages, from the kept pages and the fitted coefficients: the curves in
// the adapter's colours, the axes' ranges, the model with its coefficients.
#include "app/page_summary.h"

#include <gtest/gtest.h>

#include <string>

#include "app/variant.h"
#include "chart/page.h"
#include "platform/hardware/colors.h"
#include "platform/screen/screen_words.h"

namespace {

DrawnPage program_page(int16_t hercules, bool second)
{
  DrawnPage page;
  page.axes = 1;
  page.x_first = 0.0;
  page.x_last = 10.0;
  page.y_first = -0.15;
  page.y_last = 0.3;
  page.color1 = 12;
  page.color2 = 14;
  page.same_series = second ? 0 : 1;
  page.markers = 11;
  page.marker_color = 13;
  page.hercules = hercules;
  return page;
}

TEST(PageSummary, NamesCurvesRangesAndModel)
{
  const VariantState saved = variant_state;
  variant_state.coefficients[0] = -0.11623;
  variant_state.coefficients[1] = 0.27968;
  const std::string model = "; F(x) = -0.1162 + 0.2797\u00B7atan(x + 1.5708).";
  const std::string ranges = "; x from 0 to 10, y from -0.15 to 0.3";
  struct Case {
    int16_t hercules;
    std::string page1, page2;
  };
  const Case cases[] = {
      {0, "Plot page 1 of 2: the fitted model F (yellow) with the 11 samples (magenta rings)",
       "Plot page 2 of 2: the interpolant G (red) and the model F (yellow) with the 11 samples (magenta rings)"},
      {1, "Plot page 1 of 2: the fitted model F (lit) with the 11 samples (dark rings)",
       "Plot page 2 of 2: the interpolant G (dark) and the model F (lit) with the 11 samples (dark rings)"},
  };
  for (const Case& c : cases) {
    drawn_pages = {};
    EXPECT_STREQ(page_summary(1), "") << "nothing drawn yet";
    drawn_pages.count = 2;
    drawn_pages.page[0] = program_page(c.hercules, false);
    drawn_pages.page[1] = program_page(c.hercules, true);
    EXPECT_EQ(page_summary(1), c.page1 + ranges + model);
    EXPECT_EQ(page_summary(2), c.page2 + ranges + model);
    EXPECT_STREQ(page_summary(3), "");
  }
  drawn_pages = {};
  variant_state = saved;
}

// A page whose axes could not be set names no ranges, and one without curves says so.
TEST(PageSummary, PageWithoutAxesOrCurves)
{
  drawn_pages = {};
  drawn_pages.count = 1;
  drawn_pages.page[0].hercules = 0;
  EXPECT_EQ(std::string(page_summary(1)).rfind("Plot page 1 of 2: no curve; F(x) = ", 0), 0u);
  drawn_pages = {};
}

// Two series of which one is not drawn: only the drawn one is named.
TEST(PageSummary, OneOfTwoSeriesDrawn)
{
  const struct {
    int16_t color1, color2;
    const char* curves;
  } cases[] = {
      {12, -1, "Plot page 2 of 2: the interpolant G (red) with"},
      {-1, 14, "Plot page 2 of 2: the fitted model F (yellow) with"},
  };
  for (const auto& c : cases) {
    drawn_pages = {};
    drawn_pages.count = 2;
    drawn_pages.page[1] = program_page(0, true);
    drawn_pages.page[1].color1 = c.color1;
    drawn_pages.page[1].color2 = c.color2;
    EXPECT_EQ(std::string(page_summary(2)).rfind(c.curves, 0), 0u) << page_summary(2);
  }
  drawn_pages = {};
}

// The waits' words for page 2 (the titles, the page's status line) name the curves in the
// colours the page's words give them, on either adapter.
TEST(PageSummary, TheWaitsWordsNameTheCurvesInTheSameColours)
{
  for (const int16_t hercules : {int16_t{0}, int16_t{1}}) {
    const std::string curves = std::string("G (") + color_words(variant_data.series1_color, hercules) + ") and F (" +
                               color_words(variant_data.series2_color, hercules) + ")";
    EXPECT_EQ(screen_words(4, hercules), "plot page 2 of 2: " + curves) << "hercules " << hercules;
  }
}

}  // namespace
