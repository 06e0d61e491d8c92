// Guarded allocation, the two scratch blocks and the shortage report sorry.inf.
#include "runtime/alloc.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/hardware/cp866.h"
#include "platform/pc/console.h"
#include "platform/pc/farheap.h"
#include "platform/host/safe_file.h"
#include "runtime/termination.h"

AllocState alloc_state;

static constexpr auto ending_ov = cp866("ов");
static constexpr auto ending_a = cp866("а");

// clang-format off
const char* const byte_endings[10] = {
  ending_ov.bytes, "",              ending_a.bytes,  ending_a.bytes,  ending_a.bytes,   // 0-4
  ending_ov.bytes, ending_ov.bytes, ending_ov.bytes, ending_ov.bytes, ending_ov.bytes,  // 5-9
};
// clang-format on

static constexpr auto shortage_banner = cp866("\nНЕХВАТКА ОПЕРАТИВНОЙ ПАМЯТИ...  См. файл SORRY.INF\n");
static constexpr auto attempt_text = cp866("Была сделана попытка заказать блок памяти размером в");
static constexpr auto largest_free_text = cp866("максимальный же свободный блок имел размер в");
static constexpr auto refused_text = cp866("увы, связный блок такого размера выделен быть не может");
static constexpr auto apology_text = cp866("Извините, но работу программы пришлось прервать");
static constexpr auto failed_format = cp866("%57s %lu байт%s;\n%s %lu байт%s.\n%52s.\n\n");
static constexpr auto refused_format = cp866("%57s %lu байт%s;\n%s.\n%52s.\n\n");

static constexpr const char* report_name = "sorry.inf";

static const char* ending_of(uint32_t number) { return byte_endings[number % 10]; }

[[noreturn]] static void report_failed_request(uint32_t size)
{
  termination_state.exit_message = shortage_banner.bytes;
  const uint32_t free_bytes = farcoreleft();
  report_shortage(failed_format, attempt_text.bytes, static_cast<unsigned long>(size), ending_of(size),
                  largest_free_text.bytes, static_cast<unsigned long>(free_bytes), ending_of(free_bytes),
                  apology_text.bytes);
}

// The scratch blocks come from the heap like any block; a refusal is reported as the
// shortage it is instead of leaving the report without a buffer.
static void take_scratch_blocks()
{
  alloc_state.shortage_text_buf = static_cast<char*>(farmalloc(SCRATCH_BLOCK_BYTES));
  if (!alloc_state.shortage_text_buf)
    report_failed_request(SCRATCH_BLOCK_BYTES);
  alloc_state.row_image_buf = static_cast<uint8_t*>(farmalloc(SCRATCH_BLOCK_BYTES));
  if (!alloc_state.row_image_buf)
    report_failed_request(SCRATCH_BLOCK_BYTES);
  alloc_state.scratch_pending = 0;
}

void* guarded_alloc(uint32_t size)
{
  if (alloc_state.scratch_pending)
    take_scratch_blocks();
  if (size > MAX_REQUEST) {
    termination_state.exit_message = shortage_banner.bytes;
    report_shortage(refused_format, attempt_text.bytes, static_cast<unsigned long>(size), ending_of(size),
                    refused_text.bytes, apology_text.bytes);
  }
  void* block = farmalloc(size);
  if (!block)
    report_failed_request(size);
  return block;
}

char* dup_string(const char* text)
{
  const size_t count = std::strlen(text);
  auto* copy = static_cast<char*>(guarded_alloc(static_cast<uint32_t>(count + 1)));
  std::memcpy(copy, text, count + 1);
  return copy;
}

// The report's text with DOS line ends, as the file holds it, in one write.
static bool put_dos_lines(int fd, const void* content)
{
  char lines[2 * SCRATCH_BLOCK_BYTES];  // every character a line end at most
  size_t length = 0;
  for (const char* p = static_cast<const char*>(content); *p; ++p) {
    if (*p == '\n')
      lines[length++] = '\r';
    lines[length++] = *p;
  }
  return write_whole(fd, lines, length);
}

[[noreturn]] void report_shortage(const char* format, ...)
{
  char* buffer = alloc_state.shortage_text_buf ? alloc_state.shortage_text_buf : alloc_state.shortage_reserve_buf;
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, SCRATCH_BLOCK_BYTES, format, args);
  va_end(args);
  // sorry.inf ends up complete or absent, never an earlier run's; the banner shows either way,
  // and a report that could not be written is named on standard error at the exit.
  if (const int error = replace_file(".", report_name, put_dos_lines, buffer))
    note_lost_output(report_name, error);
  terminate(5);
}
