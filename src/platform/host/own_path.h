// Files installed with this program are found relative to its own file, so the build tree,
// laid out as installed, and any install prefix work alike: the window program, the catalogues.
#pragma once

#include <climits>

// This program's directory joined with relative into path. False when the own path cannot
// be read or the result is too long.
bool path_beside_program(const char* relative, char (&path)[PATH_MAX]);
