// The PNG encoder, decoded back with libpng: every pixel of every block equals its source
// pixel on hostile content (noise, one colour, alternation, rows that all differ, the widest
// runs, odd widths) at both depths and many block scales; the chunks' palette and pHYs as
// given; and the pictures it refuses.
#include "platform/picture/png_encoder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "png_read.h"
#include "temp_root.h"

namespace {

// A source held as packed rows, handed to the encoder either in place or copied into
// its scratch rows (the two ways a caller can give them).
struct PackedFrame {
  PngPicture picture;
  std::vector<uint8_t> indices;  // width × height colour numbers, the expected pixels
  std::vector<uint8_t> rows;     // the same packed at the picture's depth
  uint32_t row_bytes = 0;
};

PackedFrame pack(const PngPicture& picture, std::vector<uint8_t> indices)
{
  PackedFrame f{picture, std::move(indices), {}, (picture.width * picture.depth + 7) / 8};
  f.rows.assign(size_t{f.row_bytes} * picture.height, 0);
  const uint32_t per_byte = 8 / picture.depth;
  for (uint32_t y = 0; y < picture.height; ++y)
    for (uint32_t x = 0; x < picture.width; ++x) {
      const uint32_t shift = 8 - picture.depth * (x % per_byte + 1);
      f.rows[y * f.row_bytes + x / per_byte] |= static_cast<uint8_t>(f.indices[y * picture.width + x] << shift);
    }
  return f;
}

const uint8_t* row_in_place(void* context, uint32_t y, uint8_t*)
{
  const auto* f = static_cast<const PackedFrame*>(context);
  return f->rows.data() + size_t{y} * f->row_bytes;
}

// Copies into the scratch row and spoils the other one, which the encoder no longer needs.
const uint8_t* row_into_scratch(void* context, uint32_t y, uint8_t* scratch)
{
  const auto* f = static_cast<const PackedFrame*>(context);
  std::memcpy(scratch, f->rows.data() + size_t{y} * f->row_bytes, f->row_bytes);
  return scratch;
}

PngImage encode_and_read(const PackedFrame& f, PngRowSource source)
{
  const size_t capacity = png_encoded_size_max(f.picture);
  std::vector<uint8_t> out(capacity + 64, 0xA5);
  const size_t length = png_encode(f.picture, source, const_cast<PackedFrame*>(&f), out.data());
  EXPECT_GT(length, 0u);
  EXPECT_LE(length, capacity);
  for (size_t i = capacity; i < out.size(); ++i)
    if (out[i] != 0xA5) {
      ADD_FAILURE() << "written beyond the bound at " << i;
      break;
    }
  static const std::string dir = make_temp_dir();
  const std::string path = dir + "/picture.png";
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(length));
  return read_png(path);
}

// Every decoded pixel against the source pixel its block stands for.
void expect_blocks_equal_frame(const PngImage& image, const PackedFrame& f)
{
  const PngPicture& p = f.picture;
  ASSERT_TRUE(image.ok) << image.error;
  ASSERT_TRUE(image.has_palette);
  ASSERT_EQ(image.width, static_cast<int>(p.width * p.scale_x));
  ASSERT_EQ(image.height, static_cast<int>(p.height * p.scale_y));
  ASSERT_EQ(image.palette, std::vector<uint32_t>(p.palette_rgb, p.palette_rgb + p.colours));
  EXPECT_TRUE(image.has_phys);
  EXPECT_EQ(image.phys_x, p.phys_x);
  EXPECT_EQ(image.phys_y, p.phys_y);
  EXPECT_EQ(image.phys_unit, 0);
  int wrong = 0;
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) {
      const uint8_t want = f.indices[(y / p.scale_y) * p.width + x / p.scale_x];
      const uint8_t got = image.indices[static_cast<size_t>(y) * image.width + x];
      if (got != want && wrong++ < 8)
        ADD_FAILURE() << "pixel (" << x << "," << y << ") is " << int{got} << ", not " << int{want};
    }
  EXPECT_EQ(wrong, 0);
}

// Distinct entries (the first two for depth 1) and an aspect of no screen's: the chunks must
// carry what the caller gave.
constexpr uint32_t TEST_PALETTE[16] = {0x000000, 0xFFFFFF, 0x102030, 0x405060, 0x708090, 0xA0B0C0, 0xD0E0F0, 0x0F1E2D,
                                       0x3C4B5A, 0x697887, 0x96A5B4, 0xC3D2E1, 0xF00F00, 0x00F00F, 0x0F00F0, 0x123456};

PngPicture picture_of(uint32_t width, uint32_t height, uint32_t depth, uint32_t scale_x, uint32_t scale_y)
{
  PngPicture p;
  p.depth = depth;
  p.palette_rgb = TEST_PALETTE;
  p.colours = depth == 1 ? 2 : 16;
  p.phys_x = 5;
  p.phys_y = 7;
  p.width = width;
  p.height = height;
  p.scale_x = scale_x;
  p.scale_y = scale_y;
  return p;
}

enum class Content {
  noise,
  one_colour,
  alternating_columns,
  checkerboard,
  every_row_new,
  widest_runs,
  repeats_and_noise
};

std::vector<uint8_t> content(Content kind, const PngPicture& p, uint32_t seed)
{
  std::mt19937 random(seed);
  const uint32_t colours = p.colours;
  std::vector<uint8_t> px(size_t{p.width} * p.height);
  for (uint32_t y = 0; y < p.height; ++y) {
    const bool repeat = y > 0 && random() % 2 == 0;
    for (uint32_t x = 0; x < p.width; ++x) {
      uint32_t c = 0;
      switch (kind) {
        case Content::noise: c = static_cast<uint32_t>(random() % colours); break;
        case Content::one_colour: c = colours - 1; break;
        case Content::alternating_columns: c = x % 2 ? colours - 1 : 0; break;
        case Content::checkerboard: c = (x + y) % 2 ? colours - 1 : 0; break;
        case Content::every_row_new: c = (y + x / 7) % colours; break;
        case Content::widest_runs: c = y % colours; break;
        case Content::repeats_and_noise:
          c = repeat ? px[(y - 1) * p.width + x] : static_cast<uint32_t>(random() % colours);
          break;
      }
      px[y * p.width + x] = static_cast<uint8_t>(c);
    }
  }
  return px;
}

TEST(PngEncoder, HostileContentDecodesToTheSameBlocks)
{
  struct Size {
    uint32_t width, height, depth, scale_x, scale_y;
  };
  const Size sizes[] = {
      {640, 350, 4, 1, 1},
      {640, 350, 4, 3, 4},
      {720, 348, 1, 1, 1},
      {720, 348, 1, 2, 3},
      {1, 1, 4, 1, 1},
      {1, 5, 1, 1, 1},
      {3, 7, 4, 3, 4},
      {13, 6, 1, 2, 3},
      {9, 4, 1, 8, 8},
      {5, 3, 4, 7, 2},
      {1024, 3, 4, 8, 1},
      {8192, 2, 1, 1, 2},
      // A run of 259 bytes and a row copy of 259: one match longer than the longest, short of two.
      {520, 3, 4, 1, 1},
      {516, 2, 4, 1, 2},
  };
  const Content kinds[] = {
      Content::noise,         Content::one_colour,  Content::alternating_columns, Content::checkerboard,
      Content::every_row_new, Content::widest_runs, Content::repeats_and_noise};
  uint32_t seed = 1;
  for (const Size& s : sizes)
    for (const Content kind : kinds) {
      const PngPicture p = picture_of(s.width, s.height, s.depth, s.scale_x, s.scale_y);
      const PackedFrame f = pack(p, content(kind, p, seed++));
      SCOPED_TRACE(std::to_string(s.width) + "x" + std::to_string(s.height) + " depth " + std::to_string(s.depth) +
                   " scale " + std::to_string(s.scale_x) + "x" + std::to_string(s.scale_y) + " content " +
                   std::to_string(static_cast<int>(kind)));
      expect_blocks_equal_frame(encode_and_read(f, seed % 2 ? row_in_place : row_into_scratch), f);
    }
}

TEST(PngEncoder, RefusesPicturesBeyondItsLimits)
{
  const PngPicture good = picture_of(640, 350, 4, 3, 4);
  PngPicture cases[9] = {good, good, good, good, good, good, good, good, good};
  cases[0].depth = 2;
  cases[1].scale_x = 0;
  cases[2].scale_y = PNG_SCALE_MAX + 1;
  cases[3].width = PNG_SOURCE_ROW_BYTES_MAX * 2 + 1;
  cases[4].colours = 17;
  cases[5].height = 0;
  cases[6].palette_rgb = nullptr;
  cases[7] = picture_of(PNG_SOURCE_ROW_BYTES_MAX * 8 + 1, 2, 1, 1, 1);
  cases[8] = picture_of(PNG_IMAGE_ROW_BYTES_MAX / 8 * 2 + 1, 2, 4, 8, 1);  // scaled row one byte too long
  uint8_t out[64] = {};
  for (const PngPicture& p : cases) {
    EXPECT_EQ(png_encoded_size_max(p), 0u);
    EXPECT_EQ(png_encode(p, row_in_place, nullptr, out), 0u);
  }
}

}  // namespace
