// Whole files or none: a temporary file created exclusively beside the name, renamed into
// place at the end, with the signals that could cut the write short held off meanwhile.
#include "platform/host/safe_file.h"

#include "platform/host/messages.h"
#include "platform/host/signals.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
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

constexpr int TEMPORARY_NAME_TRIES = 100;  // names taken by others before giving up

// Every signal that would end the process waits in the mask until the write is over, so a
// run ended from outside leaves no temporary file; the list is the signal handlers', which
// give the terminal back on the same signals. The faults a bug raises in the code itself
// stay open: held, the kernel would end the process without the terminal's restoration.
// SIGPIPE and SIGXFSZ, which a write raises itself, wait too and are then dropped: the
// write's error result reports them.
void hold_write_signals(sigset_t* mask_before)
{
  sigset_t blocked;
  sigemptyset(&blocked);
  add_fatal_signals(&blocked);
  for (const int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL})
    sigdelset(&blocked, fault);
  sigprocmask(SIG_BLOCK, &blocked, mask_before);
}

void release_write_signals(const sigset_t* mask_before)
{
  sigset_t pending;
  sigpending(&pending);
  for (const int s : {SIGPIPE, SIGXFSZ}) {
    if (!sigismember(&pending, s) || sigismember(mask_before, s))
      continue;  // none arrived, or the caller holds them itself
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, s);
    const timespec no_wait{};
    sigtimedwait(&only, nullptr, &no_wait);
  }
  sigprocmask(SIG_SETMASK, mask_before, nullptr);
}

// dir + "/" + prefix + name + suffix into path; false when it would not fit a path.
bool join_path(char (&path)[PATH_MAX], const char* dir, const char* prefix, const char* name, const char* suffix)
{
  const int length = std::snprintf(path, sizeof path, "%s/%s%s%s", dir, prefix, name, suffix);
  return length >= 0 && length < PATH_MAX;
}

// A regular file or a symlink may be replaced; anything else keeps its name.
bool replaceable(mode_t mode) { return S_ISREG(mode) || S_ISLNK(mode); }

constexpr int LINK_HOPS_MAX = 40;  // as the kernel follows at most

// clang-format off
// What a file that is no regular file is, in itself and behind a link (a directory itself
// is reported by the writer).
constexpr struct {
  mode_t type;
  const char* itself;
  const char* linked;
} SPECIAL_FILES[] = {
  {S_IFIFO,  N_("a pipe"),             N_("a link to a pipe")},
  {S_IFCHR,  N_("a character device"), N_("a link to a character device")},
  {S_IFBLK,  N_("a block device"),     N_("a link to a block device")},
  {S_IFSOCK, N_("a socket"),           N_("a link to a socket")},
  {S_IFDIR,  nullptr,                  N_("a link to a directory")},
};
// clang-format on

const char* special_file(mode_t mode, bool linked)
{
  for (const auto& kind : SPECIAL_FILES)
    if ((mode & S_IFMT) == kind.type)
      return linked ? kind.linked : kind.itself;
  return nullptr;
}

// True when path lies in the system folder top (/dev, /proc): its folder, links resolved, is
// top or one below it.
bool lies_in(const char* path, const char* top)
{
  char folder[PATH_MAX], resolved[PATH_MAX];
  std::snprintf(folder, sizeof folder, "%s", path);
  char* slash = std::strrchr(folder, '/');
  if (!slash)
    std::snprintf(folder, sizeof folder, ".");
  else
    slash[slash == folder ? 1 : 0] = '\0';
  const char* where = realpath(folder, resolved) ? resolved : folder;
  const std::size_t length = std::strlen(top);
  return std::strncmp(where, top, length) == 0 && (where[length] == '\0' || where[length] == '/');
}

// Follows the links from path, itself a link: the system's ways to a process's descriptors
// (anything in /proc) and links into /dev or /proc leading nowhere are no file to replace.
const char* link_chain_kind(const char* path)
{
  char hop[PATH_MAX];
  std::snprintf(hop, sizeof hop, "%s", path);
  for (int k = 0; k < LINK_HOPS_MAX; ++k) {
    if (lies_in(hop, "/proc"))
      return N_("a link through /proc");
    struct stat info {};
    if (lstat(hop, &info) != 0)
      return lies_in(hop, "/dev") ? N_("a link into /dev that leads nowhere") : nullptr;
    char target[PATH_MAX];
    const ssize_t length = S_ISLNK(info.st_mode) ? readlink(hop, target, sizeof target - 1) : -1;
    if (length < 0)
      return nullptr;
    target[length] = '\0';
    char* slash = std::strrchr(hop, '/');
    if (target[0] == '/' || !slash)
      std::snprintf(hop, sizeof hop, "%s", target);
    else if (std::snprintf(slash + 1, sizeof hop - static_cast<std::size_t>(slash + 1 - hop), "%s", target) >=
             static_cast<int>(sizeof hop - static_cast<std::size_t>(slash + 1 - hop)))
      return nullptr;  // too long to follow: the write reports it
  }
  return nullptr;  // a loop of links: the write reports it
}

int error_for_kept(mode_t mode) { return S_ISDIR(mode) ? EISDIR : EEXIST; }

// Creates dir/.name.<process>[.k] exclusively, with the final mode (0666 less the umask),
// its path in path; returns the descriptor, or -errno. A name already taken (an earlier
// run's leftover, a planted link) is passed over, never opened.
int create_temporary(char (&path)[PATH_MAX], const char* dir, const char* name)
{
  static const long process = static_cast<long>(getpid());
  for (int k = 0; k < TEMPORARY_NAME_TRIES; ++k) {
    char suffix[48];
    if (k == 0)
      std::snprintf(suffix, sizeof suffix, ".%ld", process);
    else
      std::snprintf(suffix, sizeof suffix, ".%ld.%d", process, k);
    if (!join_path(path, dir, ".", name, suffix))
      return -ENAMETOOLONG;
    const int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST)
      return fd >= 0 ? fd : -errno;
  }
  return -EEXIST;
}

// The temporary file for name made and filled; returns 0, or the errno of what failed
// after removing the file again.
int write_temporary(char (&path)[PATH_MAX], const char* dir, const char* name, FileFiller fill, const void* content)
{
  const int fd = create_temporary(path, dir, name);
  if (fd < 0)
    return -fd;
  errno = 0;
  int error = fill(fd, content) ? 0 : (errno ? errno : EIO);
  if (close(fd) != 0 && !error)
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

// Gives the temporary file a name that nothing holds: renamed where the file system refuses
// to replace, else linked (a link never replaces either) and the temporary name dropped.
// Returns 0, EEXIST when the name is taken, or the errno of another failure.
int take_free_name(const char* temp_path, const char* final_path)
{
  if (renameat2(AT_FDCWD, temp_path, AT_FDCWD, final_path, RENAME_NOREPLACE) == 0)
    return 0;
  if (errno != EINVAL)
    return errno;
  if (link(temp_path, final_path) != 0)
    return errno;
  unlink(temp_path);
  return 0;
}

// Moves the finished temporary file to the first free numbered name, its name into name.
int move_to_numbered_name(const char* temp_path, const char* dir, const char* stem, const char* suffix, char* name,
                          size_t name_size)
{
  for (unsigned n = 1; n <= NUMBERED_NAME_MAX; ++n) {
    const int length = std::snprintf(name, name_size, "%s%u%s", stem, n, suffix);
    char final_path[PATH_MAX];
    if (length < 0 || static_cast<size_t>(length) >= name_size || !join_path(final_path, dir, "", name, ""))
      return ENAMETOOLONG;
    const int error = take_free_name(temp_path, final_path);
    if (error != EEXIST)
      return error;
  }
  return EEXIST;
}

}  // namespace

const char* unreplaceable_kind(const char* path)
{
  struct stat info {};
  if (lstat(path, &info) != 0)
    return nullptr;
  if (!S_ISLNK(info.st_mode))
    return special_file(info.st_mode, false);
  if (stat(path, &info) == 0)
    if (const char* kind = special_file(info.st_mode, true))
      return kind;
  return link_chain_kind(path);
}

bool write_whole(int fd, const void* bytes, size_t length)
{
  const char* p = static_cast<const char*>(bytes);
  while (length > 0) {
    const ssize_t written = write(fd, p, length);
    if (written < 0 && errno == EINTR)
      continue;
    if (written <= 0) {
      if (written == 0)
        errno = EIO;
      return false;
    }
    p += written;
    length -= static_cast<size_t>(written);
  }
  return true;
}

int replace_file(const char* dir, const char* name, FileFiller fill, const void* content)
{
  char final_path[PATH_MAX];
  if (!join_path(final_path, dir, "", name, ""))
    return ENAMETOOLONG;
  struct stat found {};
  if (lstat(final_path, &found) == 0 && (S_ISDIR(found.st_mode) || unreplaceable_kind(final_path)))
    return error_for_kept(found.st_mode);
  sigset_t mask_before;
  hold_write_signals(&mask_before);
  char temp_path[PATH_MAX];
  int error = write_temporary(temp_path, dir, name, fill, content);
  if (!error)
    error = move_into_place(temp_path, final_path);
  if (error)
    remove_earlier(final_path);
  release_write_signals(&mask_before);
  return error;
}

int add_numbered_file(const char* dir, const char* stem, const char* suffix, FileFiller fill, const void* content,
                      char* name, size_t name_size)
{
  sigset_t mask_before;
  hold_write_signals(&mask_before);
  char temp_path[PATH_MAX];
  int error = write_temporary(temp_path, dir, stem, fill, content);
  if (!error) {
    error = move_to_numbered_name(temp_path, dir, stem, suffix, name, name_size);
    if (error)
      unlink(temp_path);
  }
  release_write_signals(&mask_before);
  return error;
}
