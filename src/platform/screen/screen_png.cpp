// The picture-file backend: every presented page becomes the next lsqlab-pageN.png in the
// picture directory, and the key of the wait comes from standard input. On a terminal a line
// under the text says which page waits and where it was written.
#include "platform/screen/screen_backend.h"

#include "platform/host/messages.h"
#include "platform/host/settings.h"
#include "platform/host/terminal.h"
#include "platform/picture/page_png.h"

#include <errno.h>
#include <limits.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

struct PictureFilesState {
  const char* dir = ".";                   // the picture directory of the open screen
  PageForm form = PageForm::display;       // the pictures' form
  char lost_path[PATH_MAX] = {};           // the page that could not be written, named in PageShown
  int16_t line_shown = 0;                  // 1 once a wait's line is on the terminal
  int16_t line_rows = 0;                   // the rows it took, its wraps counted
  char line[SHOWN_PATH_BYTES + 192] = {};  // the latest wait's line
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

// TERM unset, empty or "dumb": a terminal that knows no escape sequences.
bool terminal_is_dumb()
{
  const char* term = std::getenv("TERM");
  return !term || !*term || std::strcmp(term, "dumb") == 0;
}

// The rows a line of UTF-8 text takes on the terminal, wrapped at its width (80 where it has none).
int16_t rows_taken(const char* line)
{
  winsize size{};
  const int columns = ioctl(1, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 ? size.ws_col : 80;
  int characters = 0;
  for (const char* p = line; *p; ++p)
    characters += (static_cast<unsigned char>(*p) & 0xC0) != 0x80 ? 1 : 0;
  const int rows = characters > 0 ? (characters + columns - 1) / columns : 1;
  return static_cast<int16_t>(rows < INT16_MAX ? rows : INT16_MAX);
}

// The wait's line on the terminal, under the text: in the place of the previous wait's line
// (all the rows it wrapped onto erased, the cursor taken back up to its first) or at the start
// of the cursor's row; a dumb terminal gets each as a line of its own.
void put_wait_line(bool over_previous)
{
  if (terminal_is_dumb())
    std::fprintf(stdout, "%s\n", picture_files.line);
  else {
    std::fputs("\r", stdout);
    if (over_previous && picture_files.line_rows > 1)
      std::fprintf(stdout, "\x1b[%dA", picture_files.line_rows - 1);
    std::fprintf(stdout, "%s%s\x1b[K", over_previous ? "\x1b[J" : "", picture_files.line);
    picture_files.line_rows = rows_taken(picture_files.line);
  }
  std::fflush(stdout);
  picture_files.line_shown = 1;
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

namespace {

ScreenOpened pictures_open(const ScreenConfig& config)
{
  if (const int error = pictures_prepare_directory(config.picture_dir)) {
    char shown[SHOWN_PATH_BYTES];
    show_path(config.picture_dir, shown);
    screen_note_failure(_("the picture directory %s cannot be written: %s"), shown, std::strerror(error));
    return ScreenOpened::picture_directory;
  }
  picture_files.dir = config.picture_dir;
  picture_files.form = config.picture_form;
  return ScreenOpened::ok;
}

PageShown pictures_present(const ShownPage& shown)
{
  const char* dir = picture_files.dir;
  char name[64];
  std::snprintf(name, sizeof name, PAGE_PICTURE_NAME, static_cast<unsigned>(shown.page));
  if (const int error = write_page_png(dir, name, shown.hercules, picture_files.form)) {
    std::snprintf(picture_files.lost_path, sizeof picture_files.lost_path, "%s/%s", dir, name);
    return {error, picture_files.lost_path};
  }
  char path[PATH_MAX + 64], shown_path[SHOWN_PATH_BYTES], note[SHOWN_PATH_BYTES + 64];
  std::snprintf(path, sizeof path, "%s/%s", dir, name);
  show_path(path, shown_path);
  if (isatty(1)) {  // the wait shown on the terminal: the line names the page's file
    compose_wait_status(shown, shown_path, picture_files.line, sizeof picture_files.line);
    put_wait_line(picture_files.line_shown != 0);
    return {};
  }
  std::snprintf(note, sizeof note, _("lsqlab: page written to %s"), shown_path);
  terminal_note(note);  // held back while it would scroll the screen on the terminal
  return {};
}

void pictures_redraw_line()
{
  if (picture_files.line_shown && !terminal_is_dumb())
    put_wait_line(false);  // under the text screen just drawn again
}

void pictures_close()
{
  if (picture_files.line_shown && !terminal_is_dumb()) {
    std::fputs("\n", stdout);  // what follows starts under the line
    std::fflush(stdout);
  }
  picture_files.line_shown = 0;
}

// The last resort of auto mode, always at hand.
bool pictures_always(const ScreenConfig&) { return true; }

int pictures_prepare(const ScreenConfig& config) { return pictures_prepare_directory(config.picture_dir); }

void pictures_describe(const ScreenConfig& config, char* out, size_t size)
{
  char shown[SHOWN_PATH_BYTES];
  show_path(config.picture_dir, shown);
  std::snprintf(out, size, _("writing the pages as PNG files in %s"), shown);
}

}  // namespace

// Named by the native table (screen_table_native.cpp).
extern const ScreenBackend picture_files_screen = {
    .name = "png",
    .open = pictures_open,
    .present = pictures_present,
    .wait_key = nullptr,  // the key comes from standard input
    .redraw = nullptr,
    .close = pictures_close,
    .wanted_in_auto = pictures_always,
    .prepare = pictures_prepare,
    .describe = pictures_describe,
    .redraw_under_text = pictures_redraw_line,
};
