// The terminal's raw mode during a wait, with its restoration on exit and at the signals
// (what the signal handlers do here), the title, the held-back notes, and standard input read
// byte by byte for the key decoder.
#include "platform/host/terminal.h"

#include "platform/host/signals.h"
#include "platform/host/terminal_answers.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int NOTE_COUNT = 4;                   // notes held back at most; more go out at once
constexpr int NOTE_BYTES = PATH_MAX * 4 + 128;  // one note's line, its path escaped
constexpr int KEY_CTRL_Z = 26;                  // the terminal's suspend character, read raw
constexpr char TITLE_SAVE[] = "\x1b[22;0t";     // pushes the icon and window titles
constexpr char TITLE_RESTORE[] = "\x1b[23;0t";  // pops them again

struct TerminalState {
  int16_t is_terminal = 0;                // 1 when standard input is a terminal
  termios saved{};                        // its settings before the first wait
  termios raw{};                          // the settings of a wait, put back after a stop
  volatile sig_atomic_t raw_active = 0;   // 1 while a wait holds the terminal in raw mode
  volatile sig_atomic_t redraw_due = 0;   // 1 after a continue or a resize, until drawn
  volatile sig_atomic_t title_saved = 0;  // 1 once the earlier title was pushed
  volatile sig_atomic_t title_due = 0;    // 1 after a stop gave the title back, until set again
  char title[256] = {};                   // the sequence of the title last set
  size_t title_length = 0;
  int16_t input_ended = 0;                  // 1 once standard input has reported its end
  void (*redraw)() = nullptr;               // draws the screen again
  KeyDecoder decoder;                       // the decoder of standard input
  char notes[NOTE_COUNT][NOTE_BYTES] = {};  // notes held back, in order
  int16_t note_count = 0;
  const char* volatile leave = nullptr;       // takes the program's picture off the terminal
  char given_back[KEYS_GIVEN_BACK_MAX] = {};  // keys read ahead, read again first
  size_t given_back_count = 0;
  size_t given_back_read = 0;
  int16_t late_answers = 0;  // 1 while the terminal's answers may still come in
  int16_t answer_tail = 0;   // 1 while the rest of a late answer cut off by a pause may come
};

TerminalState terminal;

// Waits for standard input at most wait_ms (negative: without limit), drawing the screen
// again whenever a continue or a resize asks for it; true when a byte can be read. The two
// signals are let in only inside ppoll, so none slips between the check and the wait.
bool wait_for_input(int wait_ms)
{
  sigset_t redraw_signals, outside;
  sigemptyset(&redraw_signals);
  sigaddset(&redraw_signals, SIGCONT);
  sigaddset(&redraw_signals, SIGWINCH);
  sigprocmask(SIG_BLOCK, &redraw_signals, &outside);
  int ready = 0;
  for (;;) {
    if (terminal.redraw_due) {
      terminal.redraw_due = 0;
      if (terminal.redraw && terminal.raw_active)
        terminal.redraw();
    }
    pollfd fd = {0, POLLIN, 0};
    timespec limit = {wait_ms / 1000, (wait_ms % 1000) * 1000000L};
    ready = ppoll(&fd, 1, wait_ms >= 0 ? &limit : nullptr, &outside);
    if (ready >= 0 || errno != EINTR)
      break;
  }
  sigprocmask(SIG_SETMASK, &outside, nullptr);
  return ready != 0;  // an error reads as input, so that read reports it
}

// Reads standard input, waiting at most wait_ms (negative: without limit).
int read_raw_stdin_byte(int wait_ms)
{
  for (;;) {
    if ((terminal.is_terminal || wait_ms >= 0) && !wait_for_input(wait_ms))
      return KEY_NO_BYTE;
    unsigned char byte = 0;
    const ssize_t n = read(0, &byte, 1);
    if (n == 1)
      return byte;
    if (n < 0 && errno == EINTR)
      continue;
    return KEY_END_OF_INPUT;  // end of input, or an error (a hung-up terminal) that ends it
  }
}

// An escape sequence from standard input while the terminal's answers may still come (its
// Esc read already): read whole, each byte awaited as a key's are; an answer is dropped,
// anything else given back as the keys it was.
void sift_late_answer()
{
  char bytes[KEYS_GIVEN_BACK_MAX];
  bytes[0] = static_cast<char>(KEY_ESC);
  size_t length = 1;
  for (;;) {
    TerminalAnswers so_far;
    if (length == sizeof bytes || parse_terminal_answers(bytes, length, false, &so_far) == length)
      break;
    const int byte = read_raw_stdin_byte(ESCAPE_WAIT_MS);
    if (byte < 0)
      break;
    bytes[length++] = static_cast<char>(byte);
  }
  TerminalAnswers answers;
  parse_terminal_answers(bytes, length, true, &answers);
  if (answers.primary_seen)
    terminal.late_answers = 0;  // the last of them has come
  terminal.answer_tail = answers.cut_answer;
  stdin_give_back(answers.keys, answers.key_count);
}

// The next byte for the key decoder: the keys given back first, then standard input.
int read_stdin_byte(int wait_ms)
{
  for (;;) {
    if (terminal.given_back_read < terminal.given_back_count)
      return static_cast<unsigned char>(terminal.given_back[terminal.given_back_read++]);
    const int byte = read_raw_stdin_byte(wait_ms);
    if (terminal.answer_tail && byte >= 0x20 && byte <= 0x7e) {
      terminal.answer_tail = byte < 0x40 ? 1 : 0;  // parameters go on until the final byte
      continue;
    }
    if (byte >= 0)
      terminal.answer_tail = 0;
    if (byte != KEY_ESC || !terminal.late_answers)
      return byte;
    sift_late_answer();
  }
}

// The handlers must never see the settings and raw_active disagree: while both change, every
// handled signal waits.
void restore_terminal_if_raw()
{
  sigset_t mask_before;
  hold_handled_signals(&mask_before);
  if (terminal.raw_active) {
    tcsetattr(0, TCSANOW, &terminal.saved);
    terminal.raw_active = 0;
  }
  release_handled_signals(&mask_before);
}

// Writes all of a text to a descriptor; async-signal-safe.
void write_all(int fd, const char* text, size_t length)
{
  while (length > 0) {
    const ssize_t n = write(fd, text, length);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return;
    text += n;
    length -= static_cast<size_t>(n);
  }
}

// Gives the earlier title back; async-signal-safe. The handled signals wait meanwhile: the
// title counts as saved until its pop has gone out, and no handler can end the process
// between the two.
void restore_title()
{
  sigset_t mask_before;
  hold_handled_signals(&mask_before);
  if (terminal.title_saved) {
    write_all(1, TITLE_RESTORE, sizeof TITLE_RESTORE - 1);
    terminal.title_saved = 0;
  }
  release_handled_signals(&mask_before);
}

// Pushes the earlier title unless it is pushed already, then sets the title of the sequence
// in terminal.title; async-signal-safe. The handled signals wait meanwhile, so the push is
// counted the moment it has gone out and a fatal signal always finds it to pop.
void put_title()
{
  sigset_t mask_before;
  hold_handled_signals(&mask_before);
  if (!terminal.title_saved) {
    write_all(1, TITLE_SAVE, sizeof TITLE_SAVE - 1);
    terminal.title_saved = 1;
  }
  write_all(1, terminal.title, terminal.title_length);
  release_handled_signals(&mask_before);
}

// Takes the picture off the terminal; async-signal-safe.
void write_leave()
{
  if (const char* leave = terminal.leave)
    write_all(1, leave, std::strlen(leave));
}

void restore_at_exit()
{
  write_leave();
  restore_terminal_if_raw();
  restore_title();
}

// Writes the notes held back; async-signal-safe.
void write_held_notes()
{
  for (int i = 0; i < terminal.note_count; ++i) {
    write_all(2, terminal.notes[i], std::strlen(terminal.notes[i]));
    write_all(2, "\n", 1);
  }
  terminal.note_count = 0;
}

// What the signal handlers do here; only async-signal-safe calls.
void before_end()
{
  write_leave();
  if (terminal.raw_active)
    tcsetattr(0, TCSANOW, &terminal.saved);
  restore_title();
  write_held_notes();  // the pictures they name were written
}

// The terminal's settings and title as the shell had them, for a stop at a wait; the
// continue sets ours again.
void give_terminal_for_stop()
{
  write_leave();
  tcsetattr(0, TCSANOW, &terminal.saved);
  if (terminal.title_saved) {
    restore_title();
    terminal.title_due = 1;
  }
}

// A stop at a wait leaves the terminal cooked for the shell. Where the group cannot stop, the
// terminal is not given away.
void before_stop()
{
  if (terminal.raw_active && group_can_stop())
    give_terminal_for_stop();
}

// A stop the kernel discarded all the same (no continue came) takes raw mode back at once.
void stop_discarded()
{
  if (terminal.raw_active)
    tcsetattr(0, TCSANOW, &terminal.raw);
}

// Continued: a wait in progress gets its raw mode back and its screen drawn again. In the
// background this tcsetattr stops the process again (SIGTTOU) until it is in front.
void on_continue()
{
  terminal.redraw_due = 1;
  if (terminal.title_due) {  // the title a stop gave back
    terminal.title_due = 0;
    put_title();
  }
  if (terminal.raw_active)
    tcsetattr(0, TCSANOW, &terminal.raw);
}

void on_resize() { terminal.redraw_due = 1; }

// Ctrl-Z read at a raw wait: the process group stops as the terminal's own suspend key would
// stop it. True when it did stop and has been continued; false where no stop could happen,
// and the byte is then the key it always was.
bool suspended_by_key()
{
  if (!terminal.raw_active || !suspend_key_stops())
    return false;
  const sig_atomic_t continues_before = continues_taken();
  // Given back before the signal reaches any member of the group, so that nobody (a shell
  // waiting on a wrapper script) sees the job stopped with the terminal still raw.
  give_terminal_for_stop();
  kill(0, SIGTSTP);  // our own handler runs before kill returns: the stop happens there
  return continues_taken() != continues_before;
}

// TERM families whose terminals keep a title; TERM is matched on its start.
constexpr const char* TITLE_FAMILIES[] = {"xterm", "screen", "tmux", "rxvt", "alacritty", "foot", "kitty", "vte"};

// The same terminal device behind both descriptors.
bool same_terminal(int a, int b)
{
  struct stat sa {
  }, sb{};
  return isatty(a) && isatty(b) && fstat(a, &sa) == 0 && fstat(b, &sb) == 0 && sa.st_rdev == sb.st_rdev;
}

}  // namespace

void terminal_prepare()
{
  terminal.is_terminal = (isatty(0) && tcgetattr(0, &terminal.saved) == 0) ? 1 : 0;
  std::atexit(restore_at_exit);
  static constexpr SignalActions actions = {before_end, before_stop, stop_discarded, on_continue, on_resize};
  signals_install(actions, terminal.is_terminal || terminal_has_title());  // else nothing to give back
}

void terminal_on_redraw(void (*redraw)()) { terminal.redraw = redraw; }

void terminal_on_leave(const char* bytes) { terminal.leave = bytes; }

void stdin_expect_late_answers() { terminal.late_answers = 1; }

void stdin_give_back(const char* bytes, size_t count)
{
  if (count > KEYS_GIVEN_BACK_MAX)
    count = KEYS_GIVEN_BACK_MAX;
  std::memcpy(terminal.given_back, bytes, count);
  terminal.given_back_count = count;
  terminal.given_back_read = 0;
}

void stdin_begin_wait()
{
  if (!terminal.is_terminal || terminal.raw_active)
    return;
  termios& raw = terminal.raw;
  raw = terminal.saved;
  raw.c_lflag &= static_cast<tcflag_t>(~(ECHO | ICANON | ISIG | IEXTEN));  // Ctrl-C, Ctrl-Z are keys
  raw.c_iflag &= static_cast<tcflag_t>(~(IXON | ICRNL | INLCR | IGNCR | ISTRIP | BRKINT));
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  sigset_t mask_before;
  hold_handled_signals(&mask_before);
  terminal.raw_active = 1;  // before the change, so a SIGTTOU in between still restores
  tcsetattr(0, TCSANOW, &raw);
  release_handled_signals(&mask_before);
}

void stdin_end_wait() { restore_terminal_if_raw(); }

bool stdin_key_ready(int wait_ms)
{
  if (terminal.input_ended || terminal.decoder.pushed_back != KEY_NO_BYTE ||
      terminal.given_back_read < terminal.given_back_count)
    return true;
  pollfd fd = {0, POLLIN, 0};
  return poll(&fd, 1, wait_ms) > 0;
}

namespace {

int read_key_waiting(int escape_wait_ms)
{
  for (;;) {
    if (terminal.input_ended)
      return KEY_END_OF_INPUT;
    const int key = decode_key(&terminal.decoder, read_stdin_byte, escape_wait_ms);
    if (key == KEY_END_OF_INPUT)
      terminal.input_ended = 1;
    if (key != KEY_CTRL_Z || !suspended_by_key())
      return key;
  }
}

}  // namespace

int stdin_read_key() { return read_key_waiting(terminal.is_terminal ? ESCAPE_WAIT_MS : -1); }

int stdin_read_key_promptly() { return read_key_waiting(ESCAPE_WAIT_MS); }

bool stdin_ended() { return terminal.input_ended != 0; }

bool terminal_has_title()
{
  const char* term = std::getenv("TERM");
  if (!term || !isatty(1))
    return false;
  for (const char* family : TITLE_FAMILIES)
    if (std::strncmp(term, family, std::strlen(family)) == 0)
      return true;
  return false;
}

void terminal_set_title(const char* text)
{
  char title[sizeof terminal.title];
  const int length = std::snprintf(title, sizeof title, "\x1b]0;%s\x07", text);
  if (length <= 0 || static_cast<size_t>(length) >= sizeof title)
    return;
  sigset_t mask_before;
  hold_handled_signals(&mask_before);  // a continue's handler sets the title from these
  std::memcpy(terminal.title, title, static_cast<size_t>(length));
  terminal.title_length = static_cast<size_t>(length);
  put_title();
  release_handled_signals(&mask_before);
}

void terminal_note(const char* line)
{
  if (terminal.note_count == NOTE_COUNT || !same_terminal(1, 2)) {
    std::fprintf(stderr, "%s\n", line);
    return;
  }
  std::snprintf(terminal.notes[terminal.note_count++], NOTE_BYTES, "%s", line);
}

void terminal_flush_notes() { write_held_notes(); }
