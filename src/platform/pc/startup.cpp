// The start-up of the platform, in the order the run relies on. The settings are read here
// once and handed out as each part's own config; no other part reads them.
#include "platform/pc/startup.h"

#include "platform/host/messages.h"
#include "platform/host/settings.h"
#include "platform/host/terminal.h"
#include "platform/pc/console.h"
#include "platform/pc/farheap.h"
#include "platform/pc/graphics_kernel.h"
#include "platform/picture/page_capture.h"
#include "platform/screen/screen.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

ScreenConfig screen_config(const PlatformSettings& settings)
{
  ScreenConfig config;
  config.hercules = settings.hercules;
  config.kind = settings.screen;
  config.picture_dir = settings.png_dir;
  config.picture_form = settings.png_form.value_or(PageForm::display);
  config.scaling = settings.scaling;
  return config;
}

void hand_out(const PlatformSettings& settings)
{
  set_detected_adapter(settings.hercules);
  farheap_set_limits(settings.heap);
  screen_configure(screen_config(settings));
  page_capture_configure(settings.report_html, settings.report_english, report_page_form(settings.png_form));
}

}  // namespace

void platform_start()
{
  console_prepare();
  read_settings();
  hand_out(platform_settings);
  // A run whose first screen is the picture files (png mode, or auto mode with no display
  // named) ends before its first line when their directory cannot take them.
  if (const int error = screen_prepare()) {
    char shown[SHOWN_PATH_BYTES];
    show_path(platform_settings.png_dir, shown);
    std::fprintf(stderr, _("lsqlab: cannot use the picture directory %s: %s\n"), shown, std::strerror(error));
    std::exit(2);
  }
  terminal_prepare();
}
