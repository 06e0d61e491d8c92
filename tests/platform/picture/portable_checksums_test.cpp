// The browser build's checksums against the libraries the native build takes them from, on
// the lengths where each can go wrong: empty, one byte, around Adler-32's stretch of 5552
// bytes, a picture's worth, and pieces combined as the encoder combines repeated rows.
#include "platform/picture/portable_checksums.h"

#include <gtest/gtest.h>
#include <libdeflate.h>
#include <zlib.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

TEST(PortableChecksums, EqualLibdeflateAndZlib)
{
  std::mt19937 random(27);
  std::vector<uint8_t> bytes(200000);
  for (uint8_t& b : bytes)
    b = static_cast<uint8_t>(random());
  std::vector<uint8_t> all_ff(20000, 0xFF);  // the largest sums, for the stretch's overflow
  for (const std::vector<uint8_t>* data : {&bytes, &all_ff})
    for (const size_t length :
         {size_t{0}, size_t{1}, size_t{5551}, size_t{5552}, size_t{5553}, size_t{11105}, data->size()}) {
      SCOPED_TRACE(length);
      EXPECT_EQ(portable_checksums::crc32(0, data->data(), length), libdeflate_crc32(0, data->data(), length));
      EXPECT_EQ(portable_checksums::crc32(0x12345678, data->data(), length),
                libdeflate_crc32(0x12345678, data->data(), length));
      EXPECT_EQ(portable_checksums::adler32(1, data->data(), length), libdeflate_adler32(1, data->data(), length));
      EXPECT_EQ(portable_checksums::adler32(0xFFF0FFF0, data->data(), length),
                libdeflate_adler32(0xFFF0FFF0, data->data(), length));
    }
  for (const size_t split : {size_t{0}, size_t{1}, size_t{65521}, size_t{65522}, size_t{100000}}) {
    SCOPED_TRACE(split);
    const uint32_t first = portable_checksums::adler32(1, bytes.data(), split);
    const uint32_t second = portable_checksums::adler32(1, bytes.data() + split, bytes.size() - split);
    EXPECT_EQ(portable_checksums::adler32_combine(first, second, bytes.size() - split),
              libdeflate_adler32(1, bytes.data(), bytes.size()));
    EXPECT_EQ(portable_checksums::adler32_combine(first, second, bytes.size() - split),
              adler32_combine(first, second, static_cast<z_off_t>(bytes.size() - split)));
  }
}

}  // namespace
