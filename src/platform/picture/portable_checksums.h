// The PNG encoder's checksums in portable C++ (CRC-32 of the chunks, Adler-32 of the zlib
// stream and the combining of two Adler-32 sums), for the browser build, which has neither
// libdeflate nor zlib.
#pragma once

#include <cstddef>
#include <cstdint>

namespace portable_checksums {

// CRC-32 (ISO 3309, as PNG uses it) continued from crc; 0 starts one.
uint32_t crc32(uint32_t crc, const void* bytes, size_t count);
// Adler-32 continued from adler; 1 starts one.
uint32_t adler32(uint32_t adler, const void* bytes, size_t count);
// The Adler-32 of two pieces from their sums, the second piece second_length bytes long.
uint32_t adler32_combine(uint32_t first, uint32_t second, uint64_t second_length);

}  // namespace portable_checksums
