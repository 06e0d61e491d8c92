// The run-time binding of SDL2 (dlopen and dlsym into the function table).
#include "platform/screen/sdl_api.h"

#include <dlfcn.h>

SdlApi sdl;

namespace {

constexpr const char* SDL_LIBRARY = "libSDL2-2.0.so.0";  // the runtime package's soname

}  // namespace

bool sdl_load(const char** error)
{
  void* library = dlopen(SDL_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    *error = dlerror();
    return false;
  }
  SdlApi loaded;
  bool complete = true;
#define LSQLAB_SDL_RESOLVE(name)                                                       \
  loaded.name = reinterpret_cast<decltype(loaded.name)>(dlsym(library, "SDL_" #name)); \
  complete = complete && loaded.name;
  LSQLAB_SDL_FUNCTIONS(LSQLAB_SDL_RESOLVE)
#undef LSQLAB_SDL_RESOLVE
  if (!complete) {
    dlclose(library);
    *error = "libSDL2-2.0.so.0 lacks a function this program calls";
    return false;
  }
  loaded.library = library;
  sdl = loaded;
  return true;
}
