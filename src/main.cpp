// Entry point: chooses the language of its words, answers the command line, reads the platform
// settings, hands a run that wants a window to the window program, then runs the program
// (headless, or when the hand-over failed).
#include "app/driver.h"
#include "app/page_summary.h"
#include "platform/host/command_line.h"
#include "platform/host/messages.h"
#include "platform/screen/screen.h"
#include "platform/pc/startup.h"
#include "platform/host/window_program.h"
#include "platform/screen/screen_backend.h"

int main(int argc, char** argv)
{
#ifdef __EMSCRIPTEN__
  canvas_page_words = page_summary;
#endif
  messages_prepare(LSQLAB_CATALOGUES);
  handle_command_line(argc, argv);
  platform_start();
  if (window_wanted())
    hand_over_to_window_program(argv);
  lsqlab_main();
}
