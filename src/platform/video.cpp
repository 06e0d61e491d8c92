// The emulated display memory and the EGA graphics controller: the bus log, the registers
// other than the Bit Mask, and writes in the rotate and logical-function modes.
#include "platform/video.h"

VideoHardware video;

void log_bus_access(BusOp op, uint16_t segment, uint16_t address, uint8_t value) {
  BusLog* log = video.bus_log;
  if (!log) return;
  if (log->count < log->capacity) log->events[log->count] = BusEvent{op, segment, address, value};
  ++log->count;
}

void gc_write_register(uint8_t value) {
  switch (video.gc_index) {
    case GC_SET_RESET: video.gc_set_reset = value; break;
    case GC_ENABLE_SET_RESET: video.gc_enable_set_reset = value; break;
    case GC_FUNCTION_SELECT: video.gc_function_select = value; break;
    case GC_BIT_MASK: video.gc_bit_mask = value; break;
    default: break;  // registers the program never uses
  }
}

namespace {

// The processor's byte rotated right by the count in bits 0-2 of Function Select.
uint8_t rotated(uint8_t value) {
  const unsigned count = video.gc_function_select & 7u;
  return static_cast<uint8_t>((value >> count) | (value << ((8u - count) & 7u)));
}

// The logical function of bits 3-4 of Function Select: replace, AND, OR, XOR with the latch.
uint8_t combined(uint8_t data, uint8_t latch) {
  switch ((video.gc_function_select >> 3) & 3u) {
    case 1: return static_cast<uint8_t>(data & latch);
    case 2: return static_cast<uint8_t>(data | latch);
    case 3: return static_cast<uint8_t>(data ^ latch);
    default: return data;
  }
}

}  // namespace

// Write mode 0 in full: per plane the Set/Reset colour or the rotated byte, combined with the
// latch, then the Bit Mask picks which pixels take the result and which keep the latch.
void ega_write_general(uint16_t offset, uint8_t value) {
  if (offset >= memory_bytes(EGA_LAYOUT)) return;
  for (int p = 0; p < 4; ++p) {
    const uint8_t bit = static_cast<uint8_t>(1u << p);
    uint8_t data = rotated(value);
    if (video.gc_enable_set_reset & bit) data = (video.gc_set_reset & bit) ? 0xFF : 0x00;
    data = combined(data, video.latches[p]);
    video.ega_planes[p][offset] = static_cast<uint8_t>((data & video.gc_bit_mask) |
                                                       (video.latches[p] & ~video.gc_bit_mask));
  }
}
