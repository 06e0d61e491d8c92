// The browser module's file mode mask and free memory.
#include "platform/host/browser_process.h"

#include <emscripten/heap.h>
#include <sys/stat.h>
#include <sys/sysinfo.h>

void browser_prepare_process() { umask(022); }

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
