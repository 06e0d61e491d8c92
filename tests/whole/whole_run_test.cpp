// The whole program run headless on both adapters: exit code, the printed reports against
// their literal text, and the curves and markers of the two page pictures (raw form) where
// the fitted model and the page layout rules put them, worked out here apart from the
// program; the golden pictures (golden_test.cpp) hold every other pixel.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/variant.h"
#include "expected_reports.h"
#include "numeric/interpolation.h"
#include "numeric/least_squares.h"
#include "numeric/svd.h"
#include "png_pixels.h"
#include "process.h"

namespace {

constexpr int STEPS = 160;
constexpr int FRAME_LEFT = 130;
constexpr int FRAME_RIGHT = 590;
constexpr int FRAME_TOP = 26;
constexpr int X_TICK = 46;

// ---- the numbers of the run -------------------------------------------------------------

struct Numbers {
  double nodes[11];
  double design[22];  // 11 x 2 by rows
  double w[2];
  double c[2];
  double g[STEPS + 1];
  double f[STEPS + 1];
};

double model(const double* c, double x) { return std::atan(x + 1.5708) * c[1] + c[0]; }

// The coefficients as the program's decomposition yields them (checked against the normal
// equations), and both tabulated series.
const Numbers& numbers()
{
  static Numbers n = [] {
    Numbers r{};
    const double* y = variant_data.samples;
    for (int i = 0; i < 11; ++i) {
      r.nodes[i] = i;
      r.design[2 * i] = 1.0;
      r.design[2 * i + 1] = std::atan(i + 1.5708);
    }
    double u[22], v[22], work[11];
    int16_t status = -1;
    svd(r.design, r.w, 1, u, 1, v, work, 11, 2, &status);
    EXPECT_EQ(status, 0);
    sv_solve(u, r.w, v, y, 11, 2, 1e-12, r.c);
    double sa = 0, saa = 0, sy = 0, say = 0;
    for (int i = 0; i < 11; ++i) {
      const double a = r.design[2 * i + 1];
      sa += a;
      saa += a * a;
      sy += y[i];
      say += a * y[i];
    }
    const double c1 = (11 * say - sa * sy) / (11 * saa - sa * sa);
    EXPECT_NEAR(r.c[1], c1, 1e-12);
    EXPECT_NEAR(r.c[0], (sy - c1 * sa) / 11, 1e-12);
    double slopes[11];
    linear_slopes(r.nodes, y, slopes, 10);
    double x = 0.0;
    for (int i = 0; i <= STEPS; ++i) {
      r.g[i] = linear_eval(x, r.nodes, y, slopes, 10);
      const int k = std::min(static_cast<int>(x), 9);
      EXPECT_NEAR(r.g[i], y[k] + (y[k + 1] - y[k]) * (x - k), 1e-15);
      r.f[i] = model(r.c, x);
      x = 0.0625 + x;
    }
    return r;
  }();
  return n;
}

// ---- the page layout --------------------------------------------------------------------

struct Page {
  const double* series1;
  const double* series2;
  int y_tick;
  int y_count;
  int frame_bottom() const { return FRAME_TOP + y_tick * y_count; }
  int origin_row() const { return frame_bottom() - y_tick * (y_count == 7 ? 2 : 3); }
};

int value_row(const Page& p, double v)
{
  const double t = (v - 0.2) / (0.02 / p.y_tick);
  const double n = t >= 0 ? std::trunc(t + 0.5) : -std::trunc(0.5 - t);
  return p.origin_row() - static_cast<int>(n);
}

// The value a curve takes in frame column c (0 ... 460), between the tabulated points.
double column_value(const double* s, int c)
{
  const double t = c * (1.0 / X_TICK);
  int j = static_cast<int>(std::floor(t * 16.0));
  j = std::max(0, std::min(j, STEPS - 1));
  const double f = (t - j * 0.0625) / 0.0625;
  return s[j] + (s[j + 1] - s[j]) * f;
}

// Marker rings: rows -2 ... 2 with the pixel offsets of each.
std::set<std::pair<int, int>> marker_pixels(const Page& p)
{
  const int offsets[5][4] = {{-1, 0, 1, 99}, {-2, 2, 99, 99}, {-3, 3, 99, 99}, {-2, 2, 99, 99}, {-1, 0, 1, 99}};
  std::set<std::pair<int, int>> ring;
  for (int m = 0; m <= 10; ++m) {
    const int column = FRAME_LEFT + static_cast<int>(std::trunc(m / (1.0 / X_TICK)));
    EXPECT_EQ(column, FRAME_LEFT + X_TICK * m);
    const int row = value_row(p, variant_data.samples[m]);
    for (int dy = -2; dy <= 2; ++dy)
      for (const int dx : offsets[dy + 2])
        if (dx != 99)
          ring.insert({column + dx, row + dy});
  }
  return ring;
}

struct RunOutput {
  RunResult result;
  PagePicture page[2];
  bool sorry_written = false;
};

const RunOutput& run_on(bool hercules)
{
  static RunOutput runs[2];
  static bool done[2] = {false, false};
  RunOutput& r = runs[hercules ? 1 : 0];
  if (!done[hercules ? 1 : 0]) {
    done[hercules ? 1 : 0] = true;
    const std::string dir = make_temp_dir();
    RunOptions o;
    o.env = {{"LSQLAB_SCREEN", "png"},
             {"LSQLAB_PNG_DIR", dir},
             {"LSQLAB_PNG_FORM", "raw"},
             {"LSQLAB_ADAPTER", hercules ? "hercules" : "ega"}};
    o.work_dir = dir;
    r.result = run_lsqlab(o);
    r.page[0] = read_page_png(dir + "/lsqlab-page1.png", hercules);
    r.page[1] = read_page_png(dir + "/lsqlab-page2.png", hercules);
    struct stat st {};
    r.sorry_written = stat((dir + "/sorry.inf").c_str(), &st) == 0;
    remove_tree(dir);
  }
  return r;
}

// Rows a curve may occupy in frame column c: from its own row towards its neighbours'.
std::pair<int, int> curve_band(const Page& p, const double* s, int c)
{
  int lo = value_row(p, column_value(s, c));
  int hi = lo;
  for (const int k : {c - 1, c + 1}) {
    if (k < 0 || k > FRAME_RIGHT - FRAME_LEFT)
      continue;
    const int r = value_row(p, column_value(s, k));
    lo = std::min(lo, r);
    hi = std::max(hi, r);
  }
  return {lo, hi};
}

bool in_band(const Page& p, const double* s, int x, int y)
{
  if (x < FRAME_LEFT || x > FRAME_RIGHT)
    return false;
  const auto [lo, hi] = curve_band(p, s, x - FRAME_LEFT);
  return y >= lo && y <= hi;
}

// The markers sit where the samples' values put them: every ring pixel in the marker colour
// on EGA, cleared on Hercules (colour 13 is dark there).
void check_markers(const Page& p, const PagePicture& pic, bool hercules)
{
  for (const auto& [x, y] : marker_pixels(p))
    EXPECT_EQ(pic.at(x, y), hercules ? 0 : 13) << "marker pixel " << x << "," << y;
}

// Each curve passes through the row its value gives in every frame column, unless a marker
// covers it there or G, extending its run back into the column while tracing the next, does.
void check_curves(const Page& p, const PagePicture& pic, bool two_curves, bool hercules)
{
  const auto ring = marker_pixels(p);
  for (int c = 0; c <= FRAME_RIGHT - FRAME_LEFT; ++c) {
    const int x = FRAME_LEFT + c;
    const int fy = value_row(p, column_value(p.series2, c));
    const int f = pic.at(x, fy);
    if (hercules) {
      if (ring.count({x, fy}) == 0 && !(two_curves && in_band(p, p.series1, x, fy))) {
        EXPECT_EQ(f, 1) << "F in column " << x;
      }
      continue;
    }
    EXPECT_TRUE(f == 14 || f == 13 || (two_curves && f == 12 && in_band(p, p.series1, x, fy))) << "F in column " << x;
    if (two_curves) {
      const int g = pic.at(x, value_row(p, column_value(p.series1, c)));
      EXPECT_TRUE(g == 12 || g == 14 || g == 13) << "G in column " << x;
    }
  }
}

void check_page(const Page& p, const PagePicture& pic, bool two_curves, bool hercules)
{
  ASSERT_TRUE(pic.ok);
  ASSERT_EQ(pic.width, hercules ? 720 : 640);
  ASSERT_EQ(pic.height, hercules ? 348 : 350);
  check_markers(p, pic, hercules);
  check_curves(p, pic, two_curves, hercules);
}

Page page_one() { return {numbers().f, numbers().f, 39, 7}; }
Page page_two() { return {numbers().g, numbers().f, 34, 8}; }

TEST(WholeRun, PrintsBothReportsAndEndsNormally)
{
  for (const bool hercules : {false, true}) {
    const RunOutput& r = run_on(hercules);
    SCOPED_TRACE(hercules ? "Hercules" : "EGA");
    EXPECT_EQ(r.result.exit_code, 0) << r.result.err;
    EXPECT_EQ(r.result.out, expected_fit_report + expected_table_report);
    EXPECT_FALSE(r.sorry_written);
  }
}

TEST(WholeRun, PageOneShowsTheModelWithTheSampleMarkers)
{
  EXPECT_EQ(value_row(page_one(), numbers().f[0]), 290);  // F(0) = 0.1646, 69 rows below 0.2
  check_page(page_one(), run_on(false).page[0], false, false);
}

TEST(WholeRun, PageTwoShowsInterpolantAndModel)
{
  EXPECT_EQ(value_row(page_two(), 0.16), 298 - 34);  // the first sample on the tick above 0.14
  check_page(page_two(), run_on(false).page[1], true, false);
}

TEST(WholeRun, HerculesPagesShowTheSameCurvesAndMarkers)
{
  check_page(page_one(), run_on(true).page[0], false, true);
  check_page(page_two(), run_on(true).page[1], true, true);
}

}  // namespace
