// The browser build's one backend: the canvas of the page.
#include "platform/screen/screen_backend.h"

ScreenTable screen_table = {{&canvas_screen}, 1};
