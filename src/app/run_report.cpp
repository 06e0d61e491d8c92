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

#include "app/variant.h"
#include "chart/page.h"
#include "numeric/least_squares.h"
#include "platform/hardware/colors.h"
#include "platform/host/c_heap.h"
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
    auto* grown = static_cast<char*>(c_heap_realloc(CHeapUse::report_document, b.bytes, room));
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
  char line[2048];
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

// Paper first: white, black, the fields outlined on the screen only, every block kept whole
// on its sheet and each plot at 15 cm; the sizes fit A4 (210 × 297 mm) and Letter
// (216 × 279 mm) alike.
constexpr char STYLE[] =
    "html { background: #fff; color: #000; }\n"
    "body { font: 11pt/1.35 \"DejaVu Sans\", Arial, sans-serif; max-width: 190mm; margin: 1.5em auto; "
    "padding: 0 1em; }\n"
    "h1 { font-size: 14pt; margin: 0 0 0.2em; }\n"
    "h2 { font-size: 11.5pt; margin: 0.8em 0 0.25em; }\n"
    "p { margin: 0.25em 0; }\n"
    "div.fields { display: grid; grid-template-columns: 1fr 1fr; gap: 0.35em 1.5em; margin: 0.6em 0; }\n"
    "div.fields p { display: flex; gap: 0.6em; margin: 0; }\n"
    "div.fields .label { font-weight: bold; }\n"
    "div.fields .fill { flex: 1; }\n"
    "[contenteditable] { outline: 1px dashed #555; min-height: 1.35em; padding: 0 0.2em; }\n"
    "[contenteditable]:focus { outline: 2px solid #0050b3; }\n"
    "div.conclusions { min-height: 7em; }\n"
    "table { border-collapse: collapse; margin: 0.3em 0; font-size: 0.9em; line-height: 1.2; }\n"
    "caption { text-align: left; padding-bottom: 0.2em; }\n"
    "th, td { border: 1px solid #000; padding: 0.05em 0.7em; text-align: right; }\n"
    "td { font-variant-numeric: tabular-nums; }\n"
    "pre { font: 8.5pt/1.2 \"DejaVu Sans Mono\", \"Liberation Mono\", monospace; margin: 0; overflow-x: auto; }\n"
    "figure { margin: 0; }\n"
    "img { display: block; width: 100%; height: auto; image-rendering: pixelated; }\n"
    "figcaption { margin-top: 0.4em; font-size: 0.9em; }\n"
    "footer { margin-top: 1.5em; font-size: 9pt; }\n"
    "@page { margin: 12mm; }\n"
    "@media print {\n"
    "  body { max-width: none; margin: 0; padding: 0; font-size: 10pt; }\n"
    "  pre { font-size: 8pt; overflow: visible; }\n"
    "  [contenteditable], [contenteditable]:focus { outline: none; }\n"
    "  section, pre, figure, table, div.fields { break-inside: avoid; page-break-inside: avoid; }\n"
    "  h2 { break-after: avoid; page-break-after: avoid; }\n"
    "  img { width: 15cm; margin: 0 auto; }\n"
    "  div.conclusions { min-height: 5em; }\n"
    "}\n";

// The document's own words, Russian or English; the reports inside stay as the program printed
// them. Formats take the program's constants.
struct DocumentWords {
  const char* lang;
  const char* title;  // %d: the variant
  const char* heading;
  const char* variant;  // %d
  const char* student;
  const char* group;
  const char* teacher;
  const char* date;
  const char* task;
  const char* task_model;   // %d nodes, %g from, %g to
  const char* task_method;  // %g the cut-off
  const char* task_table;   // %g from, %g to, %g step, %d printed
  const char* task_nodes;
  const char* task_samples;
  const char* data;
  const char* table_caption;
  const char* sum;
  const char* deviation;  // %d m, %d n
  const char* reports[2];
  const char* plots[2];
  const char* conclusions;
  const char* made_by;  // before the version
};

constexpr DocumentWords RUSSIAN = {
    "ru",
    "Лабораторная работа: аппроксимация по методу наименьших квадратов, вариант %d",
    "Лабораторная работа «Аппроксимация по методу наименьших квадратов»",
    "Вариант %d",
    "Студент",
    "Группа",
    "Преподаватель",
    "Дата",
    "Задание",
    "Функция задана значениями y<sub>i</sub> в %d узлах x<sub>i</sub> отрезка [%g, %g]. Подобрать "
    "коэффициенты c<sub>0</sub>, c<sub>1</sub> модели F(x) = c<sub>0</sub> + c<sub>1</sub>·atan(x + %.4f) методом "
    "наименьших квадратов.",
    "Систему решить через сингулярное разложение матрицы плана; сингулярные значения, не превышающие %g, "
    "в решение не входят.",
    "Построить кусочно-линейный интерполянт G(x) по узлам, табулировать G(x) и F(x) на отрезке [%g, %g] с шагом %g "
    "(печатается каждая %d-я точка) и построить графики.",
    "Узлы",
    "значения",
    "Данные и отклонения",
    "Значения, модель и отклонения в узлах",
    "Сумма квадратов отклонений",
    "Статистическое среднеквадратичное отклонение (m = %d, n = %d)",
    {"Отчёт 1. Аппроксимация по методу МНК", "Отчёт 2. Табулирование G(x) и F(x)"},
    {"График 1. Подобранная модель F(x) и исходные значения", "График 2. Интерполянт G(x) и модель F(x)"},
    "Выводы",
    "Составлено программой lsqlab",
};

constexpr DocumentWords ENGLISH = {
    "en",
    "Laboratory work: least-squares approximation, variant %d",
    "Laboratory work \xE2\x80\x9cLeast-squares approximation\xE2\x80\x9d",
    "Variant %d",
    "Student",
    "Group",
    "Teacher",
    "Date",
    "Task",
    "A function is given by its values y<sub>i</sub> at %d nodes x<sub>i</sub> of [%g, %g]. Fit the coefficients "
    "c<sub>0</sub>, c<sub>1</sub> of the model F(x) = c<sub>0</sub> + c<sub>1</sub>·atan(x + %.4f) by least squares.",
    "Solve the system through the singular value decomposition of the design matrix; singular values at or below "
    "%g are left out of the solution.",
    "Build the piecewise-linear interpolant G(x) of the nodes, tabulate G(x) and F(x) on [%g, %g] with the step %g "
    "(every %d-th point printed) and plot them.",
    "Nodes",
    "samples",
    "Data and deviations",
    "The samples, the model and the deviations at the nodes",
    "Sum of squared deviations",
    "Statistical root-mean-square deviation (m = %d, n = %d)",
    {"Report 1. Least-squares fit", "Report 2. Tabulation of G(x) and F(x)"},
    {"Plot 1. The fitted model F(x) and the samples", "Plot 2. The interpolant G(x) and the model F(x)"},
    "Conclusions",
    "Made by lsqlab",
};

const DocumentWords& words() { return page_capture.report_english ? ENGLISH : RUSSIAN; }

// A colour as a curve (a line) and as the rings take it: Russian adjectives agree with the noun.
struct ColorWord {
  const char* line;
  const char* rings;
};

// clang-format off
// The EGA colours in Russian as the screen shows them, by colour number (12, 13 and 14 are the
// curves' and rings' colours); the English words are the adapter's own (color_words).
constexpr ColorWord RUSSIAN_SCREEN_COLORS[16] = {
  {"чёрная", "чёрные"},               {"синяя", "синие"},
  {"зелёная", "зелёные"},             {"бирюзовая", "бирюзовые"},
  {"тёмно-красная", "тёмно-красные"}, {"тёмно-пурпурная", "тёмно-пурпурные"},
  {"коричневая", "коричневые"},       {"светло-серая", "светло-серые"},
  {"тёмно-серая", "тёмно-серые"},     {"голубая", "голубые"},
  {"светло-зелёная", "светло-зелёные"}, {"светло-бирюзовая", "светло-бирюзовые"},
  {"красная", "красные"},             {"пурпурная", "пурпурные"},
  {"жёлтая", "жёлтые"},               {"белая", "белые"},
};
// The EGA colours as the print form prints them, by colour number.
constexpr ColorWord PRINT_COLORS[2][16] = {
  {{"белая", "белые"},                 {"синяя", "синие"},
   {"зелёная", "зелёные"},             {"бирюзовая", "бирюзовые"},
   {"тёмно-красная", "тёмно-красные"}, {"тёмно-пурпурная", "тёмно-пурпурные"},
   {"коричневая", "коричневые"},       {"тёмно-серая", "тёмно-серые"},
   {"светло-серая", "светло-серые"},   {"синяя", "синие"},
   {"зелёная", "зелёные"},             {"бирюзовая", "бирюзовые"},
   {"красная", "красные"},             {"пурпурная", "пурпурные"},
   {"оливковая", "оливковые"},         {"чёрная", "чёрные"}},
  {{"white", "white"},         {"blue", "blue"},
   {"green", "green"},         {"teal", "teal"},
   {"dark red", "dark red"},   {"purple", "purple"},
   {"brown", "brown"},         {"dark grey", "dark grey"},
   {"light grey", "light grey"}, {"blue", "blue"},
   {"green", "green"},         {"teal", "teal"},
   {"red", "red"},             {"magenta", "magenta"},
   {"olive", "olive"},         {"black", "black"}},
};
// Hercules in Russian: dark, lit.
constexpr ColorWord RUSSIAN_HERCULES_COLORS[2] = {{"тёмная", "тёмные"}, {"светлая", "светлые"}};
// clang-format on

// The legends' sentences: the curves and rings in the picture's colours, the axes, the model.
struct LegendWords {
  const char* model_only;     // %s colour
  const char* both;           // %s, %s colours
  const char* rings;          // %d count, %s colour
  const char* axes;           // %g × 4
  const char* dark_shows[3];  // Hercules: where a dark curve, dark rings, or both show
  const char* hercules_print;
};

constexpr LegendWords LEGENDS[2] = {
    {"F — подобранная модель, %s линия",
     "G — интерполянт, %s линия; F — модель, %s линия",
     "; кольца — %d исходных значений, %s",
     ". Оси: x от %g до %g, y от %g до %g",
     {" Тёмная линия видна только там, где пересекает светлые линии.",
      " Тёмные кольца видны только там, где пересекают светлые линии.",
      " Тёмная линия и тёмные кольца видны только там, где пересекают светлые линии."},
     " В печати светлое — чёрная краска, тёмное — белая бумага."},
    {"F — the fitted model, %s line",
     "G — the interpolant, %s line; F — the model, %s line",
     "; rings — the %d samples, %s",
     ". Axes: x from %g to %g, y from %g to %g",
     {" The dark curve shows only where it crosses lit lines.", " The dark rings show only where they cross lit lines.",
      " The dark curve and the dark rings show only where they cross lit lines."},
     " In print lit is black ink and dark the white paper."},
};

int language() { return page_capture.report_english ? 1 : 0; }

ColorWord color_word(int16_t color, int16_t hercules)
{
  if (!hercules && page_capture.form == PageForm::print)
    return PRINT_COLORS[language()][color & 15];
  if (page_capture.report_english) {
    const char* word = color_words(color, hercules);
    return {word, word};
  }
  if (hercules)
    return RUSSIAN_HERCULES_COLORS[herc_color_lit(color) ? 1 : 0];
  return RUSSIAN_SCREEN_COLORS[color & 15];
}

// Page number's legend from what the page drew, as plain text (the caption and the alt text).
void put_legend(int16_t number)
{
  const LegendWords& w = LEGENDS[language()];
  if (number > drawn_pages.count)
    return;
  const DrawnPage& p = drawn_pages.page[number - 1];
  const int16_t h = p.hercules;
  bool dark_curve = false;
  bool dark_rings = false;
  if (p.same_series || p.color1 < 0) {
    const int16_t model = p.color2 >= 0 ? p.color2 : p.color1;
    put_format(w.model_only, color_word(model, h).line);
    dark_curve = !herc_color_lit(model);
  } else {
    put_format(w.both, color_word(p.color1, h).line, color_word(p.color2, h).line);
    dark_curve = !herc_color_lit(p.color1) || !herc_color_lit(p.color2);
  }
  if (p.markers > 0) {
    put_format(w.rings, p.markers, color_word(p.marker_color, h).rings);
    dark_rings = !herc_color_lit(p.marker_color);
  }
  if (p.axes)
    put_format(w.axes, p.x_first, p.x_last, p.y_first, p.y_last);
  put_format(
      "; F(x) = %.4f + %.4f\xC2\xB7"
      "atan(x + %.4f).",
      variant_state.coefficients[0], variant_state.coefficients[1], model_shift);
  if (h && (dark_curve || dark_rings))
    put(w.dark_shows[dark_curve && dark_rings ? 2 : dark_rings ? 1 : 0]);
  if (h && page_capture.form == PageForm::print)
    put(w.hercules_print);
}

// Report k as the terminal showed it; the newline after <pre> is the one the parser drops,
// so a report's own first empty line stays.
bool put_report(int k)
{
  size_t length = 0;
  const char* text = transcript_screen(k, &length);
  put_format("<section class=\"report\">\n<h2>%s</h2>\n<pre lang=\"ru\">\n", words().reports[k]);
  put_escaped(text, length);
  put("</pre>\n</section>\n");
  return length > 0;
}

// A plot page at its screen's shape, whatever the picture's form (the raw form's pixels are
// not square on the screen), with its legend as caption and text alternative.
bool put_page(int16_t number)
{
  const CapturedPage& page = page_capture.pages[number - 1];
  if (!page.png)
    return false;
  const PngPicture display = page_form_picture(page.hercules, PageForm::display);
  put_format("<section class=\"plot\">\n<h2>%s</h2>\n<figure>\n<img src=\"data:image/png;base64,",
             words().plots[number - 1]);
  put_base64(page.png, page.length);
  put_format("\" width=\"%u\" height=\"%u\" alt=\"", display.width * display.scale_x, display.height * display.scale_y);
  put_legend(number);
  put("\">\n<figcaption>");
  put_legend(number);
  put("</figcaption>\n</figure>\n</section>\n");
  return true;
}

// The fields a student fills in on screen before printing; the date comes filled in.
void put_fields(const char* date)
{
  const DocumentWords& w = words();
  const char* names[] = {"student", "group", "teacher"};
  const char* labels[] = {w.student, w.group, w.teacher};
  put("<div class=\"fields\">\n");
  for (int i = 0; i < 3; ++i)
    put_format(
        "<p><span class=\"label\" id=\"%s-label\">%s</span><span class=\"fill\" contenteditable=\"true\" "
        "role=\"textbox\" aria-labelledby=\"%s-label\"></span></p>\n",
        names[i], labels[i], names[i]);
  put_format(
      "<p><span class=\"label\" id=\"date-label\">%s</span><span class=\"fill\" contenteditable=\"true\" "
      "role=\"textbox\" aria-labelledby=\"date-label\"><time datetime=\"",
      w.date);
  put_escaped(date);
  put("\">");
  put_escaped(date);
  put("</time></span></p>\n</div>\n");
}

// The task from the program's own constants and data.
void put_task()
{
  const DocumentWords& w = words();
  const double step = (variant_state.x_max - variant_state.x_min) / variant_data.table_steps;
  put_format("<section class=\"task\">\n<h2>%s</h2>\n<p>", w.task);
  put_format(w.task_model, node_count, variant_state.x_min, variant_state.x_max, model_shift);
  put(" ");
  put_format(w.task_method, sv_tolerance);
  put(" ");
  put_format(w.task_table, variant_state.x_min, variant_state.x_max, step, variant_data.print_step);
  put_format("</p>\n<p>%s x<sub>i</sub>: ", w.task_nodes);
  for (int i = 0; i < node_count; ++i)
    put_format(i ? "; %g" : "%g", variant_state.nodes[i]);
  put_format("; %s y<sub>i</sub>: ", w.task_samples);
  for (int i = 0; i < node_count; ++i)
    put_format(i ? "; %g" : "%g", variant_data.samples[i]);
  put(".</p>\n</section>\n");
}

// The samples against the fitted model at the nodes, as one table, then the sum of squared
// deviations and the deviation the fit printed, with its formula.
void put_data()
{
  const DocumentWords& w = words();
  put_format("<section class=\"data\">\n<h2>%s</h2>\n<table>\n<caption>%s</caption>\n", w.data, w.table_caption);
  put("<thead><tr><th scope=\"col\">i</th><th scope=\"col\">x<sub>i</sub></th><th scope=\"col\">y<sub>i</sub></th>"
      "<th scope=\"col\">F(x<sub>i</sub>)</th><th scope=\"col\">y<sub>i</sub> − F(x<sub>i</sub>)</th></tr></thead>\n"
      "<tbody>\n");
  double sum = 0.0;
  for (int i = 0; i < node_count; ++i) {
    const double x = variant_state.nodes[i];
    const double y = variant_data.samples[i];
    const double model = fit_model(x);
    const double deviation = y - model;
    sum = deviation * deviation + sum;
    put_format("<tr><td>%d</td><td>%.1f</td><td>%.4f</td><td>%.4f</td><td>%.4f</td></tr>\n", i, x, y, model, deviation);
  }
  const int m = fit_result.m;
  const int n = fit_result.n;
  put("</tbody>\n</table>\n");
  put_format("<p>%s: Σ (y<sub>i</sub> − F(x<sub>i</sub>))² = %.4e</p>\n", w.sum, sum);
  put("<p>");
  put_format(w.deviation, m, n);
  put_format(": s = √(Σ (y<sub>i</sub> − F(x<sub>i</sub>))² / (m − n − 1)) = √(%.4e / %d) = %.4f</p>\n</section>\n",
             sum, m - n - 1, fit_result.deviation);
}

}  // namespace

const char* run_report_html(const char* date, size_t* length)
{
  html.length = 0;
  html.failed = false;
  // A report cut short for want of room in the transcript is no report to hand in.
  if (transcript.overflowed) {
    errno = EFBIG;
    return nullptr;
  }
  if (page_capture.error) {
    errno = page_capture.error;
    return nullptr;
  }
  const DocumentWords& w = words();
  put_format(
      "<!DOCTYPE html>\n<html lang=\"%s\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>",
      w.lang);
  put_format(w.title, variant_data.variant);
  put("</title>\n<style>\n");
  put(STYLE);
  put("</style>\n</head>\n<body>\n<main>\n<header>\n");
  put_format("<h1>%s</h1>\n<p>", w.heading);
  put_format(w.variant, variant_data.variant);
  put("</p>\n");
  put_fields(date);
  put("</header>\n");
  put_task();
  put_data();
  bool whole = put_report(0);
  whole = put_report(1) && whole;
  whole = put_page(1) && whole;
  whole = put_page(2) && whole;
  put_format(
      "<section class=\"conclusions\">\n<h2 id=\"conclusions-label\">%s</h2>\n"
      "<div class=\"conclusions\" contenteditable=\"true\" role=\"textbox\" aria-multiline=\"true\" "
      "aria-labelledby=\"conclusions-label\"></div>\n</section>\n",
      w.conclusions);
  put_format("</main>\n<footer>\n<p>%s " LSQLAB_VERSION_TEXT ".</p>\n</footer>\n</body>\n</html>\n", w.made_by);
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
