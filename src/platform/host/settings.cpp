// Reads the LSQLAB_… environment variables once, before the run, into platform_settings.
#include "platform/host/settings.h"

#include "platform/host/messages.h"
#include "platform/host/safe_file.h"

#include <errno.h>
#include <sys/stat.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

PlatformSettings platform_settings;

namespace {

#ifdef __EMSCRIPTEN__
constexpr bool PICTURES_MAY_BE_WRITTEN = false;  // the canvas writes no picture files
#else
constexpr bool PICTURES_MAY_BE_WRITTEN = true;  // any screen but the window may write them
#endif

// clang-format off
// Characters that would make the rest of a message read otherwise than its bytes say: the C1
// controls, the marks, embeddings, overrides and isolates of the writing direction, and the
// line and paragraph separators.
constexpr struct {
  uint32_t first, last;
} HIDDEN_CHARACTERS[] = {
  {0x0080, 0x009F},  // C1 controls
  {0x061C, 0x061C},  // Arabic letter mark
  {0x200E, 0x200F},  // left-to-right and right-to-left marks
  {0x2028, 0x202E},  // line and paragraph separators, embeddings and overrides
  {0x2066, 0x2069},  // isolates
};
// clang-format on

// Length of the well-formed UTF-8 character at text that may go to a terminal as it is (none
// of HIDDEN_CHARACTERS); 0 when the bytes there are no such character.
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
  const unsigned char lead = text[0], second = text[1];
  if (lead < 0xC2 || lead > 0xF4)
    return 0;                              // two-byte overlong forms, lead bytes beyond U+10FFFF
  if ((lead == 0xE0 && second < 0xA0) ||   // three-byte overlong forms
      (lead == 0xED && second >= 0xA0) ||  // the UTF-16 surrogates
      (lead == 0xF0 && second < 0x90) ||   // four-byte overlong forms
      (lead == 0xF4 && second >= 0x90))    // beyond U+10FFFF
    return 0;
  uint32_t code = lead & (0x7Fu >> length);
  for (int k = 1; k < length; ++k)
    code = code << 6 | (text[k] & 0x3Fu);
  for (const auto& hidden : HIDDEN_CHARACTERS)
    if (code >= hidden.first && code <= hidden.last)
      return 0;
  return length;
}

// The one escaping of a text from outside for a message: at most characters characters of it
// (then …), quoted or bare; out holds characters * 4 + 8 bytes.
void escape_for_message(const char* text, bool quoted, int characters, char* out)
{
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  char* o = out;
  if (quoted)
    *o++ = '"';
  for (int shown = 0; *p; ++shown) {
    if (shown == characters) {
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
    else if (c == '\\' || (quoted && c == '"'))
      o += std::sprintf(o, "\\%c", c);
    else if (c < 0x20 || c >= 0x7F)
      o += std::sprintf(o, "\\x%02x", c);
    else
      *o++ = static_cast<char>(c);
  }
  if (quoted)
    *o++ = '"';
  *o = '\0';
}

// A setting that cannot be taken ends the process here, before anything of the run happens:
// one line with the value as given (a path whole, anything else cut) and the verdict.
[[noreturn]] void refuse_setting(const char* name, const char* value, bool is_path, const char* verdict)
{
  char shown[SHOWN_PATH_BYTES];
  if (is_path)
    quote_path(value, shown);
  else
    quote_value(value, shown);
  // TRANSLATORS: a variable, its value as given, then the verdict on it (one of those below).
  std::fprintf(stderr, _("lsqlab: %s=%s %s\n"), name, shown, verdict);
  std::exit(2);
}

// A malformed setting: refused with the values it accepts.
[[noreturn]] void reject_setting(const char* name, const char* value, const char* accepted)
{
  char verdict[256];  // room for a verdict in any language
  std::snprintf(verdict, sizeof verdict, _("is not valid; accepted: %s"), _(accepted));
  refuse_setting(name, value, false, verdict);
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

// LSQLAB_SCREEN's words, by ScreenKind.
constexpr const char* SCREEN_WORDS[] = {"auto", "window", "png", "terminal"};

void read_choices()
{
  if (const int adapter = read_choice("LSQLAB_ADAPTER", {"ega", "hercules"}, N_("ega or hercules")); adapter >= 0)
    platform_settings.hercules = static_cast<int16_t>(adapter);
  static constexpr ScreenKind screens[] = {ScreenKind::automatic, ScreenKind::window, ScreenKind::png,
                                           ScreenKind::terminal};
  if (const int screen =
          read_choice("LSQLAB_SCREEN", {SCREEN_WORDS[0], SCREEN_WORDS[1], SCREEN_WORDS[2], SCREEN_WORDS[3]},
                      N_("auto, window, png or terminal"));
      screen >= 0)
    platform_settings.screen = screens[screen];
  // Pictures in the screen's shape (blocks of whole pixels), the frame buffer as it is, or
  // the screen's shape in the colours for paper.
  static constexpr PageForm forms[] = {PageForm::raw, PageForm::display, PageForm::print};
  if (const int form = read_choice("LSQLAB_PNG_FORM", {"raw", "display", "print"}, N_("display, raw or print"));
      form >= 0)
    platform_settings.png_form = forms[form];
  // How the window brings the page to its frame.
  static constexpr Scaling scalings[] = {Scaling::sharp, Scaling::nearest};
  if (const int scaling = read_choice("LSQLAB_SCALING", {"sharp", "nearest"}, N_("sharp or nearest")); scaling >= 0)
    platform_settings.scaling = scalings[scaling];
  // The language of the HTML report's own words; the reports inside it stay Russian.
  if (const int language = read_choice("LSQLAB_REPORT_LANG", {"ru", "en"}, N_("ru or en")); language >= 0)
    platform_settings.report_english = static_cast<int16_t>(language);
}

// Adds one part to an absolute path by its name: "." nothing, ".." the folder above.
bool add_path_part(char (&path)[PATH_MAX], const char* part)
{
  if (!*part || std::strcmp(part, ".") == 0)
    return true;
  if (std::strcmp(part, "..") == 0) {
    char* last = std::strrchr(path, '/');
    last[last == path ? 1 : 0] = '\0';
    return true;
  }
  const std::size_t used = std::strlen(path);
  const int added = std::snprintf(path + used, sizeof path - used, "%s%s", used > 1 ? "/" : "", part);
  return added > 0 && static_cast<std::size_t>(added) < sizeof path - used;
}

// A folder made absolute with its links resolved, into out; a part not made yet (it has no
// links) is taken by its name. False when that cannot be told. The parts not made yet are cut
// off the end one by one, in a loop however many there are, until what is left exists.
bool resolve_folder(const char* folder, char (&out)[PATH_MAX])
{
  char head[PATH_MAX];
  if (std::snprintf(head, sizeof head, "%s", folder) >= static_cast<int>(sizeof head))
    return false;
  std::size_t rest = std::strlen(folder);  // folder + rest: the parts cut off
  while (!realpath(head, out)) {
    if (errno != ENOENT || std::strcmp(head, ".") == 0)
      return false;
    char* slash = std::strrchr(head, '/');
    rest = slash ? static_cast<std::size_t>(slash - head) + 1 : 0;
    if (!slash)
      std::snprintf(head, sizeof head, ".");
    else
      slash[slash == head ? 1 : 0] = '\0';  // "/name" has the root above it
  }
  if (rest == std::strlen(folder))
    return true;
  // The parts cut off, in their order.
  char part[PATH_MAX];
  for (const char* at = folder + rest;; ++at) {
    const std::size_t length = std::strcspn(at, "/");
    std::snprintf(part, sizeof part, "%.*s", static_cast<int>(length), at);
    if (!add_path_part(out, part))
      return false;
    at += length;
    if (!*at)
      return true;
  }
}

// The folder of a file's path and its name apart, as the safe writer takes them.
const char* split_path(const char* path, char (&folder)[PATH_MAX])
{
  const char* slash = std::strrchr(path, '/');
  if (!slash)
    std::snprintf(folder, sizeof folder, ".");
  else if (slash == path)
    std::snprintf(folder, sizeof folder, "/");
  else
    std::snprintf(folder, sizeof folder, "%.*s", static_cast<int>(slash - path), path);
  return slash ? slash + 1 : path;
}

// True when name is one the window's screenshot key may give a shot: the stem, N from 1 up
// without a leading zero, the suffix.
bool is_shot_name(const char* name)
{
  const std::size_t stem = std::strlen(SHOT_PICTURE_STEM);
  if (std::strncmp(name, SHOT_PICTURE_STEM, stem) != 0 || name[stem] < '1' || name[stem] > '9')
    return false;
  char* end = nullptr;
  const unsigned long number = std::strtoul(name + stem, &end, 10);
  return number <= NUMBERED_NAME_MAX && std::strcmp(end, SHOT_PICTURE_SUFFIX) == 0;
}

// The report cannot take a picture's name in their folder, a page's where pages may be
// written, a screenshot's where the window may open: at the end of the run the report would
// replace the picture.
void refuse_report_over_a_picture(const char* report, bool pages, bool shots)
{
  char report_folder[PATH_MAX], folder[PATH_MAX], pages_folder[PATH_MAX];
  const char* name = split_path(report, folder);
  if (!resolve_folder(folder, report_folder) || !resolve_folder(platform_settings.png_dir, pages_folder) ||
      std::strcmp(report_folder, pages_folder) != 0)
    return;
  for (unsigned page = 1; pages && page <= PAGE_PICTURES; ++page) {
    char page_name[64];
    std::snprintf(page_name, sizeof page_name, PAGE_PICTURE_NAME, page);
    if (std::strcmp(name, page_name) == 0) {
      char verdict[256];  // room for a verdict in any language
      std::snprintf(verdict, sizeof verdict, _("is the picture of plot page %u; the report needs a name of its own"),
                    page);
      refuse_setting("LSQLAB_REPORT_HTML", report, true, verdict);
    }
  }
  if (shots && is_shot_name(name))
    refuse_setting("LSQLAB_REPORT_HTML", report, true,
                   _("is a name of the window's screenshots; the report needs a name of its own"));
}

// The report's path: a file to be, or one to replace; a directory there can never take it,
// nor a device, a pipe or a socket, nor a link to one.
void read_report_path()
{
  static constexpr const char* name = "LSQLAB_REPORT_HTML";
  static constexpr const char* file_path = N_("is not valid; accepted: a path of a file to write");
  const char* value = std::getenv(name);
#ifdef __EMSCRIPTEN__
  if (!value)
    value = "/lsqlab-report.html";  // the page offers it for saving at the end
#endif
  if (!value)
    return;
  struct stat info {};
  const std::size_t length = std::strlen(value);
  if (length == 0 || value[length - 1] == '/' || (stat(value, &info) == 0 && S_ISDIR(info.st_mode)))
    refuse_setting(name, value, true, _(file_path));
  if (const char* kind = unreplaceable_kind(value)) {
    char verdict[256];  // room for a verdict in any language
    std::snprintf(verdict, sizeof verdict, _("is %s, not a file to replace"), _(kind));
    refuse_setting(name, value, true, verdict);
  }
  platform_settings.report_html = value;
}

void read_heap()
{
  static constexpr const char* byte_count = N_("a byte count from 0 to 4294967295");
  if (const char* value = setting_value("LSQLAB_HEAP_LIMIT", byte_count)) {
    if (!parse_decimal_u32(value, &platform_settings.heap.limit))
      reject_setting("LSQLAB_HEAP_LIMIT", value, byte_count);
    platform_settings.heap.limited = 1;
  }
  static constexpr const char* request_number = N_("a request number from 1 to 4294967295");
  if (const char* value = setting_value("LSQLAB_HEAP_FAIL_AT", request_number)) {
    if (!parse_decimal_u32(value, &platform_settings.heap.fail_at) || platform_settings.heap.fail_at == 0)
      reject_setting("LSQLAB_HEAP_FAIL_AT", value, request_number);
  }
}

// A page's picture cannot take its name in png_dir where something no file may replace is
// there: one line naming it, and exit code 2.
void refuse_unreplaceable_pages()
{
  for (unsigned page = 1; page <= PAGE_PICTURES; ++page) {
    char name[64], path[PATH_MAX];
    std::snprintf(name, sizeof name, PAGE_PICTURE_NAME, page);
    const int length = std::snprintf(path, sizeof path, "%s/%s", platform_settings.png_dir, name);
    if (length < 0 || length >= static_cast<int>(sizeof path))
      return;  // the write reports it
    if (const char* kind = unreplaceable_kind(path)) {
      char shown[SHOWN_PATH_BYTES];
      show_path(path, shown);
      std::fprintf(stderr, _("lsqlab: %s is %s, not a file to replace\n"), shown, _(kind));
      std::exit(2);
    }
  }
}

}  // namespace

const char* screen_kind_word(ScreenKind kind) { return SCREEN_WORDS[static_cast<int>(kind)]; }

void quote_value(const char* value, char* out) { escape_for_message(value, true, SHOWN_VALUE_CHARACTERS, out); }
void quote_path(const char* path, char* out) { escape_for_message(path, true, PATH_MAX, out); }
void show_path(const char* path, char* out) { escape_for_message(path, false, PATH_MAX, out); }

void read_settings()
{
  read_choices();
  if (const char* value = setting_value("LSQLAB_PNG_DIR", N_("a directory")))
    platform_settings.png_dir = value;
  read_report_path();
  read_heap();
  if (PICTURES_MAY_BE_WRITTEN) {
    const bool pages = platform_settings.screen != ScreenKind::window;
    const bool shots = platform_settings.screen != ScreenKind::png;
    if (pages)
      refuse_unreplaceable_pages();
    if (platform_settings.report_html)
      refuse_report_over_a_picture(platform_settings.report_html, pages, shots);
  }
}
