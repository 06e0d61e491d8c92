// The program's own file as the kernel names it.
#include "platform/host/own_path.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>

bool path_beside_program(const char* relative, char (&path)[PATH_MAX])
{
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path);
  if (length <= 0 || length >= static_cast<ssize_t>(sizeof path))
    return false;
  path[length] = '\0';
  char* name = std::strrchr(path, '/') + 1;  // the kernel's path is absolute
  const size_t room = sizeof path - static_cast<size_t>(name - path);
  return static_cast<size_t>(std::snprintf(name, room, "%s", relative)) < room;
}
