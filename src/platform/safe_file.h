// Files the program leaves behind (the pictures, the shortage report): each is written into
// a fresh temporary file beside it and only a whole file takes the name, with no signal able
// to cut the write short. Nothing found at the name is ever followed or written through.
#pragma once

#include <cstdio>

// Writes the file's bytes to the open stream; false when that could not be done.
using FileFiller = bool (*)(std::FILE* file, const void* content);

// Writes dir/name through a temporary file created exclusively in dir, then moves it into
// place: a regular file or a symlink at the name is replaced, anything else there (a
// directory, a FIFO, a device) is left untouched and reported. Returns 0 when written, else
// the errno of what failed; then no temporary file is left and neither is an earlier file of
// that name, which would pass for this run's. The file's mode is 0666 less the umask.
// Signals that would end the process or fail the write half-way wait until it is over.
int replace_file(const char* dir, const char* name, FileFiller fill, const void* content);
