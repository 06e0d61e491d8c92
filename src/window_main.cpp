// Entry point of lsqlab-window: lsqlab with the SDL window linked in, to which lsqlab hands
// the runs that want a window. Run directly, it is the same program with its own window.
#include "app/driver.h"
#include "chart/icon.h"
#include "platform/host/command_line.h"
#include "platform/host/messages.h"
#include "platform/screen/screen_backend.h"
#include "platform/pc/startup.h"

int main(int argc, char** argv)
{
  screen_register(sdl_window_screen);
  window_icon = draw_icon;
  messages_prepare(LSQLAB_CATALOGUES);
  handle_command_line(argc, argv);
  platform_start();
  lsqlab_main();
}
