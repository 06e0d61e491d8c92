// The screen interface over its table: a backend that records what it is given sees a whole
// run's opening, pages, waits and closing on either adapter; auto mode's choice over the table.
#include "platform/screen/screen.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/driver.h"
#include "platform/pc/graphics_kernel.h"
#include "platform/screen/screen_backend.h"
#include "platform/screen/screen_words.h"
#include "process.h"
#include "temp_root.h"

namespace {

// What the recording backends were given, one line per call, and how they are to answer.
struct Recording {
  std::string log;
  std::FILE* copy = nullptr;  // where a child process keeps the lines for its parent
  ScreenOpened window_opens = ScreenOpened::ok;
  bool window_says_why = true;  // a failing window notes its reason
  bool window_wanted = true;
};

Recording recording;

void record(const std::string& line)
{
  recording.log += line + "\n";
  if (recording.copy) {
    std::fputs((line + "\n").c_str(), recording.copy);
    std::fflush(recording.copy);
  }
}

std::string shown_text(const ShownPage& p)
{
  return "screen " + std::to_string(p.screen) + " page " + std::to_string(p.page) + " hercules " +
         std::to_string(p.hercules);
}

ScreenOpened record_open(const char* name, const ScreenConfig& config, ScreenOpened result)
{
  record(std::string(name) + " open hercules " + std::to_string(config.hercules) + " dir " + config.picture_dir +
         ", first " + shown_text(config.first_page) + ": " + screen_words(config.first_page.screen, config.hercules));
  if (result != ScreenOpened::ok && recording.window_says_why)
    screen_note_failure("%s refused", name);
  return result;
}

ScreenOpened window_open(const ScreenConfig& config) { return record_open("window", config, recording.window_opens); }
ScreenOpened files_open(const ScreenConfig& config) { return record_open("files", config, ScreenOpened::ok); }
PageShown files_present(const ShownPage& shown)
{
  record("present " + shown_text(shown));
  return {};
}
KeyWait files_wait_key()
{
  record("wait");
  return {'x', 0};
}
void files_close() { record("close"); }
bool window_wanted_here(const ScreenConfig&) { return recording.window_wanted; }
bool always(const ScreenConfig&) { return true; }
void files_describe(const ScreenConfig& config, char* out, size_t size)
{
  std::snprintf(out, size, "recording in %s", config.picture_dir);
}

const ScreenBackend recording_window = {
    .name = "window",
    .open = window_open,
    .present = files_present,
    .wait_key = files_wait_key,
    .redraw = nullptr,
    .close = files_close,
    .wanted_in_auto = window_wanted_here,
    .prepare = nullptr,
    .describe = nullptr,
    .redraw_under_text = nullptr,
};
const ScreenBackend recording_files = {
    .name = "png",
    .open = files_open,
    .present = files_present,
    .wait_key = files_wait_key,
    .redraw = nullptr,
    .close = files_close,
    .wanted_in_auto = always,
    .prepare = nullptr,
    .describe = files_describe,
    .redraw_under_text = nullptr,
};

// The table as the build has it, put back after each test.
class ScreenTableTest : public ::testing::Test {
 protected:
  void SetUp() override
  {
    saved_ = screen_table;
    recording = Recording{};
    screen_register(recording_window);
    screen_register(recording_files);
  }
  void TearDown() override
  {
    screen_close();
    screen_table = saved_;
    screen_configure({});
  }
  ScreenTable saved_;
};

ScreenConfig config_of(ScreenKind kind, const char* dir = "pictures")
{
  ScreenConfig config;
  config.kind = kind;
  config.picture_dir = dir;
  return config;
}

// The whole run in a child process with its reports to /dev/null: the two reports' waits take
// their keys from the ended standard input and never reach the screen, which opens told of
// plot page 1 (screen 3, what the window's title names from the start) and shows both pages,
// each followed by its wait, then closes at the end.
TEST_F(ScreenTableTest, AWholeRunGivesTheBackendBothPagesInOrder)
{
  // Each run in a fresh process, the console's screens counted from the start. That process
  // runs this test again from its start, and finds the log's place where the first one left it.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  if (!std::getenv("SCREEN_TEST_LOG"))
    setenv("SCREEN_TEST_LOG", (make_temp_dir() + "/log").c_str(), 1);
  const std::string log = std::getenv("SCREEN_TEST_LOG");
  for (const int16_t hercules : {int16_t{0}, int16_t{1}}) {
    SCOPED_TRACE(hercules ? "hercules" : "ega");
    EXPECT_EXIT(
        {
          std::freopen("/dev/null", "r", stdin);
          std::freopen("/dev/null", "w", stdout);
          recording.copy = std::fopen(log.c_str(), "w");
          ScreenConfig config = config_of(ScreenKind::png);
          config.hercules = hercules;
          screen_configure(config);
          set_detected_adapter(hercules);
          lsqlab_main();
        },
        ::testing::ExitedWithCode(0), "");
    const std::string h = std::to_string(hercules);
    EXPECT_EQ(read_file(log), "files open hercules " + h + " dir pictures, first screen 3 page 1 hercules " + h +
                                  ": plot page 1 of 2\n"
                                  "present screen 3 page 1 hercules " +
                                  h +
                                  "\nwait\n"
                                  "present screen 4 page 2 hercules " +
                                  h + "\nwait\nclose\n");
  }
  unsetenv("SCREEN_TEST_LOG");
  remove_tree(log.substr(0, log.rfind('/')));
}

// Auto mode tries the wanted rows in order and says in one line why it fell back; a backend
// named by the settings is the only one tried.
TEST_F(ScreenTableTest, AutoModeFallsBackInTableOrderAndSaysWhy)
{
  struct Case {
    const char* name;
    ScreenKind kind;
    bool window_wanted;
    ScreenOpened window_opens;
    bool says_why;
    ScreenOpened opened;
    const char* log;
    const char* err;
  };
  const Case cases[] = {
      {"auto, window opens", ScreenKind::automatic, true, ScreenOpened::ok, true, ScreenOpened::ok,
       "window open hercules 0 dir pictures, first screen 3 page 1 hercules 0: plot page 1 of 2\n", ""},
      {"auto, window fails", ScreenKind::automatic, true, ScreenOpened::no_display, true, ScreenOpened::ok,
       "window open hercules 0 dir pictures, first screen 3 page 1 hercules 0: plot page 1 of 2\n"
       "files open hercules 0 dir pictures, first screen 3 page 1 hercules 0: plot page 1 of 2\n",
       "lsqlab: no window (window refused); recording in pictures\n"},
      {"auto, window fails without a word", ScreenKind::automatic, true, ScreenOpened::no_display, false,
       ScreenOpened::ok,
       "window open hercules 0 dir pictures, first screen 3 page 1 hercules 0: plot page 1 of 2\n"
       "files open hercules 0 dir pictures, first screen 3 page 1 hercules 0: plot page 1 of 2\n",
       ""},
      {"auto, no window wanted", ScreenKind::automatic, false, ScreenOpened::ok, true, ScreenOpened::ok,
       "files open hercules 0 dir pictures, first screen 3 page 1 hercules 0: plot page 1 of 2\n", ""},
      {"window named, fails", ScreenKind::window, false, ScreenOpened::no_display, true, ScreenOpened::no_display,
       "window open hercules 0 dir pictures, first screen 3 page 1 hercules 0: plot page 1 of 2\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    recording.log.clear();
    recording.window_wanted = c.window_wanted;
    recording.window_opens = c.window_opens;
    recording.window_says_why = c.says_why;
    screen_configure(config_of(c.kind));
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(screen_open(0, 3), c.opened);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.err);
    EXPECT_EQ(recording.log, c.log);
    EXPECT_EQ(screen_is_open(), c.opened == ScreenOpened::ok);
    screen_close();
  }
}

// Where the run goes first decides the start: the window program, or the picture directory
// readied before the first line.
TEST_F(ScreenTableTest, TheFirstChoiceIsWhatTheStartUpPrepares)
{
  recording.window_wanted = true;
  screen_configure(config_of(ScreenKind::automatic));
  EXPECT_TRUE(window_wanted());
  recording.window_wanted = false;
  EXPECT_FALSE(window_wanted());
  screen_configure(config_of(ScreenKind::window));
  EXPECT_TRUE(window_wanted()) << "named, the window is tried wanted or not";
}

}  // namespace
