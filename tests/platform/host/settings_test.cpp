// Platform settings from the environment: accepted values, and the exit for malformed ones.
#include "platform/host/settings.h"
#include "platform/pc/farheap.h"
#include "platform/pc/graphics_kernel.h"
#include "platform/pc/startup.h"
#include "platform/screen/screen.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "process.h"

namespace {

struct BadSetting {
  const char* name;
  const char* value;
  const char* accepted;  // part of the message naming the accepted values
};

TEST(Settings, MalformedValueEndsWithCode2BeforeTheRun)
{
  const BadSetting cases[] = {
      {"LSQLAB_ADAPTER", "vga", "ega or hercules"},
      {"LSQLAB_ADAPTER", "EGA", "ega or hercules"},
      {"LSQLAB_SCREEN", "x11", "auto, window, png or terminal"},
      {"LSQLAB_PNG_FORM", "square", "display, raw or print"},
      {"LSQLAB_PNG_FORM", "Raw", "display, raw or print"},
      {"LSQLAB_PNG_FORM", "Print", "display, raw or print"},
      {"LSQLAB_SCALING", "linear", "sharp or nearest"},
      {"LSQLAB_REPORT_LANG", "de", "ru or en"},
      {"LSQLAB_REPORT_LANG", "RU", "ru or en"},
      {"LSQLAB_REPORT_HTML", "/tmp", "a path of a file"},
      {"LSQLAB_REPORT_HTML", "not-yet-made/", "a path of a file"},
      {"LSQLAB_HEAP_LIMIT", "12k", "byte count"},
      {"LSQLAB_HEAP_LIMIT", "-1", "byte count"},
      {"LSQLAB_HEAP_LIMIT", " 100", "byte count"},
      {"LSQLAB_HEAP_LIMIT", "4294967296", "byte count"},
      {"LSQLAB_HEAP_LIMIT", "18446744073709551617", "byte count"},  // 2^64 + 1: no wrap to 1
      {"LSQLAB_HEAP_FAIL_AT", "0", "request number"},
      {"LSQLAB_HEAP_FAIL_AT", "3rd", "request number"},
      {"LSQLAB_HEAP_FAIL_AT", "99999999999", "request number"},
      // Set but empty is no value: refused, not taken for the default.
      {"LSQLAB_ADAPTER", "", "ega or hercules"},
      {"LSQLAB_SCREEN", "", "auto, window, png or terminal"},
      {"LSQLAB_PNG_DIR", "", "a directory"},
      {"LSQLAB_REPORT_HTML", "", "a path of a file"},
      {"LSQLAB_PNG_FORM", "", "display, raw or print"},
      {"LSQLAB_SCALING", "", "sharp or nearest"},
      {"LSQLAB_REPORT_LANG", "", "ru or en"},
      {"LSQLAB_HEAP_LIMIT", "", "byte count"},
      {"LSQLAB_HEAP_FAIL_AT", "", "request number"},
  };
  const std::string dir = make_temp_dir();
  for (const auto& c : cases) {
    RunOptions options;
    options.env = {{c.name, c.value}};
    options.work_dir = dir;
    const RunResult run = run_lsqlab(options);
    EXPECT_EQ(run.exit_code, 2) << c.name << "=" << c.value;
    EXPECT_EQ(run.out, "") << c.name;
    EXPECT_NE(run.err.find(std::string(c.name) + "=\"" + c.value + "\""), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(c.accepted), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line: " << run.err;
  }
  EXPECT_FALSE(std::filesystem::exists(dir + "/sorry.inf"));  // the run never started
  remove_tree(dir);
}

// A rejected value is shown on one line as a quoted text that sends nothing to the terminal.
TEST(Settings, RejectedValueIsQuotedEscapedAndCut)
{
  const std::string a64(64, 'a');
  const std::string cyrillic_64 = [] {
    std::string s;
    for (int i = 0; i < 64; ++i)
      s += "\xD0\x96";  // Ж: one character of two bytes
    return s;
  }();
  const struct {
    std::string value;
    std::string shown;
  } cases[] = {
      {"two\nlines", R"("two\nlines")"},
      {"tab\tcr\r", R"("tab\tcr\r")"},
      {"\x1b[2J\x1b]0;title\x07", R"("\x1b[2J\x1b]0;title\x07")"},
      {"\x01\x7f", R"("\x01\x7f")"},
      {"say \"hi\" \\ there", R"("say \"hi\" \\ there")"},
      {"caf\xC3\xA9", "\"caf\xC3\xA9\""},  // well-formed UTF-8 as it is
      {"c1\xC2\x9B"
       "2J",
       R"("c1\xc2\x9b2J")"},                // a C1 control (CSI) escaped
      {"bad\xFF\xC3", R"("bad\xff\xc3")"},  // malformed UTF-8 escaped
      // Past the lead byte's own range: overlong three- and four-byte forms (an ESC among
      // them), the surrogates and code points beyond U+10FFFF escaped; the first and last
      // well-formed characters around each of those gaps kept.
      {"x\xE0\x80\x9By", R"("x\xe0\x80\x9by")"},
      {"\xE0\xA0\x80", "\"\xE0\xA0\x80\""},           // U+0800
      {"\xED\xA0\x80", R"("\xed\xa0\x80")"},          // U+D800
      {"\xED\x9F\xBF", "\"\xED\x9F\xBF\""},           // U+D7FF
      {"\xF0\x80\x80\x9B", R"("\xf0\x80\x80\x9b")"},  // ESC in four bytes
      {"\xF0\x90\x80\x80", "\"\xF0\x90\x80\x80\""},   // U+10000
      {"\xF4\x90\x80\x80", R"("\xf4\x90\x80\x80")"},  // U+110000
      {"\xF4\x8F\xBF\xBF", "\"\xF4\x8F\xBF\xBF\""},   // U+10FFFF
      // What would make the rest of the line read otherwise escaped, their neighbours kept: a
      // right-to-left override (a name holding "gnp.exe" shown as "exe.png"); U+061C, U+200E and
      // U+200F, the marks of the writing direction; U+2028 and U+2029, the line and paragraph
      // separators; U+2066 and U+2069, the first and last isolate; then U+061B, U+200D, U+2027,
      // U+202F, U+2065 and U+206A beside them.
      {"a\xE2\x80\xAEgnp.exe", R"("a\xe2\x80\xaegnp.exe")"},
      {"\xD8\x9C\xE2\x80\x8E\xE2\x80\x8F", R"("\xd8\x9c\xe2\x80\x8e\xe2\x80\x8f")"},
      {"\xE2\x80\xA8\xE2\x80\xA9", R"("\xe2\x80\xa8\xe2\x80\xa9")"},
      {"\xE2\x81\xA6\xE2\x81\xA9", R"("\xe2\x81\xa6\xe2\x81\xa9")"},
      {"\xD8\x9B\xE2\x80\x8D\xE2\x80\xA7\xE2\x80\xAF\xE2\x81\xA5\xE2\x81\xAA",
       "\"\xD8\x9B\xE2\x80\x8D\xE2\x80\xA7\xE2\x80\xAF\xE2\x81\xA5\xE2\x81\xAA\""},
      {a64, "\"" + a64 + "\""},                    // 64 characters: not cut
      {a64 + "b", "\"" + a64 + "\xE2\x80\xA6\""},  // 65: cut, with an ellipsis
      {std::string(120 * 1024, 'z'), "\"" + std::string(64, 'z') + "\xE2\x80\xA6\""},
      {cyrillic_64 + "\x1b", "\"" + cyrillic_64 + "\xE2\x80\xA6\""},  // counted in characters
  };
  for (const auto& c : cases) {
    RunOptions options;
    options.env = {{"LSQLAB_ADAPTER", c.value}};
    const RunResult run = run_lsqlab(options);
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_EQ(run.err, "lsqlab: LSQLAB_ADAPTER=" + c.shown + " is not valid; accepted: ega or hercules\n");
  }
}

TEST(Settings, AcceptedValuesAreRead)
{
  const PlatformSettings saved = platform_settings;
  setenv("LSQLAB_ADAPTER", "hercules", 1);
  setenv("LSQLAB_SCREEN", "png", 1);
  const std::string dir = make_temp_dir() + "/pictures";  // made by the start-up, in the test's own place
  setenv("LSQLAB_PNG_DIR", dir.c_str(), 1);
  setenv("LSQLAB_PNG_FORM", "raw", 1);
  setenv("LSQLAB_HEAP_LIMIT", "4294967295", 1);
  setenv("LSQLAB_HEAP_FAIL_AT", "17", 1);
  setenv("LSQLAB_SCALING", "nearest", 1);
  platform_start();
  EXPECT_EQ(platform_settings.hercules, 1);
  EXPECT_EQ(platform_settings.screen, ScreenKind::png);
  EXPECT_EQ(platform_settings.png_dir, dir);
  EXPECT_EQ(platform_settings.png_form, PageForm::raw);
  EXPECT_EQ(platform_settings.heap.limited, 1);
  EXPECT_EQ(platform_settings.heap.limit, 4294967295u);
  EXPECT_EQ(platform_settings.heap.fail_at, 17u);
  EXPECT_EQ(platform_settings.scaling, Scaling::nearest);
  for (const char* name : {"LSQLAB_ADAPTER", "LSQLAB_SCREEN", "LSQLAB_PNG_DIR", "LSQLAB_PNG_FORM", "LSQLAB_HEAP_LIMIT",
                           "LSQLAB_HEAP_FAIL_AT", "LSQLAB_SCALING"})
    unsetenv(name);
  platform_settings = saved;
  farheap_set_limits({});  // the far request it set to fail lies ahead of later tests
  set_detected_adapter(0);
  screen_configure({});
}

// The print form is a form of its own; an unset form is told apart
// from a named one, as the report's pictures follow only a named form.
TEST(Settings, PrintFormAndReportPath)
{
  const PlatformSettings saved = platform_settings;
  read_settings();
  EXPECT_FALSE(platform_settings.png_form.has_value());
  EXPECT_EQ(platform_settings.report_html, nullptr);
  setenv("LSQLAB_PNG_FORM", "print", 1);
  setenv("LSQLAB_REPORT_HTML", "not-yet-made/run.html", 1);
  read_settings();
  EXPECT_EQ(platform_settings.png_form, PageForm::print);
  EXPECT_STREQ(platform_settings.report_html, "not-yet-made/run.html");
  unsetenv("LSQLAB_PNG_FORM");
  unsetenv("LSQLAB_REPORT_HTML");
  platform_settings = saved;
}

}  // namespace
