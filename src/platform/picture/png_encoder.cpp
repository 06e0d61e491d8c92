// Palette PNG of packed rows: one fixed-Huffman deflate block of literals, runs (distance 1)
// and copies from the row above (distance = filtered row length); the checksums from
// libdeflate (CRC-32, Adler-32) and zlib (the Adler-32 of repeated rows).
#include "platform/picture/png_encoder.h"

#ifdef __EMSCRIPTEN__
#include "platform/picture/portable_checksums.h"  // the browser build has neither library
#else
#include <libdeflate.h>
#include <zlib.h>
#endif

#include <array>
#include <bit>
#include <cstring>

namespace {

// {=== Checksums ===

// The three checksums under names of their own: libdeflate's CRC-32 and Adler-32 and zlib's
// combining of two Adler-32 sums in the native build, the portable ones in the browser's.

uint32_t chunk_crc32(const void* bytes, size_t count)
{
#ifdef __EMSCRIPTEN__
  return portable_checksums::crc32(0, bytes, count);
#else
  return libdeflate_crc32(0, bytes, count);
#endif
}

uint32_t stream_adler32(uint32_t adler, const void* bytes, size_t count)
{
#ifdef __EMSCRIPTEN__
  return portable_checksums::adler32(adler, bytes, count);
#else
  return libdeflate_adler32(adler, bytes, count);
#endif
}

// The Adler-32 of two pieces from their sums, the second piece second_length bytes long.
uint32_t adler32_of_both(uint32_t first, uint32_t second, size_t second_length)
{
#ifdef __EMSCRIPTEN__
  return portable_checksums::adler32_combine(first, second, second_length);
#else
  return static_cast<uint32_t>(adler32_combine(first, second, static_cast<z_off_t>(second_length)));
#endif
}

// }===

// {=== Format constants ===

constexpr uint8_t PNG_SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr uint32_t PNG_COLOUR_TYPE_PALETTE = 3;
constexpr uint32_t CHUNK_OVERHEAD_BYTES = 12;  // length, type, CRC
// Signature, IHDR, PLTE (without its entries), pHYs, IDAT (without its data), IEND.
constexpr uint32_t FIXED_CHUNKS_BYTES = 8 + (CHUNK_OVERHEAD_BYTES + 13) + CHUNK_OVERHEAD_BYTES +
                                        (CHUNK_OVERHEAD_BYTES + 9) + CHUNK_OVERHEAD_BYTES + CHUNK_OVERHEAD_BYTES;
constexpr uint32_t ZLIB_WRAPPER_BYTES = 2 + 4;  // header, Adler-32
constexpr uint32_t EXPAND_SLACK_BYTES = 8;      // expansion stores 8 bytes for each source byte

constexpr uint32_t MATCH_MIN = 3;
constexpr uint32_t MATCH_MAX = 258;
constexpr uint32_t DISTANCE_MAX = 32768;
constexpr uint32_t FILTER_NONE = 0;

// }===

// {=== Fixed Huffman codes ===

// A code as the bit writer sends it: Huffman bits already reversed (deflate sends them
// first bit first into the low end), any extra bits above them.
struct Code {
  uint32_t bits = 0;
  uint32_t count = 0;
};

constexpr uint32_t reversed(uint32_t value, uint32_t count)
{
  uint32_t out = 0;
  for (uint32_t i = 0; i < count; ++i)
    out |= ((value >> i) & 1) << (count - 1 - i);
  return out;
}

// The fixed literal/length code of deflate for symbols 0 … 287.
constexpr Code fixed_literal(uint32_t symbol)
{
  if (symbol < 144)
    return {reversed(0x30 + symbol, 8), 8};
  if (symbol < 256)
    return {reversed(0x190 + symbol - 144, 9), 9};
  if (symbol < 280)
    return {reversed(symbol - 256, 7), 7};
  return {reversed(0xC0 + symbol - 280, 8), 8};
}

// clang-format off
constexpr uint16_t LENGTH_BASE[29] = {
  3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15, 17, 19, 23, 27, 31,
  35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258,
};
constexpr uint8_t LENGTH_EXTRA[29] = {
  0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2,
  3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0,
};
constexpr uint16_t DISTANCE_BASE[30] = {
  1, 2, 3, 4, 5, 7, 9, 13, 17, 25, 33, 49, 65, 97, 129, 193,
  257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577,
};
constexpr uint8_t DISTANCE_EXTRA[30] = {
  0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6,
  7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13,
};
// clang-format on

constexpr std::array<Code, 256> make_literal_codes()
{
  std::array<Code, 256> table{};
  for (uint32_t b = 0; b < 256; ++b)
    table[b] = fixed_literal(b);
  return table;
}

// Length symbol and its extra bits for every match length 3 … 258 (index = length).
constexpr std::array<Code, MATCH_MAX + 1> make_length_codes()
{
  std::array<Code, MATCH_MAX + 1> table{};
  uint32_t symbol = 0;
  for (uint32_t length = MATCH_MIN; length <= MATCH_MAX; ++length) {
    while (symbol + 1 < 29 && LENGTH_BASE[symbol + 1] <= length)
      ++symbol;
    const Code huffman = fixed_literal(257 + symbol);
    table[length] = {huffman.bits | (length - LENGTH_BASE[symbol]) << huffman.count,
                     huffman.count + LENGTH_EXTRA[symbol]};
  }
  return table;
}

constexpr std::array<Code, 256> literal_codes = make_literal_codes();
constexpr std::array<Code, MATCH_MAX + 1> length_codes = make_length_codes();
constexpr Code END_OF_BLOCK = fixed_literal(256);

// Distance symbol (five fixed bits) and its extra bits; distance 1 … 32768.
Code distance_code(uint32_t distance)
{
  uint32_t symbol = 0;
  while (symbol + 1 < 30 && DISTANCE_BASE[symbol + 1] <= distance)
    ++symbol;
  return {reversed(symbol, 5) | (distance - DISTANCE_BASE[symbol]) << 5, 5u + DISTANCE_EXTRA[symbol]};
}

// }===

// {=== Deflate of rows ===

// Deflate's bit stream: bits fill a word from the low end; whole bytes go out after each
// code with one 8-byte store, whose excess lands where the Adler-32, the CRC and IEND follow.
struct BitWriter {
  uint8_t* out = nullptr;
  uint64_t bits = 0;   // pending bits, fewer than 8 between codes
  uint32_t count = 0;  // how many
};

inline void put_bits(BitWriter& w, uint64_t bits, uint32_t count)
{
  w.bits |= bits << w.count;
  w.count += count;
  std::memcpy(w.out, &w.bits, 8);
  w.out += w.count >> 3;
  w.bits >>= w.count & ~7u;
  w.count &= 7;
}

// The encoder's state across rows.
struct Deflate {
  BitWriter w;
  int32_t last_byte = -1;  // the byte sent last, -1 before the first
  Code run_distance;       // distance 1
  Code row_distance;       // distance of the row above
};

// A copy of length bytes from distance back, as matches of at most 258 (none below 3).
void put_copy(Deflate& d, uint32_t length, Code distance)
{
  while (length > 0) {
    uint32_t part = length < MATCH_MAX ? length : MATCH_MAX;
    if (length - part != 0 && length - part < MATCH_MIN)
      part = length - MATCH_MIN;
    const Code& len = length_codes[part];
    put_bits(d.w, len.bits | uint64_t{distance.bits} << len.count, len.count + distance.count);
    length -= part;
  }
}

// How many bytes from p on (n at most) equal b, a word at a time.
size_t run_length(const uint8_t* p, size_t n, uint8_t b)
{
  const uint64_t pattern = uint64_t{b} * 0x0101010101010101u;
  size_t r = 0;
  for (; r + 8 <= n; r += 8) {
    uint64_t word;
    std::memcpy(&word, p + r, 8);
    if (word != pattern)
      return r + static_cast<size_t>(std::countr_zero(word ^ pattern)) / 8;
  }
  while (r < n && p[r] == b)
    ++r;
  return r;
}

// How many bytes from a on (n at most) equal those from b on, a word at a time.
size_t common_length(const uint8_t* a, const uint8_t* b, size_t n)
{
  size_t r = 0;
  for (; r + 8 <= n; r += 8) {
    uint64_t x, y;
    std::memcpy(&x, a + r, 8);
    std::memcpy(&y, b + r, 8);
    if (x != y)
      return r + static_cast<size_t>(std::countr_zero(x ^ y)) / 8;
  }
  while (r < n && a[r] == b[r])
    ++r;
  return r;
}

// A filtered row that differs from the one above (none for the first row): each stretch
// equal to the row above, or each run of the byte sent last, whichever is longer, as one
// copy; the rest as literals.
void put_row(Deflate& d, const uint8_t* row, const uint8_t* above, size_t n)
{
  size_t i = 0;
  while (i < n) {
    const uint8_t b = row[i];
    const size_t run = b == d.last_byte ? run_length(row + i, n - i, b) : 0;
    const size_t same = above ? common_length(row + i, above + i, n - i) : 0;
    if (same >= MATCH_MIN && same >= run) {
      put_copy(d, static_cast<uint32_t>(same), d.row_distance);
      i += same;
      d.last_byte = row[i - 1];
      continue;
    }
    if (run >= MATCH_MIN) {
      put_copy(d, static_cast<uint32_t>(run), d.run_distance);
      i += run;
      continue;
    }
    put_bits(d.w, literal_codes[b].bits, literal_codes[b].count);
    d.last_byte = b;
    ++i;
  }
}

// }===

// {=== Block expansion ===

// Each source byte (two pixels at depth 4, eight at depth 1) widened scale times gives
// exactly scale picture bytes: the table holds them for every byte value.
void make_expansion(uint32_t depth, uint32_t scale, uint8_t table[256][PNG_SCALE_MAX])
{
  const uint32_t pixels = 8 / depth;
  const uint32_t mask = (1u << depth) - 1;
  for (uint32_t b = 0; b < 256; ++b) {
    std::memset(table[b], 0, PNG_SCALE_MAX);
    for (uint32_t out = 0; out < pixels * scale; ++out) {
      const uint32_t source = out / scale;
      const uint32_t pixel = (b >> (8 - depth * (source + 1))) & mask;
      const uint32_t bit = 8 - depth * (out % pixels + 1);
      table[b][out / pixels] = static_cast<uint8_t>(table[b][out / pixels] | pixel << bit);
    }
  }
}

void expand_row(const uint8_t* source, uint32_t source_bytes, uint32_t scale, const uint8_t table[256][PNG_SCALE_MAX],
                uint8_t* out)
{
  if (scale == 1) {
    std::memcpy(out, source, source_bytes);
    return;
  }
  for (uint32_t i = 0; i < source_bytes; ++i, out += scale)
    std::memcpy(out, table[source[i]], 8);  // the next byte's store overwrites the excess
}

// }===

// {=== PNG chunks and image data ===

uint32_t source_row_bytes(const PngPicture& p) { return (p.width * p.depth + 7) / 8; }
uint32_t image_row_bytes(const PngPicture& p) { return (p.width * p.scale_x * p.depth + 7) / 8; }

bool within_limits(const PngPicture& p)
{
  return (p.depth == 1 || p.depth == 4) && p.width >= 1 && p.height >= 1 && p.height <= (1u << 24) && p.scale_x >= 1 &&
         p.scale_x <= PNG_SCALE_MAX && p.scale_y >= 1 && p.scale_y <= PNG_SCALE_MAX &&
         p.width <= PNG_SOURCE_ROW_BYTES_MAX * (8 / p.depth) &&
         source_row_bytes(p) * p.scale_x <= PNG_IMAGE_ROW_BYTES_MAX && p.palette_rgb && p.colours >= 1 &&
         p.colours <= (1u << p.depth);
}

uint8_t* put_u32(uint8_t* p, uint32_t value)
{
  p[0] = static_cast<uint8_t>(value >> 24);
  p[1] = static_cast<uint8_t>(value >> 16);
  p[2] = static_cast<uint8_t>(value >> 8);
  p[3] = static_cast<uint8_t>(value);
  return p + 4;
}

// A chunk whose data already sits after its 8-byte head at p: fills in the head, adds the CRC.
uint8_t* close_chunk(uint8_t* p, const char* type, size_t length)
{
  put_u32(p, static_cast<uint32_t>(length));
  std::memcpy(p + 4, type, 4);
  return put_u32(p + 8 + length, chunk_crc32(p + 4, length + 4));
}

uint8_t* put_header_chunks(const PngPicture& picture, uint8_t* p)
{
  std::memcpy(p, PNG_SIGNATURE, 8);
  p += 8;
  uint8_t* data = put_u32(put_u32(p + 8, picture.width * picture.scale_x), picture.height * picture.scale_y);
  const uint8_t ihdr_tail[5] = {static_cast<uint8_t>(picture.depth), PNG_COLOUR_TYPE_PALETTE, 0, 0, 0};
  std::memcpy(data, ihdr_tail, 5);
  p = close_chunk(p, "IHDR", 13);
  data = p + 8;
  for (uint32_t i = 0; i < picture.colours; ++i, data += 3) {
    const uint32_t rgb = picture.palette_rgb[i];
    data[0] = static_cast<uint8_t>(rgb >> 16);
    data[1] = static_cast<uint8_t>(rgb >> 8);
    data[2] = static_cast<uint8_t>(rgb);
  }
  p = close_chunk(p, "PLTE", 3 * picture.colours);
  data = put_u32(put_u32(p + 8, picture.phys_x), picture.phys_y);
  *data = static_cast<uint8_t>(picture.phys_unit);
  return close_chunk(p, "pHYs", 9);
}

// The zlib stream of the filtered rows from out on; returns its end.
uint8_t* put_image_data(const PngPicture& picture, PngRowSource rows, void* context, uint8_t* out)
{
  uint8_t scratch[2][PNG_SOURCE_ROW_BYTES_MAX];
  // This row and the one above, each wholly written before it is read; zeroed all the same,
  // so that no path can read an unset byte.
  uint8_t lines[2][1 + PNG_IMAGE_ROW_BYTES_MAX + EXPAND_SLACK_BYTES] = {};
  uint8_t expansion[256][PNG_SCALE_MAX];
  if (picture.scale_x > 1)
    make_expansion(picture.depth, picture.scale_x, expansion);
  const uint32_t source_bytes = source_row_bytes(picture);
  const uint32_t filtered_bytes = 1 + image_row_bytes(picture);
  const bool row_copies = filtered_bytes >= MATCH_MIN && filtered_bytes <= DISTANCE_MAX;

  out[0] = 0x78;  // deflate, 32 KiB window
  out[1] = 0x01;  // fastest, no dictionary; header check bits
  Deflate d;
  d.w.out = out + 2;
  d.run_distance = distance_code(1);
  d.row_distance = distance_code(row_copies ? filtered_bytes : 1);
  put_bits(d.w, 1 | 1 << 1, 3);  // the final block, fixed codes

  lines[0][0] = lines[1][0] = FILTER_NONE;
  // Each distinct row summed once (libdeflate's vector Adler-32), its repeats added by zlib's combine.
  constexpr uint32_t adler_start = 1;
  uint32_t adler = adler_start;
  uint32_t line_adler = adler_start;
  const uint8_t* source_above = nullptr;
  const uint8_t* line_above = nullptr;  // the row before, once there is one
  uint8_t* line = lines[1];
  for (uint32_t y = 0; y < picture.height; ++y) {
    const uint8_t* source = rows(context, y, scratch[y & 1]);
    const bool same = source_above && std::memcmp(source, source_above, source_bytes) == 0;
    if (!same) {
      line_above = source_above ? line : nullptr;
      line = line == lines[0] ? lines[1] : lines[0];
      expand_row(source, source_bytes, picture.scale_x, expansion, line + 1);
      line_adler = stream_adler32(adler_start, line, filtered_bytes);
    }
    for (uint32_t copy = 0; copy < picture.scale_y; ++copy) {
      const bool repeat = same || copy > 0;
      if (repeat && row_copies) {
        put_copy(d, filtered_bytes, d.row_distance);
        d.last_byte = line[filtered_bytes - 1];
      } else {
        put_row(d, line, row_copies && !repeat ? line_above : nullptr, filtered_bytes);
      }
      adler = adler32_of_both(adler, line_adler, filtered_bytes);
    }
    source_above = source;
  }
  put_bits(d.w, END_OF_BLOCK.bits, END_OF_BLOCK.count);
  put_bits(d.w, 0, 7);  // to the byte boundary
  return put_u32(d.w.out, adler);
}

// }===

}  // namespace

// {=== Encoding ===

size_t png_encoded_size_max(const PngPicture& picture)
{
  if (!within_limits(picture))
    return 0;
  // Nine bits at most for each byte of the filtered rows (a literal; a copy costs less),
  // the block's head and end code, the last byte's padding.
  const size_t filtered = size_t{picture.height} * picture.scale_y * (1 + image_row_bytes(picture));
  const size_t deflate_bytes = (9 * filtered + 3 + 7 + 7) / 8;
  return FIXED_CHUNKS_BYTES + 3 * picture.colours + ZLIB_WRAPPER_BYTES + deflate_bytes;
}

size_t png_encode(const PngPicture& picture, PngRowSource rows, void* context, uint8_t* out)
{
  if (!within_limits(picture))
    return 0;
  uint8_t* idat = put_header_chunks(picture, out);
  uint8_t* const end_of_data = put_image_data(picture, rows, context, idat + 8);
  uint8_t* const iend = close_chunk(idat, "IDAT", static_cast<size_t>(end_of_data - (idat + 8)));
  return static_cast<size_t>(close_chunk(iend, "IEND", 0) - out);
}

// }===
