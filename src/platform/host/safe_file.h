// Files the program leaves behind (the pictures, the shortage report): each is written into
// a fresh temporary file beside it and only a whole file takes the name, with no signal able
// to cut the write short. Nothing found at the name is ever followed or written through.
#pragma once

#include <cstddef>

// Writes the file's bytes to the open descriptor (write_whole); false, with errno set, when
// that could not be done.
using FileFiller = bool (*)(int fd, const void* content);

// Writes all length bytes to fd, going on after a short write. False, errno set, on failure.
bool write_whole(int fd, const void* bytes, size_t length);

// What stands at path that no file may replace, in words for a message ("a pipe", "a link to
// a character device"): a device, a pipe or a socket; a link to one or to a directory; a link
// through /proc (a process's descriptor); a link into /dev or /proc that leads nowhere. Null
// where a file may take the name: nothing there, a regular file, a link to one, a link
// leading nowhere elsewhere (replaced, never followed), or a directory (which the writer
// reports itself).
const char* unreplaceable_kind(const char* path);

// Writes dir/name through a temporary file created exclusively in dir, then moves it into
// place: a regular file or a symlink at the name is replaced, anything else there (a
// directory, or what unreplaceable_kind names) is left untouched and reported, before any
// temporary file is made. Returns 0 when written, else
// the errno of what failed; then no temporary file is left and neither is an earlier file of
// that name, which would pass for this run's. The file's mode is 0666 less the umask.
// Signals that would end the process or fail the write half-way wait until it is over.
int replace_file(const char* dir, const char* name, FileFiller fill, const void* content);

constexpr unsigned NUMBERED_NAME_MAX = 99999;  // the highest N add_numbered_file gives

// Writes a new file dir/<stem>N<suffix> under the first N from 1 up whose name is free,
// with the same temporary file and signal safety; whatever lies at a taken name (a file, a
// link, a directory) is never touched, even when it appears meanwhile. Returns 0 and the
// file's name (without dir) in name, else the errno of what failed and no file is left.
int add_numbered_file(const char* dir, const char* stem, const char* suffix, FileFiller fill, const void* content,
                      char* name, size_t name_size);
