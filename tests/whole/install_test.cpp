// The install of this build into a fresh prefix: the program, its man page, desktop entry,
// icon, metainfo, copyright file and changelog where a Linux system looks for them, each
// checked for what it must hold.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <iterator>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "chart/icon.h"
#include "platform/picture/visible_page.h"
#include "png_read.h"
#include "process.h"
#include "test_graphics.h"

namespace {

struct Install {
  RunResult run;
  std::string prefix;
};

// One install per test program, into a folder under the tests' temporary root.
const Install& installed()
{
  static const Install install = [] {
    Install i;
    i.prefix = make_temp_dir();
    RunOptions options;
    options.unset_env = {"DESTDIR"};
    options.args = {"--install", LSQLAB_BINARY_DIR, "--prefix", i.prefix};
    i.run = run_program(CMAKE_COMMAND, options);
    return i;
  }();
  return install;
}

std::string installed_path(const std::string& relative) { return installed().prefix + "/" + relative; }

bool have_program(const char* path) { return access(path, X_OK) == 0; }

RunResult shell(const std::string& command)
{
  RunOptions options;
  options.args = {"-c", command};
  return run_program("/bin/sh", options);
}

// The text of an installed gzip file; empty when it cannot be read or is no gzip.
std::string gunzipped(const std::string& relative)
{
  const RunResult run = shell("gzip -dc '" + installed_path(relative) + "'");
  return run.exit_code == 0 ? run.out : "";
}

// The lines of text between the line starting with heading and the next empty line (or the
// end), without the heading.
std::string paragraph_after(const std::string& text, const std::string& heading, size_t from = 0)
{
  const size_t start = text.find("\n" + heading, from);
  if (start == std::string::npos)
    return "";
  const size_t body = text.find('\n', start + 1) + 1;
  const size_t end = text.find("\n\n", body);
  return text.substr(body, end == std::string::npos ? std::string::npos : end + 1 - body);
}

TEST(Install, PutsTheProgramWhereItRuns)
{
  ASSERT_EQ(installed().run.exit_code, 0) << installed().run.out << installed().run.err;
  const std::string exe = installed_path("bin/lsqlab");
  ASSERT_TRUE(have_program(exe.c_str()));
  RunOptions options;
  options.args = {"--version"};
  const RunResult run = run_program(exe, options);
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.out, run_lsqlab(options).out);
}

// The installed lsqlab hands a run that wants a window to the window program installed with
// it (only that one says the display is missing); copied alone it has no window: window mode
// ends at the first plot page with code 1 and why, auto mode writes the pictures instead.
TEST(Install, WindowRunsGoToTheWindowProgramInstalledBeside)
{
  ASSERT_EQ(installed().run.exit_code, 0);
  ASSERT_TRUE(have_program(installed_path("libexec/lsqlab/lsqlab-window").c_str()));
  const std::string alone = make_temp_dir();
  ASSERT_EQ(shell("cp '" + installed_path("bin/lsqlab") + "' '" + alone + "/lsqlab'").exit_code, 0);
  struct Case {
    const char* name;
    std::string program;
    std::vector<std::pair<std::string, std::string>> env;
    int exit_code;
    std::string err;
  };
  const Case cases[] = {
      {"installed, window mode",
       installed_path("bin/lsqlab"),
       {{"LSQLAB_SCREEN", "window"}},
       1,
       "lsqlab: cannot start graphics: no display: DISPLAY and WAYLAND_DISPLAY are not set\n"},
      {"alone, window mode",
       alone + "/lsqlab",
       {{"LSQLAB_SCREEN", "window"}},
       1,
       "lsqlab: cannot start graphics: the window program " + alone +
           "/../libexec/lsqlab/lsqlab-window cannot be started: No such file or directory\n"},
      {"alone, auto mode with a display",
       alone + "/lsqlab",
       {{"DISPLAY", ":1"}},
       0,
       "lsqlab: no window (the window program " + alone +
           "/../libexec/lsqlab/lsqlab-window cannot be started: No such file or directory); writing the pages "
           "as PNG files in .\nlsqlab: page written to ./lsqlab-page1.png\nlsqlab: page written to "
           "./lsqlab-page2.png\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunOptions options;
    options.env = c.env;
    options.unset_env = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"};
    options.work_dir = make_temp_dir();
    const RunResult run = run_program(c.program, options);
    EXPECT_EQ(run.exit_code, c.exit_code);
    EXPECT_EQ(run.err, c.err);
  }
}

// Each installed program finds the catalogue under its own prefix; a copy with nothing
// installed beside it speaks English.
TEST(Install, ProgramsFindTheirCatalogueInstalledBeside)
{
  ASSERT_EQ(installed().run.exit_code, 0);
  ASSERT_EQ(access(installed_path("share/locale/ru/LC_MESSAGES/lsqlab.mo").c_str(), R_OK), 0);
  const std::string alone = make_temp_dir();
  ASSERT_EQ(shell("cp '" + installed_path("bin/lsqlab") + "' '" + alone + "/lsqlab'").exit_code, 0);
  const std::string russian = "lsqlab: LSQLAB_ADAPTER=\"x\": недопустимое значение; допустимо: ega или hercules\n";
  const std::string english = "lsqlab: LSQLAB_ADAPTER=\"x\" is not valid; accepted: ega or hercules\n";
  const std::pair<std::string, std::string> programs[] = {
      {installed_path("bin/lsqlab"), russian},
      {installed_path("libexec/lsqlab/lsqlab-window"), russian},
      {alone + "/lsqlab", english},
  };
  for (const auto& [program, err] : programs) {
    SCOPED_TRACE(program);
    RunOptions options;
    options.env = {{"LANG", "ru_RU.UTF-8"}, {"LOCPATH", TEST_LOCALE_DIR}, {"LSQLAB_ADAPTER", "x"}};
    const RunResult run = run_program(program, options);
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_EQ(run.err, err);
  }
  remove_tree(alone);
}

TEST(Install, ManPageHasItsSectionsAndEveryVariable)
{
  ASSERT_EQ(installed().run.exit_code, 0);
  const std::string page = gunzipped("share/man/man1/lsqlab.1.gz");
  ASSERT_FALSE(page.empty());
  for (const char* section : {"NAME", "SYNOPSIS", "DESCRIPTION", "ENVIRONMENT", "EXIT STATUS", "FILES", "EXAMPLES"})
    EXPECT_NE(page.find(std::string("\n.SH ") + section + "\n"), std::string::npos) << section;
  for (const char* variable :
       {"LSQLAB_ADAPTER", "LSQLAB_SCREEN", "LSQLAB_PNG_DIR", "LSQLAB_HEAP_LIMIT", "LSQLAB_HEAP_FAIL_AT"})
    EXPECT_NE(page.find(std::string("\n.B ") + variable + "\n"), std::string::npos) << variable;
  for (const char* file : {"sorry.inf", "lsqlab-page1.png", "lsqlab-page2.png"})
    EXPECT_NE(page.find(file), std::string::npos) << file;
  EXPECT_EQ(page.find('@'), std::string::npos) << "a configure placeholder was left in the page";
}

// Both pages are dated by the release in NEWS.md (or SOURCE_DATE_EPOCH's day, when the build
// was configured with one) and pass mandoc's lint at warning level: no missing date, sections
// in order, SEE ALSO sorted.
TEST(Install, ManPagesAreDatedAndLintClean)
{
  ASSERT_EQ(installed().run.exit_code, 0);
  std::string date;
  if (*LSQLAB_SOURCE_DATE_EPOCH) {
    const time_t epoch = static_cast<time_t>(std::strtoll(LSQLAB_SOURCE_DATE_EPOCH, nullptr, 10));
    char day[16];
    std::strftime(day, sizeof day, "%Y-%m-%d", std::gmtime(&epoch));
    date = day;
  } else {
    const std::string news = read_file(std::string(LSQLAB_SOURCE_DIR) + "/NEWS.md");
    const std::string heading = std::string("\n## ") + LSQLAB_PROJECT_VERSION + " (";
    const size_t at = news.find(heading);
    ASSERT_NE(at, std::string::npos) << "NEWS.md has no entry of this version";
    date = news.substr(at + heading.size(), 10);
  }
  struct Page {
    const char* path;
    const char* section_title;
    const char* see_also;
  };
  const Page pages[] = {
      {"share/man/man1/lsqlab.1.gz", "User Commands", "\n.SH SEE ALSO\n"},
      {"share/man/ru/man1/lsqlab.1.gz", "Пользовательские команды", "\n.SH \"СМОТРИТЕ ТАКЖЕ\"\n"},
  };
  for (const Page& p : pages) {
    SCOPED_TRACE(p.path);
    const std::string page = gunzipped(p.path);
    EXPECT_EQ(page.substr(0, page.find('\n')),
              ".TH LSQLAB 1 \"" + date + "\" \"lsqlab " + LSQLAB_PROJECT_VERSION + "\" \"" + p.section_title + "\"");
    EXPECT_NE(page.find(p.see_also), std::string::npos);
    if (!have_program("/usr/bin/mandoc"))
      continue;
    const RunResult lint = shell("gzip -dc '" + installed_path(p.path) + "' | mandoc -T lint -W warning 2>&1");
    EXPECT_EQ(lint.exit_code, 0) << lint.out;
    EXPECT_EQ(lint.out, "");
  }
}

// The English page and the Russian one, which man shows under a Russian locale.
TEST(Install, ManPagesRenderWithoutWarnings)
{
  if (!have_program("/usr/bin/man"))
    GTEST_SKIP() << "man is not installed";
  ASSERT_EQ(installed().run.exit_code, 0);
  const std::pair<const char*, const char*> pages[] = {
      {"share/man/man1/lsqlab.1.gz", "EXIT STATUS"},
      {"share/man/ru/man1/lsqlab.1.gz", "КОДЫ ЗАВЕРШЕНИЯ"},
  };
  for (const auto& [page, heading] : pages) {
    SCOPED_TRACE(page);
    const RunResult run = shell("MANWIDTH=80 man --warnings -l '" + installed_path(page) + "'");
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_NE(run.out.find(heading), std::string::npos);
  }
}

// The Russian page holds every variable and file the English one does.
TEST(Install, RussianManPageNamesWhatTheEnglishOneDoes)
{
  ASSERT_EQ(installed().run.exit_code, 0);
  const std::string english = gunzipped("share/man/man1/lsqlab.1.gz");
  const std::string russian = gunzipped("share/man/ru/man1/lsqlab.1.gz");
  ASSERT_FALSE(russian.empty());
  const std::regex named("\n\\.(?:B|BR|I|IR) ([A-Za-z_.@/-]*(?:LSQLAB_|lsqlab-|sorry)[A-Za-z0-9_.@/-]*)");
  size_t names = 0;
  for (auto m = std::sregex_iterator(english.begin(), english.end(), named); m != std::sregex_iterator(); ++m, ++names)
    EXPECT_NE(russian.find((*m)[1]), std::string::npos) << (*m)[1];
  EXPECT_GE(names, 10u) << "the English page's names were not found";
  EXPECT_EQ(russian.find('@'), std::string::npos) << "a configure placeholder was left in the page";
}

TEST(Install, DesktopEntryRunsInATerminal)
{
  ASSERT_EQ(installed().run.exit_code, 0);
  const std::string path = installed_path("share/applications/lsqlab.desktop");
  const std::string entry = read_file(path);
  EXPECT_NE(entry.find("\nExec=lsqlab\n"), std::string::npos);
  EXPECT_NE(entry.find("\nIcon=lsqlab\n"), std::string::npos);
  EXPECT_NE(entry.find("\nTerminal=true\n"), std::string::npos);
  EXPECT_NE(entry.find("\nStartupWMClass=lsqlab\n"), std::string::npos);  // the window's class
  for (const char* key : {"Name[ru]=", "GenericName[ru]=", "Comment[ru]=", "Keywords[ru]="})
    EXPECT_NE(entry.find(std::string("\n") + key), std::string::npos) << key;
  if (!have_program("/usr/bin/desktop-file-validate"))
    GTEST_SKIP() << "desktop-file-validate is not installed";
  const RunResult run = shell("desktop-file-validate '" + path + "'");
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.out + run.err, "");
}

// Compressed as Debian keeps them, reproducibly: maximum compression, no file name and no
// time in the gzip header.
TEST(Install, CompressedFilesAreReproducible)
{
  ASSERT_EQ(installed().run.exit_code, 0);
  for (const char* file : {"share/man/man1/lsqlab.1.gz", "share/doc/lsqlab/changelog.gz"}) {
    SCOPED_TRACE(file);
    const std::string bytes = read_file(installed_path(file));
    ASSERT_GE(bytes.size(), 10u);
    EXPECT_EQ(bytes.substr(0, 3), std::string("\x1f\x8b\x08", 3));
    EXPECT_EQ(bytes[3] & 0x08, 0) << "the header names the file";
    EXPECT_EQ(bytes.substr(4, 4), std::string(4, '\0')) << "the header holds a time";
    EXPECT_EQ(bytes[8], 2) << "not compressed with -9";
    EXPECT_FALSE(gunzipped(file).empty());
  }
}

// The copyright file is machine-readable (DEP-5) and holds LICENSE's permission text as its
// MIT licence paragraph: one space before each line, "." for an empty one.
TEST(Install, CopyrightFileHoldsTheLicence)
{
  ASSERT_EQ(installed().run.exit_code, 0);
  const std::string copyright = read_file(installed_path("share/doc/lsqlab/copyright"));
  EXPECT_EQ(copyright.rfind("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n", 0), 0u);
  const std::string files = paragraph_after(copyright, "Files: *");
  EXPECT_NE(files.find("Copyright: 2026 the lsqlab developers\n"), std::string::npos) << files;
  EXPECT_NE(files.find("License: MIT\n"), std::string::npos) << files;

  const size_t stand_alone = copyright.find("\n\nLicense: MIT\n");
  ASSERT_NE(stand_alone, std::string::npos);
  std::string text;
  const std::string indented = paragraph_after(copyright, "License: MIT", stand_alone + 1);
  for (size_t start = 0; start < indented.size();) {
    const size_t end = indented.find('\n', start);
    const std::string line = indented.substr(start, end - start);
    EXPECT_EQ(line[0], ' ') << line;
    text += (line == " ." ? "" : line.substr(1)) + "\n";
    start = end + 1;
  }
  const std::string licence = read_file(std::string(LSQLAB_SOURCE_DIR) + "/LICENSE");
  const std::string notice = "\nCopyright (c) 2026 the lsqlab developers\n\n";
  const size_t permission = licence.find(notice);
  ASSERT_NE(permission, std::string::npos);
  EXPECT_EQ(text, licence.substr(permission + notice.size()));
}

// The changelog is NEWS.md in Debian's changelog form: one entry per version heading, the
// newest the project's version, each signed with a valid address and dated.
TEST(Install, ChangelogHasAnEntryPerVersionOfNews)
{
  ASSERT_EQ(installed().run.exit_code, 0);
  const std::string changelog = gunzipped("share/doc/lsqlab/changelog.gz");
  const std::string news = read_file(std::string(LSQLAB_SOURCE_DIR) + "/NEWS.md");
  const std::regex heading("\n## ([0-9][^ ]*) \\(([0-9-]+)\\)\n");
  const std::regex entry("(^|\n)lsqlab \\(([^)]+)\\) unstable; urgency=medium\n");
  const std::regex signature(
      "\n -- [^<\n]+ <[^@>\n]+@[^>\n]+>  [A-Z][a-z]{2}, [0-9]{2} [A-Z][a-z]{2} [0-9]{4} "
      "00:00:00 \\+0000\n");
  std::vector<std::string> versions, entries;
  for (auto m = std::sregex_iterator(news.begin(), news.end(), heading); m != std::sregex_iterator(); ++m)
    versions.push_back((*m)[1]);
  for (auto m = std::sregex_iterator(changelog.begin(), changelog.end(), entry); m != std::sregex_iterator(); ++m)
    entries.push_back((*m)[2]);
  ASSERT_FALSE(versions.empty());
  EXPECT_EQ(entries, versions);
  EXPECT_EQ(versions[0], LSQLAB_PROJECT_VERSION);
  EXPECT_EQ(std::distance(std::sregex_iterator(changelog.begin(), changelog.end(), signature), std::sregex_iterator()),
            static_cast<long>(versions.size()))
      << changelog;
  if (!have_program("/usr/bin/dpkg-parsechangelog"))
    GTEST_SKIP() << "dpkg-parsechangelog is not installed";
  const RunResult parsed =
      shell("gzip -dc '" + installed_path("share/doc/lsqlab/changelog.gz") + "' | dpkg-parsechangelog -l - -S Version");
  EXPECT_EQ(parsed.exit_code, 0) << parsed.err;
  EXPECT_EQ(parsed.out, std::string(LSQLAB_PROJECT_VERSION) + "\n");
  EXPECT_EQ(parsed.err, "");
}

// The software centres' record: launched by the desktop entry, MIT licensed, and valid.
TEST(Install, MetainfoNamesTheDesktopEntryAndLicence)
{
  ASSERT_EQ(installed().run.exit_code, 0);
  const std::string path = installed_path("share/metainfo/lsqlab.metainfo.xml");
  const std::string metainfo = read_file(path);
  EXPECT_NE(metainfo.find("<launchable type=\"desktop-id\">lsqlab.desktop</launchable>"), std::string::npos);
  EXPECT_NE(metainfo.find("<project_license>MIT</project_license>"), std::string::npos);
  EXPECT_NE(metainfo.find("<release version=\"" LSQLAB_PROJECT_VERSION "\""), std::string::npos);
  for (const char* element : {"<name xml:lang=\"ru\">", "<summary xml:lang=\"ru\">", "<p xml:lang=\"ru\">"})
    EXPECT_NE(metainfo.find(element), std::string::npos) << element;
  if (!have_program("/usr/bin/appstreamcli"))
    GTEST_SKIP() << "appstreamcli is not installed";
  const RunResult run = shell("appstreamcli validate --no-net --no-color '" + path + "'");
  EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
}

// The Debian package of this build as lintian sees it: no error and no warning (the static
// lsqlab's tag is overridden), the programs stripped while the build's keep their symbols,
// a maintainer of valid form and a description beyond its summary.
TEST(Install, PackageIsLintianClean)
{
  const std::string dir = make_temp_dir();
  const std::string cpack = std::string(CMAKE_COMMAND).substr(0, std::string(CMAKE_COMMAND).rfind('/') + 1) + "cpack";
  const RunResult made =
      shell("'" + cpack + "' -G DEB --config '" LSQLAB_BINARY_DIR "/CPackConfig.cmake' -B '" + dir + "' >/dev/null");
  ASSERT_EQ(made.exit_code, 0) << made.err;
  const std::string deb = dir + "/lsqlab_" LSQLAB_PROJECT_VERSION "_amd64.deb";
  const RunResult fields = shell("dpkg-deb --field '" + deb + "' Maintainer Description");
  ASSERT_EQ(fields.exit_code, 0) << fields.err;
  EXPECT_TRUE(std::regex_search(fields.out, std::regex("^Maintainer: [^<\n]+ <[^@>\n]+@[^.>\n]+\\.[^>\n]+>\n")))
      << fields.out;
  EXPECT_EQ(fields.out.find("@localhost"), std::string::npos) << fields.out;
  EXPECT_TRUE(std::regex_search(fields.out, std::regex("\nDescription: [^\n]+\n( [^\n]+\n){3,}"))) << fields.out;

  ASSERT_EQ(shell("dpkg-deb -x '" + deb + "' '" + dir + "/root'").exit_code, 0);
  auto has_symbols = [](const std::string& program) {
    return shell("readelf -S '" + program + "' | grep -q ' \\.symtab '").exit_code == 0;
  };
  EXPECT_FALSE(has_symbols(dir + "/root/usr/bin/lsqlab"));
  EXPECT_FALSE(has_symbols(dir + "/root/usr/libexec/lsqlab/lsqlab-window"));
  EXPECT_TRUE(has_symbols(LSQLAB_EXE));

  if (!have_program("/usr/bin/lintian"))
    GTEST_SKIP() << "lintian is not installed";
  const std::string as_root = getuid() == 0 ? "--allow-root " : "";
  // lintian leaves a scratch file in TMPDIR: here it goes with the test's folder.
  const RunResult lintian = shell("TMPDIR='" + dir + "' lintian " + as_root +
                                  "--fail-on error,warning --display-level '>=warning' '" + deb + "'");
  EXPECT_EQ(lintian.exit_code, 0);
  EXPECT_EQ(lintian.out + lintian.err, "");
}

// An icon in every hicolor size, each the program's icon drawn at that size in the EGA
// colours, not a picture scaled to it.
TEST(Install, IconsInEveryHicolorSizeAreTheIconDrawnAtThatSize)
{
  ASSERT_EQ(installed().run.exit_code, 0);
  open_test_graphics(false);
  static uint8_t colours[ICON_SIZE_MAX * ICON_SIZE_MAX];
  for (const int16_t size : ICON_SIZES) {
    const std::string name = std::to_string(size) + "x" + std::to_string(size);
    SCOPED_TRACE(name);
    const PngImage icon = read_png(installed_path("share/icons/hicolor/" + name + "/apps/lsqlab.png"));
    ASSERT_TRUE(icon.ok) << icon.error;
    ASSERT_EQ(icon.width, size);
    ASSERT_EQ(icon.height, size);
    ASSERT_TRUE(draw_icon(size, colours));
    int wrong = 0;
    for (size_t i = 0; i < icon.rgb.size(); ++i)
      wrong += icon.rgb[i] != ega_palette_rgb[colours[i]];
    EXPECT_EQ(wrong, 0);
  }
}

}  // namespace
