// Entry point: answers the command line, reads the platform settings, then runs the program.
#include "app/driver.h"
#include "platform/command_line.h"
#include "platform/settings.h"

int main(int argc, char** argv)
{
  handle_command_line(argc, argv);
  platform_start();
  lsqlab_main();
}
