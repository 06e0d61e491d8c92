// The install of this build into a fresh prefix: the program, its man page, desktop entry
// and icon where a Linux system looks for them, each checked for what it must hold.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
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

TEST(Install, ManPageHasItsSectionsAndEveryVariable)
{
  ASSERT_EQ(installed().run.exit_code, 0);
  const std::string page = read_file(installed_path("share/man/man1/lsqlab.1"));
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

TEST(Install, ManPageRendersWithoutWarnings)
{
  if (!have_program("/usr/bin/man"))
    GTEST_SKIP() << "man is not installed";
  ASSERT_EQ(installed().run.exit_code, 0);
  const RunResult run = shell("MANWIDTH=80 man --warnings -l '" + installed_path("share/man/man1/lsqlab.1") + "'");
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_NE(run.out.find("EXIT STATUS"), std::string::npos);
}

TEST(Install, DesktopEntryRunsInATerminal)
{
  ASSERT_EQ(installed().run.exit_code, 0);
  const std::string path = installed_path("share/applications/lsqlab.desktop");
  const std::string entry = read_file(path);
  EXPECT_NE(entry.find("\nExec=lsqlab\n"), std::string::npos);
  EXPECT_NE(entry.find("\nIcon=lsqlab\n"), std::string::npos);
  EXPECT_NE(entry.find("\nTerminal=true\n"), std::string::npos);
  if (!have_program("/usr/bin/desktop-file-validate"))
    GTEST_SKIP() << "desktop-file-validate is not installed";
  const RunResult run = shell("desktop-file-validate '" + path + "'");
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.out + run.err, "");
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
