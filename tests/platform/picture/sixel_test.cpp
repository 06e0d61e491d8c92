// The sixel encoder, decoded by libsixel's sixel2png: every pixel of the picture is the colour
// of the source pixel under its centre at sizes that do and do not fill the last band, scaled up and
// down; a band of one colour costs a few bytes; pictures beyond the limits send nothing.
#include "platform/picture/sixel.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/picture/visible_page.h"
#include "terminal_pictures.h"

namespace {

void append(void* context, const char* bytes, size_t length)
{
  static_cast<std::string*>(context)->append(bytes, length);
}

std::string encode(const SixelPicture& picture)
{
  std::string out;
  EXPECT_TRUE(sixel_encode(picture, append, &out));
  return out;
}

TEST(Sixel, EveryPixelIsTheNearestSourcePixelsColour)
{
  struct Size {
    uint32_t width, height, out_width, out_height, colours;
  };
  const Size sizes[] = {
      {7, 5, 23, 17, 16},    // scaled up, the last band two rows
      {40, 30, 13, 11, 16},  // scaled down
      {16, 12, 16, 12, 16},  // as it is, whole bands
      {9, 9, 31, 1, 2},      // one row: a band of one
  };
  std::mt19937 random(28);
  for (const Size& size : sizes) {
    SCOPED_TRACE(std::to_string(size.out_width) + " x " + std::to_string(size.out_height));
    std::vector<uint8_t> indices(size.width * size.height);
    for (uint8_t& index : indices)
      index = static_cast<uint8_t>(random() % size.colours);
    SixelPicture picture;
    picture.indices = indices.data();
    picture.width = size.width;
    picture.height = size.height;
    picture.palette_rgb = size.colours == 2 ? herc_palette_rgb : ega_palette_rgb;
    picture.colours = size.colours;
    picture.out_width = size.out_width;
    picture.out_height = size.out_height;
    const PngImage shown = decode_sixel(encode(picture));
    ASSERT_TRUE(shown.ok) << shown.error;
    ASSERT_EQ(shown.width, static_cast<int>(size.out_width));
    ASSERT_EQ(shown.height, static_cast<int>(size.out_height));
    int mismatches = 0;
    for (uint32_t y = 0; y < size.out_height; ++y)
      for (uint32_t x = 0; x < size.out_width; ++x) {
        // The source pixel under the centre of the picture's pixel.
        const uint32_t source = ((2 * y + 1) * size.height / (2 * size.out_height)) * size.width +
                                (2 * x + 1) * size.width / (2 * size.out_width);
        const uint32_t want = picture.palette_rgb[indices[source]];
        const uint32_t got = shown.rgb[y * size.out_width + x];
        for (const int shift : {16, 8, 0})  // per cent of each primary: within 2 of 255
          if (std::abs(static_cast<int>((got >> shift) & 0xFF) - static_cast<int>((want >> shift) & 0xFF)) > 2)
            ++mismatches;
      }
    EXPECT_EQ(mismatches, 0);
  }
}

// A wide picture of one colour and a few dots: the colour goes across each band as one repeat,
// and each dot's colour only as far as its dot.
TEST(Sixel, RunsAndColoursEndingEarlyCostFewBytes)
{
  std::vector<uint8_t> indices(1000 * 12, 1);
  indices[3] = 4;         // a red dot near the start of the first band
  indices[6 * 1000] = 2;  // a green one at the start of the second
  SixelPicture picture;
  picture.indices = indices.data();
  picture.width = 1000;
  picture.height = 12;
  picture.palette_rgb = ega_palette_rgb;
  picture.colours = 16;
  picture.out_width = 1000;
  picture.out_height = 12;
  const std::string sixel = encode(picture);
  const size_t bands = sixel.find("#1!1000~");
  ASSERT_NE(bands, std::string::npos) << sixel;
  // Each band: its commonest colour across, then the dot's colour up to the dot.
  EXPECT_EQ(sixel.substr(bands), "#1!1000~$#4???@-#1!1000~$#2@\x1b\\");
}

TEST(Sixel, PicturesBeyondTheLimitsSendNothing)
{
  const uint8_t indices[4] = {};
  SixelPicture good;
  good.indices = indices;
  good.width = 2;
  good.height = 2;
  good.palette_rgb = ega_palette_rgb;
  good.colours = 16;
  good.out_width = 2;
  good.out_height = 2;
  SixelPicture cases[5] = {good, good, good, good, good};
  cases[0].out_width = 0;
  cases[1].out_height = SIXEL_WIDTH_MAX + 1;
  cases[2].colours = SIXEL_COLOURS_MAX + 1;
  cases[3].indices = nullptr;
  cases[4].width = 0;
  for (const SixelPicture& picture : cases) {
    std::string out;
    EXPECT_FALSE(sixel_encode(picture, append, &out));
    EXPECT_TRUE(out.empty());
  }
}

}  // namespace
