// The hand-over to the window program, found at its installed place relative to this
// program's own file (the build tree mirrors the installed layout). The browser's canvas is
// the only screen there, so its build has nothing to hand over to.
#include "platform/host/window_program.h"

#include "platform/host/messages.h"
#include "platform/host/own_path.h"
#include "platform/host/settings.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

struct WindowProgramState {
  char failure[SHOWN_PATH_BYTES + 128] = "";  // why the hand-over failed, "" before it was tried
};

WindowProgramState window_program;

}  // namespace

#ifdef __EMSCRIPTEN__
void hand_over_to_window_program(char**) {}
#else
void hand_over_to_window_program(char** argv)
{
  char path[PATH_MAX];
  if (!path_beside_program(LSQLAB_WINDOW_PROGRAM, path)) {
    std::snprintf(window_program.failure, sizeof window_program.failure, "%s",
                  _("the window program cannot be found: this program's own path is unknown"));
    return;
  }
  execv(path, argv);
  const int error = errno;
  char shown[SHOWN_PATH_BYTES];
  show_path(path, shown);
  std::snprintf(window_program.failure, sizeof window_program.failure, _("the window program %s cannot be started: %s"),
                shown, std::strerror(error));
}
#endif

const char* window_program_failure()
{
  return *window_program.failure ? window_program.failure : _("this program has no window of its own");
}
