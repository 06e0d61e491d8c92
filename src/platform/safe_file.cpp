// Whole files or none: a temporary file created exclusively beside the name, renamed over it
// at the end, with the signals that could cut the write short held off meanwhile.
#include "platform/safe_file.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <initializer_list>

#ifdef __EMSCRIPTEN__
// The browser's in-memory file system has no renameat2: every call falls back to rename.
constexpr unsigned RENAME_NOREPLACE = 1, RENAME_EXCHANGE = 2;
static int renameat2(int, const char*, int, const char*, unsigned)
{
  errno = EINVAL;
  return -1;
}
#endif

namespace {

// What the signal handling was before a write.
struct HeldSignals {
  sigset_t mask_before;
  struct sigaction pipe_before;
  struct sigaction file_size_before;
};

// Signals whose default action ends the process wait in the mask until the write is over,
// so a run ended from outside leaves no temporary file. SIGPIPE and SIGXFSZ come from the
// write itself and are ignored instead (a blocked one would stay pending and end the run
// afterwards): the write's error result reports what they would.
void hold_write_signals(HeldSignals* held)
{
  sigset_t blocked;
  sigemptyset(&blocked);
  for (const int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGALRM, SIGUSR1, SIGUSR2, SIGVTALRM, SIGPROF, SIGXCPU})
    sigaddset(&blocked, s);
  sigprocmask(SIG_BLOCK, &blocked, &held->mask_before);
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, &held->pipe_before);
  sigaction(SIGXFSZ, &ignore, &held->file_size_before);
}

void release_write_signals(const HeldSignals* held)
{
  sigaction(SIGPIPE, &held->pipe_before, nullptr);
  sigaction(SIGXFSZ, &held->file_size_before, nullptr);
  sigprocmask(SIG_SETMASK, &held->mask_before, nullptr);
}

// dir + "/" + prefix + name + suffix into path; false when it would not fit a path.
bool join_path(char (&path)[PATH_MAX], const char* dir, const char* prefix, const char* name, const char* suffix)
{
  const int length = std::snprintf(path, sizeof path, "%s/%s%s%s", dir, prefix, name, suffix);
  return length >= 0 && length < PATH_MAX;
}

// A regular file or a symlink may be replaced; anything else keeps its name.
bool replaceable(mode_t mode) { return S_ISREG(mode) || S_ISLNK(mode); }

int error_for_kept(mode_t mode) { return S_ISDIR(mode) ? EISDIR : EEXIST; }

// Creates the temporary file from template path (its name completed in place) and fills
// it; returns 0, or the errno of what failed after removing the file again.
int write_temporary(char* path, FileFiller fill, const void* content)
{
  const int fd = mkstemp(path);
  if (fd < 0)
    return errno;
  const mode_t mask = umask(0);  // mkstemp's 0600 would hide the file from others
  umask(mask);
  fchmod(fd, 0666 & ~mask);
  std::FILE* file = fdopen(fd, "wb");
  if (!file) {
    const int error = errno;
    close(fd);
    unlink(path);
    return error;
  }
  errno = 0;
  int error = fill(file, content) ? 0 : (errno ? errno : EIO);
  if (std::fflush(file) != 0 && !error)
    error = errno;
  if (std::fclose(file) != 0 && !error)
    error = errno;
  if (error)
    unlink(path);
  return error;
}

// Puts the finished temporary file under the final name. When the name is free it is simply
// taken. Over an earlier file the two names are exchanged and the old file removed: renaming
// over it would make ext4 write the new file out at once (its guard for replacing by rename,
// ~0.3 ms a page). Whatever took the name between the look and the exchange is given its
// name back unless it may be replaced. Plain rename where the file system cannot do either.
// Returns 0, or the errno of what failed after removing the temporary file.
int move_into_place(const char* temp_path, const char* final_path)
{
  if (renameat2(AT_FDCWD, temp_path, AT_FDCWD, final_path, RENAME_NOREPLACE) == 0)
    return 0;
  int error = errno;
  struct stat found {};
  if (error == EEXIST || error == EINVAL) {
    if (lstat(final_path, &found) == 0 && !replaceable(found.st_mode)) {
      error = error_for_kept(found.st_mode);
    } else if (renameat2(AT_FDCWD, temp_path, AT_FDCWD, final_path, RENAME_EXCHANGE) == 0) {
      if (lstat(temp_path, &found) == 0 && !replaceable(found.st_mode)) {
        renameat2(AT_FDCWD, temp_path, AT_FDCWD, final_path, RENAME_EXCHANGE);
        error = error_for_kept(found.st_mode);
      } else {
        unlink(temp_path);  // the earlier file
        return 0;
      }
    } else if (std::rename(temp_path, final_path) == 0) {
      return 0;
    } else {
      error = errno;
    }
  }
  unlink(temp_path);
  return error;
}

// Removes an earlier file at the name, so that it cannot pass for the one not written.
void remove_earlier(const char* final_path)
{
  struct stat found {};
  if (lstat(final_path, &found) == 0 && replaceable(found.st_mode))
    unlink(final_path);
}

}  // namespace

int replace_file(const char* dir, const char* name, FileFiller fill, const void* content)
{
  char final_path[PATH_MAX];
  char temp_path[PATH_MAX];
  if (!join_path(final_path, dir, "", name, "") || !join_path(temp_path, dir, ".", name, ".XXXXXX"))
    return ENAMETOOLONG;
  HeldSignals held;
  hold_write_signals(&held);
  int error = write_temporary(temp_path, fill, content);
  if (!error)
    error = move_into_place(temp_path, final_path);
  if (error)
    remove_earlier(final_path);
  release_write_signals(&held);
  return error;
}
