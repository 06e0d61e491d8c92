// Page 0 of the emulated display memory as palette indices and as a PNG file: the rows
// packed straight from the display memory, encoded into one buffer, placed with one write.
#include "platform/picture/page_png.h"

#include "platform/picture/png_encoder.h"
#include "platform/host/c_heap.h"
#include "platform/host/safe_file.h"

#include <errno.h>

#include <array>
#include <cerrno>
#include <bit>
#include <cstring>

namespace {

// Pixels per unit along x and y that make a raw page fill a 4:3 screen (unit unknown):
// EGA 640 × 350 → 48:35, Hercules 720 × 348 → 45:29.
constexpr uint32_t EGA_ASPECT_X = 48, EGA_ASPECT_Y = 35;
constexpr uint32_t HERC_ASPECT_X = 45, HERC_ASPECT_Y = 29;
// The print form at 300 dpi (11811 pixels per metre), so a word processor places the EGA
// page's 1920 pixels at about 16 cm.
constexpr uint32_t PRINT_PIXELS_PER_METRE = 11811;
constexpr uint32_t PNG_UNIT_METRE = 1;
// Display-form blocks: the whole-pixel ratio nearest each adapter's pixel on a 4:3 screen.
constexpr uint32_t EGA_BLOCK_X = 3, EGA_BLOCK_Y = 4;
constexpr uint32_t HERC_BLOCK_X = 2, HERC_BLOCK_Y = 3;

// Byte b of a plane (8 pixels, bit 7 first) spread out: pixel i's bit moved to bit 0 of
// nibble i counted from the top (two indices a byte, the first in the high nibble, as PNG
// packs depth 4).
constexpr std::array<uint32_t, 256> make_nibble_spread()
{
  std::array<uint32_t, 256> table{};
  for (uint32_t b = 0; b < 256; ++b)
    for (uint32_t i = 0; i < 8; ++i)
      table[b] |= ((b >> (7 - i)) & 1) << (28 - 4 * i);
  return table;
}
constexpr std::array<uint32_t, 256> nibble_spread = make_nibble_spread();
static_assert(std::endian::native == std::endian::little, "the packed rows are byte-swapped from little-endian words");

// Hercules rows already are PNG rows of depth 1: handed over where they lie.
const uint8_t* herc_png_row(void*, uint32_t y, uint8_t*) { return video.herc_memory + page0_row_start(HERC_LAYOUT, y); }

// EGA row y as a PNG row of depth 4: 8 pixels from the four planes give 4 bytes. Started on a
// cache line: the speed of its loop otherwise follows where the linker happens to place it.
__attribute__((aligned(64))) const uint8_t* ega_png_row(void*, uint32_t y, uint8_t* scratch)
{
  // The plane addresses held in locals: stores into scratch could otherwise alias them.
  const uint32_t row = page0_row_start(EGA_LAYOUT, y);
  const uint8_t* plane0 = video.ega_planes[0] + row;
  const uint8_t* plane1 = video.ega_planes[1] + row;
  const uint8_t* plane2 = video.ega_planes[2] + row;
  const uint8_t* plane3 = video.ega_planes[3] + row;
  for (uint32_t column = 0; column < EGA_LAYOUT.bytes_per_row; ++column) {
    const uint32_t packed = nibble_spread[plane0[column]] | nibble_spread[plane1[column]] << 1 |
                            nibble_spread[plane2[column]] << 2 | nibble_spread[plane3[column]] << 3;
    const uint32_t first_pixels_first = __builtin_bswap32(packed);  // PNG rows are big-endian
    std::memcpy(scratch + 4 * column, &first_pixels_first, 4);
  }
  return scratch;
}

struct PagePngState {
  // The encoder's output, allocated at the first picture at the size of the largest picture of
  // either adapter in either form, null before: later pictures reuse it, and only the memory a
  // picture fills is touched.
  uint8_t* out = nullptr;
};

PagePngState page_png;

uint8_t* picture_buffer()
{
  if (!page_png.out) {
    size_t largest = 0;
    for (const int hercules : {0, 1})
      for (const PageForm form : {PageForm::raw, PageForm::display}) {
        const PngPicture picture = page_form_picture(static_cast<int16_t>(hercules), form);
        const size_t size = png_encoded_size_max(picture);
        largest = size > largest ? size : largest;
      }
    page_png.out = static_cast<uint8_t*>(c_heap_alloc(CHeapUse::page_picture, largest));
  }
  return page_png.out;
}

// What a picture file holds: the page of an adapter in a form.
struct PageInForm {
  int16_t hercules = 0;
  PageForm form = PageForm::display;
};

// The page encoded in its form and written whole; content points to a PageInForm.
bool put_page_png(int fd, const void* content)
{
  const PageInForm& page = *static_cast<const PageInForm*>(content);
  size_t length = 0;
  const uint8_t* png = encode_page_png(page.hercules, page.form, &length);
  return png && write_whole(fd, png, length);
}

// The page's shape and the adapter's palette: the frame buffer as it is, or in blocks.
PngPicture page_shape(int16_t hercules, bool in_blocks)
{
  PngPicture p;
  p.width = static_cast<uint32_t>(page_width(hercules));
  p.height = static_cast<uint32_t>(page_height(hercules));
  p.depth = hercules ? 1 : 4;
  p.palette_rgb = hercules ? herc_palette_rgb : ega_palette_rgb;
  p.colours = hercules ? 2 : 16;
  if (in_blocks) {
    p.scale_x = hercules ? HERC_BLOCK_X : EGA_BLOCK_X;
    p.scale_y = hercules ? HERC_BLOCK_Y : EGA_BLOCK_Y;
    return p;  // square pixels: pHYs 1:1
  }
  p.phys_x = hercules ? HERC_ASPECT_X : EGA_ASPECT_X;
  p.phys_y = hercules ? HERC_ASPECT_Y : EGA_ASPECT_Y;
  return p;
}

}  // namespace

PngRowSource page_png_rows(int16_t hercules) { return hercules ? herc_png_row : ega_png_row; }

PngPicture page_form_picture(int16_t hercules, PageForm form)
{
  PngPicture picture = page_shape(hercules, form != PageForm::raw);
  if (form == PageForm::print) {
    picture.palette_rgb = hercules ? herc_print_palette_rgb : ega_print_palette_rgb;
    picture.phys_x = picture.phys_y = PRINT_PIXELS_PER_METRE;
    picture.phys_unit = PNG_UNIT_METRE;
  }
  return picture;
}

const uint8_t* encode_page_png(int16_t hercules, PageForm form, size_t* length)
{
  uint8_t* out = picture_buffer();
  if (!out) {
    errno = ENOMEM;
    return nullptr;
  }
  *length = png_encode(page_form_picture(hercules, form), page_png_rows(hercules), nullptr, out);
  return out;
}

int write_page_png(const char* dir, const char* name, int16_t hercules, PageForm form)
{
  const PageInForm page{hercules, form};
  return replace_file(dir, name, put_page_png, &page);
}

int write_shot_png(const char* dir, int16_t hercules, PageForm form, char* name, size_t name_size)
{
  const PageInForm page{hercules, form};
  return add_numbered_file(dir, SHOT_PICTURE_STEM, SHOT_PICTURE_SUFFIX, put_page_png, &page, name, name_size);
}
