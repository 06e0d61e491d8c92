// The start-up reads the settings once and hands each part its own config: the screen (seen
// here by a backend registered in the picture files' row), the report's capture, the far heap
// and the graphics kernel's detected adapter.
#include "platform/pc/startup.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/pc/farheap.h"
#include "platform/pc/graphics_kernel.h"
#include "platform/picture/page_capture.h"
#include "platform/screen/screen.h"
#include "platform/screen/screen_backend.h"
#include "temp_root.h"

namespace {

ScreenConfig opened_with;

ScreenOpened remember_open(const ScreenConfig& config)
{
  opened_with = config;
  return ScreenOpened::ok;
}
PageShown no_present(const ShownPage&) { return {}; }
void no_close() {}
bool always(const ScreenConfig&) { return true; }

const ScreenBackend remembering_files = {
    .name = "png",
    .open = remember_open,
    .present = no_present,
    .wait_key = nullptr,
    .redraw = nullptr,
    .close = no_close,
    .wanted_in_auto = always,
    .prepare = nullptr,
    .describe = nullptr,
    .redraw_under_text = nullptr,
};

struct HandOut {
  const char* name;
  std::vector<std::pair<std::string, std::string>> env;
  int16_t hercules;
  PageForm picture_form;
  Scaling scaling;
  bool report;
  PageForm report_form;
  int16_t report_english;
  bool heap_limited;  // then to 5000 bytes
};

// Each case in a child process: the start-up's configs last for the process.
TEST(StartUp, HandsEachPartItsConfig)
{
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process: the run's state from its start
  const std::string dir = make_temp_dir();
  const std::string report = dir + "/run.html";
  const HandOut cases[] = {
      {"nothing set", {}, 0, PageForm::display, Scaling::sharp, false, PageForm::print, 0, false},
      {"everything set",
       {{"LSQLAB_ADAPTER", "hercules"},
        {"LSQLAB_SCREEN", "png"},
        {"LSQLAB_PNG_FORM", "raw"},
        {"LSQLAB_SCALING", "nearest"},
        {"LSQLAB_REPORT_HTML", report},
        {"LSQLAB_REPORT_LANG", "en"},
        {"LSQLAB_HEAP_LIMIT", "5000"}},
       1,
       PageForm::raw,
       Scaling::nearest,
       true,
       PageForm::raw,
       1,
       true},
  };
  for (const HandOut& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EXIT(
        {
          for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"})
            unsetenv(name);
          setenv("LSQLAB_PNG_DIR", dir.c_str(), 1);
          for (const auto& [name, value] : c.env)
            setenv(name.c_str(), value.c_str(), 1);
          screen_register(remembering_files);
          platform_start();
          const bool screen_ok = screen_open(current_adapter(), 3) == ScreenOpened::ok &&
                                 opened_with.hercules == c.hercules && opened_with.picture_dir == dir &&
                                 opened_with.picture_form == c.picture_form && opened_with.scaling == c.scaling;
          const bool report_ok = (page_capture.report_path != nullptr) == c.report &&
                                 page_capture.form == c.report_form && page_capture.report_english == c.report_english;
          void* over_limit = farmalloc(5001);
          const bool heap_ok = (over_limit == nullptr) == c.heap_limited;
          std::fprintf(stderr, "screen %d report %d heap %d", screen_ok, report_ok, heap_ok);
          std::exit(0);
        },
        ::testing::ExitedWithCode(0), "^screen 1 report 1 heap 1$");
  }
  remove_tree(dir);
}

}  // namespace
