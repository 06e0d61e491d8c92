// The browser build's one backend: the canvas of the page.
#include "platform/screen/screen_backend.h"

extern const ScreenBackend canvas_screen;  // screen_web.cpp

ScreenTable screen_table = {{&canvas_screen}, 1};
