// Every page of a headless run, on both adapters and in both picture forms, against the
// golden pictures of tests/golden (raw form) by decoded pixels: a display-form block must be
// one colour, the golden's pixel. A mismatch leaves NAME-ACTUAL.png and NAME-DIFF.png in the
// test's directory and names the first differing pixel.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "png_read.h"
#include "platform/picture/visible_page.h"
#include "process.h"

namespace {

struct Form {
  const char* adapter;
  const char* form;  // LSQLAB_PNG_FORM, null for the default (display)
  int block_x;       // picture pixels a frame-buffer pixel covers
  int block_y;
};

// Differences drawn over the golden page: equal pixels at a quarter of their brightness,
// differing ones pure red (no colour of either palette).
std::vector<uint32_t> difference_picture(const PngImage& golden, const PngImage& actual, const Form& f)
{
  std::vector<uint32_t> rgb(actual.rgb.size());
  for (int y = 0; y < actual.height; ++y)
    for (int x = 0; x < actual.width; ++x) {
      const size_t at = static_cast<size_t>(y * actual.width + x);
      const uint32_t want = golden.rgb[static_cast<size_t>(y / f.block_y * golden.width + x / f.block_x)];
      rgb[at] = actual.rgb[at] == want ? (want >> 2) & 0x3F3F3Fu : 0xFF0000u;
    }
  return rgb;
}

// Empty when the picture shows the golden page in its form; else what differs first, with
// the pictures for a person written out under name.
std::string compare_with_golden(const PngImage& golden, const PngImage& actual, const Form& f, const std::string& name)
{
  if (!actual.ok)
    return "no picture: " + actual.error;
  if (actual.width != golden.width * f.block_x || actual.height != golden.height * f.block_y)
    return "size " + std::to_string(actual.width) + "x" + std::to_string(actual.height);
  for (int y = 0; y < actual.height; ++y)
    for (int x = 0; x < actual.width; ++x) {
      const uint32_t got = actual.rgb[static_cast<size_t>(y * actual.width + x)];
      const uint32_t want = golden.rgb[static_cast<size_t>(y / f.block_y * golden.width + x / f.block_x)];
      if (got == want)
        continue;
      write_png_rgb(name + "-ACTUAL.png", actual.width, actual.height, actual.rgb);
      write_png_rgb(name + "-DIFF.png", actual.width, actual.height, difference_picture(golden, actual, f));
      char what[160];
      std::snprintf(what, sizeof what,
                    "first differing pixel %d,%d (page pixel %d,%d): %06X, golden %06X; see %s-*.png", x, y,
                    x / f.block_x, y / f.block_y, got, want, name.c_str());
      return what;
    }
  return "";
}

TEST(GoldenPictures, EveryPageOnBothAdaptersInBothForms)
{
  const Form forms[] = {
      {"ega", "raw", 1, 1},
      {"ega", nullptr, 3, 4},
      {"hercules", "raw", 1, 1},
      {"hercules", nullptr, 2, 3},
  };
  for (const Form& f : forms) {
    const std::string form = f.form ? f.form : "display";
    SCOPED_TRACE(std::string(f.adapter) + " " + form);
    const std::string dir = make_temp_dir();
    RunOptions o;
    o.env = {{"LSQLAB_SCREEN", "png"}, {"LSQLAB_PNG_DIR", dir}, {"LSQLAB_ADAPTER", f.adapter}};
    if (f.form)
      o.env.emplace_back("LSQLAB_PNG_FORM", f.form);
    o.work_dir = dir;
    const RunResult run = run_lsqlab(o);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    for (const char* page : {"page1", "page2"}) {
      const std::string name = std::string(f.adapter) + "-" + page;
      const PngImage golden = read_png(std::string(LSQLAB_SOURCE_DIR) + "/tests/golden/" + name + ".png");
      ASSERT_TRUE(golden.ok) << golden.error;
      const PngImage actual = read_png(dir + "/lsqlab-" + page + ".png");
      EXPECT_EQ(compare_with_golden(golden, actual, f, name + "-" + form), "") << name;
    }
    remove_tree(dir);
  }
}

// WCAG 2 relative luminance and contrast against white.
double luminance(uint32_t rgb)
{
  double sum = 0;
  const double weights[3] = {0.2126, 0.7152, 0.0722};
  for (int k = 0; k < 3; ++k) {
    const double c = ((rgb >> (16 - 8 * k)) & 0xFF) / 255.0;
    sum += weights[k] * (c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
  }
  return sum;
}
double contrast_on_white(uint32_t rgb) { return 1.05 / (luminance(rgb) + 0.05); }

// The hue in degrees, -1 for a grey.
double hue(uint32_t rgb)
{
  const double r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
  const double high = std::fmax(r, std::fmax(g, b)), low = std::fmin(r, std::fmin(g, b));
  if (high == low)
    return -1;
  const double d = high - low;
  const double h = high == r ? std::fmod((g - b) / d + 6, 6) : high == g ? (b - r) / d + 2 : (r - g) / d + 4;
  return 60 * h;
}

// The print form: the display's blocks over the golden page, each frame-buffer pixel of colour
// k in print colour k, read from the picture's own palette; every colour a page draws is
// checked on that palette: the text and frame black, the grid light, everything else dark
// enough in its screen hue.
TEST(GoldenPictures, PrintFormOnBothAdapters)
{
  const Form forms[] = {{"ega", "print", 3, 4}, {"hercules", "print", 2, 3}};
  for (const Form& f : forms) {
    SCOPED_TRACE(f.adapter);
    const bool hercules = f.adapter[0] == 'h';
    const uint32_t* screen = hercules ? herc_palette_rgb : ega_palette_rgb;
    const int colours = hercules ? 2 : 16;
    const int grid = hercules ? -1 : 8;  // Hercules draws its grid lit, like everything else
    const int ink = hercules ? 1 : 15;
    const std::string dir = make_temp_dir();
    RunOptions o;
    o.env = {
        {"LSQLAB_SCREEN", "png"}, {"LSQLAB_PNG_DIR", dir}, {"LSQLAB_ADAPTER", f.adapter}, {"LSQLAB_PNG_FORM", "print"}};
    o.work_dir = dir;
    const RunResult run = run_lsqlab(o);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    for (const char* page : {"page1", "page2"}) {
      SCOPED_TRACE(page);
      const PngImage golden =
          read_png(std::string(LSQLAB_SOURCE_DIR) + "/tests/golden/" + f.adapter + "-" + page + ".png");
      const PngImage actual = read_png(dir + "/lsqlab-" + page + ".png");
      ASSERT_TRUE(golden.ok && actual.ok) << golden.error << actual.error;
      ASSERT_TRUE(actual.has_palette);
      ASSERT_EQ(actual.palette.size(), static_cast<size_t>(colours));
      ASSERT_EQ(actual.width, golden.width * f.block_x);
      ASSERT_EQ(actual.height, golden.height * f.block_y);
      std::set<int> drawn;
      int mismatches = 0;
      for (int y = 0; y < actual.height; ++y)
        for (int x = 0; x < actual.width; ++x) {
          const uint32_t want = golden.rgb[static_cast<size_t>(y / f.block_y * golden.width + x / f.block_x)];
          int k = 0;
          while (k < colours && screen[k] != want)
            ++k;
          ASSERT_LT(k, colours) << "golden colour " << std::hex << want;
          drawn.insert(k);
          const uint8_t index = actual.indices[static_cast<size_t>(y * actual.width + x)];
          if (index != k && mismatches++ == 0)
            ADD_FAILURE() << "pixel " << x << "," << y << ": print colour " << int{index} << ", screen colour " << k;
        }
      EXPECT_EQ(mismatches, 0);
      if (!hercules && std::string(page) == "page2") {
        EXPECT_EQ(read_png(std::string(LSQLAB_SOURCE_DIR) + "/docs/page2-print.png").rgb, actual.rgb)
            << "the README's print-form picture is the program's";
      }
      EXPECT_EQ(actual.palette[0], 0xFFFFFFu) << "white paper";
      EXPECT_EQ(actual.palette[static_cast<size_t>(ink)], 0x000000u) << "black ink";
      EXPECT_GE(drawn.size(), hercules ? 2u : 5u) << "the page draws its colours";
      for (const int k : drawn) {
        if (k == 0)
          continue;
        SCOPED_TRACE("colour " + std::to_string(k));
        const uint32_t print = actual.palette[static_cast<size_t>(k)];
        const double ratio = contrast_on_white(print);
        if (k == grid) {
          EXPECT_GE(ratio, 1.3);
          EXPECT_LE(ratio, 3.0);
          continue;
        }
        EXPECT_GE(ratio, 4.5);
        if (hue(screen[k]) >= 0) {
          EXPECT_NEAR(hue(print), hue(screen[k]), 1.0) << std::hex << print;
        }
      }
    }
    remove_tree(dir);
  }
}

}  // namespace
