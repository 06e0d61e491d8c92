// Lost output in whole headless runs: a report that cannot reach standard output, a picture
// that cannot be written, an unusable picture directory, links and other things planted at
// the names the program writes, and shortage runs racing for sorry.inf.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/host/signals.h"
#include "png_read.h"
#include "process.h"

namespace {

const std::vector<std::string> NO_DISPLAY = {"DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR", "SDL_VIDEODRIVER"};
const std::string OUTSIDE_CONTENT = "a file of someone else's\n";

struct TempDir {
  std::string path = make_temp_dir();
  ~TempDir() { remove_tree(path); }
  std::string file(const std::string& name) const { return path + "/" + name; }
};

// A headless run writing its pictures into dir.
RunOptions headless(const std::string& dir)
{
  RunOptions options;
  options.env = {{"LSQLAB_SCREEN", "png"}, {"LSQLAB_PNG_DIR", dir}};
  options.unset_env = NO_DISPLAY;
  options.work_dir = dir;
  return options;
}

std::string lost_line(const std::string& what, int error)
{
  return "lsqlab: cannot write " + what + ": " + std::strerror(error) + "\n";
}

bool ends_with(const std::string& text, const std::string& end)
{
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The pages of an undisturbed run, decoded, to compare others against.
const std::vector<uint32_t>& normal_page(int page)
{
  static const std::vector<std::vector<uint32_t>> pages = [] {
    const TempDir dir;
    const RunResult run = run_lsqlab(headless(dir.path));
    EXPECT_EQ(run.exit_code, 0);
    return std::vector<std::vector<uint32_t>>{read_png(dir.file("lsqlab-page1.png")).rgb,
                                              read_png(dir.file("lsqlab-page2.png")).rgb};
  }();
  return pages[page - 1];
}

TEST(StandardOutputLost, NormalEndBecomesThreeOthersKeepTheirCode)
{
  const struct {
    const char* what;
    StdoutKind kind;
    int error;
  } cases[] = {
      {"a full device", StdoutKind::file, ENOSPC},
      {"closed", StdoutKind::closed, EBADF},
      {"a pipe without reader, SIGPIPE ignored", StdoutKind::broken_pipe, EPIPE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const bool shortage : {false, true}) {
      SCOPED_TRACE(shortage ? "shortage run" : "normal run");
      const TempDir dir;
      RunOptions options = headless(dir.path);
      options.stdout_kind = c.kind;
      options.stdout_path = "/dev/full";
      if (shortage)
        options.env.emplace_back("LSQLAB_HEAP_FAIL_AT", "1");
      const RunResult run = run_lsqlab(options);
      EXPECT_EQ(run.exit_code, shortage ? 5 : 3);
      EXPECT_TRUE(ends_with(run.err, lost_line("standard output", c.error))) << run.err;
      if (shortage)
        continue;
      // The pictures are whole: no report text went into them through a reused descriptor.
      EXPECT_EQ(read_png(dir.file("lsqlab-page1.png")).rgb, normal_page(1));
      EXPECT_EQ(read_png(dir.file("lsqlab-page2.png")).rgb, normal_page(2));
    }
  }
}

// A picture that cannot be written ends the run at that page with code 3, leaving neither a
// temporary file nor an earlier picture of that name, and touching nothing that is not a file
// (what no file may replace is refused before the run: see UnreplaceableNames).
TEST(PictureLost, RunEndsAtThePageWithCodeThree)
{
  const struct {
    const char* what;
    const char* page;  // the page that fails
    int error;
  } cases[] = {
      {"a directory at the name", "lsqlab-page1.png", EISDIR},
      {"a directory at page 2's name", "lsqlab-page2.png", EISDIR},
      {"a file-size limit", "lsqlab-page1.png", EFBIG},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const TempDir dir;
    RunOptions options = headless(dir.path);
    RunResult run;
    if (c.error == EISDIR) {
      ASSERT_EQ(mkdir(dir.file(c.page).c_str(), 0755), 0);
      write_text(dir.file(c.page) + "/inside", "kept");
    }
    if (c.error == EFBIG) {
      write_text(dir.file(c.page), "an earlier picture");
      options.args = {"-c", "ulimit -f 2 && exec \"$0\"", LSQLAB_EXE};  // 1 KiB, under any page
      run = run_program("/bin/sh", options);
    } else {
      run = run_lsqlab(options);
    }
    EXPECT_EQ(run.exit_code, 3);
    EXPECT_TRUE(ends_with(run.err, lost_line(dir.file(c.page), c.error))) << run.err;
    EXPECT_NE(run.out.find("10.0"), std::string::npos) << "the reports came before";

    std::vector<std::string> left;
    if (std::strcmp(c.page, "lsqlab-page2.png") == 0)
      left.push_back("lsqlab-page1.png");
    if (c.error != EFBIG)
      left.push_back(c.page);  // the directory, untouched
    EXPECT_EQ(entries(dir.path), left) << "a temporary file, an earlier picture or a later page is left";
    if (c.error == EISDIR) {
      EXPECT_EQ(entries(dir.file(c.page)), std::vector<std::string>{"inside"});
    }
  }
}

TEST(PictureLost, FullFileSystem)
{
  const TempDir dir;
  const std::string mount_point = dir.file("small");
  ASSERT_EQ(mkdir(mount_point.c_str(), 0755), 0);
  if (mount("lsqlab-test", mount_point.c_str(), "tmpfs", 0, "size=64k") != 0)
    GTEST_SKIP() << "a small tmpfs needs root: " << std::strerror(errno);
  {
    std::FILE* filler = std::fopen((mount_point + "/filler").c_str(), "w");
    ASSERT_NE(filler, nullptr);
    const std::string block(4096, 'x');
    while (std::fwrite(block.data(), 1, block.size(), filler) == block.size() && std::fflush(filler) == 0) {
    }
    std::fclose(filler);
  }
  const RunResult run = run_lsqlab(headless(mount_point));
  EXPECT_EQ(run.exit_code, 3);
  EXPECT_TRUE(ends_with(run.err, lost_line(mount_point + "/lsqlab-page1.png", ENOSPC))) << run.err;
  EXPECT_EQ(entries(mount_point), std::vector<std::string>{"filler"});
  umount(mount_point.c_str());
}

// What no written file may replace, at the report's name or a page's: refused before the
// run with code 2 and one line naming what it is, with no temporary file made beside it. The
// report cannot take a page's name either, however the path is written; a link to a regular
// file is replaced, never followed.
TEST(UnreplaceableNames, AreRefusedBeforeTheRun)
{
  const struct {
    const char* what;
    const char* setting;  // the report's, or nullptr for the pictures' own names
    const char* name;     // in the test's folder unless absolute
    const char* made;     // what the test puts at the name: "link:<target>", "fifo", "socket" or ""
    const char* line;     // the message after "lsqlab: <shown name> ", "" when the run goes through
  } cases[] = {
      {"a link to standard output", "LSQLAB_REPORT_HTML", "out.html", "link:/proc/self/fd/1",
       "is a link to a pipe, not a file to replace"},
      {"a link through /proc to a file", "LSQLAB_REPORT_HTML", "err.html", "link:/proc/self/fd/3",
       "is a link through /proc, not a file to replace"},
      {"a link to a link to a descriptor in /dev", "LSQLAB_REPORT_HTML", "relayed.html", "link:relay",
       "is a link through /proc, not a file to replace"},
      {"a device", "LSQLAB_REPORT_HTML", "/dev/null", "", "is a character device, not a file to replace"},
      {"a link to a device", "LSQLAB_REPORT_HTML", "null.html", "link:/dev/null",
       "is a link to a character device, not a file to replace"},
      {"a FIFO", "LSQLAB_REPORT_HTML", "fifo.html", "fifo", "is a pipe, not a file to replace"},
      {"a socket", "LSQLAB_REPORT_HTML", "socket.html", "socket", "is a socket, not a file to replace"},
      {"a dangling link into /dev", "LSQLAB_REPORT_HTML", "gone.html", "link:/dev/lsqlab-never-made",
       "is a link into /dev that leads nowhere, not a file to replace"},
      {"a link to a regular file", "LSQLAB_REPORT_HTML", "kept.html", "link:outside", ""},
      {"page 1's picture", "LSQLAB_REPORT_HTML", "lsqlab-page1.png", "",
       "is the picture of plot page 1; the report needs a name of its own"},
      {"page 2's picture, ./", "LSQLAB_REPORT_HTML", "./lsqlab-page2.png", "",
       "is the picture of plot page 2; the report needs a name of its own"},
      {"page 1's picture, absolute", "LSQLAB_REPORT_HTML", "ABSOLUTE/lsqlab-page1.png", "",
       "is the picture of plot page 1; the report needs a name of its own"},
      {"page 1's picture through a linked folder", "LSQLAB_REPORT_HTML", "here/../alias/lsqlab-page1.png", "",
       "is the picture of plot page 1; the report needs a name of its own"},
      {"a FIFO at page 2's name", nullptr, "lsqlab-page2.png", "fifo", "is a pipe, not a file to replace"},
      {"a link to a device at page 1's name", nullptr, "lsqlab-page1.png", "link:/dev/zero",
       "is a link to a character device, not a file to replace"},
      {"a link to a directory at page 1's name", nullptr, "lsqlab-page1.png", "link:here",
       "is a link to a directory, not a file to replace"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const TempDir dir;
    write_text(dir.file("outside"), OUTSIDE_CONTENT);
    write_text(dir.file("descriptor"), "");
    ASSERT_EQ(mkdir(dir.file("here").c_str(), 0755), 0);
    ASSERT_EQ(symlink(".", dir.file("alias").c_str()), 0);
    ASSERT_EQ(symlink("/dev/fd/3", dir.file("relay").c_str()), 0);  // /dev/fd leads into /proc
    std::string name = c.name;
    if (name.rfind("ABSOLUTE", 0) == 0)
      name.replace(0, 8, dir.path);
    const std::string at = name[0] == '/' ? name : dir.file(name);
    const std::string made = c.made;
    if (made.rfind("link:", 0) == 0) {
      ASSERT_EQ(symlink(made.substr(5).c_str(), at.c_str()), 0);
    } else if (made == "fifo") {
      ASSERT_EQ(mkfifo(at.c_str(), 0644), 0);
    } else if (made == "socket") {
      ASSERT_EQ(mknod(at.c_str(), S_IFSOCK | 0644, 0), 0);
    }
    const std::vector<std::string> before = entries(dir.path);
    const std::vector<std::string> devices_before = entries("/dev");

    RunOptions options = headless(dir.path);
    if (c.setting)
      options.env.emplace_back(c.setting, name);
    // Descriptor 3 of the run open on a file of the test's: a link through /proc leads there.
    options.args = {"-c", "exec \"$0\" 3>descriptor", LSQLAB_EXE};
    const RunResult run = run_program("/bin/sh", options);
    if (!*c.line) {
      EXPECT_EQ(run.exit_code, 0) << run.err;
      EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(at)));
      EXPECT_EQ(read_file(dir.file("outside")), OUTSIDE_CONTENT);
      continue;
    }
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_EQ(run.out, "");
    const std::string shown = c.setting ? std::string(c.setting) + "=\"" + name + "\"" : at;
    EXPECT_EQ(run.err, "lsqlab: " + shown + " " + c.line + "\n");
    EXPECT_EQ(entries(dir.path), before) << "something was made beside the name";
    EXPECT_EQ(entries("/dev"), devices_before);
    EXPECT_EQ(read_file(dir.file("descriptor")), "");
  }
  // In auto mode the pages may become pictures as well; only the window writes none.
  const TempDir dir;
  ASSERT_EQ(mkfifo(dir.file("lsqlab-page1.png").c_str(), 0644), 0);
  for (const char* screen : {"auto", "window"}) {
    SCOPED_TRACE(screen);
    RunOptions options = headless(dir.path);
    options.env[0].second = screen;
    const RunResult run = run_lsqlab(options);
    if (std::string(screen) == "auto") {
      EXPECT_EQ(run.exit_code, 2);
      EXPECT_EQ(run.err, "lsqlab: " + dir.file("lsqlab-page1.png") + " is a pipe, not a file to replace\n");
    } else {
      EXPECT_EQ(run.exit_code, 1) << "no display: the window cannot open, " << run.err;
    }
  }
}

// The report's folder, not made yet, nested more deeply than any path can be: telling whether
// it is the pictures' folder must not run out of stack; the report cannot be written.
TEST(UnreplaceableNames, ReportFolderNestedBeyondAnyPathEndsWithItsCode)
{
  const TempDir dir;
  std::string deep;
  for (int level = 0; level < 2040; ++level)
    deep += "a/";
  RunOptions options = headless(dir.path);
  options.env.emplace_back("LSQLAB_REPORT_HTML", deep + "lsqlab-page1.png");
  const RunResult run = run_lsqlab(options);
  EXPECT_EQ(run.signal, 0);
  EXPECT_EQ(run.exit_code, 3) << run.err;
  EXPECT_NE(run.err.find("lsqlab: cannot write a/a/"), std::string::npos) << run.err;
}

// Where the window may open, the report cannot take a name its screenshot key may give a
// shot in the picture folder: the shot told as saved would be overwritten at the run's end.
// Other names, and those names where no window opens, are the report's to take.
TEST(UnreplaceableNames, ReportCannotTakeAScreenshotsName)
{
  const struct {
    const char* screen;
    const char* report;  // in the picture folder
    int exit_code;       // 2 when refused; without a display the window cannot open (1)
  } cases[] = {
      {"window", "lsqlab-shot-1.png", 2},       {"auto", "lsqlab-shot-1.png", 2},
      {"window", "./lsqlab-shot-99999.png", 2}, {"window", "lsqlab-shot-100000.png", 1},
      {"window", "lsqlab-shot-0.png", 1},       {"window", "lsqlab-shot-01.png", 1},
      {"window", "lsqlab-shot-1.png.html", 1},  {"window", "lsqlab-shot-.png", 1},
      {"png", "lsqlab-shot-1.png", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.screen) + " " + c.report);
    const TempDir dir;
    RunOptions options = headless(dir.path);
    options.env[0].second = c.screen;
    options.env.emplace_back("LSQLAB_REPORT_HTML", c.report);
    const RunResult run = run_lsqlab(options);
    EXPECT_EQ(run.exit_code, c.exit_code) << run.err;
    if (c.exit_code == 2) {
      EXPECT_EQ(run.err, "lsqlab: LSQLAB_REPORT_HTML=\"" + std::string(c.report) +
                             "\" is a name of the window's screenshots; the report needs a name of its own\n");
      EXPECT_EQ(entries(dir.path), std::vector<std::string>{});
    }
  }
}

// Paths from outside in messages: a newline, ESC and BEL in the report's name, ESC in the
// picture folder's. Every message stays one line, its path escaped as the settings' values
// are, and no control byte reaches standard error raw.
TEST(MessagePaths, AreEscapedOnOneLine)
{
  const TempDir dir;
  const std::string folder = dir.file("pics\x1b[31mred");
  const std::string shown_folder = dir.file("pics\\x1b[31mred");
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  RunOptions options = headless(folder);
  options.env.emplace_back("LSQLAB_REPORT_HTML", dir.file("no\ndir/\x1b]0;pwned\x07.html"));
  const RunResult run = run_lsqlab(options);
  EXPECT_EQ(run.exit_code, 3);
  EXPECT_EQ(run.err, "lsqlab: page written to " + shown_folder + "/lsqlab-page1.png\n" + "lsqlab: page written to " +
                         shown_folder + "/lsqlab-page2.png\n" + "lsqlab: cannot write " +
                         dir.file("no\\ndir/\\x1b]0;pwned\\x07.html") + ": " + std::strerror(ENOENT) + "\n");
  for (const char byte : run.err)
    EXPECT_TRUE(byte == '\n' || static_cast<unsigned char>(byte) >= 0x20) << "a raw control byte: " << run.err;

  // A folder that cannot be used, and the report refused before the run: the path is shown
  // whole, however long, and escaped.
  const std::string deep = std::string(100, 'd') + "/" + std::string(100, 'e') + "/" + std::string(100, 'f');
  std::filesystem::create_directories(dir.file(deep + "\x1b"));
  const std::string long_name = dir.file(deep + "\x1b/in-the-way");
  const std::string shown_long = dir.file(deep + "\\x1b/in-the-way");
  write_text(long_name, "");
  options = headless(long_name + "/pages");
  options.work_dir = dir.path;
  RunResult refused = run_lsqlab(options);
  EXPECT_EQ(refused.exit_code, 2);
  EXPECT_EQ(refused.err,
            "lsqlab: cannot use the picture directory " + shown_long + "/pages: " + std::strerror(ENOTDIR) + "\n");
  options = headless(dir.path);
  options.env.emplace_back("LSQLAB_REPORT_HTML", long_name + "/");
  refused = run_lsqlab(options);
  EXPECT_EQ(refused.exit_code, 2);
  EXPECT_EQ(refused.err,
            "lsqlab: LSQLAB_REPORT_HTML=\"" + shown_long + "/\" is not valid; accepted: a path of a file to write\n");
}

// Links planted at every fixed name the program writes are replaced, never followed: the
// files they point to stay as they were and no file appears where a dangling one points.
TEST(PlantedLinks, AreReplacedNeverFollowed)
{
  const TempDir dir;
  const std::string outside = dir.file("outside");
  const std::string dangling = dir.file("never-made");
  const std::string work = dir.file("work");
  ASSERT_EQ(mkdir(work.c_str(), 0755), 0);
  write_text(outside, OUTSIDE_CONTENT);
  ASSERT_EQ(symlink(outside.c_str(), (work + "/lsqlab-page1.png").c_str()), 0);
  ASSERT_EQ(symlink(dangling.c_str(), (work + "/lsqlab-page2.png").c_str()), 0);
  ASSERT_EQ(symlink(outside.c_str(), (work + "/sorry.inf").c_str()), 0);
  ASSERT_EQ(symlink(outside.c_str(), (work + "/sorry.inf.part").c_str()), 0);  // an older fixed name

  EXPECT_EQ(run_lsqlab(headless(work)).exit_code, 0);
  RunOptions shortage = headless(work);
  shortage.env.emplace_back("LSQLAB_HEAP_FAIL_AT", "3");
  EXPECT_EQ(run_lsqlab(shortage).exit_code, 5);

  EXPECT_EQ(read_file(outside), OUTSIDE_CONTENT);
  EXPECT_FALSE(std::filesystem::exists(dangling));
  for (const char* name : {"lsqlab-page1.png", "lsqlab-page2.png", "sorry.inf"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(work + "/" + name)));
  }
  EXPECT_EQ(read_png(work + "/lsqlab-page1.png").rgb, normal_page(1));
  EXPECT_NE(read_file(work + "/sorry.inf").find("\r\n\r\n"), std::string::npos);
}

// The picture directory is made with its parents when missing; one that cannot be used
// ends the run with code 2 before the report, whenever pictures are the only screen.
TEST(PictureDirectory, MissingIsMadeUnusableEndsBeforeTheReport)
{
  const mode_t mask = umask(0);
  umask(mask);
  for (const char* screen : {"png", "auto"}) {
    SCOPED_TRACE(screen);
    const TempDir dir;
    RunOptions options = headless(dir.path + "/out/pages");
    options.env[0].second = screen;
    options.work_dir = dir.path;
    EXPECT_EQ(run_lsqlab(options).exit_code, 0);
    EXPECT_EQ(read_png(dir.path + "/out/pages/lsqlab-page2.png").rgb, normal_page(2));
    for (const std::string made : {"/out", "/out/pages"}) {
      struct stat info {};
      ASSERT_EQ(stat((dir.path + made).c_str(), &info), 0);
      EXPECT_EQ(info.st_mode & 0777, 0777 & ~mask) << made;
    }

    write_text(dir.file("in-the-way"), "");
    options.env[1].second = dir.file("in-the-way") + "/pages";
    const RunResult refused = run_lsqlab(options);
    EXPECT_EQ(refused.exit_code, 2);
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.err, "lsqlab: cannot use the picture directory " + options.env[1].second + ": " +
                               std::strerror(ENOTDIR) + "\n");
  }
}

// Shortage runs at once in one directory, each failing a different request so that their
// reports differ in length: each writes its own temporary file, so sorry.inf always ends up
// one whole report of one of them.
TEST(ShortageReport, ConcurrentRunsLeaveOneWholeReport)
{
  const TempDir dir;
  const char* const fail_at[] = {"1", "3", "5", "7", "8", "9"};
  constexpr int RUNS = sizeof fail_at / sizeof fail_at[0];
  RunOptions options[RUNS];
  std::vector<std::string> reports;
  for (int i = 0; i < RUNS; ++i) {
    options[i] = headless(dir.path);
    options[i].env.emplace_back("LSQLAB_HEAP_FAIL_AT", fail_at[i]);
    options[i].env.emplace_back("LSQLAB_HEAP_LIMIT", "1000000");  // the same free figure in every run
    ASSERT_EQ(run_lsqlab(options[i]).exit_code, 5);
    reports.push_back(read_file(dir.file("sorry.inf")));
  }
  for (int round = 0; round < 20; ++round) {
    int codes[RUNS] = {};
    std::vector<std::thread> runs;
    for (int i = 0; i < RUNS; ++i)
      runs.emplace_back([&, i] { codes[i] = run_lsqlab(options[i]).exit_code; });
    for (auto& t : runs)
      t.join();
    for (const int code : codes)
      EXPECT_EQ(code, 5);
    const std::string report = read_file(dir.file("sorry.inf"));
    EXPECT_NE(std::find(reports.begin(), reports.end(), report), reports.end()) << report;
    EXPECT_EQ(entries(dir.path), std::vector<std::string>{"sorry.inf"});
  }
}

// A headless run under strace; LeakSanitizer cannot run under ptrace, so a sanitized build
// checks its leaks in the other tests.
RunOptions traced(const std::string& dir)
{
  RunOptions options = headless(dir);
  options.env.emplace_back("LSAN_OPTIONS", "detect_leaks=0");
  return options;
}

// The number of the openat call that creates page 1's temporary file, from a traced run; 0
// when strace cannot trace here.
int temporary_file_open(const std::string& dir)
{
  RunOptions options = traced(dir);
  const std::string log = dir + "/openat.log";
  options.args = {"-o", log, "-e", "trace=openat", LSQLAB_EXE};
  const RunResult run = run_program("/usr/bin/strace", options);
  std::istringstream lines(read_file(log));
  int count = 0;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("openat(", 0) != 0)
      continue;
    ++count;
    if (line.find("/.lsqlab-page1.png.") != std::string::npos)
      return run.exit_code == 0 ? count : 0;
  }
  return 0;
}

// A signal that ends the process, landing while page 1 is being written (strace delivers it as
// the temporary file is opened): the run ends by that signal only once the page is whole
// under its name, and no temporary file is left. SIGPIPE and SIGXFSZ are left out: the write
// window lets them go, as the write's own error reports them.
TEST(PictureLost, EndingSignalDuringTheWriteLeavesNoTemporaryFile)
{
  if (access("/usr/bin/strace", X_OK) != 0)
    GTEST_SKIP() << "strace is not installed";
  const TempDir probe;
  const int open_number = temporary_file_open(probe.path);
  if (open_number == 0)
    GTEST_SKIP() << "strace cannot trace the run here";
  std::vector<int> ending;
  for (const int s : FATAL_SIGNALS)
    if (s != SIGSEGV && s != SIGBUS && s != SIGFPE && s != SIGILL && s != SIGPIPE && s != SIGXFSZ)
      ending.push_back(s);
  for (const int s : {SIGRTMIN, SIGRTMIN + 1, SIGRTMAX})
    ending.push_back(s);
  for (const int s : ending) {
    SCOPED_TRACE(strsignal(s));
    const TempDir dir;
    RunOptions options = traced(dir.path);
    options.no_core_dump = true;
    options.args = {"-o",      "/dev/null",
                    "-e",      "trace=openat",
                    "-e",      "inject=openat:signal=" + std::to_string(s) + ":when=" + std::to_string(open_number),
                    LSQLAB_EXE};
    const RunResult run = run_program("/usr/bin/strace", options);
    EXPECT_EQ(run.signal, s) << run.err;
    EXPECT_EQ(entries(dir.path), std::vector<std::string>{"lsqlab-page1.png"}) << "a temporary file is left";
    EXPECT_EQ(read_png(dir.file("lsqlab-page1.png")).rgb, normal_page(1));
  }
}

// An error that close() reports only at the end (a quota, NFS writing back) is a lost page as
// any other: the run ends there with 3 and one line, and the file never takes its name.
// strace fails the close of page 1's temporary file, found by a first run's trace.
TEST(PictureLost, ErrorAtTheCloseLeavesNoPicture)
{
  if (access("/usr/bin/strace", X_OK) != 0)
    GTEST_SKIP() << "strace is not installed";
  const TempDir probe;
  RunOptions options = traced(probe.path);
  const std::string log = probe.file("calls.log");
  options.args = {"-o", log, "-e", "trace=openat,close", LSQLAB_EXE};
  if (run_program("/usr/bin/strace", options).exit_code != 0)
    GTEST_SKIP() << "strace cannot trace the run here";
  std::istringstream lines(read_file(log));
  int closes = 0, close_number = 0;
  std::string temporary_close;  // "close(<its descriptor>)"
  for (std::string line; close_number == 0 && std::getline(lines, line);) {
    if (line.rfind("openat(", 0) == 0 && line.find("/.lsqlab-page1.png.") != std::string::npos)
      temporary_close = "close(" + line.substr(line.rfind("= ") + 2) + ")";
    if (line.rfind("close(", 0) == 0 && ++closes && !temporary_close.empty() && line.rfind(temporary_close, 0) == 0)
      close_number = closes;
  }
  ASSERT_GT(close_number, 0) << read_file(log);

  const TempDir dir;
  options = traced(dir.path);
  options.args = {"-o", "/dev/null", "-e", "inject=close:error=EDQUOT:when=" + std::to_string(close_number),
                  LSQLAB_EXE};
  const RunResult run = run_program("/usr/bin/strace", options);
  EXPECT_EQ(run.exit_code, 3);
  EXPECT_EQ(run.err, lost_line(dir.file("lsqlab-page1.png"), EDQUOT));
  EXPECT_EQ(entries(dir.path), std::vector<std::string>{}) << "a temporary file or the picture is left";
}

// A shortage whose sorry.inf cannot be written still ends with 5 and the banner, and standard
// error says in one line why the report is missing; whatever blocked the name stays.
TEST(ShortageReport, UnwritableReportIsOneLine)
{
  const struct {
    const char* what;
    const char* blocker;  // "dir", "fifo", "limit" (ulimit -f 0) or "full" (a full tmpfs)
    int error;
  } cases[] = {
      {"a directory at the name", "dir", EISDIR},
      {"a FIFO at the name", "fifo", EEXIST},
      {"ulimit -f 0", "limit", EFBIG},
      {"a full directory", "full", ENOSPC},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const TempDir dir;
    std::string where = dir.path;
    const std::string blocker = c.blocker;
    if (blocker == "dir") {
      ASSERT_EQ(mkdir(dir.file("sorry.inf").c_str(), 0755), 0);
    } else if (blocker == "fifo") {
      ASSERT_EQ(mkfifo(dir.file("sorry.inf").c_str(), 0644), 0);
    } else if (blocker == "full") {
      where = dir.file("small");
      ASSERT_EQ(mkdir(where.c_str(), 0755), 0);
      if (mount("lsqlab-test", where.c_str(), "tmpfs", 0, "size=64k") != 0) {
        std::printf("skipped %s: a small tmpfs needs root: %s\n", c.what, std::strerror(errno));
        continue;
      }
      std::FILE* filler = std::fopen((where + "/filler").c_str(), "w");
      ASSERT_NE(filler, nullptr);
      const std::string block(4096, 'x');
      while (std::fwrite(block.data(), 1, block.size(), filler) == block.size() && std::fflush(filler) == 0) {
      }
      std::fclose(filler);
    }
    const std::vector<std::string> before = entries(where);
    RunOptions options = headless(where);
    options.env.emplace_back("LSQLAB_HEAP_FAIL_AT", "3");
    RunResult run;
    if (blocker == "limit") {
      options.args = {"-c", "ulimit -f 0 && exec \"$0\"", LSQLAB_EXE};
      run = run_program("/bin/sh", options);
    } else {
      run = run_lsqlab(options);
    }
    EXPECT_EQ(run.exit_code, 5);
    EXPECT_TRUE(ends_with(run.out, "SORRY.INF\n")) << run.out;
    EXPECT_EQ(run.err, lost_line("sorry.inf", c.error));
    EXPECT_EQ(entries(where), before) << "a temporary file is left, or the blocker was replaced";
    if (blocker == "full")
      umount(where.c_str());
  }
}

// A report past the file-size limit: the write fails with EFBIG instead of the run dying by
// SIGXFSZ, and the run ends with 3 and one line, as for any lost report.
TEST(StandardOutputLost, PastTheFileSizeLimitIsThreeAndOneLine)
{
  const TempDir dir;
  RunOptions options = headless(dir.path);
  options.args = {"-c", "ulimit -f 1 && exec \"$0\" > report.txt", LSQLAB_EXE};  // 1 KiB
  const RunResult run = run_program("/bin/sh", options);
  EXPECT_EQ(run.signal, 0);
  EXPECT_EQ(run.exit_code, 3);
  EXPECT_EQ(run.err, lost_line("standard output", EFBIG));
}

}  // namespace
