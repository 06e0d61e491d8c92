// Reads the LSQLAB_… environment variables once, before the run, into platform_settings.
#include "platform/settings.h"

#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/screen.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

PlatformSettings platform_settings;

namespace {

// A malformed setting ends the process here, before anything of the run happens.
[[noreturn]] void reject_setting(const char* name, const char* value, const char* accepted)
{
  std::fprintf(stderr, "lsqlab: %s=\"%s\" is not valid; accepted: %s\n", name, value, accepted);
  std::exit(2);
}

// The value of a set variable, null when unset (the default stays). Set but empty is no
// value at all and is refused like any other malformed one.
const char* setting_value(const char* name, const char* accepted)
{
  const char* value = std::getenv(name);
  if (value && !*value)
    reject_setting(name, value, accepted);
  return value;
}

// A plain decimal number of 32 bits: digits only, no sign, no blanks.
bool parse_decimal_u32(const char* text, uint32_t* out)
{
  uint64_t value = 0;
  for (const char* p = text; *p; ++p) {
    if (*p < '0' || *p > '9')
      return false;
    value = value * 10 + static_cast<uint64_t>(*p - '0');
    if (value > 0xFFFFFFFFu)
      return false;
  }
  *out = static_cast<uint32_t>(value);
  return true;
}

void read_adapter()
{
  const char* value = setting_value("LSQLAB_ADAPTER", "ega or hercules");
  if (!value)
    return;
  if (std::strcmp(value, "ega") == 0)
    platform_settings.hercules = 0;
  else if (std::strcmp(value, "hercules") == 0)
    platform_settings.hercules = 1;
  else
    reject_setting("LSQLAB_ADAPTER", value, "ega or hercules");
}

void read_screen()
{
  const char* value = setting_value("LSQLAB_SCREEN", "auto, window or png");
  if (!value)
    return;
  if (std::strcmp(value, "auto") == 0)
    platform_settings.screen = ScreenKind::automatic;
  else if (std::strcmp(value, "window") == 0)
    platform_settings.screen = ScreenKind::window;
  else if (std::strcmp(value, "png") == 0)
    platform_settings.screen = ScreenKind::png;
  else
    reject_setting("LSQLAB_SCREEN", value, "auto, window or png");
}

void read_heap()
{
  static constexpr const char* byte_count = "a byte count from 0 to 4294967295";
  if (const char* value = setting_value("LSQLAB_HEAP_LIMIT", byte_count)) {
    if (!parse_decimal_u32(value, &platform_settings.heap_limit))
      reject_setting("LSQLAB_HEAP_LIMIT", value, byte_count);
    platform_settings.heap_limited = 1;
  }
  static constexpr const char* request_number = "a request number from 1 to 4294967295";
  if (const char* value = setting_value("LSQLAB_HEAP_FAIL_AT", request_number)) {
    if (!parse_decimal_u32(value, &platform_settings.heap_fail_at) || platform_settings.heap_fail_at == 0)
      reject_setting("LSQLAB_HEAP_FAIL_AT", value, request_number);
  }
}

// A picture directory that cannot take the pictures ends the run before its first line.
void check_picture_directory()
{
  if (const int error = screen_prepare_pictures()) {
    std::fprintf(stderr, "lsqlab: cannot use the picture directory %s: %s\n", platform_settings.png_dir,
                 std::strerror(error));
    std::exit(2);
  }
}

}  // namespace

void platform_start()
{
  console_prepare();
  read_adapter();
  read_screen();
  if (const char* value = setting_value("LSQLAB_PNG_DIR", "a directory"))
    platform_settings.png_dir = value;
  read_heap();
  check_picture_directory();
  terminal_prepare();
}
