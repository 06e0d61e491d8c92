// CRC-32 by a byte table, Adler-32 summed in stretches short enough not to overflow, and
// zlib's rule for combining two Adler-32 sums.
#include "platform/picture/portable_checksums.h"

#include <array>

namespace {

constexpr uint32_t ADLER_BASE = 65521;  // the largest prime below 2^16
constexpr size_t ADLER_STRETCH = 5552;  // bytes summed before s2 could pass 2^32

constexpr std::array<uint32_t, 256> make_crc_table()
{
  std::array<uint32_t, 256> table{};
  for (uint32_t n = 0; n < 256; ++n) {
    // Shifts the byte value through eight steps of the reflected polynomial; n = 128 becomes 1
    // after seven shifts, and the eighth yields 0xEDB88320.
    uint32_t c = n;
    for (int k = 0; k < 8; ++k)
      c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}
constexpr std::array<uint32_t, 256> crc_table = make_crc_table();

}  // namespace

namespace portable_checksums {

uint32_t crc32(uint32_t crc, const void* bytes, size_t count)
{
  const auto* p = static_cast<const uint8_t*>(bytes);
  // Undoes the inversion of the previous call's result, so a CRC continues across pieces; with
  // count 0 crc comes back unchanged.
  uint32_t c = ~crc;
  for (size_t i = 0; i < count; ++i)
    c = crc_table[(c ^ p[i]) & 0xFF] ^ (c >> 8);
  return ~c;
}

uint32_t adler32(uint32_t adler, const void* bytes, size_t count)
{
  const auto* p = static_cast<const uint8_t*>(bytes);
  uint32_t s1 = adler & 0xFFFF;
  uint32_t s2 = adler >> 16;
  while (count > 0) {
    const size_t stretch = count < ADLER_STRETCH ? count : ADLER_STRETCH;
    for (size_t i = 0; i < stretch; ++i) {
      s1 += p[i];
      s2 += s1;
    }
    // Reducing once per stretch is enough, and it lets the next stretch start with both sums below
    // ADLER_BASE.
    s1 %= ADLER_BASE;
    s2 %= ADLER_BASE;
    p += stretch;
    count -= stretch;
  }
  return s2 << 16 | s1;
}

uint32_t adler32_combine(uint32_t first, uint32_t second, uint64_t second_length)
{
  const uint32_t rem = static_cast<uint32_t>(second_length % ADLER_BASE);
  uint32_t sum1 = first & 0xFFFF;
  // Each byte of the second piece adds the first piece's s1 to s2 once more; 65520 × 65535 still
  // fits 32 bits.
  uint32_t sum2 = rem * sum1 % ADLER_BASE;
  sum1 += (second & 0xFFFF) + ADLER_BASE - 1;
  // Takes out the starting 1 that second's s2 counted once per byte; adding ADLER_BASE first keeps
  // the unsigned sum from wrapping.
  sum2 += ((first >> 16) & 0xFFFF) + ((second >> 16) & 0xFFFF) + ADLER_BASE - rem;
  if (sum1 >= ADLER_BASE)
    sum1 -= ADLER_BASE;
  if (sum1 >= ADLER_BASE)
    sum1 -= ADLER_BASE;
  // For reduced inputs sum2 stays below 4 × ADLER_BASE, so these two subtractions replace a
  // division.
  if (sum2 >= 2 * ADLER_BASE)
    sum2 -= 2 * ADLER_BASE;
  if (sum2 >= ADLER_BASE)
    sum2 -= ADLER_BASE;
  return sum1 | sum2 << 16;
}

}  // namespace portable_checksums
