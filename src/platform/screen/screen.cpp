// The screen interface: which backend of the build's table shows the pages, and the state
// they all share. A backend named by the settings is the only one tried; auto mode tries the
// table's wanted backends in order and says in one line why it fell back.
#include "platform/screen/screen.h"

#include "platform/screen/screen_backend.h"
#include "platform/host/messages.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

struct ScreenState {
  ScreenConfig config;                        // the start-up's config
  const ScreenBackend* backend = nullptr;     // the backend between screen_open and screen_close
  int16_t hercules = 0;                       // adapter of the open screen
  int16_t first_screen = 0;                   // the screen number of the open screen's first page
  char failure[SHOWN_PATH_BYTES + 256] = {};  // why the last screen_open failed, "" when it did not
};

ScreenState screen;

// The table's row of that name, null when the build has none.
const ScreenBackend* backend_named(const char* name)
{
  for (int i = 0; i < screen_table.count; ++i)
    if (std::strcmp(screen_table.rows[i]->name, name) == 0)
      return screen_table.rows[i];
  return nullptr;
}

// The backend LSQLAB_SCREEN names (the row of its word); null in auto mode, and where the
// build has no such backend (the browser's has only its canvas), which then makes its own
// choice as in auto mode.
const ScreenBackend* named_backend(ScreenKind kind)
{
  return kind == ScreenKind::automatic ? nullptr : backend_named(screen_kind_word(kind));
}

bool wanted_in_auto(const ScreenBackend& backend, const ScreenConfig& config)
{
  return backend.wanted_in_auto && backend.wanted_in_auto(config);
}

// The backend a config tries first: the one named, or auto mode's first wanted row.
const ScreenBackend* first_choice(const ScreenConfig& config)
{
  if (const ScreenBackend* named = named_backend(config.kind))
    return named;
  for (int i = 0; i < screen_table.count; ++i)
    if (wanted_in_auto(*screen_table.rows[i], config))
      return screen_table.rows[i];
  return nullptr;
}

// Auto mode: the table's wanted backends in order until one opens. Falling back from one that
// failed and said why is told in one line with that reason; a backend that fails without a
// word (one that only found nothing to show on) is passed over in silence.
ScreenOpened open_first_that_opens(const ScreenConfig& config)
{
  const ScreenBackend* failed = nullptr;
  char why[sizeof screen.failure] = "";
  ScreenOpened opened = ScreenOpened::no_display;
  for (int i = 0; i < screen_table.count; ++i) {
    const ScreenBackend& backend = *screen_table.rows[i];
    if (!wanted_in_auto(backend, config))
      continue;
    screen.failure[0] = '\0';
    opened = backend.open(config);
    if (opened == ScreenOpened::declined)
      continue;
    if (opened == ScreenOpened::ok) {
      screen.backend = &backend;
      if (failed && *why && backend.describe) {
        char instead[SHOWN_PATH_BYTES + 64];
        backend.describe(config, instead, sizeof instead);
        // TRANSLATORS: the backend that failed (its name below), why, then what comes instead.
        std::fprintf(stderr, _("lsqlab: no %s (%s); %s\n"), _(failed->name), why, instead);
      }
      return opened;
    }
    failed = &backend;
    std::snprintf(why, sizeof why, "%s", screen.failure);
  }
  return opened;
}

}  // namespace

IconDrawer window_icon = nullptr;

void screen_register(const ScreenBackend& backend)
{
  for (int i = 0; i < screen_table.count; ++i)
    if (std::strcmp(screen_table.rows[i]->name, backend.name) == 0) {
      screen_table.rows[i] = &backend;
      return;
    }
  if (screen_table.count < SCREEN_BACKENDS_MAX)
    screen_table.rows[screen_table.count++] = &backend;
}

bool environment_has_value(const char* name)
{
  const char* value = std::getenv(name);
  return value && *value;
}

bool window_display_named()
{
  return environment_has_value("DISPLAY") || environment_has_value("WAYLAND_DISPLAY") ||
         environment_has_value("SDL_VIDEODRIVER");
}

void screen_note_failure(const char* format, ...)
{
  va_list args;
  va_start(args, format);
  std::vsnprintf(screen.failure, sizeof screen.failure, format, args);
  va_end(args);
}

void screen_configure(const ScreenConfig& config) { screen.config = config; }

bool window_wanted()
{
  const ScreenBackend* first = first_choice(screen.config);
  return first && std::strcmp(first->name, "window") == 0;
}

int screen_prepare()
{
  const ScreenBackend* first = first_choice(screen.config);
  return first && first->prepare ? first->prepare(screen.config) : 0;
}

ScreenOpened screen_open(int16_t hercules, int16_t first_screen)
{
  ScreenConfig config = screen.config;
  config.hercules = hercules ? 1 : 0;
  config.first_page = {first_screen, 1, config.hercules};
  screen.hercules = config.hercules;
  screen.first_screen = first_screen;
  screen.failure[0] = '\0';
  const ScreenBackend* backend = named_backend(config.kind);
  if (!backend)
    return open_first_that_opens(config);
  const ScreenOpened opened = backend->open(config);
  if (opened == ScreenOpened::ok)
    screen.backend = backend;
  return opened;
}

void screen_close()
{
  if (screen.backend)
    screen.backend->close();
  screen.backend = nullptr;
}

bool screen_is_open() { return screen.backend != nullptr; }

const char* screen_failure() { return screen.failure; }

ShownPage screen_shown_page(int16_t screen_number)
{
  return {screen_number, static_cast<int16_t>(screen_number - screen.first_screen + 1), screen.hercules};
}

PageShown screen_present(const ShownPage& shown) { return screen.backend->present(shown); }

bool screen_has_keys() { return screen.backend && screen.backend->wait_key; }

KeyWait screen_wait_key() { return screen.backend->wait_key(); }

bool screen_redraw()
{
  if (!screen.backend || !screen.backend->redraw)
    return false;
  screen.backend->redraw();
  return true;
}

void screen_redraw_under_text()
{
  if (screen.backend && screen.backend->redraw_under_text)
    screen.backend->redraw_under_text();
}
