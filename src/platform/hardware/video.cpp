// The emulated display memory and the EGA graphics controller: the bus log and writes in
// the rotate and logical-function modes.
#include "platform/hardware/video.h"

VideoHardware video;

void log_bus_access(BusOp op, uint16_t segment, uint16_t address, uint8_t value)
{
  BusLog* log = video.bus_log;
  if (log->count < log->capacity)
    log->events[log->count] = BusEvent{op, segment, address, value};
  ++log->count;
}

namespace {

// The processor's byte rotated right by the count in bits 0-2 of Function Select.
uint8_t rotated(uint8_t value)
{
  const unsigned count = video.gc_function_select & 7u;
  return static_cast<uint8_t>((value >> count) | (value << ((8u - count) & 7u)));
}

// The logical function of bits 3-4 of Function Select: replace, AND, OR, XOR with the latch.
uint8_t combined(uint8_t data, uint8_t latch)
{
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
void ega_write_general(uint16_t offset, uint8_t value)
{
  if (offset >= memory_bytes(EGA_LAYOUT))
    return;
  for (int p = 0; p < 4; ++p) {
    const uint8_t bit = static_cast<uint8_t>(1u << p);
    uint8_t data = rotated(value);
    if (video.gc_enable_set_reset & bit)
      data = (video.gc_set_reset & bit) ? 0xFF : 0x00;
    data = combined(data, video.latches[p]);
    video.ega_planes[p][offset] =
        static_cast<uint8_t>((data & video.gc_bit_mask) | (video.latches[p] & ~video.gc_bit_mask));
  }
}

namespace {

// One plane's bytes of a touch run: the data byte where the Bit Mask is set, the old byte elsewhere.
void touch_plane(uint8_t* plane, uint32_t first, uint32_t stride, int count, uint8_t data, uint8_t mask)
{
  if (stride == 1 && mask == 0xFF) {
    std::memset(plane + first, data, static_cast<size_t>(count));
    return;
  }
  for (int i = 0; i < count; ++i) {
    uint8_t& byte = plane[first + stride * static_cast<uint32_t>(i)];
    byte = static_cast<uint8_t>((data & mask) | (byte & ~mask));
  }
}

}  // namespace

void ega_touch_run(uint16_t first, uint16_t stride, int count)
{
  if (count <= 0)
    return;
  const uint64_t end = first + uint64_t{stride} * static_cast<uint64_t>(count - 1);
  // A repeated byte (stride 0) must see its own earlier writes in the latches: byte by byte too.
  if (video.bus_log || video.gc_function_select != 0 || stride == 0 || end >= memory_bytes(EGA_LAYOUT)) {
    for (int i = 0; i < count; ++i) {
      const auto at = static_cast<uint16_t>(first + uint32_t{stride} * static_cast<uint32_t>(i));
      (void)peekb(EGA_SEGMENT, at);
      pokeb(EGA_SEGMENT, at, 0xFF);
    }
    return;
  }
  const auto last = static_cast<uint32_t>(end);
  const uint32_t data = ega_write_data(0xFF);
  for (int p = 0; p < 4; ++p) {
    uint8_t* plane = video.ega_planes[p];
    video.latches[p] = plane[last];  // the last read comes before the last write
    touch_plane(plane, first, stride, count, static_cast<uint8_t>(data >> (8 * p)), video.gc_bit_mask);
  }
}
