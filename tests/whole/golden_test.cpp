// Every page of a headless run, on both adapters and in both picture forms, against the
// golden pictures of tests/golden (raw form) by decoded pixels: a display-form block must be
// one colour, the golden's pixel. A mismatch leaves NAME-ACTUAL.png and NAME-DIFF.png in the
// test's directory and names the first differing pixel.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "png_read.h"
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

}  // namespace
