// The start-up of the platform, in the order the run relies on.
#include "platform/pc/startup.h"

#include "platform/host/settings.h"
#include "platform/host/terminal.h"
#include "platform/pc/console.h"
#include "platform/screen/screen.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// A picture directory that cannot take the pictures ends the run before its first line.
void check_picture_directory()
{
  if (const int error = screen_prepare_pictures()) {
    std::fprintf(stderr, "lsqlab: cannot use the picture directory %s: %s\n", platform_settings.png_dir,
                 std::strerror(error));
    std::exit(2);
  }
}

}  // namespace

void platform_start()
{
  console_prepare();
  read_settings();
  check_picture_directory();
  terminal_prepare();
}
