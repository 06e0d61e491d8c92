// Makes the given bytes the whole of standard input, for key waits in a death-test child.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <string>

inline void feed_stdin(const std::string& bytes)
{
  int fds[2];
  if (pipe(fds) != 0 || write(fds[1], bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
    std::abort();
  close(fds[1]);
  dup2(fds[0], 0);
  close(fds[0]);
}
