// Orderly termination and the two key waits.
#include "runtime/termination.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/pc/console.h"
#include "platform/host/terminal.h"

TerminationState termination_state;

static constexpr int16_t OUTPUT_LOST_CODE = 3;

[[noreturn]] void terminate(int16_t code)
{
  if (termination_state.exit_hook)
    termination_state.exit_hook();
  if (termination_state.exit_message) {
    clrscr();
    cputs(termination_state.exit_message);
  }
  end_process(code);
}

[[noreturn]] void end_process(int16_t code)
{
  console_flush();
  terminal_flush_notes();  // the screen they were held back from has been left
  if (lost_output.error) {
    char shown[SHOWN_PATH_BYTES];
    show_path(lost_output.what, shown);  // a path from outside, or "standard output"
    std::fprintf(stderr, "lsqlab: cannot write %s: %s\n", shown, std::strerror(lost_output.error));
    if (code == 0)
      code = OUTPUT_LOST_CODE;
  }
  std::exit(code);
}

int16_t wait_key()
{
  const int16_t c = getch();
  if (c == 0)
    return getch();  // an extended key is never Ctrl-C
  if (c == KEY_CTRL_C)
    end_process(5);  // text mode: no hook to run, no message to show
  return c;
}

void read_key()
{
  const KeyWait wait = wait_on_page();
  if (wait.page_lost)
    terminate(OUTPUT_LOST_CODE);
  if (wait.key == 0) {
    getch();  // the extended key's second code, owed without a wait
    return;
  }
  if (wait.key == KEY_CTRL_C)
    terminate(5);  // through the hook, so that text mode comes back first
}
