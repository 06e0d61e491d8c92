// The window of lsqlab itself. lsqlab is linked statically, so that a headless run maps no
// shared library at start; a run that wants a window is handed, before anything is shown, to
// lsqlab-window: the same program linked dynamically with the SDL window.
#pragma once

// Replaces this process with the window program, given the same arguments and environment.
// Returns only when it could not be started; window_program_failure then says why.
void hand_over_to_window_program(char** argv);

// Why the run has no window of this program's own: the hand-over's failure, or a default.
const char* window_program_failure();
