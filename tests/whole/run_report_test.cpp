// The run's HTML report from whole headless runs: a strict HTML5 parse, the reports exactly
// as the terminal showed them, the pictures against the page files of the same form, the
// words from the run's numbers, and the safe write (links, a directory, no room, no right).
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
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
  const struct {
    const char* adapter;
    const char* form;      // LSQLAB_PNG_FORM, null when unset
    const char* expected;  // the form of the page files the pictures must equal
  } cases[] = {{"ega", nullptr, "print"},
               {"ega", "raw", "raw"},
               {"hercules", nullptr, "print"},
               {"hercules", "display", "display"}};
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
    ASSERT_EQ(captions.size(), 2u);
    for (int page = 0; page < 2; ++page) {
      EXPECT_EQ(alts[page].find("Plot page " + std::to_string(page + 1) + " of 2"), 0u) << alts[page];
      EXPECT_NE(alts[page].find(COEFFICIENTS), std::string::npos) << alts[page];
      EXPECT_NE(alts[page].find("x from 0 to 10"), std::string::npos) << alts[page];
      EXPECT_EQ(captions[page].find(alts[page]), 0u) << captions[page];
      // Printed, the caption says what the screen's colours became on paper.
      const bool print = std::string(c.expected) == "print";
      EXPECT_EQ(captions[page].find(" In the print colours") != std::string::npos, print) << captions[page];
    }
    EXPECT_NE(html.find("<footer>\n<p>Made by lsqlab " LSQLAB_PROJECT_VERSION), std::string::npos);
    EXPECT_EQ(pieces(html, "<time datetime=\"", "\"").size(), 1u);
  }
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
