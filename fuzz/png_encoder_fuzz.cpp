// The PNG encoder on random packed rows: the input chooses the depth, the block scale, the
// size and the rows (runs of a byte, copies of the row above, raw bytes); libpng must decode
// the picture to exactly those pixels, each block one colour.
#include <png.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/picture/png_encoder.h"

namespace {

constexpr uint32_t WIDTH_MAX = 400;
constexpr uint32_t HEIGHT_MAX = 40;
// Sixteen greys: the decoded indices are checked, not their colours.
constexpr uint32_t PALETTE[16] = {0x000000, 0x111111, 0x222222, 0x333333, 0x444444, 0x555555, 0x666666, 0x777777,
                                  0x888888, 0x999999, 0xAAAAAA, 0xBBBBBB, 0xCCCCCC, 0xDDDDDD, 0xEEEEEE, 0xFFFFFF};

struct Input {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  uint8_t next() { return at < size ? data[at++] : 0; }
};

struct Frame {
  std::vector<uint8_t> rows;
  uint32_t row_bytes;
};

const uint8_t* frame_row(void* context, uint32_t y, uint8_t* scratch)
{
  const auto* frame = static_cast<const Frame*>(context);
  const uint8_t* row = frame->rows.data() + size_t{y} * frame->row_bytes;
  if (y % 3 == 1) {  // both ways of giving a row
    std::memcpy(scratch, row, frame->row_bytes);
    return scratch;
  }
  return row;
}

// Each row by its first input byte: a copy of the row above, runs (count, byte) to its end,
// or raw input bytes.
void fill_rows(Input& in, Frame& frame, uint32_t height)
{
  for (uint32_t y = 0; y < height; ++y) {
    uint8_t* row = frame.rows.data() + size_t{y} * frame.row_bytes;
    const uint8_t how = in.next() % 3;
    if (how == 0 && y > 0) {
      std::memcpy(row, row - frame.row_bytes, frame.row_bytes);
      continue;
    }
    for (uint32_t i = 0; i < frame.row_bytes;) {
      if (how == 2) {
        row[i++] = in.next();
        continue;
      }
      const uint32_t count = 1u + in.next();
      const uint8_t value = in.next();
      for (uint32_t k = 0; k < count && i < frame.row_bytes; ++k)
        row[i++] = value;
    }
  }
}

struct Reader {
  const uint8_t* data;
  size_t size;
  size_t at;
};

void read_from_memory(png_structp png, png_bytep out, size_t length)
{
  auto* r = static_cast<Reader*>(png_get_io_ptr(png));
  if (length > r->size - r->at)
    png_error(png, "read past the end");
  std::memcpy(out, r->data + r->at, length);
  r->at += length;
}

uint32_t source_pixel(const Frame& frame, uint32_t depth, uint32_t x, uint32_t y)
{
  const uint32_t per_byte = 8 / depth;
  const uint8_t byte = frame.rows[size_t{y} * frame.row_bytes + x / per_byte];
  return (byte >> (8 - depth * (x % per_byte + 1))) & ((1u << depth) - 1);
}

// Decodes the picture and aborts on any difference from the frame.
void check_decodes_to(const std::vector<uint8_t>& file, const PngPicture& p, const Frame& frame)
{
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  std::vector<uint8_t> row;
  if (setjmp(png_jmpbuf(png)))
    std::abort();  // libpng could not read it
  Reader reader{file.data(), file.size(), 0};
  png_set_read_fn(png, &reader, read_from_memory);
  png_read_info(png, info);
  if (png_get_image_width(png, info) != p.width * p.scale_x ||
      png_get_image_height(png, info) != p.height * p.scale_y ||
      png_get_color_type(png, info) != PNG_COLOR_TYPE_PALETTE || png_get_bit_depth(png, info) != p.depth)
    std::abort();
  png_set_packing(png);
  png_read_update_info(png, info);
  row.resize(png_get_rowbytes(png, info));
  for (uint32_t y = 0; y < p.height * p.scale_y; ++y) {
    png_read_row(png, row.data(), nullptr);
    for (uint32_t x = 0; x < p.width * p.scale_x; ++x)
      if (row[x] != source_pixel(frame, p.depth, x / p.scale_x, y / p.scale_y))
        std::abort();
  }
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  Input in{data, size};
  const uint8_t shape = in.next();
  PngPicture p;
  p.depth = shape & 1 ? 1 : 4;
  p.palette_rgb = PALETTE;
  p.colours = 1u << p.depth;
  p.scale_x = 1 + (shape >> 1) % PNG_SCALE_MAX;
  p.scale_y = 1 + (shape >> 4) % PNG_SCALE_MAX;
  const uint32_t width_low = in.next();
  p.width = 1 + (width_low | uint32_t{in.next()} << 8) % WIDTH_MAX;
  p.height = 1 + in.next() % HEIGHT_MAX;
  Frame frame;
  frame.row_bytes = (p.width * p.depth + 7) / 8;
  frame.rows.assign(size_t{frame.row_bytes} * p.height, 0);
  fill_rows(in, frame, p.height);

  std::vector<uint8_t> file(png_encoded_size_max(p));
  if (file.empty())
    std::abort();  // every picture here is within the limits
  const size_t length = png_encode(p, frame_row, &frame, file.data());
  if (length == 0 || length > file.size())
    std::abort();
  file.resize(length);
  check_decodes_to(file, p, frame);
  return 0;
}
