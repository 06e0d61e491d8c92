// Entry point: answers the command line, reads the platform settings, hands a run that wants
// a window to the window program, then runs the program (headless, or when the hand-over failed).
#include "app/driver.h"
#include "platform/host/command_line.h"
#include "platform/screen/screen.h"
#include "platform/host/settings.h"
#include "platform/pc/startup.h"
#include "platform/host/window_program.h"

int main(int argc, char** argv)
{
  handle_command_line(argc, argv);
  platform_start();
  if (window_wanted())
    hand_over_to_window_program(argv);
  lsqlab_main();
}
