// The terminal as the screen: asked once whether it shows pictures (kitty graphics, sixel, or
// the inline-image escape its environment names), then each page drawn on the alternate screen
// as large as fits above one status line, drawn again after a resize or a continue, and taken
// off at every end. The key of the wait comes from standard input, as for the picture files.
#include "platform/screen/screen_backend.h"

#include "platform/host/settings.h"
#include "platform/host/terminal.h"
#include "platform/host/terminal_answers.h"
#include "platform/picture/page_png.h"
#include "platform/picture/sixel.h"
#include "platform/picture/terminal_image.h"
#include "platform/picture/visible_page.h"
#include "platform/screen/screen_words.h"

#include <errno.h>
#include <limits.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int ANSWER_WAIT_MS = 150;        // the longest a terminal that answers nothing delays the run
constexpr size_t ANSWER_BYTES_MAX = 4096;  // read no further: an answer this long is hostile
// Where the terminal gives no size: a common cell, 10 × 20 pixels.
constexpr uint32_t CELL_WIDTH_GUESS = 10, CELL_HEIGHT_GUESS = 20;

// The queries, all answered in order: kitty graphics (only where it is known), the text area and
// the cell in pixels, the largest sixel picture, and last the primary device attributes, which
// every terminal answers.
constexpr char QUERIES[] =
    "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\"
    "\x1b[14t\x1b[16t\x1b[?2;1;0S\x1b[c";
static_assert(KITTY_IMAGE_ID == 31, "the query and the deletion name the picture");

// The alternate screen holds the pictures; leaving it gives the text screen back as it was.
constexpr char ENTER_SCREEN[] = "\x1b[?1049h";
constexpr char CLEAR_SCREEN[] = "\x1b[H\x1b[2J";
constexpr char KITTY_DELETE[] = "\x1b_Ga=d,d=I,i=31,q=2\x1b\\";
constexpr char LEAVE_SCREEN[] = "\x1b[H\x1b[2J\x1b[?1049l";
constexpr char LEAVE_KITTY_SCREEN[] = "\x1b_Ga=d,d=I,i=31,q=2\x1b\\\x1b[H\x1b[2J\x1b[?1049l";

// Terminals whose environment names them as taking the inline-image escape.
constexpr const char* INLINE_TERMINALS[] = {"iTerm.app", "iTerm2", "WezTerm", "mintty", "vscode"};

enum class Pictures : int16_t { none, kitty, sixel, inline_image };

struct TerminalScreenState {
  int16_t asked = 0;                   // the terminal was asked (once a run)
  Pictures pictures = Pictures::none;  // what it shows
  TerminalAnswers answers;             // what it answered
  uint32_t asked_columns = 0;          // its cells when it was asked, for the pixels of a cell
  uint32_t asked_rows = 0;
  int16_t hercules = 0;
  int16_t files = 0;                         // 1 when the pages are also written as files (auto mode)
  const char* dir = ".";                     // where they and the screenshots go
  PageForm form = PageForm::display;         // their form
  int16_t shown = 0;                         // 1 while a page is on the alternate screen
  char status[SHOWN_PATH_BYTES + 160] = {};  // the line under it, its path shown escaped
  char status_short[160] = {};               // the same without the file, for a narrow terminal
  char path[PATH_MAX] = {};                  // the page's file (auto mode), "" when none was written
  uint8_t indices[PAGE_PIXELS_MAX] = {};
};

TerminalScreenState terminal_state;

// Output to the terminal, gathered and written straight to standard output (never the report's
// transcript); the first failed write is kept.
struct TerminalOutput {
  char buffer[16384];
  size_t used = 0;
  int error = 0;
};

void flush_output(TerminalOutput* out)
{
  for (size_t at = 0; at < out->used && !out->error;) {
    const ssize_t n = write(1, out->buffer + at, out->used - at);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      out->error = n < 0 ? errno : EIO;
    else
      at += static_cast<size_t>(n);
  }
  out->used = 0;
}

void put_bytes(void* context, const char* bytes, size_t length)
{
  auto* out = static_cast<TerminalOutput*>(context);
  while (length > 0) {
    if (out->used == sizeof out->buffer)
      flush_output(out);
    const size_t part = length < sizeof out->buffer - out->used ? length : sizeof out->buffer - out->used;
    std::memcpy(out->buffer + out->used, bytes, part);
    out->used += part;
    bytes += part;
    length -= part;
  }
}

void put_text(TerminalOutput* out, const char* text) { put_bytes(out, text, std::strlen(text)); }

int64_t now_ms()
{
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t{now.tv_sec} * 1000 + now.tv_nsec / 1000000;
}

bool terminal_is_dumb()
{
  const char* term = std::getenv("TERM");
  return !term || !*term || std::strcmp(term, "dumb") == 0;
}

bool environment_names_inline_terminal()
{
  for (const char* name : {"TERM_PROGRAM", "LC_TERMINAL"}) {
    const char* value = std::getenv(name);
    for (const char* known : INLINE_TERMINALS)
      if (value && std::strcmp(value, known) == 0)
        return true;
  }
  return false;
}

// Sends the queries and reads until the primary device attributes have come or ANSWER_WAIT_MS
// have passed, in raw mode so that nothing is echoed; the keys typed among the answers go
// back to the key reader.
void read_answers(TerminalAnswers* answers)
{
  stdin_begin_wait();
  TerminalOutput out;
  put_text(&out, QUERIES);
  flush_output(&out);
  char bytes[ANSWER_BYTES_MAX];
  size_t length = 0;
  const int64_t deadline = now_ms() + ANSWER_WAIT_MS;
  while (length < sizeof bytes && !out.error) {
    const int64_t left = deadline - now_ms();
    pollfd fd = {0, POLLIN, 0};
    const int ready = left > 0 ? poll(&fd, 1, static_cast<int>(left)) : 0;
    if (ready < 0 && errno == EINTR)
      continue;  // a resize or a continue meanwhile: the same deadline
    if (ready <= 0)
      break;
    const ssize_t n = read(0, bytes + length, sizeof bytes - length);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      break;
    length += static_cast<size_t>(n);
    TerminalAnswers so_far;
    parse_terminal_answers(bytes, length, false, &so_far);
    if (so_far.primary_seen)
      break;
  }
  parse_terminal_answers(bytes, length, true, answers);
  stdin_give_back(answers->keys, answers->key_count);
  if (!answers->primary_seen)
    stdin_expect_late_answers();  // over a slow line they may come during the waits
  stdin_end_wait();
}

// Asks the terminal once what it shows. Only a terminal on both standard input and output is asked.
Pictures ask_terminal()
{
  TerminalScreenState& s = terminal_state;
  if (s.asked)
    return s.pictures;
  s.asked = 1;
  if (!isatty(0) || !isatty(1) || terminal_is_dumb())
    return s.pictures = Pictures::none;
  winsize size{};
  if (ioctl(1, TIOCGWINSZ, &size) == 0) {
    s.asked_columns = size.ws_col;
    s.asked_rows = size.ws_row;
  }
  read_answers(&s.answers);
  if (!s.answers.primary_seen && !environment_names_inline_terminal())
    return s.pictures = Pictures::none;  // silent, or its answers never ended
  if (s.answers.kitty)
    return s.pictures = Pictures::kitty;
  if (s.answers.sixel)
    return s.pictures = Pictures::sixel;
  return s.pictures = environment_names_inline_terminal() ? Pictures::inline_image : Pictures::none;
}

// The terminal's size now: cells from the kernel, pixels from the kernel where it keeps them,
// else from the answers (the cell's pixels carried over to a new number of cells).
TerminalSize current_size()
{
  const TerminalScreenState& s = terminal_state;
  const TerminalAnswers& a = s.answers;
  TerminalSize size{0, 0, 80, 24};
  winsize kernel{};
  if (ioctl(1, TIOCGWINSZ, &kernel) == 0 && kernel.ws_col > 0 && kernel.ws_row > 0) {
    size.columns = kernel.ws_col;
    size.rows = kernel.ws_row;
    if (kernel.ws_xpixel > 0 && kernel.ws_ypixel > 0) {
      size.width = kernel.ws_xpixel;
      size.height = kernel.ws_ypixel;
      return size;
    }
  }
  uint32_t cell_width = CELL_WIDTH_GUESS, cell_height = CELL_HEIGHT_GUESS;
  if (a.area_width && s.asked_columns && s.asked_rows && a.area_width >= s.asked_columns &&
      a.area_height >= s.asked_rows) {
    cell_width = a.area_width / s.asked_columns;
    cell_height = a.area_height / s.asked_rows;
  } else if (a.cell_width) {
    cell_width = a.cell_width;
    cell_height = a.cell_height;
  }
  size.width = cell_width * size.columns;
  size.height = cell_height * size.rows;
  return size;
}

// Characters of a UTF-8 text, counted by their first bytes.
uint32_t characters(const char* text)
{
  uint32_t count = 0;
  for (; *text; ++text)
    count += (static_cast<unsigned char>(*text) & 0xC0) != 0x80 ? 1 : 0;
  return count;
}

// The status line on the last row, short of its last column so that nothing wraps: whole where
// it fits, else without the file it names, else cut.
void put_status(TerminalOutput* out, uint32_t rows, uint32_t columns)
{
  char place[32];
  std::snprintf(place, sizeof place, "\x1b[%u;1H", rows);
  put_text(out, place);
  const char* status = terminal_state.status;
  if (characters(status) + 1 > columns && *terminal_state.status_short)
    status = terminal_state.status_short;
  size_t bytes = 0;
  for (uint32_t seen = 0; status[bytes] && seen + 1 < columns; ++seen) {
    ++bytes;
    while ((static_cast<unsigned char>(status[bytes]) & 0xC0) == 0x80)
      ++bytes;
  }
  put_bytes(out, status, bytes);
  put_text(out, "\x1b[K");
}

// A side of the sixel picture at most: the terminal's answer, never beyond the encoder's.
uint32_t sixel_side_max(uint32_t answered)
{
  return answered && answered < SIXEL_WIDTH_MAX ? answered : SIXEL_WIDTH_MAX;
}

void put_sixel_page(TerminalOutput* out, const PagePlace& place)
{
  const int16_t hercules = terminal_state.hercules;
  visible_page_indices(hercules, terminal_state.indices);
  SixelPicture picture;
  picture.indices = terminal_state.indices;
  picture.width = static_cast<uint32_t>(page_width(hercules));
  picture.height = static_cast<uint32_t>(page_height(hercules));
  picture.palette_rgb = hercules ? herc_palette_rgb : ega_palette_rgb;
  picture.colours = hercules ? 2 : 16;
  picture.out_width = place.width;
  picture.out_height = place.height;
  sixel_encode(picture, put_bytes, out);
}

// The raw page (its pixels not square) scaled by the terminal into the place's cells.
void put_png_page(TerminalOutput* out, const PagePlace& place)
{
  size_t length = 0;
  const uint8_t* png = encode_page_png(terminal_state.hercules, PageForm::raw, &length);
  if (!png || length == 0)
    return;
  if (terminal_state.pictures == Pictures::kitty)
    send_kitty_png(png, length, place.columns, place.rows, put_bytes, out);
  else
    send_inline_png(png, length, place.columns, place.rows, put_bytes, out);
}

// The page on a cleared alternate screen, the status line on its last row; 0 or the errno of
// a failed write.
int draw_page()
{
  TerminalScreenState& s = terminal_state;
  const TerminalSize size = current_size();
  const PagePlace place =
      place_page(size, sixel_side_max(s.answers.sixel_width_max), sixel_side_max(s.answers.sixel_height_max));
  TerminalOutput out;
  put_text(&out, ENTER_SCREEN);
  if (s.pictures == Pictures::kitty)
    put_text(&out, KITTY_DELETE);
  put_text(&out, CLEAR_SCREEN);
  if (place.width > 0) {
    if (s.pictures == Pictures::sixel)
      put_sixel_page(&out, place);
    else
      put_png_page(&out, place);
  }
  put_status(&out, size.rows, size.columns);
  flush_output(&out);
  s.shown = 1;
  terminal_on_leave(s.pictures == Pictures::kitty ? LEAVE_KITTY_SCREEN : LEAVE_SCREEN);
  return out.error;
}

// The status line alone, written again (after a screenshot).
void draw_status()
{
  const TerminalSize size = current_size();
  TerminalOutput out;
  put_status(&out, size.rows, size.columns);
  flush_output(&out);
}

// The screenshot key: the page as the next free lsqlab-shot-N.png, told on the status line.
void save_screenshot()
{
  TerminalScreenState& s = terminal_state;
  const char* dir = s.dir;
  char name[64] = {};
  const int error = write_shot_png(dir, s.hercules, s.form, name, sizeof name);
  char path[PATH_MAX + 64], shown[SHOWN_PATH_BYTES + 64];
  std::snprintf(path, sizeof path, "%s/%s", dir, *name ? name : "lsqlab-shot-N.png");
  show_path(path, shown);
  s.status_short[0] = '\0';
  if (error) {
    std::snprintf(s.status, sizeof s.status, "lsqlab: cannot write %s: %s", shown, std::strerror(error));
  } else {
    char saved[SHOWN_PATH_BYTES + 96];
    std::snprintf(saved, sizeof saved, "picture saved as %s", shown);
    screen_wait_line(saved, s.status, sizeof s.status);
  }
  draw_status();
}

}  // namespace

void compose_wait_status(const ShownPage& shown, const char* shown_path, char* out, size_t size)
{
  const char* words = screen_words(shown.screen, shown.hercules);
  char numbered[32];
  if (!*words) {
    std::snprintf(numbered, sizeof numbered, "plot page %d", shown.page);
    words = numbered;
  }
  if (!*shown_path) {
    screen_wait_line(words, out, size);
    return;
  }
  char written[SHOWN_PATH_BYTES + 96];
  std::snprintf(written, sizeof written, "%s written to %s", words, shown_path);
  screen_wait_line(written, out, size);
}

namespace {

// Auto mode tries the terminal where standard input and output are one that takes escapes; it
// is asked only when the screen opens, at the first plot page.
bool terminal_may_show_pictures(const ScreenConfig&) { return isatty(0) && isatty(1) && !terminal_is_dumb(); }

// Auto mode writes the pictures too, so their directory must take them; terminal mode writes
// only its screenshots.
int terminal_prepare_files(const ScreenConfig& config)
{
  return config.kind == ScreenKind::automatic ? pictures_prepare_directory(config.picture_dir) : 0;
}

void terminal_describe(const ScreenConfig& config, char* out, size_t size)
{
  char shown[SHOWN_PATH_BYTES];
  show_path(config.picture_dir, shown);
  std::snprintf(out, size, "showing the pages in the terminal, written as PNG files in %s too", shown);
}

ScreenOpened terminal_open(const ScreenConfig& config)
{
  TerminalScreenState& s = terminal_state;
  const bool automatic = config.kind == ScreenKind::automatic;
  if (ask_terminal() == Pictures::none) {
    if (automatic)
      return ScreenOpened::declined;
    screen_note_failure("the terminal shows no pictures (neither sixel, kitty graphics nor inline images)");
    return ScreenOpened::no_display;
  }
  if (automatic)
    if (const int error = pictures_prepare_directory(config.picture_dir)) {
      char shown[SHOWN_PATH_BYTES];
      show_path(config.picture_dir, shown);
      screen_note_failure("the picture directory %s cannot be written: %s", shown, std::strerror(error));
      return ScreenOpened::picture_directory;
    }
  s.hercules = config.hercules;
  s.files = automatic ? 1 : 0;
  s.dir = config.picture_dir;
  s.form = config.picture_form;
  return ScreenOpened::ok;
}

PageShown terminal_present(const ShownPage& page)
{
  TerminalScreenState& s = terminal_state;
  s.path[0] = '\0';
  char shown[SHOWN_PATH_BYTES] = "";
  if (s.files) {
    char name[64];
    std::snprintf(name, sizeof name, PAGE_PICTURE_NAME, static_cast<unsigned>(page.page));
    std::snprintf(s.path, sizeof s.path, "%s/%s", s.dir, name);
    if (const int error = write_page_png(s.dir, name, s.hercules, s.form))
      return {error, s.path};
    show_path(s.path, shown);
  }
  compose_wait_status(page, shown, s.status, sizeof s.status);
  compose_wait_status(page, "", s.status_short, sizeof s.status_short);
  if (const int error = draw_page())
    return {error, "standard output"};
  return {};
}

// The key of the wait from standard input; the screenshot key saves the page and the wait goes on.
KeyWait terminal_wait_key()
{
  stdin_begin_wait();
  int key = stdin_read_key();
  for (; key == KEY_EXTENDED + PC_F12; key = stdin_read_key())
    save_screenshot();
  stdin_end_wait();
  return {static_cast<int16_t>(key), 0};
}

void terminal_redraw()
{
  if (terminal_state.shown)
    draw_page();
}

void terminal_close()
{
  TerminalScreenState& s = terminal_state;
  if (!s.shown)
    return;
  TerminalOutput out;
  put_text(&out, s.pictures == Pictures::kitty ? LEAVE_KITTY_SCREEN : LEAVE_SCREEN);
  flush_output(&out);
  terminal_on_leave(nullptr);
  s.shown = 0;
}

}  // namespace

// Named by the native table (screen_table_native.cpp).
extern const ScreenBackend terminal_screen = {
    .name = "terminal",
    .open = terminal_open,
    .present = terminal_present,
    .wait_key = terminal_wait_key,
    .redraw = terminal_redraw,
    .close = terminal_close,
    .wanted_in_auto = terminal_may_show_pictures,
    .prepare = terminal_prepare_files,
    .describe = terminal_describe,
    .redraw_under_text = nullptr,
};
