// The terminal's answers parser on any bytes: it never reads or writes out of bounds, every
// size it keeps lies within its bounds, the keys it keeps are the input's bytes in their order,
// and what it parses while more may come is what it parses of that part once it is the end.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/host/terminal_answers.h"

namespace {

void check_size(uint32_t width, uint32_t height, uint32_t largest)
{
  if (width > largest || height > largest || (width == 0) != (height == 0))
    std::abort();
}

// True when keys (count of them) appear in bytes in the same order.
bool in_order(const char* keys, size_t count, const char* bytes, size_t length)
{
  size_t k = 0;
  for (size_t i = 0; i < length && k < count; ++i)
    if (bytes[i] == keys[k])
      ++k;
  return k == count;
}

bool same_answers(const TerminalAnswers& a, const TerminalAnswers& b)
{
  return a.primary_seen == b.primary_seen && a.sixel == b.sixel && a.kitty == b.kitty && a.area_width == b.area_width &&
         a.area_height == b.area_height && a.cell_width == b.cell_width && a.cell_height == b.cell_height &&
         a.sixel_width_max == b.sixel_width_max && a.sixel_height_max == b.sixel_height_max &&
         a.key_count == b.key_count && std::memcmp(a.keys, b.keys, a.key_count) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  const char* bytes = reinterpret_cast<const char*>(data);
  TerminalAnswers whole;
  if (parse_terminal_answers(bytes, size, true, &whole) != size)
    std::abort();
  check_size(whole.area_width, whole.area_height, TERMINAL_PIXELS_MAX);
  check_size(whole.cell_width, whole.cell_height, TERMINAL_CELL_MAX);
  check_size(whole.sixel_width_max, whole.sixel_height_max, TERMINAL_PIXELS_MAX);
  if (whole.key_count > TERMINAL_KEYS_MAX || !in_order(whole.keys, whole.key_count, bytes, size))
    std::abort();
  TerminalAnswers so_far;
  const size_t parsed = parse_terminal_answers(bytes, size, false, &so_far);
  TerminalAnswers prefix;
  if (parsed > size || parse_terminal_answers(bytes, parsed, true, &prefix) != parsed || !same_answers(so_far, prefix))
    std::abort();
  return 0;
}
