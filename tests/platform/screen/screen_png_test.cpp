// The PNG screen: page 0 of the display memory written at every key wait, decoded back to
// exactly the frame buffer's colours; and the screen's start-up errors.
#include "platform/pc/graphics_kernel.h"
#include "platform/picture/page_png.h"
#include "platform/screen/screen.h"
#include "platform/hardware/video.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "png_read.h"
#include "probe.h"
#include "process.h"

namespace {

// clang-format off
constexpr uint32_t EGA_COLOURS[16] = {
  0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
  0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};
// clang-format on

const std::vector<std::string> NO_DISPLAY = {"DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR", "SDL_VIDEODRIVER"};

struct FormCase {
  const char* adapter;
  const char* form;  // LSQLAB_PNG_FORM, null for the default
  int width;         // frame-buffer pixels
  int height;
  int block_x;  // picture pixels a frame-buffer pixel covers
  int block_y;
  uint32_t phys_x;
  uint32_t phys_y;
};

// The colour the probe's pattern puts at a pixel.
uint32_t expected_colour(bool hercules, int x, int y)
{
  return hercules ? (probe_herc_lit(x, y) ? 0xFFFFFFu : 0u) : EGA_COLOURS[probe_ega_colour(x, y)];
}

// Raw pictures are the frame buffer with the screen's pixel aspect; display pictures (the
// default) give each of its pixels a block of one colour, in square pixels.
TEST(PngScreen, EveryWaitWritesThePageInItsColoursAndShape)
{
  const FormCase cases[] = {
      {"ega", "raw", 640, 350, 1, 1, 48, 35},
      {"hercules", "raw", 720, 348, 1, 1, 45, 29},
      {"ega", nullptr, 640, 350, 3, 4, 1, 1},
      {"hercules", "display", 720, 348, 2, 3, 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.adapter) + " " + (c.form ? c.form : "default"));
    const bool hercules = std::strcmp(c.adapter, "hercules") == 0;
    const std::string dir = make_temp_dir();
    RunOptions options;
    options.env = {{"LSQLAB_SCREEN", "png"}, {"LSQLAB_PNG_DIR", dir}, {"LSQLAB_ADAPTER", c.adapter}};
    if (c.form)
      options.env.emplace_back("LSQLAB_PNG_FORM", c.form);
    options.args = {"2", "screen"};
    const RunResult run = run_program(key_probe_path(), options);
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.out, "open 0\nready\n13\n13\n");  // the ended input gives 13 at once
    EXPECT_EQ(run.err, "lsqlab: page written to " + dir + "/lsqlab-page1.png\n" + "lsqlab: page written to " + dir +
                           "/lsqlab-page2.png\n");
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
      (void)entry;
      ++files;
    }
    EXPECT_EQ(files, 2) << "no temporary file left";
    for (const char* name : {"/lsqlab-page1.png", "/lsqlab-page2.png"}) {
      const PngImage image = read_png(dir + name);
      ASSERT_TRUE(image.ok) << image.error;
      ASSERT_EQ(image.width, c.width * c.block_x);
      ASSERT_EQ(image.height, c.height * c.block_y);
      EXPECT_TRUE(image.has_palette);
      EXPECT_EQ(image.palette.size(), hercules ? 2u : 16u);
      EXPECT_TRUE(image.has_phys);
      EXPECT_EQ(image.phys_x, c.phys_x);
      EXPECT_EQ(image.phys_y, c.phys_y);
      EXPECT_EQ(image.phys_unit, 0);
      int wrong = 0;
      for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
          wrong += image.rgb[static_cast<size_t>(y * image.width + x)] !=
                   expected_colour(hercules, x / c.block_x, y / c.block_y);
      EXPECT_EQ(wrong, 0);
    }
    remove_tree(dir);
  }
}

// Waits on inotify fd (watching IN_CREATE) until k temporary files (names starting with '.')
// have been created; returns how many were, fewer when none appears for ten seconds.
int wait_for_temporaries(int fd, int k)
{
  alignas(inotify_event) char events[4096];
  int seen = 0;
  while (seen < k) {
    pollfd waiting{fd, POLLIN, 0};
    if (poll(&waiting, 1, 10000) != 1)
      break;
    const ssize_t length = read(fd, events, sizeof events);
    for (ssize_t at = 0; at < length;) {
      const auto* event = reinterpret_cast<const inotify_event*>(events + at);
      seen += event->len > 0 && event->name[0] == '.';
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
  return seen;
}

// A run ended from outside while it writes a page leaves only whole pictures, no temporary
// file: the probe writes page after page (every NUL byte of /dev/zero is a key), and is sent
// SIGTERM the moment its k-th temporary file appears, for the first few pages.
TEST(PngScreen, SignalDuringWritingLeavesNoTemporaryFile)
{
  for (int k = 1; k <= 3; ++k) {
    SCOPED_TRACE(testing::Message() << "killed at temporary file " << k);
    const std::string dir = make_temp_dir();
    const int watch = inotify_init1(IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, dir.c_str(), IN_CREATE), 0);
    RunOptions options;
    options.args = {"1000000", "screen"};
    options.env = {{"LSQLAB_SCREEN", "png"}, {"LSQLAB_PNG_DIR", dir}};
    options.stdin_path = "/dev/zero";
    options.stdout_kind = StdoutKind::file;
    options.stdout_path = "/dev/null";
    options.stderr_path = "/dev/null";
    Process probe = start_process(key_probe_path(), options);
    ASSERT_GT(probe.pid, 0);
    const int temporaries = wait_for_temporaries(watch, k);
    kill(probe.pid, SIGTERM);
    wait_for_exit(&probe);
    close(watch);
    EXPECT_GE(temporaries, k);
    EXPECT_EQ(end_signal(probe), SIGTERM);
    // The signal waits for the write under way: what is left is whole pictures, at least one
    // for each temporary file seen, and no temporary file.
    int pictures = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
      const std::string name = entry.path().filename().string();
      EXPECT_NE(name[0], '.') << name;
      EXPECT_TRUE(read_png(entry.path().string()).ok) << name;
      ++pictures;
    }
    EXPECT_GE(pictures, k);
    remove_tree(dir);
  }
}

// Single bits at the corners of the layouts: EGA plane p is colour bit value 1 << p;
// Hercules row y lives in bank y mod 4 at row y / 4 of that bank.
TEST(PngScreen, PageIndicesFollowTheMemoryLayouts)
{
  struct Bit {
    bool hercules;
    int plane;
    uint32_t offset;
    uint8_t mask;
    int x, y;
    uint8_t index;
  };
  const Bit bits[] = {
      {false, 0, 0, 0x80, 0, 0, 1},
      {false, 3, 79, 0x01, 639, 0, 8},
      {false, 2, 349 * 80 + 1, 0x40, 9, 349, 4},
      {false, 1, 80, 0x80, 0, 1, 2},
      {true, 0, 0x2000, 0x80, 0, 1, 1},
      {true, 0, 0x6000 + 86 * 90 + 89, 0x01, 719, 347, 1},
      {true, 0, 90 + 3, 0x10, 27, 4, 1},
      {true, 0, 0x4000, 0x80, 0, 2, 1},
  };
  static uint8_t indices[PAGE_PIXELS_MAX];
  for (const auto& b : bits) {
    video = VideoHardware{};
    (b.hercules ? video.herc_memory : video.ega_planes[b.plane])[b.offset] = b.mask;
    visible_page_indices(b.hercules, indices);
    const int width = b.hercules ? 720 : 640;
    const int height = b.hercules ? 348 : 350;
    int lit = 0;
    for (int i = 0; i < width * height; ++i)
      lit += indices[i] != 0;
    EXPECT_EQ(lit, 1) << b.x << "," << b.y;
    EXPECT_EQ(indices[b.y * width + b.x], b.index) << b.x << "," << b.y;
  }
  video = VideoHardware{};
}

TEST(PngScreen, UnusableDirectoryFailsTheOpen)
{
  const std::string dir = make_temp_dir();
  const std::string file = dir + "/plain-file";
  std::fclose(std::fopen(file.c_str(), "w"));
  const std::string under_file = file + "/pictures";
  for (const std::string& where : {under_file, file, std::string("/proc/lsqlab-pictures")}) {
    ScreenConfig config;
    config.kind = ScreenKind::png;
    config.picture_dir = where.c_str();
    screen_configure(config);
    EXPECT_EQ(screen_open(0, 3), ScreenOpened::picture_directory) << where;
    EXPECT_FALSE(screen_is_open());
  }
  remove_tree(dir);
}

// Without a display, unset or set empty alike, auto writes pictures (an empty SDL_VIDEODRIVER
// would let SDL fall back to a window that shows nowhere). The key comes from standard input.
TEST(PngScreen, AutomaticChoiceWithoutADisplayWritesPictures)
{
  const std::string dir = make_temp_dir();
  const std::string keys = dir + "/keys";
  std::FILE* f = std::fopen(keys.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fputs("x", f);
  std::fclose(f);
  for (const bool empty : {false, true}) {
    SCOPED_TRACE(empty ? "set empty" : "unset");
    RunOptions options;
    options.env = {{"LSQLAB_SCREEN", "auto"}, {"LSQLAB_PNG_DIR", dir}};
    options.unset_env = NO_DISPLAY;
    if (empty)
      for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"})
        options.env.emplace_back(name, "");
    options.stdin_path = keys;
    options.args = {"1", "screen"};
    const RunResult run = run_program(key_probe_path(), options);
    EXPECT_EQ(run.out, "open 0\nready\n120\n");
    EXPECT_TRUE(read_png(dir + "/lsqlab-page1.png").ok);
    std::filesystem::remove(dir + "/lsqlab-page1.png");
  }
  remove_tree(dir);
}

// The whole run: a screen that cannot open ends the graphics set-up with its error line. A
// picture directory found unusable only there (auto mode, the named display not reachable)
// is that case too.
TEST(PngScreen, ScreenErrorsEndTheRunWithTheGraphicsErrorLine)
{
  const std::string dir = make_temp_dir();
  const std::string file = dir + "/plain-file";
  std::fclose(std::fopen(file.c_str(), "w"));
  const std::pair<std::string, std::string> settings[][2] = {
      {{"LSQLAB_SCREEN", "window"}, {"LSQLAB_PNG_DIR", dir}},
      {{"LSQLAB_SCREEN", "auto"}, {"LSQLAB_PNG_DIR", file + "/pictures"}},
  };
  for (const auto& setting : settings) {
    RunOptions options;
    options.env = {setting[0], setting[1], {"SDL_VIDEODRIVER", "x11"}};  // X11 without a DISPLAY fails
    options.unset_env = NO_DISPLAY;
    options.work_dir = dir;
    const RunResult run = run_lsqlab(options);
    EXPECT_EQ(run.exit_code, 1) << setting[0].second;
    const std::string line = " Eraro de Grafika Sistemo: ";
    const size_t at = run.out.rfind(line);
    ASSERT_NE(at, std::string::npos) << run.out;
    EXPECT_GT(run.out.size(), at + line.size() + 1) << "the kernel's text follows";
    EXPECT_EQ(run.out.back(), '\n');
    EXPECT_EQ(run.out.find('\n', at), run.out.size() - 1);
  }
  EXPECT_FALSE(std::filesystem::exists(dir + "/lsqlab-page1.png"));
  remove_tree(dir);
}

}  // namespace
