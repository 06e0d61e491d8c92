// The console on standard output and the key waits on standard input (or the screen's
// window while graphics is open). Output is formatted in CP866 and converted to UTF-8.
#include "platform/pc/console.h"

#include "platform/hardware/cp866.h"
#include "platform/host/terminal.h"
#include "platform/pc/transcript.h"
#include "platform/screen/screen.h"
#ifdef __EMSCRIPTEN__
#include "platform/screen/web_io.h"
#endif

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

struct ConsoleState {
  int16_t pending_code = -1;  // an extended key's second code, owed to the next getch; -1 none
};

ConsoleState console;

constexpr const char* STANDARD_OUTPUT = "standard output";

// Writes bytes to standard output; a failed write is the report lost.
void put_bytes(const char* bytes, std::size_t count)
{
  transcript_add(bytes, count);
  if (std::fwrite(bytes, 1, count, stdout) != count)
    note_lost_output(STANDARD_OUTPUT, errno);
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

// Sentinel of wait_for_key: the screen could not show the page, and no key was read.
constexpr int PAGE_LOST = -3;

// A key wait: while graphics is open the screen first presents the page, then its wait gives
// the key; else the key comes from standard input. A page lost is noted for the exit.
int wait_for_key()
{
  if (screen_is_open()) {
    const PageShown shown = screen_present();
    if (shown.error) {
      note_lost_output(shown.output, shown.error);
      return PAGE_LOST;
    }
    return screen_wait_key();
  }
#ifdef __EMSCRIPTEN__
  return web_wait_key("a key to go on from the report");
#else
  keyboard_begin_wait();
  const int key = keyboard_read_key();
  keyboard_end_wait();
  return key;
#endif
}

}  // namespace

LostOutput lost_output;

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
  web_prepare_process();
#endif
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF)
      continue;
    const int null_fd = open("/dev/null", O_RDONLY);  // the lowest free descriptor: fd itself
    if (null_fd >= 0 && null_fd != fd) {
      dup2(null_fd, fd);
      close(null_fd);
    }
  }
}

void console_flush()
{
  if (std::fflush(stdout) != 0)
    note_lost_output(STANDARD_OUTPUT, errno);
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
    write_cp866(small, static_cast<std::size_t>(length));
  } else {
    char* large = static_cast<char*>(std::malloc(static_cast<std::size_t>(length) + 1));
    if (large) {
      std::vsnprintf(large, static_cast<std::size_t>(length) + 1, format, again);
      write_cp866(large, static_cast<std::size_t>(length));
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
  write_cp866(text, length);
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
#ifdef __EMSCRIPTEN__
  console_flush();  // what came before goes into the pane, and is cleared with it
  web_clear_console();
#else
  if (!isatty(1) || terminal_is_dumb())
    return;
  cputs("\x1b[H\x1b[2J");
  console_flush();
#endif
}

int16_t getch()
{
  if (console.pending_code >= 0) {
    const int16_t code = console.pending_code;
    console.pending_code = -1;
    return code;
  }
  console_flush();  // what was written must be seen before the wait
  transcript_key_wait();
  const int key = wait_for_key();
  if (key == PAGE_LOST)
    return KEY_OUTPUT_LOST;
  if (key == KEY_END_OF_INPUT)
    return KEY_ENTER;  // an ended input acts as a key press, so a run without input goes through
  if (key >= KEY_EXTENDED) {
    console.pending_code = static_cast<int16_t>(key - KEY_EXTENDED);
    return 0;
  }
  return static_cast<int16_t>(key);
}
