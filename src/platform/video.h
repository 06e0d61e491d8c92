// Video hardware stand-in: the display memory of EGA (four 64 KiB planes behind the
// graphics controller at ports 0x3CE/0x3CF, segment A000) and of Hercules (one 64 KiB
// array of interleaved banks, segment B000), reached by port writes and byte reads and writes.
#pragma once

#include <cstdint>

constexpr uint16_t EGA_SEGMENT = 0xA000;
constexpr uint16_t HERC_SEGMENT = 0xB000;
constexpr uint16_t GC_INDEX_PORT = 0x3CE;
constexpr uint16_t GC_DATA_PORT = 0x3CF;

// Graphics controller register indices used by the program.
constexpr uint8_t GC_SET_RESET = 0;
constexpr uint8_t GC_ENABLE_SET_RESET = 1;
constexpr uint8_t GC_FUNCTION_SELECT = 3;
constexpr uint8_t GC_BIT_MASK = 8;

constexpr uint32_t VIDEO_BANK_BYTES = 0x10000;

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
  uint32_t count = 0;          // accesses seen since attached
};

// The emulated adapters' memory and controller state, as after power-on.
struct VideoHardware {
  uint8_t ega_planes[4][VIDEO_BANK_BYTES] = {};  // plane p holds colour bit value 1 << p
  uint8_t herc_memory[VIDEO_BANK_BYTES] = {};    // 1 is a lit pixel
  uint8_t gc_index = 0;                          // last index written to port 0x3CE
  uint8_t gc_set_reset = 0;                      // register 0: colour written per plane
  uint8_t gc_enable_set_reset = 0;               // register 1: planes taking Set/Reset
  uint8_t gc_function_select = 0;                // register 3: rotate count, logical function
  uint8_t gc_bit_mask = 0xFF;                    // register 8: pixels a write may change
  uint8_t latches[4] = {};                       // loaded by every read of EGA memory
  BusLog* bus_log = nullptr;                     // attached bus log, or none
};

extern VideoHardware video;

// Port output; only the graphics controller's two ports have an effect.
void outportb(uint16_t port, uint8_t value);

// Byte read and write of display memory at segment:offset. On EGA a read loads the four
// latches (and returns plane 0's byte); a write goes through the graphics controller
// (write mode 0, all planes enabled). Other segments read 0 and ignore writes.
uint8_t peekb(uint16_t segment, uint16_t offset);
void pokeb(uint16_t segment, uint16_t offset, uint8_t value);
