// The console on standard output and the key waits on standard input (or the screen's
// window while graphics is open). Output is formatted in CP866 and converted to UTF-8.
#include "platform/pc/console.h"

#include "platform/hardware/cp866.h"
#include "platform/host/messages.h"
#include "platform/host/terminal.h"
#include "platform/pc/graphics_kernel.h"
#include "platform/pc/transcript.h"
#include "platform/picture/page_capture.h"
#include "platform/screen/screen.h"
#include "platform/screen/screen_words.h"
#ifdef __EMSCRIPTEN__
#include "platform/host/browser_process.h"
#include "platform/screen/web_io.h"
#endif

#include <errno.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

struct ConsoleState {
  int16_t pending_code = -1;  // an extended key's second code, owed to the next getch; -1 none
  int16_t screen = 0;         // the run's screen number: that of the latest wait (0 before one)
  int16_t redrawing = 0;      // 1 while the kept screen is drawn again: no new text for the transcript
};

ConsoleState console;

constexpr const char* STANDARD_OUTPUT = N_("standard output");

// Writes bytes to standard output; a failed write is the report lost.
void put_bytes(const char* bytes, std::size_t count)
{
  if (!console.redrawing)
    transcript_add(bytes, count);
  if (std::fwrite(bytes, 1, count, stdout) != count)
    note_lost_output(_(STANDARD_OUTPUT), errno);
}

// Writes CP866 bytes to standard output as UTF-8, a chunk at a time.
void write_cp866(const char* text, std::size_t length)
{
  char chunk[1024];
  std::size_t used = 0;
  for (std::size_t i = 0; i < length; ++i) {
    if (used + 3 > sizeof chunk) {
      put_bytes(chunk, used);
      used = 0;
    }
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x80) {
      chunk[used++] = static_cast<char>(byte);
      continue;
    }
    const char32_t code = cp866_upper_half[byte - 0x80];  // all below U+10000
    if (code < 0x800) {
      chunk[used++] = static_cast<char>(0xC0 | (code >> 6));
      chunk[used++] = static_cast<char>(0x80 | (code & 0x3F));
    } else {
      chunk[used++] = static_cast<char>(0xE0 | (code >> 12));
      chunk[used++] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      chunk[used++] = static_cast<char>(0x80 | (code & 0x3F));
    }
  }
  put_bytes(chunk, used);
}

// The kept screen moves up a line, as the PC's text screen scrolled.
void scroll_text_screen()
{
  std::memmove(text_screen.cells[0], text_screen.cells[1], sizeof text_screen.cells - SCREEN_TEXT_COLUMNS);
  std::memset(text_screen.cells[SCREEN_TEXT_ROWS - 1], 0, SCREEN_TEXT_COLUMNS);
}

void next_line()
{
  text_screen.column = 0;
  if (text_screen.row == SCREEN_TEXT_ROWS - 1)
    scroll_text_screen();
  else
    ++text_screen.row;
}

// Text written to the console, entered in the kept screen as a terminal shows it: a line feed
// also returns the carriage (the terminal's output translation), tabs stop every 8 columns,
// a full line wraps at its next character, other control bytes take no cell.
void keep_on_text_screen(const char* text, std::size_t length)
{
  for (std::size_t i = 0; i < length; ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte == '\n') {
      next_line();
    } else if (byte == '\r') {
      text_screen.column = 0;
    } else if (byte == '\t') {
      text_screen.column = static_cast<int16_t>(std::min(SCREEN_TEXT_COLUMNS - 1, (text_screen.column / 8 + 1) * 8));
    } else if (byte >= 0x20) {
      if (text_screen.column == SCREEN_TEXT_COLUMNS)
        next_line();
      text_screen.cells[text_screen.row][text_screen.column++] = static_cast<char>(byte);
    }
  }
}

// The console's output: onto the kept screen and out to standard output.
void put_text(const char* text, std::size_t length)
{
  keep_on_text_screen(text, length);
  write_cp866(text, length);
}

#ifndef __EMSCRIPTEN__
// Names the wait's screen where someone at the keyboard can see it: in the terminal's title,
// or in a line on standard error when the reports go elsewhere but the keys come from a terminal.
void announce_wait(int16_t screen)
{
  const char* words = screen_words(screen, current_adapter());
  if (!*words)
    return;
  char text[SCREEN_TITLE_BYTES];
  if (terminal_has_title()) {
    screen_title(words, "\u2014", text, sizeof text);
    terminal_set_title(text);
  } else if (!isatty(1) && isatty(0)) {
    screen_hint(screen, current_adapter(), text, sizeof text);
    std::fprintf(stderr, "%s\n", text);
  }
}
#endif

// The keyboard's key: from the page in the browser, else from standard input.
KeyWait wait_on_keyboard()
{
#ifdef __EMSCRIPTEN__
  return {static_cast<int16_t>(web_wait_key(console.screen, current_adapter())), 0};
#else
  stdin_begin_wait();
  const int key = stdin_read_key();
  stdin_end_wait();
  return {static_cast<int16_t>(key), 0};
#endif
}

// The open screen shows page 0 as this screen's page, the report keeps it as shown, and the
// screen's keys, or else the keyboard, give the key. A page lost is noted for the exit.
KeyWait present_and_wait()
{
  const ShownPage shown = screen_shown_page(console.screen);
  capture_page(shown.hercules, shown.page);
  const PageShown result = screen_present(shown);
  if (result.error) {
    note_lost_output(result.output, result.error);
    return {0, 1};
  }
  return screen_has_keys() ? screen_wait_key() : wait_on_keyboard();
}

// A wait begins: what was written is seen, the next screen is numbered and named, the
// transcript starts its text. False when an extended key's second code is owed instead.
bool begin_wait(KeyWait* owed)
{
  if (console.pending_code >= 0) {
    *owed = {console.pending_code, 0};
    console.pending_code = -1;
    return false;
  }
  console_flush();  // what was written must be seen before the wait
  console.screen = next_screen();
#ifndef __EMSCRIPTEN__
  announce_wait(console.screen);
#endif
  transcript_key_wait(console.screen);
  return true;
}

// The key as the callers take it: an ended input acts as a key press, so a run without input
// goes through; an extended key is 0 now and its code at the next read.
KeyWait finish_wait(KeyWait wait)
{
  if (wait.page_lost)
    return wait;
  if (wait.key == KEY_END_OF_INPUT)
    wait.key = KEY_ENTER;
  if (wait.key >= KEY_EXTENDED) {
    console.pending_code = static_cast<int16_t>(wait.key - KEY_EXTENDED);
    wait.key = 0;
  }
  return wait;
}

}  // namespace

LostOutput lost_output;
TextScreen text_screen;

void note_lost_output(const char* what, int error)
{
  if (lost_output.error)
    return;
  lost_output.error = error ? error : EIO;
  std::snprintf(lost_output.what, sizeof lost_output.what, "%s", what);
}

void console_prepare()
{
#ifdef __EMSCRIPTEN__
  browser_prepare_process();
  web_give_exit_words();
#endif
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF)
      continue;
    open("/dev/null", O_RDONLY);  // the lowest free descriptor, as those below are taken: fd itself
  }
#ifndef __EMSCRIPTEN__
  terminal_on_redraw(redraw_console);
#endif
}

void console_flush()
{
  if (std::fflush(stdout) != 0)
    note_lost_output(_(STANDARD_OUTPUT), errno);
}

int vcprintf(const char* format, va_list args)
{
  char small[1024];
  va_list again;
  va_copy(again, args);
  const int length = std::vsnprintf(small, sizeof small, format, args);
  if (length < 0) {
    va_end(again);
    return length;
  }
  if (static_cast<std::size_t>(length) < sizeof small) {
    put_text(small, static_cast<std::size_t>(length));
  } else {
    char* large = static_cast<char*>(std::malloc(static_cast<std::size_t>(length) + 1));
    if (large) {
      std::vsnprintf(large, static_cast<std::size_t>(length) + 1, format, again);
      put_text(large, static_cast<std::size_t>(length));
      std::free(large);
    }
  }
  va_end(again);
  return length;
}

int cprintf(const char* format, ...)
{
  va_list args;
  va_start(args, format);
  const int length = vcprintf(format, args);
  va_end(args);
  return length;
}

void cputs(const char* text)
{
  std::size_t length = 0;
  while (text[length])
    ++length;
  put_text(text, length);
}

#ifndef __EMSCRIPTEN__
namespace {

// TERM unset, empty or "dumb": a terminal that knows no escape sequences, so none is sent.
bool terminal_is_dumb()
{
  const char* term = std::getenv("TERM");
  return !term || !*term || std::strcmp(term, "dumb") == 0;
}

}  // namespace
#endif

void clrscr()
{
  text_screen = TextScreen{};
#ifdef __EMSCRIPTEN__
  console_flush();  // what came before goes into the pane, and is cleared with it
  web_clear_console();
#else
  if (!isatty(1) || terminal_is_dumb())
    return;
  put_bytes("\x1b[H\x1b[2J", 7);
  console_flush();
#endif
}

void redraw_text_screen()
{
#ifndef __EMSCRIPTEN__
  if (!isatty(1) || terminal_is_dumb())
    return;
  winsize size{};
  int rows = SCREEN_TEXT_ROWS, columns = SCREEN_TEXT_COLUMNS;
  if (ioctl(1, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    rows = std::min<int>(rows, size.ws_row);
    columns = std::min<int>(columns, size.ws_col);
  }
  // A short terminal shows the rows down to the cursor's, as it would have scrolled.
  const int first = std::max(0, text_screen.row + 1 - rows);
  console.redrawing = 1;
  put_bytes("\x1b[2J", 4);
  char place[32];  // each row placed by the cursor, whatever the terminal does with line ends
  for (int r = first; r < first + rows && r < SCREEN_TEXT_ROWS; ++r) {
    int used = columns;
    while (used > 0 && !text_screen.cells[r][used - 1])
      --used;
    char line[SCREEN_TEXT_COLUMNS];
    for (int c = 0; c < used; ++c)
      line[c] = text_screen.cells[r][c] ? text_screen.cells[r][c] : ' ';
    const int length = std::snprintf(place, sizeof place, "\x1b[%d;1H", r - first + 1);
    put_bytes(place, static_cast<std::size_t>(length));
    write_cp866(line, static_cast<std::size_t>(used));
  }
  const int column = std::min<int>(text_screen.column, columns - 1);
  const int length = std::snprintf(place, sizeof place, "\x1b[%d;%dH", text_screen.row - first + 1, column + 1);
  put_bytes(place, static_cast<std::size_t>(length));
  console.redrawing = 0;
  console_flush();
#endif
}

int16_t next_screen()
{
  return console.screen < INT16_MAX ? static_cast<int16_t>(console.screen + 1) : int16_t{INT16_MAX};
}

void redraw_console()
{
  if (screen_redraw())
    return;
  redraw_text_screen();
  screen_redraw_under_text();
}

KeyWait wait_for_key()
{
  KeyWait owed;
  if (!begin_wait(&owed))
    return owed;
  return finish_wait(wait_on_keyboard());
}

KeyWait wait_on_page()
{
  KeyWait owed;
  if (!begin_wait(&owed))
    return owed;
  return finish_wait(screen_is_open() ? present_and_wait() : wait_on_keyboard());
}

int16_t getch() { return wait_for_key().key; }
