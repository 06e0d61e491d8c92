// Platform settings from the environment: accepted values, and the exit for malformed ones.
#include "platform/settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "run_program.h"

namespace {

// One malformed setting: run_lsqlab gets name=value in its environment, and accepted must turn up
// in the error text.
struct BadSetting {
  const char* name;
  const char* value;
  const char* accepted;  // part of the message naming the accepted values
};

TEST(Settings, MalformedValueEndsWithCode2BeforeTheRun)
{
  // The numbers cover what strtoul would let through: it skips a leading blank, accepts a minus
  // sign and stops quietly at the k of "12k". 4294967296 is 2^32, one more than 32 bits hold.
  const BadSetting cases[] = {
      {"LSQLAB_ADAPTER", "vga", "ega or hercules"},
      {"LSQLAB_ADAPTER", "EGA", "ega or hercules"},
      {"LSQLAB_SCREEN", "x11", "auto, window or png"},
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
      {"LSQLAB_SCREEN", "", "auto, window or png"},
      {"LSQLAB_PNG_DIR", "", "a directory"},
      {"LSQLAB_HEAP_LIMIT", "", "byte count"},
      {"LSQLAB_HEAP_FAIL_AT", "", "request number"},
  };
  const std::string dir = make_temp_dir();
  for (const auto& c : cases) {
    RunOptions options;
    // Options are built anew for each case, so a bad value from one case cannot cause the exit of
    // the next.
    options.env = {{c.name, c.value}};
    options.work_dir = dir;
    const RunResult run = run_lsqlab(options);
    EXPECT_EQ(run.exit_code, 2) << c.name << "=" << c.value;
    EXPECT_EQ(run.out, "") << c.name;
    // The message must quote the setting as given, for example LSQLAB_HEAP_LIMIT="12k".
    EXPECT_NE(run.err.find(std::string(c.name) + "=\"" + c.value + "\""), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(c.accepted), std::string::npos) << run.err;
    // The first newline must also be the last character. Empty output would pass here, as npos
    // equals 0 - 1, but the two searches above already fail on it.
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line: " << run.err;
  }
  EXPECT_FALSE(std::filesystem::exists(dir + "/sorry.inf"));  // the run never started
  remove_tree(dir);
}

TEST(Settings, AcceptedValuesAreRead)
{
  // platform_start runs inside the test process and fills the global platform_settings, so the
  // earlier contents are put back at the end for later tests.
  const PlatformSettings saved = platform_settings;
  setenv("LSQLAB_ADAPTER", "hercules", 1);
  setenv("LSQLAB_SCREEN", "png", 1);
  setenv("LSQLAB_PNG_DIR", "/some/dir", 1);
  // 2^32 - 1, the largest limit accepted; one more is refused in the test above.
  setenv("LSQLAB_HEAP_LIMIT", "4294967295", 1);
  setenv("LSQLAB_HEAP_FAIL_AT", "17", 1);
  platform_start();
  EXPECT_EQ(platform_settings.hercules, 1);
  EXPECT_EQ(platform_settings.screen, ScreenKind::png);
  EXPECT_STREQ(platform_settings.png_dir, "/some/dir");
  EXPECT_EQ(platform_settings.heap_limited, 1);
  EXPECT_EQ(platform_settings.heap_limit, 4294967295u);
  EXPECT_EQ(platform_settings.heap_fail_at, 17u);
  // Variables left set would be inherited by programs that later tests start.
  for (const char* name : {"LSQLAB_ADAPTER", "LSQLAB_SCREEN", "LSQLAB_PNG_DIR", "LSQLAB_HEAP_LIMIT", "LSQLAB_HEAP_FAIL_AT"})
    unsetenv(name);
  platform_settings = saved;
}

}  // namespace
