// The process as the browser's C library gives it, made to act as the Linux process the rest of
// the program expects: the file mode mask a shell would give, and the system's free memory,
// which the far heap asks for. Browser build only.
#pragma once

// Gives the module the file mode mask a shell gives a process (022). The browser's C library
// starts with 0777, under which every file made is unreadable, sorry.inf to the page as well.
void browser_prepare_process();
