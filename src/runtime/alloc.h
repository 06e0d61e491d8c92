// Guarded allocation: the only way blocks are obtained. A shortage never travels back to
// the caller: it writes the report file sorry.inf, shows the banner and ends with code 5.
// Owns the two scratch blocks taken at the first request.
#pragma once

#include <cstdint>

constexpr uint32_t MAX_REQUEST = 65528;        // largest request passed to the heap at all
constexpr uint16_t SCRATCH_BLOCK_BYTES = 364;  // 4-byte image header + 4 planes of 90 bytes

struct AllocState {
  int16_t scratch_pending = 1;        // non-zero until the scratch blocks are taken
  char* shortage_text_buf = nullptr;  // 364 bytes: formatting buffer of report_shortage
  uint8_t* row_image_buf = nullptr;   // 364 bytes: one-row image block of the text transfer
  // Formats the report when the heap refused the first scratch block itself, so that a
  // shortage is reported even before shortage_text_buf exists.
  char shortage_reserve_buf[SCRATCH_BLOCK_BYTES] = {};
};

extern AllocState alloc_state;

// Ending of the word "байт" by the last decimal digit of a number.
extern const char* const byte_endings[10];

// A block of at least size bytes; never returns without one.
void* guarded_alloc(uint32_t size);

// A guarded copy of a NUL-terminated text.
char* dup_string(const char* text);

// Writes sorry.inf from the format and arguments and ends the run with code 5.
[[noreturn]] void report_shortage(const char* format, ...);
