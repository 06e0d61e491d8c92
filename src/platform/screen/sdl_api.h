// SDL2 loaded at run time, only when a window is wanted: a headless run never maps SDL and
// the many libraries it pulls in. The functions the screen uses are resolved by name into
// one table, typed from SDL's own declarations (call them as sdl.CreateWindow(...)).
#pragma once

#include <SDL.h>
#include <SDL_syswm.h>

// clang-format off
#define LSQLAB_SDL_FUNCTIONS(X)                                                    \
  X(InitSubSystem)      X(QuitSubSystem)       X(Quit)                            \
  X(SetHint)            X(SetHintWithPriority) X(GetCurrentVideoDriver)           \
  X(CreateWindow)       X(DestroyWindow)       X(SetWindowFullscreen)             \
  X(SetWindowTitle)     X(SetWindowMinimumSize) X(GetWindowWMInfo)                \
  X(GetWindowFlags)     X(SetWindowIcon)                                          \
  X(CreateRGBSurfaceWithFormatFrom)            X(FreeSurface)                     \
  X(CreateRenderer)     X(DestroyRenderer)     X(GetRendererOutputSize)           \
  X(CreateTexture)      X(DestroyTexture)      X(UpdateTexture)                   \
  X(SetTextureScaleMode) X(SetRenderTarget)                                       \
  X(SetRenderDrawColor) X(RenderClear)         X(RenderCopy)   X(RenderPresent)   \
  X(PollEvent)          X(WaitEventTimeout)        X(EventState)                  \
  X(StartTextInput)     X(StopTextInput)        X(GetError)
// clang-format on

struct SdlApi {
  void* library = nullptr;  // dlopen handle of libSDL2, kept until the process ends
// NOLINTNEXTLINE(bugprone-macro-parentheses): the argument is a name, declared and pasted
#define LSQLAB_SDL_POINTER(name) decltype(&SDL_##name) name = nullptr;  // SDL_name
  LSQLAB_SDL_FUNCTIONS(LSQLAB_SDL_POINTER)
#undef LSQLAB_SDL_POINTER
};

extern SdlApi sdl;

// Loads libSDL2 and resolves every function of the table (once a run: the window opens once);
// true when all of them are there. False leaves the table empty and *error saying why.
bool sdl_load(const char** error);
