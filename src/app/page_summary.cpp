// The pages' words. Page 1 traces the model twice (only the second colour shows), page 2
// the interpolant and the model; on Hercules a colour is only lit or dark.
#include "app/page_summary.h"

#include <cstdio>

#include "app/variant.h"
#include "chart/page.h"
#include "platform/hardware/colors.h"

namespace {

constexpr int SUMMARY_BYTES = 512;

// The words being made, cut at the buffer's end however long they grow.
struct Summary {
  char text[SUMMARY_BYTES] = {};
  int length = 0;  // below SUMMARY_BYTES: there is always room for the terminating zero
};
Summary summary;

template <typename... Args>
void append(const char* format, Args... args)
{
  const int room = SUMMARY_BYTES - summary.length;
  const int n = std::snprintf(summary.text + summary.length, static_cast<std::size_t>(room), format, args...);
  if (n > 0)
    summary.length += n < room ? n : room - 1;
}

// The curves: one model curve where both trace the same table (the second is drawn last).
// A page may draw either series alone (its other colour negative), though the run's never do.
void append_curves(const DrawnPage& page)
{
  const int16_t h = page.hercules;
  if (page.color1 < 0 && page.color2 < 0)
    append("%s", "no curve");
  else if (page.same_series || page.color1 < 0)
    append("the fitted model F (%s)", color_words(page.color2 >= 0 ? page.color2 : page.color1, h));
  else if (page.color2 < 0)
    append("the interpolant G (%s)", color_words(page.color1, h));
  else
    append("the interpolant G (%s) and the model F (%s)", color_words(page.color1, h), color_words(page.color2, h));
}

}  // namespace

const char* page_summary(int16_t page)
{
  summary = Summary{};
  if (page < 1 || page > DRAWN_PAGES_KEPT || page > drawn_pages.count)
    return summary.text;
  const DrawnPage& p = drawn_pages.page[page - 1];
  append("Plot page %d of 2: ", page);
  append_curves(p);
  if (p.markers > 0)
    append(" with the %d samples (%s rings)", p.markers, color_words(p.marker_color, p.hercules));
  if (p.axes)
    append("; x from %g to %g, y from %g to %g", p.x_first, p.x_last, p.y_first, p.y_last);
  append(
      "; F(x) = %.4f + %.4f\xC2\xB7"
      "atan(x + %.4f).",
      variant_state.coefficients[0], variant_state.coefficients[1], model_shift);
  return summary.text;
}
