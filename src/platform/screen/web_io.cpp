// The page's keys and console pane through the imports of web_library.js. The page sends a
// key as a Unicode code point, or as WEB_EXTENDED_KEY + a PC extended code.
#include "platform/screen/web_io.h"

#include "platform/hardware/cp866.h"
#include "platform/host/command_line.h"
#include "platform/host/settings.h"
#include "platform/host/terminal.h"
#include "platform/screen/screen_words.h"

#include <emscripten/heap.h>
#include <sys/stat.h>
#include <sys/sysinfo.h>

constexpr int WEB_EXTENDED_KEY = 0x200000;  // above every code point

extern "C" {
// Asynchronous: the module sleeps until a key comes. words name the screen, what the wait.
int lsqlab_web_key(const char* words, const char* what);
void lsqlab_web_clear();
void lsqlab_web_exit_words(const char* lines);  // the exit codes' table, for the end in words
}

namespace {

struct WebIoState {
  int16_t screens_shown = 0;  // key waits so far: a run's waits come one per screen, in order
};

WebIoState web_io;

}  // namespace

int web_wait_key(const char* what)
{
  ++web_io.screens_shown;
  const int key = lsqlab_web_key(screen_words(web_io.screens_shown, platform_settings.hercules), what);
  if (key >= WEB_EXTENDED_KEY)
    return KEY_EXTENDED + (key - WEB_EXTENDED_KEY);
  const int code = cp866_from_unicode(static_cast<char32_t>(key));
  return code < 0 ? '?' : code;
}

void web_clear_console() { lsqlab_web_clear(); }

void web_prepare_process()
{
  umask(022);
  lsqlab_web_exit_words(exit_code_lines());
}

// The far heap asks the system how much memory is left (farcoreleft): in the browser that is
// what the module's memory can still grow by. The C library has no sysinfo of its own here.
extern "C" int sysinfo(struct sysinfo* info)
{
  *info = {};
  info->totalram = emscripten_get_heap_max();
  info->freeram = emscripten_get_heap_max() - emscripten_get_heap_size();
  info->mem_unit = 1;
  return 0;
}
