// The hand-over to the window program, found at its installed place relative to this
// program's own file (the build tree mirrors the installed layout). The browser's canvas is
// the only screen there, so its build has nothing to hand over to.
#include "platform/host/window_program.h"

#include "platform/host/settings.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

namespace {

struct WindowProgramState {
  char failure[SHOWN_PATH_BYTES + 128] = "this program has no window of its own";  // why there is no window
};

WindowProgramState window_program;

#ifndef __EMSCRIPTEN__
// The window program's path: this program's directory joined with the relative path from the
// installed bindir to it. False when the own path cannot be read or the result is too long.
bool window_program_path(char (&path)[PATH_MAX])
{
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path);
  if (length <= 0 || length >= static_cast<ssize_t>(sizeof path))
    return false;
  path[length] = '\0';
  char* name = std::strrchr(path, '/') + 1;  // the kernel's path is absolute
  const size_t room = sizeof path - static_cast<size_t>(name - path);
  return static_cast<size_t>(std::snprintf(name, room, "%s", LSQLAB_WINDOW_PROGRAM)) < room;
}
#endif

}  // namespace

#ifdef __EMSCRIPTEN__
void hand_over_to_window_program(char**) {}
#else
void hand_over_to_window_program(char** argv)
{
  char path[PATH_MAX];
  if (!window_program_path(path)) {
    std::snprintf(window_program.failure, sizeof window_program.failure,
                  "the window program cannot be found: this program's own path is unknown");
    return;
  }
  execv(path, argv);
  const int error = errno;
  char shown[SHOWN_PATH_BYTES];
  show_path(path, shown);
  std::snprintf(window_program.failure, sizeof window_program.failure, "the window program %s cannot be started: %s",
                shown, std::strerror(error));
}
#endif

const char* window_program_failure() { return window_program.failure; }
