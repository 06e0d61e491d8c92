// Reads the LSQLAB_… environment variables once, before the run, into platform_settings.
#include "platform/host/settings.h"

#include <sys/stat.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

PlatformSettings platform_settings;

namespace {

// Length of the well-formed UTF-8 character at text that may go to a terminal as it is (not
// a C1 control, U+0080–U+009F); 0 when the bytes there are no such character.
int printable_utf8_length(const unsigned char* text)
{
  int length = 0;
  if ((text[0] & 0xE0) == 0xC0)
    length = 2;
  else if ((text[0] & 0xF0) == 0xE0)
    length = 3;
  else if ((text[0] & 0xF8) == 0xF0)
    length = 4;
  for (int k = 1; k < length; ++k)
    if ((text[k] & 0xC0) != 0x80)
      return 0;
  if (text[0] < 0xC2 || text[0] > 0xF4 || (text[0] == 0xC2 && text[1] < 0xA0))
    return 0;  // overlong forms, beyond U+10FFFF, the C1 controls
  return length;
}

// A malformed setting ends the process here, before anything of the run happens.
[[noreturn]] void reject_setting(const char* name, const char* value, const char* accepted)
{
  char shown[QUOTED_VALUE_BYTES];
  quote_value(value, shown);
  std::fprintf(stderr, "lsqlab: %s=%s is not valid; accepted: %s\n", name, shown, accepted);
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

// A setting that names one of a few words: the index of the word it names, or -1 when it is
// unset (the default stays). Any other value ends the run; accepted lists the words.
template <std::size_t N>
int read_choice(const char* name, const char* const (&words)[N], const char* accepted)
{
  const char* value = setting_value(name, accepted);
  if (!value)
    return -1;
  int index = 0;
  for (const char* word : words) {
    if (std::strcmp(value, word) == 0)
      return index;
    ++index;
  }
  reject_setting(name, value, accepted);
}

void read_choices()
{
  if (const int adapter = read_choice("LSQLAB_ADAPTER", {"ega", "hercules"}, "ega or hercules"); adapter >= 0)
    platform_settings.hercules = static_cast<int16_t>(adapter);
  static constexpr ScreenKind screens[] = {ScreenKind::automatic, ScreenKind::window, ScreenKind::png};
  if (const int screen = read_choice("LSQLAB_SCREEN", {"auto", "window", "png"}, "auto, window or png"); screen >= 0)
    platform_settings.screen = screens[screen];
  // Pictures in the screen's shape (blocks of whole pixels), the frame buffer as it is, or
  // the screen's shape in the colours for paper.
  static constexpr PageForm forms[] = {PageForm::raw, PageForm::display, PageForm::print};
  if (const int form = read_choice("LSQLAB_PNG_FORM", {"raw", "display", "print"}, "display, raw or print");
      form >= 0) {
    platform_settings.png_form = forms[form];
    platform_settings.png_form_named = 1;
  }
  // How the window brings the page to its frame.
  static constexpr Scaling scalings[] = {Scaling::sharp, Scaling::nearest};
  if (const int scaling = read_choice("LSQLAB_SCALING", {"sharp", "nearest"}, "sharp or nearest"); scaling >= 0)
    platform_settings.scaling = scalings[scaling];
  // The language of the HTML report's own words; the reports inside it stay Russian.
  if (const int language = read_choice("LSQLAB_REPORT_LANG", {"ru", "en"}, "ru or en"); language >= 0)
    platform_settings.report_english = static_cast<int16_t>(language);
}

// The report's path: a file to be, or one to replace; a directory there can never take it.
void read_report_path()
{
  static constexpr const char* file_path = "a path of a file to write";
  const char* value = setting_value("LSQLAB_REPORT_HTML", file_path);
#ifdef __EMSCRIPTEN__
  if (!value)
    value = "/lsqlab-report.html";  // the page offers it for saving at the end
#endif
  if (!value)
    return;
  struct stat info {};
  const std::size_t length = std::strlen(value);
  if (value[length - 1] == '/' || (stat(value, &info) == 0 && S_ISDIR(info.st_mode)))
    reject_setting("LSQLAB_REPORT_HTML", value, file_path);
  platform_settings.report_html = value;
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

}  // namespace

void quote_value(const char* value, char* out)
{
  const auto* p = reinterpret_cast<const unsigned char*>(value);
  char* o = out;
  *o++ = '"';
  for (int shown = 0; *p; ++shown) {
    if (shown == SHOWN_VALUE_CHARACTERS) {
      o += std::sprintf(o, "\xE2\x80\xA6");  // the ellipsis …
      break;
    }
    const int length = *p >= 0x80 ? printable_utf8_length(p) : 0;
    if (length > 0) {
      std::memcpy(o, p, static_cast<std::size_t>(length));
      o += length;
      p += length;
      continue;
    }
    const unsigned char c = *p++;
    if (c == '\n')
      o += std::sprintf(o, "\\n");
    else if (c == '\t')
      o += std::sprintf(o, "\\t");
    else if (c == '\r')
      o += std::sprintf(o, "\\r");
    else if (c == '"' || c == '\\')
      o += std::sprintf(o, "\\%c", c);
    else if (c < 0x20 || c >= 0x7F)
      o += std::sprintf(o, "\\x%02x", c);
    else
      *o++ = static_cast<char>(c);
  }
  *o++ = '"';
  *o = '\0';
}

void read_settings()
{
  read_choices();
  if (const char* value = setting_value("LSQLAB_PNG_DIR", "a directory"))
    platform_settings.png_dir = value;
  read_report_path();
  read_heap();
}
