// The run's HTML report from whole headless runs: a strict HTML5 parse, the reports exactly
// as the terminal showed them, the pictures against the page files of the same form, the
// words from the run's numbers, and the safe write (links, a directory, no room, no right).
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "expected_reports.h"
#include "png_read.h"
#include "process.h"

namespace {

const std::vector<std::string> NO_DISPLAY = {"DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR", "SDL_VIDEODRIVER"};
const std::string COEFFICIENTS =
    "F(x) = -0.1162 + 0.2797\xC2\xB7"
    "atan(x + 1.5708).";

struct TempDir {
  std::string path = make_temp_dir();
  ~TempDir() { remove_tree(path); }
  std::string file(const std::string& name) const { return path + "/" + name; }
};

// A headless run writing its pictures into dir and the report to report.
RunOptions reporting(const std::string& dir, const std::string& report)
{
  RunOptions options;
  options.env = {{"LSQLAB_SCREEN", "png"}, {"LSQLAB_PNG_DIR", dir}, {"LSQLAB_REPORT_HTML", report}};
  options.unset_env = NO_DISPLAY;
  options.work_dir = dir;
  return options;
}

// Every piece of text between open (the attribute's or element's start) and close, in order.
std::vector<std::string> pieces(const std::string& html, const std::string& open, const std::string& close)
{
  std::vector<std::string> found;
  for (size_t at = html.find(open); at != std::string::npos; at = html.find(open, at)) {
    at += open.size();
    const size_t end = html.find(close, at);
    if (end == std::string::npos)
      break;
    found.push_back(html.substr(at, end - at));
    at = end;
  }
  return found;
}

std::vector<uint8_t> base64_decode(const std::string& text)
{
  std::vector<uint8_t> bytes;
  uint32_t bits = 0;
  int count = 0;
  for (const char c : text) {
    const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const char* at = std::strchr(digits, c);
    if (c == '=' || !at)
      break;
    bits = bits << 6 | static_cast<uint32_t>(at - digits);
    if ((count += 6) >= 8) {
      count -= 8;
      bytes.push_back(static_cast<uint8_t>(bits >> count));
    }
  }
  return bytes;
}

// The report's pictures, decoded through a file each.
std::vector<PngImage> report_pictures(const std::string& html, const std::string& dir)
{
  std::vector<PngImage> pictures;
  int n = 0;
  for (const std::string& data : pieces(html, "src=\"data:image/png;base64,", "\"")) {
    const std::vector<uint8_t> png = base64_decode(data);
    const std::string path = dir + "/from-report-" + std::to_string(++n) + ".png";
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file) {
      std::fwrite(png.data(), 1, png.size(), file);
      std::fclose(file);
    }
    pictures.push_back(read_png(path));
  }
  return pictures;
}

// The parse of html5lib in strict mode: "" when the file is HTML5 without a parse error.
std::string html5_errors(const std::string& path)
{
  RunOptions options;
  options.args = {"-c",
                  "import sys, html5lib\n"
                  "try:\n"
                  "    html5lib.HTMLParser(strict=True).parse(open(sys.argv[1], 'rb').read())\n"
                  "except Exception as error:\n"
                  "    print(type(error).__name__, error)\n"
                  "    sys.exit(1)\n",
                  path};
  const RunResult run = run_program("/usr/bin/python3", options);  // Debian's, with python3-html5lib
  return run.exit_code == 0 ? "" : "exit " + std::to_string(run.exit_code) + ": " + run.out + run.err;
}

std::string last_line(const std::string& text)
{
  const size_t end = text.size() && text.back() == '\n' ? text.size() - 1 : text.size();
  const size_t start = text.rfind('\n', end ? end - 1 : 0);
  return text.substr(start == std::string::npos || start >= end ? 0 : start + 1, end - (start + 1));
}

TEST(RunReport, HoldsBothReportsAndBothPagesInTheReportsForm)
{
  // The legends name the colours each picture shows: the print form's olive, red and
  // magenta, the screen's yellow; on Hercules only lit and dark, and where dark shows.
  const struct {
    const char* adapter;
    const char* form;      // LSQLAB_PNG_FORM, null when unset
    const char* expected;  // the form of the page files the pictures must equal
    const char* page1;     // words the legend of page 1 holds
    const char* page2;
  } cases[] = {
      {"ega", nullptr, "print", "F — подобранная модель, оливковая линия; кольца — 11 исходных значений, пурпурные",
       "G — интерполянт, красная линия; F — модель, оливковая линия; кольца — 11 исходных значений, пурпурные"},
      {"ega", "raw", "raw", "F — подобранная модель, жёлтая линия; кольца — 11 исходных значений, пурпурные",
       "G — интерполянт, красная линия; F — модель, жёлтая линия"},
      {"hercules", nullptr, "print", "F — подобранная модель, светлая линия; кольца — 11 исходных значений, тёмные",
       "G — интерполянт, тёмная линия; F — модель, светлая линия"},
      {"hercules", "display", "display", "F — подобранная модель, светлая линия; кольца — 11 исходных значений, тёмные",
       "G — интерполянт, тёмная линия; F — модель, светлая линия"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.adapter) + " " + (c.form ? c.form : "unset"));
    const TempDir dir;
    RunOptions options = reporting(dir.path, dir.file("run.html"));
    options.env.emplace_back("LSQLAB_ADAPTER", c.adapter);
    if (c.form)
      options.env.emplace_back("LSQLAB_PNG_FORM", c.form);
    const RunResult run = run_lsqlab(options);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.out, expected_fit_report + expected_table_report) << "the terminal's bytes are unchanged";

    const std::string html = read_file(dir.file("run.html"));
    EXPECT_EQ(html5_errors(dir.file("run.html")), "");
    EXPECT_EQ(pieces(html, "<pre lang=\"ru\">\n", "</pre>"),
              (std::vector<std::string>{expected_fit_report, expected_table_report}));

    // The pictures against page files of the expected form, from a run of their own.
    const TempDir pages;
    RunOptions plain = reporting(pages.path, pages.file("unused.html"));
    plain.env.emplace_back("LSQLAB_ADAPTER", c.adapter);
    plain.env.emplace_back("LSQLAB_PNG_FORM", c.expected);
    ASSERT_EQ(run_lsqlab(plain).exit_code, 0);
    const std::vector<PngImage> pictures = report_pictures(html, dir.path);
    ASSERT_EQ(pictures.size(), 2u);
    for (int page = 1; page <= 2; ++page) {
      const PngImage file = read_png(pages.file("lsqlab-page" + std::to_string(page) + ".png"));
      ASSERT_TRUE(pictures[page - 1].ok) << pictures[page - 1].error;
      EXPECT_EQ(pictures[page - 1].width, file.width);
      EXPECT_EQ(pictures[page - 1].rgb, file.rgb) << "page " << page;
    }

    const std::vector<std::string> alts = pieces(html, "alt=\"", "\"");
    const std::vector<std::string> captions = pieces(html, "<figcaption>", "</figcaption>");
    ASSERT_EQ(alts.size(), 2u);
    EXPECT_EQ(captions, alts) << "the legend is the picture's text alternative";
    const bool hercules = std::string(c.adapter) == "hercules";
    EXPECT_EQ(alts[0].find(c.page1), 0u) << alts[0];
    EXPECT_EQ(alts[1].find(c.page2), 0u) << alts[1];
    if (hercules) {
      EXPECT_NE(alts[0].find(" Тёмные кольца видны только там, где пересекают светлые линии."), std::string::npos);
      EXPECT_NE(alts[1].find(" Тёмная линия и тёмные кольца видны только там"), std::string::npos);
    }
    for (const std::string& legend : alts) {
      EXPECT_NE(legend.find(COEFFICIENTS), std::string::npos) << legend;
      EXPECT_NE(legend.find("Оси: x от 0 до 10, y от "), std::string::npos) << legend;
      EXPECT_EQ(legend.find("только там, где пересека") != std::string::npos, hercules) << legend;
    }
    EXPECT_NE(html.find("<footer>\n<p>Составлено программой lsqlab " LSQLAB_PROJECT_VERSION), std::string::npos);
    EXPECT_EQ(pieces(html, "<time datetime=\"", "\"").size(), 1u);
  }
}

// Every heading of the document, in order.
std::vector<std::string> headings(const std::string& html)
{
  std::vector<std::string> found = pieces(html, "<h1>", "</h1>");
  for (const std::string& h2 : pieces(html, "<h2", "</h2>"))
    found.push_back(h2.substr(h2.find('>') + 1));
  return found;
}

// The document's own words in the course's language, or in English when asked; the reports
// stay Russian either way, and the fields are there to be filled in.
TEST(RunReport, DocumentInTheCoursesLanguageWithFieldsToFillIn)
{
  const struct {
    const char* setting;  // LSQLAB_REPORT_LANG, null when unset
    const char* lang;
    std::vector<std::string> headings;
    std::vector<std::string> labels;  // the fields' labels
  } cases[] = {
      {nullptr,
       "ru",
       {"Лабораторная работа «Аппроксимация по методу наименьших квадратов»", "Задание", "Данные и отклонения",
        "Отчёт 1. Аппроксимация по методу МНК", "Отчёт 2. Табулирование G(x) и F(x)",
        "График 1. Подобранная модель F(x) и исходные значения", "График 2. Интерполянт G(x) и модель F(x)", "Выводы"},
       {"Студент", "Группа", "Преподаватель", "Дата"}},
      {"ru", "ru", {}, {}},
      {"en",
       "en",
       {"Laboratory work \u201cLeast-squares approximation\u201d", "Task", "Data and deviations",
        "Report 1. Least-squares fit", "Report 2. Tabulation of G(x) and F(x)",
        "Plot 1. The fitted model F(x) and the samples", "Plot 2. The interpolant G(x) and the model F(x)",
        "Conclusions"},
       {"Student", "Group", "Teacher", "Date"}},
  };
  std::string russian;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.setting ? c.setting : "unset");
    const TempDir dir;
    RunOptions options = reporting(dir.path, dir.file("run.html"));
    if (c.setting)
      options.env.emplace_back("LSQLAB_REPORT_LANG", c.setting);
    ASSERT_EQ(run_lsqlab(options).exit_code, 0);
    const std::string html = read_file(dir.file("run.html"));
    EXPECT_EQ(html5_errors(dir.file("run.html")), "");
    if (c.headings.empty()) {
      EXPECT_EQ(html, russian) << "ru is the default";
      continue;
    }
    russian = html;
    EXPECT_EQ(html.find(std::string("<!DOCTYPE html>\n<html lang=\"") + c.lang + "\">"), 0u);
    EXPECT_EQ(headings(html), c.headings);
    EXPECT_EQ(pieces(html, "<pre lang=\"ru\">", "</pre>").size(), 2u);
    std::vector<std::string> labels;
    for (const std::string& label : pieces(html, "<span class=\"label\" id=\"", "</span>"))
      labels.push_back(label.substr(label.find('>') + 1));
    EXPECT_EQ(labels, c.labels);
    // Four fields and the conclusions, each editable and named by its label.
    const std::vector<std::string> editable = pieces(html, "contenteditable=\"true\"", ">");
    ASSERT_EQ(editable.size(), 5u);
    for (const char* id : {"student", "group", "teacher", "date", "conclusions"})
      EXPECT_NE(html.find(std::string("aria-labelledby=\"") + id + "-label\""), std::string::npos) << id;
    const std::vector<std::string> dates = pieces(html, "aria-labelledby=\"date-label\"><time datetime=\"", "\"");
    ASSERT_EQ(dates.size(), 1u) << "the date comes filled in";
    EXPECT_EQ(dates[0].size(), 10u) << dates[0];
  }
}

// The samples table and the deviation against numbers worked out here from the model's own
// definition: the least-squares coefficients of 1 and atan(x + 1.5708) at the nodes 0 … 10
// (normal equations), the model and the deviations at four decimals, their sum of squares
// and s = sqrt(sum / (11 - 2 - 1)).
TEST(RunReport, SamplesTableFromTheModelsDefinition)
{
  const double y[11] = {0.16, 0.224, 0.25, 0.266, 0.273, 0.282, 0.286, 0.288, 0.292, 0.296, 0.298};
  double t[11], st = 0, stt = 0, sy = 0, sty = 0;
  for (int i = 0; i < 11; ++i) {
    t[i] = std::atan(i + 1.5708);
    st += t[i];
    stt += t[i] * t[i];
    sy += y[i];
    sty += t[i] * y[i];
  }
  const double c1 = (11 * sty - st * sy) / (11 * stt - st * st);
  const double c0 = (sy - c1 * st) / 11;
  std::vector<std::string> rows;
  double sum = 0;
  for (int i = 0; i < 11; ++i) {
    const double f = c0 + c1 * t[i];
    sum += (y[i] - f) * (y[i] - f);
    char row[160];
    std::snprintf(row, sizeof row, "<td>%d</td><td>%.1f</td><td>%.4f</td><td>%.4f</td><td>%.4f</td>", i, double(i),
                  y[i], f, y[i] - f);
    rows.push_back(row);
  }
  char sums[200];
  std::snprintf(sums, sizeof sums, "= %.4e</p>", sum);
  char deviation[200];
  std::snprintf(deviation, sizeof deviation, " / (m − n − 1)) = √(%.4e / 8) = %.4f</p>", sum, std::sqrt(sum / 8));
  // The numbers the lab's own statement gives, to be sure the above is the right model.
  EXPECT_EQ(rows[0].substr(rows[0].rfind("0.1646")), "0.1646</td><td>-0.0046</td>");
  EXPECT_EQ(std::string(sums), "= 7.6723e-05</p>");

  const TempDir dir;
  ASSERT_EQ(run_lsqlab(reporting(dir.path, dir.file("run.html"))).exit_code, 0);
  const std::string html = read_file(dir.file("run.html"));
  EXPECT_EQ(pieces(html, "<tr>", "</tr>"), [&] {
    std::vector<std::string> all = {
        "<th scope=\"col\">i</th><th scope=\"col\">x<sub>i</sub></th><th scope=\"col\">y<sub>i</sub></th>"
        "<th scope=\"col\">F(x<sub>i</sub>)</th><th scope=\"col\">y<sub>i</sub> − F(x<sub>i</sub>)</th>"};
    all.insert(all.end(), rows.begin(), rows.end());
    return all;
  }());
  EXPECT_NE(html.find(std::string("Сумма квадратов отклонений: Σ (y<sub>i</sub> − F(x<sub>i</sub>))² ") + sums),
            std::string::npos);
  EXPECT_NE(html.find(std::string("(m = 11, n = 2): s = √(Σ (y<sub>i</sub> − F(x<sub>i</sub>))²") + deviation),
            std::string::npos);
}

// A link at the name is replaced and never followed; a directory there is refused before the
// run; a directory that cannot take the file or has no room left ends the run with code 3.
TEST(RunReport, WrittenSafelyOrTheRunEndsWithItsCode)
{
  const TempDir dir;
  const std::string outside = dir.file("outside");
  const std::string dangling = dir.file("never-made");
  write_text(outside, "someone else's\n");
  ASSERT_EQ(symlink(outside.c_str(), dir.file("linked.html").c_str()), 0);
  ASSERT_EQ(symlink(dangling.c_str(), dir.file("dangling.html").c_str()), 0);
  for (const char* name : {"linked.html", "dangling.html"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(run_lsqlab(reporting(dir.path, dir.file(name))).exit_code, 0);
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(dir.file(name))));
    EXPECT_NE(read_file(dir.file(name)).find("<!DOCTYPE html>"), std::string::npos);
  }
  EXPECT_EQ(read_file(outside), "someone else's\n");
  EXPECT_FALSE(std::filesystem::exists(dangling));

  ASSERT_EQ(mkdir(dir.file("a-directory").c_str(), 0755), 0);
  const RunResult refused = run_lsqlab(reporting(dir.path, dir.file("a-directory")));
  EXPECT_EQ(refused.exit_code, 2);
  EXPECT_EQ(refused.out, "");
  EXPECT_EQ(refused.err, "lsqlab: LSQLAB_REPORT_HTML=\"" + dir.file("a-directory") +
                             "\" is not valid; accepted: a path of a file to write\n");

  // No room, and no right to write: a small full tmpfs and a read-only one when root, else
  // only a directory without write permission.
  const bool root = geteuid() == 0;
  struct Lost {
    const char* what;
    unsigned long flags;  // of the tmpfs mount; unused without root
    int error;
  };
  std::vector<Lost> cases = {{"read-only", MS_RDONLY, root ? EROFS : EACCES}};
  if (root)
    cases.push_back({"full", 0, ENOSPC});
  for (const Lost& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string target = dir.file(c.what);
    ASSERT_EQ(mkdir(target.c_str(), 0755), 0);
    if (root) {
      ASSERT_EQ(mount("lsqlab-test", target.c_str(), "tmpfs", c.flags, "size=64k"), 0) << std::strerror(errno);
    } else {
      ASSERT_EQ(chmod(target.c_str(), 0555), 0);
    }
    if (c.error == ENOSPC) {
      std::FILE* filler = std::fopen((target + "/filler").c_str(), "w");
      ASSERT_NE(filler, nullptr);
      const std::string block(4096, 'x');
      while (std::fwrite(block.data(), 1, block.size(), filler) == block.size() && std::fflush(filler) == 0) {
      }
      std::fclose(filler);
    }
    const std::string report = target + "/run.html";
    const RunResult run = run_lsqlab(reporting(dir.path, report));
    EXPECT_EQ(run.exit_code, 3);
    EXPECT_EQ(last_line(run.err), "lsqlab: cannot write " + report + ": " + std::strerror(c.error));
    EXPECT_EQ(run.err.find("cannot"), run.err.rfind("cannot")) << "one line: " << run.err;
    EXPECT_EQ(run.out, expected_fit_report + expected_table_report);
    EXPECT_EQ(entries(target), c.error == ENOSPC ? std::vector<std::string>{"filler"} : std::vector<std::string>{});
    if (root)
      umount(target.c_str());
    else
      chmod(target.c_str(), 0755);
  }
}

}  // namespace
