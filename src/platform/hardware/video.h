// Folder hardware/: the PC's hardware as the program reaches it, the display memory of EGA and
// Hercules behind their controllers, the adapters' colours (colors.h) and the machine's code
// page (cp866.h).

// Video hardware stand-in: the display memory of EGA (four planes of two pages behind the
// graphics controller at ports 0x3CE/0x3CF, segment A000) and of Hercules (two pages of
// interleaved banks, segment B000), reached by port writes and byte reads and writes.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

constexpr uint16_t EGA_SEGMENT = 0xA000;
constexpr uint16_t HERC_SEGMENT = 0xB000;
constexpr uint16_t GC_INDEX_PORT = 0x3CE;
constexpr uint16_t GC_DATA_PORT = 0x3CF;

// Graphics controller register indices used by the program.
constexpr uint8_t GC_SET_RESET = 0;
constexpr uint8_t GC_ENABLE_SET_RESET = 1;
constexpr uint8_t GC_FUNCTION_SELECT = 3;
constexpr uint8_t GC_BIT_MASK = 8;

// One adapter's display memory as the program addresses it: `pages` pages of `planes` bit
// planes, one bit a pixel (bit 7 the leftmost), rows of `bytes_per_row` bytes interleaved over
// `banks` banks (row y lies in bank y mod banks). Offsets are within the adapter's segment.
struct VideoLayout {
  uint16_t segment;        // EGA_SEGMENT or HERC_SEGMENT
  int16_t width;           // pixels of a row
  int16_t height;          // rows of a page
  uint16_t bytes_per_row;  // width / 8
  uint16_t banks;          // interleave banks, a power of two
  uint16_t bank_shift;     // log2(banks): row y is row y >> bank_shift of its bank
  uint16_t bank_bytes;     // distance from one bank's start to the next
  uint16_t page_bytes;     // bytes a page uses
  uint16_t page_stride;    // page p starts at offset p × page_stride
  uint16_t pages;          // pages the adapter's memory holds
  uint16_t planes;         // bit planes behind each offset: colour bit p in plane p
};

constexpr VideoLayout EGA_LAYOUT{EGA_SEGMENT, 640, 350, 80, 1, 0, 28000, 28000, 0x8000, 2, 4};
constexpr VideoLayout HERC_LAYOUT{HERC_SEGMENT, 720, 348, 90, 4, 2, 0x2000, 0x8000, 0x8000, 2, 1};

constexpr const VideoLayout& video_layout(bool hercules) { return hercules ? HERC_LAYOUT : EGA_LAYOUT; }

// Bytes from the start of the memory through the end of the last page.
constexpr uint32_t memory_bytes(const VideoLayout& l)
{
  return static_cast<uint32_t>(l.pages - 1) * l.page_stride + l.page_bytes;
}

constexpr uint32_t page_start(const VideoLayout& l, int page) { return static_cast<uint32_t>(page) * l.page_stride; }

// Bank of row y and the offset of row y within its bank. Shifts and masks round towards
// minus infinity, so the primitives' address arithmetic stays the same for any row.
constexpr int bank_of(const VideoLayout& l, int y) { return y & (l.banks - 1); }
constexpr int row_in_bank(const VideoLayout& l, int y) { return (y >> l.bank_shift) * l.bytes_per_row; }

// Offset of the byte holding pixel (x, y) from the start of its page.
constexpr int pixel_offset(const VideoLayout& l, int x, int y)
{
  return bank_of(l, y) * l.bank_bytes + row_in_bank(l, y) + (x >> 3);
}

// The bit of pixel x within its byte.
constexpr uint8_t pixel_bit(int x) { return static_cast<uint8_t>(0x80u >> (x & 7)); }

static_assert(EGA_LAYOUT.width == 8 * EGA_LAYOUT.bytes_per_row && HERC_LAYOUT.width == 8 * HERC_LAYOUT.bytes_per_row);
static_assert(EGA_LAYOUT.banks == 1 << EGA_LAYOUT.bank_shift && HERC_LAYOUT.banks == 1 << HERC_LAYOUT.bank_shift);
static_assert(EGA_LAYOUT.page_bytes == EGA_LAYOUT.height * EGA_LAYOUT.bytes_per_row);  // 28000
static_assert(HERC_LAYOUT.page_bytes == HERC_LAYOUT.banks * HERC_LAYOUT.bank_bytes);   // 0x8000
static_assert(pixel_offset(EGA_LAYOUT, 639, 349) == EGA_LAYOUT.page_bytes - 1);
static_assert(pixel_offset(HERC_LAYOUT, 719, 347) < HERC_LAYOUT.page_bytes);
static_assert(pixel_offset(HERC_LAYOUT, 0, 5) == 0x2000 + 90);
static_assert(EGA_LAYOUT.page_bytes <= EGA_LAYOUT.page_stride && HERC_LAYOUT.page_bytes <= HERC_LAYOUT.page_stride);
static_assert(memory_bytes(EGA_LAYOUT) == 0x8000 + 28000 && memory_bytes(HERC_LAYOUT) == 0x10000);

// A logic-analyser view of the bus, for checking an access protocol: while a log is
// attached, every port write and every display-memory read and write is appended to it
// until it is full (later accesses are counted in `count` but not kept).
enum class BusOp : uint8_t { port_out, mem_read, mem_write };

struct BusEvent {
  BusOp op = BusOp::port_out;
  uint16_t segment = 0;  // memory accesses: EGA_SEGMENT or HERC_SEGMENT; 0 for ports
  uint16_t address = 0;  // the port, or the offset within the segment
  uint8_t value = 0;     // the byte written, or the byte the read returned
};

struct BusLog {
  BusEvent* events = nullptr;  // caller's array of `capacity` entries
  uint32_t capacity = 0;
  uint32_t count = 0;  // accesses seen since attached
};

// The Bit Mask register, kept as its complement: its power-on value 0xFF is then a zero byte,
// and the whole hardware, all zero at power-on, lies in the zero-filled memory that the kernel
// hands out on first touch rather than in the executable's data.
struct BitMaskRegister {
  uint8_t complement = 0;
  constexpr operator uint8_t() const { return static_cast<uint8_t>(~complement); }
  constexpr BitMaskRegister& operator=(uint8_t value)
  {
    complement = static_cast<uint8_t>(~value);
    return *this;
  }
};

// The emulated adapters' memory and controller state, as after power-on.
struct VideoHardware {
  // Both pages and nothing past them; offsets beyond the EGA's second page hold no memory.
  uint8_t ega_planes[EGA_LAYOUT.planes][memory_bytes(EGA_LAYOUT)] = {};  // plane p: colour bit 1 << p
  uint8_t herc_memory[memory_bytes(HERC_LAYOUT)] = {};                   // 1 is a lit pixel

  uint8_t gc_index = 0;             // last index written to port 0x3CE
  uint8_t gc_set_reset = 0;         // register 0: colour written per plane
  uint8_t gc_enable_set_reset = 0;  // register 1: planes taking Set/Reset
  uint8_t gc_function_select = 0;   // register 3: rotate count, logical function
  BitMaskRegister gc_bit_mask;      // register 8: pixels a write may change
  uint8_t latches[4] = {};          // loaded by every read of EGA memory
  BusLog* bus_log = nullptr;        // attached bus log, or none
};

extern VideoHardware video;

// The accesses below are inline: the common cases (no bus log, write mode 0 with rotate 0
// and the replace function) run in a few instructions, the rest goes to video.cpp.
// log_bus_access is called only while a bus log is attached.
void log_bus_access(BusOp op, uint16_t segment, uint16_t address, uint8_t value);
void ega_write_general(uint16_t offset, uint8_t value);

// The graphics controller register selected by the last index written.
inline void gc_write_register(uint8_t value)
{
  switch (video.gc_index) {
    case GC_SET_RESET: video.gc_set_reset = value; break;
    case GC_ENABLE_SET_RESET: video.gc_enable_set_reset = value; break;
    case GC_FUNCTION_SELECT: video.gc_function_select = value; break;
    case GC_BIT_MASK: video.gc_bit_mask = value; break;
    default: break;  // registers the program never uses
  }
}

// Port output; only the graphics controller's two ports have an effect.
inline void outportb(uint16_t port, uint8_t value)
{
  if (video.bus_log) [[unlikely]]
    log_bus_access(BusOp::port_out, 0, port, value);
  if (port == GC_INDEX_PORT)
    video.gc_index = value;
  else if (port == GC_DATA_PORT)
    gc_write_register(value);
}

// Four plane bits spread to four bytes of a word, plane 0 in the low byte.
constexpr std::array<uint32_t, 16> PLANE_BYTES_OF_BITS = [] {
  std::array<uint32_t, 16> table{};
  for (unsigned bits = 0; bits < 16; ++bits)
    for (unsigned p = 0; p < 4; ++p)
      table[bits] |= ((bits >> p) & 1u) * (0xFFu << (8 * p));
  return table;
}();
static_assert(PLANE_BYTES_OF_BITS[0x5] == 0x00FF00FFu);
static_assert(std::endian::native == std::endian::little, "latch word: plane p in byte p");

// A read loads the four latches; offsets where the EGA has no memory read as 0.
inline uint8_t ega_read(uint16_t offset)
{
  uint32_t latches = 0;
  if (offset < memory_bytes(EGA_LAYOUT))
    for (int p = 0; p < 4; ++p)
      latches |= uint32_t{video.ega_planes[p][offset]} << (8 * p);
  std::memcpy(video.latches, &latches, 4);  // one store, read back whole by the next write
  return video.latches[0];
}

// Write mode 0 with rotate 0 and replace, before the Bit Mask: per plane (byte p) the
// Set/Reset colour where enabled, else the processor's byte.
inline uint32_t ega_write_data(uint8_t value)
{
  const uint32_t from_set_reset = PLANE_BYTES_OF_BITS[video.gc_enable_set_reset & 15u];
  return PLANE_BYTES_OF_BITS[video.gc_set_reset & video.gc_enable_set_reset & 15u] |
         (value * 0x01010101u & ~from_set_reset);
}

// Write mode 0 with rotate 0 and replace: the Bit Mask picks the pixels that take the
// write's data, the rest keep the latch.
inline void ega_write(uint16_t offset, uint8_t value)
{
  if (video.gc_function_select != 0) {
    ega_write_general(offset, value);
    return;
  }
  if (offset >= memory_bytes(EGA_LAYOUT))
    return;
  const uint32_t data = ega_write_data(value);
  const uint32_t mask = video.gc_bit_mask * 0x01010101u;
  uint32_t latches = 0;
  std::memcpy(&latches, video.latches, 4);  // plane p in byte p on this little-endian host
  const uint32_t result = (data & mask) | (latches & ~mask);
  for (int p = 0; p < 4; ++p)
    video.ega_planes[p][offset] = static_cast<uint8_t>(result >> (8 * p));
}

// Byte read and write of display memory at segment:offset. On EGA a read loads the four
// latches (and returns plane 0's byte); a write goes through the graphics controller
// (write mode 0, all planes enabled). Other segments read 0 and ignore writes.
inline uint8_t peekb(uint16_t segment, uint16_t offset)
{
  uint8_t value = 0;
  if (segment == EGA_SEGMENT)
    value = ega_read(offset);
  else if (segment == HERC_SEGMENT)
    value = video.herc_memory[offset];
  if (video.bus_log) [[unlikely]]
    log_bus_access(BusOp::mem_read, segment, offset, value);
  return value;
}

inline void pokeb(uint16_t segment, uint16_t offset, uint8_t value)
{
  if (video.bus_log) [[unlikely]]
    log_bus_access(BusOp::mem_write, segment, offset, value);
  if (segment == EGA_SEGMENT)
    ega_write(offset, value);
  else if (segment == HERC_SEGMENT)
    video.herc_memory[offset] = value;
}

// `count` EGA bytes `stride` apart from `first`, each read (loading the latches) and then
// written with 0xFF under the current registers, as peekb and pokeb would one by one.
// Without a bus log, in the replace function and within memory it works on the planes directly.
void ega_touch_run(uint16_t first, uint16_t stride, int count);
