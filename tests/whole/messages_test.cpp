// The program's own words in the user's language: each message in English and in Russian
// under the locale variables that choose them, English wherever no Russian can be shown, the
// reports the same under every locale, and the catalogue complete and made from the template
// the sources give. The Russian locales are the tests' own (LOCPATH), compiled by the build.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "expected_reports.h"
#include "process.h"
#include "pty_run.h"
#include "xvfb.h"

namespace {

using Environment = std::vector<std::pair<std::string, std::string>>;

// A choice of language as a session states it, and whether the words come out Russian.
struct Language {
  const char* name;
  Environment env;
  bool russian;
};

const std::string no_locales = LSQLAB_BINARY_DIR "/tests/no-locales";  // LOCPATH of a system without ru_RU

// clang-format off
const Language languages[] = {
  {"LANG=C",                          {{"LANG", "C"}},                                          false},
  {"LANG=C.UTF-8",                    {{"LANG", "C.UTF-8"}},                                    false},
  {"LANG=POSIX, LANGUAGE=ru",         {{"LANG", "POSIX"}, {"LANGUAGE", "ru"}},                  false},
  {"LANG=ru_RU.UTF-8",                {{"LANG", "ru_RU.UTF-8"}},                                true},
  {"LC_ALL=ru_RU.UTF-8 over LANG=C",  {{"LANG", "C"}, {"LC_ALL", "ru_RU.UTF-8"}},               true},
  {"LC_MESSAGES=ru_RU.UTF-8",         {{"LC_MESSAGES", "ru_RU.UTF-8"}},                         true},
  {"LC_ALL=C over LANG=ru_RU.UTF-8",  {{"LANG", "ru_RU.UTF-8"}, {"LC_ALL", "C"}},               false},
  {"LANGUAGE=de: no catalogue",       {{"LANG", "ru_RU.UTF-8"}, {"LANGUAGE", "de"}},            false},
  {"codeset KOI8-R",                  {{"LANG", "ru_RU.KOI8-R"}},                               false},
  {"ru_RU not on the system",         {{"LANG", "ru_RU.UTF-8"}, {"LOCPATH", no_locales}},       false},
};
// clang-format on

RunOptions options_in(const Language& language)
{
  RunOptions options;
  options.env = {{"LOCPATH", TEST_LOCALE_DIR}};
  options.env.insert(options.env.end(), language.env.begin(), language.env.end());
  options.unset_env = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"};
  return options;
}

// What the C library says of error in Russian: its English text looked up in its own
// catalogue by the gettext tool, under the tests' locale.
std::string russian_reason(int error)
{
  RunOptions options;
  options.env = {{"LANG", "ru_RU.UTF-8"}, {"LOCPATH", TEST_LOCALE_DIR}};
  options.args = {"-d", "libc", std::strerror(error)};
  const RunResult run = run_program("gettext", options);
  EXPECT_EQ(run.exit_code, 0) << run.err;
  return run.out;
}

// A message and what brings it out; err_en and err_ru are the whole of standard error.
struct Message {
  const char* name;
  Environment env;
  std::vector<std::string> args;
  int exit_code;
  std::string err_en;
  std::string err_ru;
};

std::vector<Message> messages(const std::string& dir)
{
  const std::string not_a_dir = dir + "/file";
  write_text(not_a_dir, "");
  const std::string report = dir + "/missing/run.html";
  const std::string pipe = dir + "/pipe";
  EXPECT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  return {
      {"a bad setting",
       {{"LSQLAB_ADAPTER", "x"}},
       {},
       2,
       "lsqlab: LSQLAB_ADAPTER=\"x\" is not valid; accepted: ega or hercules\n",
       "lsqlab: LSQLAB_ADAPTER=\"x\": недопустимое значение; допустимо: ega или hercules\n"},
      {"an unknown option",
       {},
       {"--colour"},
       2,
       "lsqlab: unrecognized option \"--colour\"; try \"lsqlab --help\"\n",
       "lsqlab: нераспознанный параметр \"--colour\"; попробуйте \"lsqlab --help\"\n"},
      {"a pipe at the report's name",
       {{"LSQLAB_REPORT_HTML", pipe}},
       {},
       2,
       "lsqlab: LSQLAB_REPORT_HTML=\"" + pipe + "\" is a pipe, not a file to replace\n",
       "lsqlab: LSQLAB_REPORT_HTML=\"" + pipe + "\": это канал, а не файл, который можно заменить\n"},
      {"the picture folder",
       {{"LSQLAB_SCREEN", "png"}, {"LSQLAB_PNG_DIR", not_a_dir}},
       {},
       2,
       "lsqlab: cannot use the picture directory " + not_a_dir + ": " + std::strerror(ENOTDIR) + "\n",
       "lsqlab: не удаётся использовать каталог картинок " + not_a_dir + ": " + russian_reason(ENOTDIR) + "\n"},
      {"the window's absence",
       {{"LSQLAB_SCREEN", "window"}},
       {},
       1,
       "lsqlab: cannot start graphics: no display: DISPLAY and WAYLAND_DISPLAY are not set\n",
       "lsqlab: не удаётся запустить графику: нет дисплея: DISPLAY и WAYLAND_DISPLAY не заданы\n"},
      {"the pages written, an unwritable report",
       {{"LSQLAB_SCREEN", "png"}, {"LSQLAB_PNG_DIR", "."}, {"LSQLAB_REPORT_HTML", report}},
       {},
       3,
       "lsqlab: page written to ./lsqlab-page1.png\nlsqlab: page written to ./lsqlab-page2.png\n"
       "lsqlab: cannot write " +
           report + ": " + std::strerror(ENOENT) + "\n",
       "lsqlab: страница записана в ./lsqlab-page1.png\nlsqlab: страница записана в ./lsqlab-page2.png\n"
       "lsqlab: не удаётся записать " +
           report + ": " + russian_reason(ENOENT) + "\n"},
  };
}

TEST(Messages, EachInTheLanguageTheLocaleChooses)
{
  const std::string dir = make_temp_dir();
  for (const Message& message : messages(dir)) {
    for (const Language& language : languages) {
      SCOPED_TRACE(std::string(message.name) + ", " + language.name);
      RunOptions options = options_in(language);
      options.env.insert(options.env.end(), message.env.begin(), message.env.end());
      options.args = message.args;
      options.work_dir = make_temp_dir();
      const RunResult run = run_lsqlab(options);
      EXPECT_EQ(run.exit_code, message.exit_code);
      EXPECT_EQ(run.err, language.russian ? message.err_ru : message.err_en);
      remove_tree(options.work_dir);
    }
  }
  remove_tree(dir);
}

// The reports are the program's own texts, and their numbers keep the decimal point.
TEST(Messages, ReportsAreTheSameUnderEveryLocale)
{
  for (const Language& language : languages) {
    SCOPED_TRACE(language.name);
    RunOptions options = options_in(language);
    options.work_dir = make_temp_dir();
    options.env.push_back({"LSQLAB_SCREEN", "png"});
    const RunResult run = run_lsqlab(options);
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.out, expected_fit_report + expected_table_report);
    remove_tree(options.work_dir);
  }
}

// Where a key wait names its screen for the person at the keyboard: the terminal's title, or
// a line on standard error when the reports go to a file, in the same words; each of the four
// screens in turn, the longest, page 2's, whole, and on the terminal the plot pages' line that
// names their files. Ctrl-C at the last still ends the run.
TEST(Messages, WaitNamesItsScreenInRussian)
{
  struct Case {
    const char* name;
    std::vector<std::string> wrapper;
    std::string before, after;  // around the screen's words
    const char* words[4];
  };
  const Case cases[] = {
      {"the terminal's title",
       {},
       "\x1b]0;lsqlab — ",
       " — любая клавиша продолжает, Ctrl-C завершает\a",
       {"отчёт 1 из 2", "отчёт 2 из 2", "график 1 из 2", "график 2 из 2: G (красная) и F (жёлтая)"}},
      {"the reports in a file, page 2 by its short words within 79 columns",
       {"/bin/sh", "-c", "exec \"$0\" > report.txt"},
       "lsqlab: ",
       " — любая клавиша продолжает, Ctrl-C завершает\r\n",
       {"отчёт 1 из 2", "отчёт 2 из 2", "график 1 из 2", "график 2 из 2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string dir = make_temp_dir();
    PtyOptions options;
    options.env = {{"TERM", "xterm"}, {"LANG", "ru_RU.UTF-8"}, {"LOCPATH", TEST_LOCALE_DIR}};
    options.wrapper = c.wrapper;
    PtyRun run = start_on_pty(dir, options);
    ASSERT_GT(run.pid, 0);
    for (const char* screen : c.words) {
      const std::string shown = c.before + screen + c.after;
      ASSERT_TRUE(wait_for_key_wait(&run, [&](const std::string& out) { return out.find(shown) != std::string::npos; }))
          << shown << "\n"
          << run.output;
      if (c.wrapper.empty() && screen != c.words[0] && screen != c.words[1]) {
        // The plot page's wait also names its file on the line under the text.
        const std::string line = "lsqlab: " + std::string(screen) + " записан в ";  // the file, cut to fit
        EXPECT_NE(run.output.find(line), std::string::npos) << line << "\n" << run.output;
      }
      ASSERT_EQ(write(run.master, screen == c.words[3] ? "\x03" : "\r", 1), 1);
    }
    const int status = wait_for_end(&run);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 5) << run.output;
    finish(&run);
    remove_tree(dir);
  }
}

// The window program's titles in Russian, page 2's naming its curves; the run ends normally.
TEST(Messages, WindowTitlesInRussian)
{
  XvfbServer x;
  if (!xvfb_start(&x))
    GTEST_SKIP() << "no Xvfb";
  const std::string dir = make_temp_dir();
  RunOptions options;
  options.env = {{"DISPLAY", x.name},
                 {"LSQLAB_SCREEN", "window"},
                 {"LSQLAB_PNG_DIR", dir},
                 {"LANG", "ru_RU.UTF-8"},
                 {"LOCPATH", TEST_LOCALE_DIR}};
  options.unset_env = {"SDL_VIDEODRIVER"};
  options.work_dir = dir;
  options.on_pty = true;
  termios settings{};
  cfmakeraw(&settings);
  settings.c_lflag |= ICANON | ECHO | ISIG;
  settings.c_oflag |= OPOST | ONLCR;
  options.pty_settings = settings;
  Process run = start_process(LSQLAB_EXE, options);
  ASSERT_EQ(write(run.master, "\r\r", 2), 2);  // past the two reports
  // Found by its class: xdotool matches no name outside Latin-1.
  RunOptions search;
  search.env = {{"DISPLAY", x.name}};
  search.args = {"search", "--sync", "--onlyvisible", "--class", "lsqlab"};
  search.deadline_ms = 15000;
  const unsigned long window = std::strtoul(run_program("xdotool", search).out.c_str(), nullptr, 10);
  ASSERT_NE(window, 0u) << run.output;
  for (const char* words : {"график 1 из 2", "график 2 из 2: G (красная) и F (жёлтая)"}) {
    const std::string title = std::string("lsqlab — ") + words + " — любая клавиша продолжает, Ctrl-C завершает";
    std::string shown;
    for (int tries = 0; tries < 300 && (shown = xvfb_window_title(x, window)) != title; ++tries)
      usleep(50000);
    EXPECT_EQ(shown, title);
    ASSERT_TRUE(xvfb_send_keys(x, window, "Return"));
  }
  wait_for_exit(&run);
  EXPECT_EQ(exit_code(run), 0) << run.output;
  close_terminal(&run);
  xvfb_stop(&x);
  remove_tree(dir);
}

// The whole help and version in Russian: every line within 79 columns, the option and
// variable names as in English, the help word for word in the README, the version's first
// line untranslated.
TEST(Messages, HelpAndVersionInRussian)
{
  RunOptions options = options_in(languages[3]);
  options.args = {"--help"};
  const RunResult help = run_lsqlab(options);
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_EQ(help.out.rfind("Использование: lsqlab [--help | --version]\n", 0), 0u) << help.out;
  size_t start = 0;
  while (start < help.out.size()) {
    const size_t end = help.out.find('\n', start);
    const std::string line = help.out.substr(start, end - start);
    size_t columns = 0;  // characters of UTF-8: every byte but the continuation bytes
    for (const unsigned char byte : line)
      columns += (byte & 0xC0) != 0x80;
    EXPECT_LE(columns, 79u) << line;
    start = end + 1;
  }
  for (const char* name :
       {"--help", "--version", "LSQLAB_ADAPTER", "LSQLAB_SCREEN", "LSQLAB_PNG_DIR", "LSQLAB_PNG_FORM", "LSQLAB_SCALING",
        "LSQLAB_REPORT_HTML", "LSQLAB_HEAP_LIMIT", "LSQLAB_HEAP_FAIL_AT", "sorry.inf"})
    EXPECT_NE(help.out.find(name), std::string::npos) << name;
  const std::string readme = read_file(std::string(LSQLAB_SOURCE_DIR) + "/README.md");
  EXPECT_NE(readme.find("```\n" + help.out + "```\n"), std::string::npos) << "README.md lacks the Russian help";

  options.args = {"--version"};
  const RunResult version = run_lsqlab(options);
  RunOptions english;
  english.args = {"--version"};
  const std::string english_version = run_lsqlab(english).out;
  const std::string first_line = english_version.substr(0, english_version.find('\n') + 1);
  EXPECT_EQ(version.out.rfind(first_line + "Copyright (C) 2026 разработчики lsqlab\n", 0), 0u) << version.out;
}

// The translation is complete, checked as msgfmt -c checks it, and made from the template
// the sources give now (a text marked or changed since shows here).
TEST(Messages, CatalogueCompleteAndTemplateCurrent)
{
  RunOptions options;
  options.args = {"-c", "--statistics", "-o", "/dev/null", std::string(LSQLAB_SOURCE_DIR) + "/po/ru.po"};
  const RunResult stats = run_program("msgfmt", options);
  EXPECT_EQ(stats.exit_code, 0) << stats.err;
  EXPECT_NE(stats.err.find(" translated messages.\n"), std::string::npos) << stats.err;
  EXPECT_EQ(stats.err.find("fuzzy"), std::string::npos) << stats.err;
  EXPECT_EQ(stats.err.find("untranslated"), std::string::npos) << stats.err;

  // The template with its date left out, which is the only line that changes on every make.
  auto without_date = [](const std::string& path) {
    std::string text = read_file(path);
    const size_t date = text.find("\"POT-Creation-Date: ");
    return date == std::string::npos ? text : text.erase(date, text.find('\n', date) + 1 - date);
  };
  const std::string made = without_date(LSQLAB_BUILD_TEMPLATE);
  ASSERT_NE(made.find("msgid \"report 1 of 2\""), std::string::npos);
  EXPECT_EQ(without_date(std::string(LSQLAB_SOURCE_DIR) + "/po/lsqlab.pot"), made)
      << "po/lsqlab.pot is stale: cmake --build build --target lsqlab_update_po";
}

}  // namespace
