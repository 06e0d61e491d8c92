// Reads the LSQLAB_… environment variables once, before the run, into platform_settings.
#include "platform/settings.h"

#include "platform/keyboard.h"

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

// An unset or empty variable keeps the default.
const char* setting_value(const char* name)
{
  const char* value = std::getenv(name);
  return (value && *value) ? value : nullptr;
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
  const char* value = setting_value("LSQLAB_ADAPTER");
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
  const char* value = setting_value("LSQLAB_SCREEN");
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
  if (const char* value = setting_value("LSQLAB_HEAP_LIMIT")) {
    if (!parse_decimal_u32(value, &platform_settings.heap_limit))
      reject_setting("LSQLAB_HEAP_LIMIT", value, "a byte count from 0 to 4294967295");
    platform_settings.heap_limited = 1;
  }
  if (const char* value = setting_value("LSQLAB_HEAP_FAIL_AT")) {
    if (!parse_decimal_u32(value, &platform_settings.heap_fail_at) || platform_settings.heap_fail_at == 0)
      reject_setting("LSQLAB_HEAP_FAIL_AT", value, "a request number from 1 to 4294967295");
  }
}

}  // namespace

void platform_start()
{
  read_adapter();
  read_screen();
  if (const char* value = setting_value("LSQLAB_PNG_DIR"))
    platform_settings.png_dir = value;
  read_heap();
  terminal_prepare();
}
