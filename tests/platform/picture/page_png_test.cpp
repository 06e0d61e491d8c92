// The page's pictures: real plot pages written in each form on both adapters decode to the
// display memory block by block, in the form's palette with its size, aspect or resolution;
// a page written where an earlier picture of the same name lies ends up under the name with
// the usual permissions and nothing else left; screenshots take the next free number and
// never touch what lies at a taken one.
#include "platform/picture/page_png.h"
#include "platform/host/settings.h"
#include "platform/hardware/video.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "../chart/chart_fixture.h"
#include "app/variant.h"
#include "chart/page.h"
#include "platform/hardware/cp866.h"
#include "png_read.h"
#include "process.h"

namespace {

void write_file(const std::string& path, const std::string& text)
{
  std::FILE* f = std::fopen(path.c_str(), "w");
  ASSERT_NE(f, nullptr) << path;
  std::fputs(text.c_str(), f);
  std::fclose(f);
}

mode_t current_umask()
{
  const mode_t mask = umask(0);
  umask(mask);
  return mask;
}

// Real plot pages drawn by the program's own page composition, read back as colour numbers.
class PagePngForms : public ChartTest {
 protected:
  static Screen drawn_page(bool hercules)
  {
    open_adapter(hercules);
    std::vector<double> g(161), f(161);
    for (size_t i = 0; i < g.size(); ++i) {
      const double x = static_cast<double>(i) / 16.0;
      g[i] = 0.1 + 0.28 * x - 0.018 * x * x;
      f[i] = 0.12 + 0.26 * x - 0.016 * x * x;
    }
    constexpr auto label = cp866(" y = F");
    draw_plot_page(27, 0.0, 10.0, g.data(), f.data(), 160, "x", label.bytes, -1, 13, 12);
    return snap_screen();
  }
};

TEST_F(PagePngForms, BothAdaptersInEachFormDecodeToThePage)
{
  // The raw form gives the 4:3 screen's pixel aspect, the display form square pixels, the
  // print form 300 dpi: 300 / 0.0254 = 11811 pixels per metre (unit 1).
  struct Form {
    bool hercules;
    PageForm form;
    int width, height;
    uint32_t phys_x, phys_y, phys_unit;
  };
  const Form forms[] = {
      {false, PageForm::raw, 640, 350, 48, 35, 0},           {false, PageForm::display, 1920, 1400, 1, 1, 0},
      {false, PageForm::print, 1920, 1400, 11811, 11811, 1}, {true, PageForm::raw, 720, 348, 45, 29, 0},
      {true, PageForm::display, 1440, 1044, 1, 1, 0},        {true, PageForm::print, 1440, 1044, 11811, 11811, 1}};
  const std::string dir = make_temp_dir();
  for (const Form& form : forms) {
    SCOPED_TRACE(std::string(form.hercules ? "hercules " : "ega ") + std::to_string(static_cast<int>(form.form)));
    const Screen page = drawn_page(form.hercules);
    ASSERT_EQ(write_page_png(dir.c_str(), "page.png", form.hercules, form.form), 0);
    const PngImage image = read_png(dir + "/page.png");
    ASSERT_TRUE(image.ok) << image.error;
    ASSERT_TRUE(image.has_palette);
    ASSERT_EQ(image.width, form.width);
    ASSERT_EQ(image.height, form.height);
    const bool print = form.form == PageForm::print;
    const uint32_t* palette_rgb = form.hercules ? (print ? herc_print_palette_rgb : herc_palette_rgb)
                                                : (print ? ega_print_palette_rgb : ega_palette_rgb);
    EXPECT_EQ(image.palette, std::vector<uint32_t>(palette_rgb, palette_rgb + (form.hercules ? 2 : 16)));
    EXPECT_TRUE(image.has_phys);
    EXPECT_EQ(image.phys_x, form.phys_x);
    EXPECT_EQ(image.phys_y, form.phys_y);
    EXPECT_EQ(image.phys_unit, form.phys_unit);
    const int block_x = form.width / page.width;
    const int block_y = form.height / page.height;
    int wrong = 0;
    for (int y = 0; y < image.height; ++y)
      for (int x = 0; x < image.width; ++x) {
        const int want = page.at(x / block_x, y / block_y);
        const int got = image.indices[static_cast<size_t>(y) * image.width + x];
        if (got != want && wrong++ < 8)
          ADD_FAILURE() << "pixel (" << x << "," << y << ") is " << got << ", not " << want;
      }
    EXPECT_EQ(wrong, 0);
  }
  remove_tree(dir);
}

TEST(PngReplace, LaterPageReplacesTheEarlierPicture)
{
  const std::string dir = make_temp_dir();
  const std::string path = dir + "/lsqlab-page1.png";
  video = VideoHardware{};
  video.ega_planes[2][0] = 0x80;     // EGA pixel 0,0 colour 4
  video.herc_memory[0x2000] = 0x01;  // Hercules pixel 7,1 lit
  ASSERT_EQ(write_page_png(dir.c_str(), "lsqlab-page1.png", 0, PageForm::display), 0);
  ASSERT_EQ(write_page_png(dir.c_str(), "lsqlab-page1.png", 1, PageForm::display), 0);
  video = VideoHardware{};

  const PngImage image = read_png(path);
  ASSERT_TRUE(image.ok) << image.error;
  ASSERT_EQ(image.width, 1440);  // the display form: 2 × 3 blocks
  ASSERT_EQ(image.height, 1044);
  EXPECT_EQ(image.rgb[0], 0u);
  for (const int y : {3, 5})
    for (const int x : {14, 15})
      EXPECT_EQ(image.rgb[static_cast<size_t>(y * 1440 + x)], 0xFFFFFFu) << x << "," << y;
  EXPECT_EQ(image.rgb[3 * 1440 + 13], 0u);
  EXPECT_EQ(entries(dir), std::vector<std::string>{"lsqlab-page1.png"}) << "the old picture or a temporary is left";

  struct stat info {};
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0666 & ~current_umask());
  remove_tree(dir);
}

// Shots 1 and 3 exist, 4 is a symlink to a file outside and 5 a directory: the shots written
// take 2, then 6 and 7, and the links, the directory and the earlier shots stay as they were.
TEST(PngShot, TakesTheNextFreeNumberAndTouchesNothingTaken)
{
  const std::string root = make_temp_dir();
  const std::string dir = root + "/shots";
  const std::string outside = root + "/outside";
  ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
  write_file(outside, "someone else's");
  write_file(dir + "/lsqlab-shot-1.png", "shot one");
  write_file(dir + "/lsqlab-shot-3.png", "shot three");
  ASSERT_EQ(symlink(outside.c_str(), (dir + "/lsqlab-shot-4.png").c_str()), 0);
  ASSERT_EQ(mkdir((dir + "/lsqlab-shot-5.png").c_str(), 0755), 0);
  video = VideoHardware{};
  video.herc_memory[0] = 0x80;  // Hercules pixel 0,0 lit

  const char* const expected[] = {"lsqlab-shot-2.png", "lsqlab-shot-6.png", "lsqlab-shot-7.png"};
  for (const char* want : expected) {
    char name[64] = "";
    ASSERT_EQ(write_shot_png(dir.c_str(), 1, PageForm::display, name, sizeof name), 0);
    EXPECT_STREQ(name, want);
    const PngImage image = read_png(dir + "/" + want);
    ASSERT_TRUE(image.ok) << image.error;
    EXPECT_EQ(image.width, 1440);
    EXPECT_EQ(image.rgb[0], 0xFFFFFFu);
    struct stat info {};
    ASSERT_EQ(lstat((dir + "/" + want).c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0666 & ~current_umask());
  }
  video = VideoHardware{};

  EXPECT_EQ(read_file(dir + "/lsqlab-shot-1.png"), "shot one");
  EXPECT_EQ(read_file(dir + "/lsqlab-shot-3.png"), "shot three");
  EXPECT_EQ(read_file(outside), "someone else's");
  char link_target[256] = {};
  ASSERT_GT(readlink((dir + "/lsqlab-shot-4.png").c_str(), link_target, sizeof link_target - 1), 0);
  EXPECT_EQ(std::string(link_target), outside);
  EXPECT_TRUE(std::filesystem::is_directory(dir + "/lsqlab-shot-5.png"));
  EXPECT_TRUE(std::filesystem::is_empty(dir + "/lsqlab-shot-5.png"));
  const std::vector<std::string> all = {"lsqlab-shot-1.png", "lsqlab-shot-2.png", "lsqlab-shot-3.png",
                                        "lsqlab-shot-4.png", "lsqlab-shot-5.png", "lsqlab-shot-6.png",
                                        "lsqlab-shot-7.png"};
  EXPECT_EQ(entries(dir), all) << "a temporary file is left";
  remove_tree(root);
}

// A shot that cannot be written leaves nothing behind and says why.
TEST(PngShot, FailureLeavesNoFile)
{
  const std::string dir = make_temp_dir();
  char name[64] = "";
  EXPECT_EQ(write_shot_png((dir + "/missing").c_str(), 0, PageForm::display, name, sizeof name), ENOENT);
  char small[8] = "";
  EXPECT_EQ(write_shot_png(dir.c_str(), 0, PageForm::display, small, sizeof small), ENAMETOOLONG);
  EXPECT_TRUE(entries(dir).empty());
  remove_tree(dir);
}

}  // namespace
