// Folder pc/: the old PC as the program sees it, the DOS console, far heap and graphics kernel,
// and the machine's start-up, which hands the settings out.

// The machine's start before the run: the console made ready, the settings read and checked,
// the picture directory checked where pictures are the only screen, and the terminal's
// restoration installed for every way out.
#pragma once

// Called once by the entry point before the run; exits with code 2 on a malformed setting or
// when the pictures are to be written to a directory that cannot take them.
void platform_start();
