// The picture-file backend: every presented page becomes the next lsqlab-pageN.png in the
// picture directory, and the key of the wait comes from standard input.
#include "platform/screen/screen_backend.h"

#include "platform/host/terminal.h"
#include "platform/picture/page_png.h"
#include "platform/host/settings.h"

#include <errno.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

namespace {

struct PictureFilesState {
  char lost_path[PATH_MAX] = {};  // the page that could not be written, named in PageShown
};

PictureFilesState picture_files;

// Creates dir and its missing parents (mode 0777 before the umask); 0 or the errno of the
// last step. A parent that could not be made shows there as the reason.
int make_directories(const char* dir)
{
  char path[PATH_MAX];
  const int length = std::snprintf(path, sizeof path, "%s", dir);
  if (length < 0 || length >= PATH_MAX)
    return ENAMETOOLONG;
  for (char* p = path + 1; *p; ++p) {
    if (*p != '/')
      continue;
    *p = '\0';
    mkdir(path, 0777);
    *p = '/';
  }
  return (mkdir(path, 0777) == 0 || errno == EEXIST) ? 0 : errno;
}

}  // namespace

int pictures_prepare_directory(const char* dir)
{
  struct stat info {};
  if (stat(dir, &info) != 0) {
    if (const int error = make_directories(dir))
      return error;
    if (stat(dir, &info) != 0)
      return errno;
  }
  if (!S_ISDIR(info.st_mode))
    return ENOTDIR;
  return access(dir, W_OK | X_OK) == 0 ? 0 : errno;
}

PageShown pictures_present(int16_t hercules, uint32_t page_number)
{
  const char* dir = platform_settings.png_dir;
  char name[64];
  std::snprintf(name, sizeof name, PAGE_PICTURE_NAME, page_number);
  if (const int error = write_page_png(dir, name, hercules)) {
    std::snprintf(picture_files.lost_path, sizeof picture_files.lost_path, "%s/%s", dir, name);
    return {error, picture_files.lost_path};
  }
  char path[PATH_MAX + 64], shown[SHOWN_PATH_BYTES], note[SHOWN_PATH_BYTES + 64];
  std::snprintf(path, sizeof path, "%s/%s", dir, name);
  show_path(path, shown);
  std::snprintf(note, sizeof note, "lsqlab: page written to %s", shown);
  terminal_note(note);  // held back while it would scroll the screen on the terminal
  return {};
}

int pictures_wait_key()
{
  stdin_begin_wait();
  const int key = stdin_read_key();
  stdin_end_wait();
  return key;
}
