// The start-up of the platform, in the order the run relies on.
#include "platform/pc/startup.h"

#include "platform/host/settings.h"
#include "platform/host/terminal.h"
#include "platform/pc/console.h"
#include "platform/screen/screen.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

void platform_start()
{
  console_prepare();
  read_settings();
#ifndef __EMSCRIPTEN__  // the canvas needs no directory
  // A run that will write pictures without trying a window (png mode, or auto mode with no
  // display named) ends before its first line when their directory cannot take them.
  if (!window_wanted())
    if (const int error = pictures_prepare_directory(platform_settings.png_dir)) {
      char shown[SHOWN_PATH_BYTES];
      show_path(platform_settings.png_dir, shown);
      std::fprintf(stderr, "lsqlab: cannot use the picture directory %s: %s\n", shown, std::strerror(error));
      std::exit(2);
    }
#endif
  terminal_prepare();
}
