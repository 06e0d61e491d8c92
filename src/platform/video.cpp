// The emulated display memory and the EGA graphics controller. A write to EGA memory
// follows write mode 0 with all four planes enabled, as the primitives assume.
#include "platform/video.h"

VideoHardware video;

static void log_access(BusOp op, uint16_t segment, uint16_t address, uint8_t value) {
  BusLog* log = video.bus_log;
  if (!log) return;
  if (log->count < log->capacity) log->events[log->count] = BusEvent{op, segment, address, value};
  ++log->count;
}

void outportb(uint16_t port, uint8_t value) {
  log_access(BusOp::port_out, 0, port, value);
  if (port == GC_INDEX_PORT) {
    video.gc_index = value;
    return;
  }
  if (port != GC_DATA_PORT) return;
  switch (video.gc_index) {
    case GC_SET_RESET: video.gc_set_reset = value; break;
    case GC_ENABLE_SET_RESET: video.gc_enable_set_reset = value; break;
    case GC_FUNCTION_SELECT: video.gc_function_select = value; break;
    case GC_BIT_MASK: video.gc_bit_mask = value; break;
    default: break;  // registers the program never uses
  }
}

static uint8_t read_byte(uint16_t segment, uint16_t offset) {
  if (segment == EGA_SEGMENT) {
    for (int p = 0; p < 4; ++p) video.latches[p] = video.ega_planes[p][offset];
    return video.latches[0];
  }
  if (segment == HERC_SEGMENT) return video.herc_memory[offset];
  return 0;
}

uint8_t peekb(uint16_t segment, uint16_t offset) {
  const uint8_t value = read_byte(segment, offset);
  log_access(BusOp::mem_read, segment, offset, value);
  return value;
}

// The processor's byte rotated right by the count in bits 0-2 of Function Select.
static uint8_t rotated(uint8_t value) {
  const unsigned count = video.gc_function_select & 7u;
  return static_cast<uint8_t>((value >> count) | (value << ((8u - count) & 7u)));
}

// The logical function of bits 3-4 of Function Select: replace, AND, OR, XOR with the latch.
static uint8_t combined(uint8_t data, uint8_t latch) {
  switch ((video.gc_function_select >> 3) & 3u) {
    case 1: return static_cast<uint8_t>(data & latch);
    case 2: return static_cast<uint8_t>(data | latch);
    case 3: return static_cast<uint8_t>(data ^ latch);
    default: return data;
  }
}

// Write mode 0: per plane the Set/Reset colour or the rotated byte, combined with the
// latch, then the Bit Mask picks which pixels take the result and which keep the latch.
static void ega_write(uint16_t offset, uint8_t value) {
  for (int p = 0; p < 4; ++p) {
    const uint8_t bit = static_cast<uint8_t>(1u << p);
    uint8_t data = rotated(value);
    if (video.gc_enable_set_reset & bit) data = (video.gc_set_reset & bit) ? 0xFF : 0x00;
    data = combined(data, video.latches[p]);
    video.ega_planes[p][offset] = static_cast<uint8_t>((data & video.gc_bit_mask) |
                                                       (video.latches[p] & ~video.gc_bit_mask));
  }
}

void pokeb(uint16_t segment, uint16_t offset, uint8_t value) {
  log_access(BusOp::mem_write, segment, offset, value);
  if (segment == EGA_SEGMENT) ega_write(offset, value);
  else if (segment == HERC_SEGMENT) video.herc_memory[offset] = value;
}
