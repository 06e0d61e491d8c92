// Orderly termination and the two key waits, each run in a death-test child whose standard
// input is a pipe holding the keys and whose standard output goes to standard error.
#include "runtime/termination.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "feed_stdin.h"
#include "platform/pc/console.h"

namespace {

void announce_hook() { cputs("[hook]"); }

// The child's console output appears on standard error, where the death test reads it.
void console_to_stderr() { dup2(2, 1); }

TEST(Terminate, WithoutHookOrMessageOnlyExits)
{
  EXPECT_EXIT(
      {
        console_to_stderr();
        terminate(7);
      },
      testing::ExitedWithCode(7), "^$");
}

TEST(Terminate, HookFirstThenTheMessage)
{
  EXPECT_EXIT(
      {
        console_to_stderr();
        termination_state.exit_hook = announce_hook;
        termination_state.exit_message = "message\n";
        terminate(5);
      },
      testing::ExitedWithCode(5), "^\\[hook\\]message\n$");
}

TEST(WaitKey, ReturnsTheCodeOfOrdinaryAndExtendedKeys)
{
  const struct {
    const char* name;
    std::string input;
    int code;
  } cases[] = {
      {"letter", "a", 'a'},     {"up arrow", "\x1b[A", 72},
      {"F1", "\x1bOP", 59},     {"extended code 3", std::string("\0", 1), 3},
      {"end of input", "", 13},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EXIT(
        {
          feed_stdin(c.input);
          std::exit(wait_key());
        },
        testing::ExitedWithCode(c.code), "");
  }
}

TEST(WaitKey, CtrlCEndsAtOnceWithoutHookOrMessage)
{
  EXPECT_EXIT(
      {
        console_to_stderr();
        feed_stdin("\x03z");
        termination_state.exit_hook = announce_hook;
        termination_state.exit_message = "message\n";
        wait_key();
        std::exit(0);
      },
      testing::ExitedWithCode(5), "^$");
}

TEST(ReadKey, CtrlCEndsThroughTerminate)
{
  EXPECT_EXIT(
      {
        console_to_stderr();
        feed_stdin("\x03");
        termination_state.exit_hook = announce_hook;
        read_key();
        std::exit(0);
      },
      testing::ExitedWithCode(5), "^\\[hook\\]$");
}

TEST(ReadKey, OtherKeysContinueIncludingExtendedCodeThree)
{
  EXPECT_EXIT(
      {
        console_to_stderr();
        feed_stdin(std::string("\0q\x1b[B", 5));
        termination_state.exit_hook = announce_hook;
        read_key();
        read_key();
        read_key();
        std::exit(wait_key());  // the three keys were consumed whole
      },
      testing::ExitedWithCode(13), "^$");
}

}  // namespace
