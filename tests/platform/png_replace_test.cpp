// A page written where an earlier picture of the same name lies: the name ends up holding
// the new picture, with the usual permissions, and nothing else is left in the directory.
#include "platform/png_writer.h"
#include "platform/video.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "png_read.h"
#include "run_program.h"

namespace {

std::vector<std::string> entries(const std::string& dir)
{
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    names.push_back(entry.path().filename().string());
  return names;
}

TEST(PngReplace, LaterPageReplacesTheEarlierPicture)
{
  const std::string dir = make_temp_dir();
  const std::string path = dir + "/lsqlab-page1.png";
  video = VideoHardware{};
  video.ega_planes[2][0] = 0x80;    // EGA pixel 0,0 colour 4
  video.herc_memory[0x2000] = 0x01;  // Hercules pixel 7,1 lit
  ASSERT_EQ(write_page_png(dir.c_str(), "lsqlab-page1.png", 0), 0);
  ASSERT_EQ(write_page_png(dir.c_str(), "lsqlab-page1.png", 1), 0);
  video = VideoHardware{};

  const PngImage image = read_png(path);
  ASSERT_TRUE(image.ok) << image.error;
  EXPECT_EQ(image.width, 720);
  EXPECT_EQ(image.height, 348);
  EXPECT_EQ(image.rgb[0], 0u);
  EXPECT_EQ(image.rgb[720 + 7], 0xFFFFFFu);
  EXPECT_EQ(entries(dir), std::vector<std::string>{"lsqlab-page1.png"}) << "the old picture or a temporary is left";

  const mode_t mask = umask(0);
  umask(mask);
  struct stat info {};
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0666 & ~mask);
  remove_tree(dir);
}

}  // namespace
