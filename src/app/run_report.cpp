// The run's HTML report: the document assembled in one growing buffer from the console's
// transcript, the captured pages and their words, then written whole like the pictures.
#include "app/run_report.h"

#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "app/page_summary.h"
#include "app/variant.h"
#include "platform/host/safe_file.h"
#include "platform/host/settings.h"
#include "platform/pc/console.h"
#include "platform/pc/transcript.h"
#include "platform/picture/page_capture.h"

#ifndef LSQLAB_VERSION_TEXT
#error "the build gives the version as LSQLAB_VERSION_TEXT"
#endif

namespace {

// The document being made; failed once memory ran out, and then stays so.
struct HtmlBuffer {
  char* bytes = nullptr;
  size_t length = 0;
  size_t room = 0;
  bool failed = false;
};

HtmlBuffer html;

char* make_room(size_t count)
{
  HtmlBuffer& b = html;
  if (b.failed)
    return nullptr;
  if (b.length + count + 1 > b.room) {
    size_t room = b.room ? b.room : 64 * 1024;
    while (b.length + count + 1 > room)
      room *= 2;
    auto* grown = static_cast<char*>(std::realloc(b.bytes, room));
    if (!grown) {
      b.failed = true;
      return nullptr;
    }
    b.bytes = grown;
    b.room = room;
  }
  return b.bytes + b.length;
}

void put(const char* text, size_t count)
{
  char* at = make_room(count);
  if (!at)
    return;
  std::memcpy(at, text, count);
  html.length += count;
  html.bytes[html.length] = '\0';
}

void put(const char* text) { put(text, std::strlen(text)); }

void put_format(const char* format, ...) __attribute__((format(printf, 1, 2)));
void put_format(const char* format, ...)
{
  char line[512];
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  if (n > 0)
    put(line, static_cast<size_t>(n) < sizeof line ? static_cast<size_t>(n) : sizeof line - 1);
}

// Text as HTML character data or an attribute value in double quotes: the four specials as
// references, every other byte (UTF-8 included) as it is.
void put_escaped(const char* text, size_t count)
{
  size_t plain = 0;
  for (size_t i = 0; i < count; ++i) {
    const char* reference = nullptr;
    switch (text[i]) {
      case '&': reference = "&amp;"; break;
      case '<': reference = "&lt;"; break;
      case '>': reference = "&gt;"; break;
      case '"': reference = "&quot;"; break;
      default: continue;
    }
    put(text + plain, i - plain);
    put(reference);
    plain = i + 1;
  }
  put(text + plain, count - plain);
}

void put_escaped(const char* text) { put_escaped(text, std::strlen(text)); }

void put_base64(const uint8_t* bytes, size_t count)
{
  static constexpr char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  char* out = make_room((count + 2) / 3 * 4);
  if (!out)
    return;
  size_t i = 0;
  for (; i + 2 < count; i += 3) {
    const uint32_t v = uint32_t{bytes[i]} << 16 | uint32_t{bytes[i + 1]} << 8 | bytes[i + 2];
    *out++ = digits[v >> 18];
    *out++ = digits[(v >> 12) & 63];
    *out++ = digits[(v >> 6) & 63];
    *out++ = digits[v & 63];
  }
  if (i < count) {
    const uint32_t v = uint32_t{bytes[i]} << 16 | (i + 1 < count ? uint32_t{bytes[i + 1]} << 8 : 0);
    *out++ = digits[v >> 18];
    *out++ = digits[(v >> 12) & 63];
    *out++ = i + 1 < count ? digits[(v >> 6) & 63] : '=';
    *out++ = '=';
  }
  html.length = static_cast<size_t>(out - html.bytes);
  html.bytes[html.length] = '\0';
}

// Paper first: white, black, the reports and each plot page kept whole, a page on a sheet
// of its own. The sizes fit A4 (210 × 297 mm) and Letter (216 × 279 mm) alike.
constexpr char STYLE[] =
    "html { background: #fff; color: #000; }\n"
    "body { font: 11pt/1.35 \"DejaVu Sans\", Arial, sans-serif; max-width: 190mm; margin: 1.5em auto; "
    "padding: 0 1em; }\n"
    "h1 { font-size: 15pt; margin: 0 0 0.5em; }\n"
    "h2 { font-size: 11.5pt; margin: 1em 0 0.3em; }\n"
    "pre { font: 8.5pt/1.2 \"DejaVu Sans Mono\", \"Liberation Mono\", monospace; margin: 0; overflow-x: auto; }\n"
    "figure { margin: 0; }\n"
    "img { display: block; width: 100%; height: auto; image-rendering: pixelated; }\n"
    "figcaption { margin-top: 0.5em; font-size: 10pt; }\n"
    "footer { margin-top: 2em; font-size: 9pt; }\n"
    "@page { margin: 14mm; }\n"
    "@media print {\n"
    "  body { max-width: none; margin: 0; padding: 0; }\n"
    "  section, pre, figure { break-inside: avoid; page-break-inside: avoid; }\n"
    "  h2 { break-after: avoid; page-break-after: avoid; }\n"
    "  section.plot { break-before: page; page-break-before: always; }\n"
    "  img { width: auto; max-width: 100%; max-height: 190mm; }\n"
    "  pre { overflow: visible; }\n"
    "}\n";

constexpr const char* REPORT_HEADINGS[2] = {"Least-squares fit", "Tabulation of G(x) and F(x)"};

// Report k as the terminal showed it; the newline after <pre> is the one the parser drops,
// so a report's own first empty line stays.
bool put_report(int k)
{
  size_t length = 0;
  const char* text = transcript_screen(k, &length);
  put_format("<section class=\"report\">\n<h2>%s</h2>\n<pre lang=\"ru\">\n", REPORT_HEADINGS[k]);
  put_escaped(text, length);
  put("</pre>\n</section>\n");
  return length > 0;
}

// A plot page at its screen's shape, whatever the picture's form (the raw form's pixels are
// not square on the screen).
bool put_page(int16_t number)
{
  const CapturedPage& page = page_capture.pages[number - 1];
  if (!page.png)
    return false;
  const PngPicture display = page_form_picture(page.hercules, PageForm::display);
  const char* words = page_summary(number);
  put("<section class=\"plot\">\n<figure>\n<img src=\"data:image/png;base64,");
  put_base64(page.png, page.length);
  put_format("\" width=\"%u\" height=\"%u\" alt=\"", display.width * display.scale_x, display.height * display.scale_y);
  put_escaped(words);
  put("\">\n<figcaption>");
  put_escaped(words);
  // The words name the screen's colours; on paper they read differently.
  if (page_capture.form == PageForm::print && !page.hercules)
    put(" In the print colours the screen's black is the white paper, its white black ink and its yellow olive.");
  else if (page_capture.form == PageForm::print)
    put(" In the print colours the screen's lit pixels are black ink and its dark ones the white paper.");
  put("</figcaption>\n</figure>\n</section>\n");
  return true;
}

}  // namespace

const char* run_report_html(const char* date, size_t* length)
{
  html.length = 0;
  html.failed = false;
  if (transcript.overflowed) {
    errno = EFBIG;
    return nullptr;
  }
  if (page_capture.error) {
    errno = page_capture.error;
    return nullptr;
  }
  put("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n");
  put_format("<title>lsqlab: least squares, variant %d</title>\n", variant_data.variant);
  put("<style>\n");
  put(STYLE);
  put("</style>\n</head>\n<body>\n<main>\n");
  put_format("<h1>lsqlab: least squares, variant %d</h1>\n", variant_data.variant);
  bool whole = put_report(0);
  whole = put_report(1) && whole;
  whole = put_page(1) && whole;
  whole = put_page(2) && whole;
  put("</main>\n<footer>\n<p>Made by lsqlab " LSQLAB_VERSION_TEXT " on <time datetime=\"");
  put_escaped(date);
  put("\">");
  put_escaped(date);
  put("</time>.</p>\n</footer>\n</body>\n</html>\n");
  if (html.failed) {
    errno = ENOMEM;
    return nullptr;
  }
  if (!whole) {
    errno = ENODATA;  // a report or a page of the run is missing
    return nullptr;
  }
  *length = html.length;
  return html.bytes;
}

namespace {

bool put_report_file(int fd, const void* date)
{
  size_t length = 0;
  const char* bytes = run_report_html(static_cast<const char*>(date), &length);
  return bytes && write_whole(fd, bytes, length);
}

}  // namespace

void write_run_report()
{
  const char* path = page_capture.report_path;
  if (!path)
    return;
  char date[16] = "";
  const std::time_t now = std::time(nullptr);
  if (const std::tm* local = std::localtime(&now))
    std::strftime(date, sizeof date, "%Y-%m-%d", local);
  // The file's directory and name apart, as the safe writer takes them.
  char dir[4096];
  const char* slash = std::strrchr(path, '/');
  const char* name = slash ? slash + 1 : path;
  if (!slash)
    std::snprintf(dir, sizeof dir, ".");
  else if (slash == path)
    std::snprintf(dir, sizeof dir, "/");
  else
    std::snprintf(dir, sizeof dir, "%.*s", static_cast<int>(slash - path), path);
  if (const int error = replace_file(dir, name, put_report_file, date))
    note_lost_output(path, error);
}
