// Key decoding from terminal escape sequences and UTF-8, and the terminal's raw mode with
// its restoration on exit and on signals.
#include "platform/keyboard.h"

#include "platform/cp866.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>

namespace {

constexpr int ESC = KEY_ESC;
constexpr int MAX_SEQUENCE_BYTES = 32;  // longer runs are not key sequences; stop swallowing

struct TerminalState {
  int16_t is_terminal = 0;               // 1 when standard input is a terminal
  termios saved{};                       // its settings before the first wait
  termios raw{};                         // the settings of a wait, put back after a stop
  volatile sig_atomic_t raw_active = 0;  // 1 while a wait holds the terminal in raw mode
  int16_t input_ended = 0;               // 1 once standard input has reported its end
  KeyDecoder decoder;                    // the decoder of standard input
};

TerminalState terminal;

// clang-format off
// PC extended codes of Alt with a printable key, by ASCII code from '!' (0x21) to '~' (0x7E);
// a shifted character counts as its key (Alt-Shift-X is Alt-X, Alt-! is Alt-1), as on a
// US PC keyboard. The punctuation keys' codes are those of the 101-key keyboard.
constexpr uint8_t ALT_CODES[] = {
  //  !    "    #    $    %    &    '    (    )    *    +    ,    -    .    /
     120,  40, 122, 123, 124, 126,  40, 128, 129, 127, 131,  51, 130,  52,  53,
  // 0    1    2    3    4    5    6    7    8    9    :    ;    <    =    >    ?
    129, 120, 121, 122, 123, 124, 125, 126, 127, 128,  39,  39,  51, 131,  52,  53,
  // @    A    B    C    D    E    F    G    H    I    J    K    L    M    N    O
    121,  30,  48,  46,  32,  18,  33,  34,  35,  23,  36,  37,  38,  50,  49,  24,
  // P    Q    R    S    T    U    V    W    X    Y    Z    [    \    ]    ^    _
     25,  16,  19,  31,  20,  22,  47,  17,  45,  21,  44,  26,  43,  27, 125, 130,
  // `    a    b    c    d    e    f    g    h    i    j    k    l    m    n    o
     41,  30,  48,  46,  32,  18,  33,  34,  35,  23,  36,  37,  38,  50,  49,  24,
  // p    q    r    s    t    u    v    w    x    y    z    {    |    }    ~
     25,  16,  19,  31,  20,  22,  47,  17,  45,  21,  44,  26,  43,  27,  41,
};
// clang-format on
static_assert(sizeof ALT_CODES == 0x7E - 0x21 + 1, "one code for each printable ASCII byte");

// Terminals send Alt with a key as Esc followed by the key's character.
bool is_alt_key_byte(int byte) { return byte >= 0x21 && byte <= 0x7E; }
int alt_key(int byte) { return KEY_EXTENDED + ALT_CODES[byte - 0x21]; }

int read_byte_from(KeyDecoder* decoder, ByteReader read_byte, int wait_ms)
{
  if (decoder->pushed_back != KEY_NO_BYTE) {
    const int byte = decoder->pushed_back;
    decoder->pushed_back = KEY_NO_BYTE;
    return byte;
  }
  return read_byte(wait_ms);
}

// Final letter of a CSI or SS3 sequence without a number: arrows, Home, End, F1–F4.
int extended_from_letter(int final_byte)
{
  switch (final_byte) {
    case 'A': return KEY_EXTENDED + PC_UP;
    case 'B': return KEY_EXTENDED + PC_DOWN;
    case 'C': return KEY_EXTENDED + PC_RIGHT;
    case 'D': return KEY_EXTENDED + PC_LEFT;
    case 'H': return KEY_EXTENDED + PC_HOME;
    case 'F': return KEY_EXTENDED + PC_END;
    case 'P': return KEY_EXTENDED + PC_F1;
    case 'Q': return KEY_EXTENDED + PC_F1 + 1;
    case 'R': return KEY_EXTENDED + PC_F1 + 2;
    case 'S': return KEY_EXTENDED + PC_F1 + 3;
    default: return ESC;
  }
}

// "CSI n ~" as xterm, rxvt and the Linux console send it.
int extended_from_tilde(int number)
{
  switch (number) {
    case 1:
    case 7: return KEY_EXTENDED + PC_HOME;
    case 2: return KEY_EXTENDED + PC_INS;
    case 3: return KEY_EXTENDED + PC_DEL;
    case 4:
    case 8: return KEY_EXTENDED + PC_END;
    case 5: return KEY_EXTENDED + PC_PGUP;
    case 6: return KEY_EXTENDED + PC_PGDN;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15: return KEY_EXTENDED + PC_F1 + (number - 11);
    case 17:
    case 18:
    case 19:
    case 20:
    case 21: return KEY_EXTENDED + PC_F6 + (number - 17);
    case 23: return KEY_EXTENDED + PC_F11;
    case 24: return KEY_EXTENDED + PC_F12;
    default: return ESC;
  }
}

// The rest of a sequence after "Esc [" or "Esc O": parameters (digits and ';', of which the
// first number counts and modifiers are ignored), then one final byte 0x40–0x7E.
int decode_sequence(KeyDecoder* decoder, ByteReader read_byte, int wait_ms, bool csi)
{
  int first_number = -1;
  bool in_first = true;
  for (int n = 0; n < MAX_SEQUENCE_BYTES; ++n) {
    const int byte = read_byte_from(decoder, read_byte, wait_ms);
    if (byte < 0 && n == 0)
      return alt_key(csi ? '[' : 'O');  // no sequence after all: Alt-[ or Alt-Shift-O
    if (byte < 0)
      return ESC;  // cut short: swallowed as one unknown key
    if (byte >= '0' && byte <= '9') {
      if (in_first)
        first_number = (first_number < 0 ? 0 : first_number) * 10 + (byte - '0');
      if (first_number > 9999)
        first_number = 9999;
      continue;
    }
    if (byte >= 0x20 && byte <= 0x3F) {  // ';' and other parameter or intermediate bytes
      in_first = false;
      continue;
    }
    if (byte == '[' && csi && n == 0) {  // Linux console F1–F5: "Esc [ [ A" … "Esc [ [ E"
      const int letter = read_byte_from(decoder, read_byte, wait_ms);
      return (letter >= 'A' && letter <= 'E') ? KEY_EXTENDED + PC_F1 + (letter - 'A') : ESC;
    }
    if (byte >= 0x40 && byte <= 0x7E) {
      if (byte == '~')
        return csi ? extended_from_tilde(first_number) : ESC;
      return extended_from_letter(byte);
    }
    decoder->pushed_back = byte;  // a control or high byte cannot be in a sequence: a new key
    return ESC;
  }
  return ESC;
}

// A UTF-8 character from its lead byte; malformed input is '?' and its stray byte is kept.
int decode_utf8(KeyDecoder* decoder, ByteReader read_byte, int wait_ms, int lead)
{
  char bytes[4] = {static_cast<char>(lead)};
  const int length = utf8_length(static_cast<unsigned char>(lead));
  if (length < 2)
    return '?';  // a continuation byte or an invalid lead
  for (int k = 1; k < length; ++k) {
    const int byte = read_byte_from(decoder, read_byte, wait_ms);
    if (byte < 0 || !utf8_continues(static_cast<unsigned char>(byte))) {
      if (byte >= 0)
        decoder->pushed_back = byte;
      return '?';
    }
    bytes[k] = static_cast<char>(byte);
  }
  const Utf8Char c = utf8_decode(bytes, sizeof bytes);
  const int cp866_code = c.code < 0x80 ? -1 : cp866_from_unicode(c.code);  // overlong forms too
  return cp866_code < 0 ? '?' : cp866_code;
}

// Reads standard input, waiting at most wait_ms (negative: without limit).
int read_stdin_byte(int wait_ms)
{
  for (;;) {
    if (wait_ms >= 0) {
      pollfd fd = {0, POLLIN, 0};
      const int ready = poll(&fd, 1, wait_ms);
      if (ready < 0 && errno == EINTR)
        continue;
      if (ready == 0)
        return KEY_NO_BYTE;
    }
    unsigned char byte = 0;
    const ssize_t n = read(0, &byte, 1);
    if (n == 1)
      return byte;
    if (n < 0 && errno == EINTR)
      continue;
    return KEY_END_OF_INPUT;  // end of input, or an error (a hung-up terminal) that ends it
  }
}

void restore_terminal_if_raw()
{
  if (terminal.raw_active) {
    tcsetattr(0, TCSANOW, &terminal.saved);
    terminal.raw_active = 0;
  }
}

// clang-format off
// Every signal whose default action ends the process: the terminal is given back first.
constexpr int FATAL_SIGNALS[] = {
  SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2,
  SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ, SIGPOLL, SIGSYS, SIGTRAP, SIGSTKFLT,
  SIGPWR,                                                   // terminating
  SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT,                 // crashes
};
// Job control: the terminal is given back for the stop and taken again on the way on.
constexpr int STOP_SIGNALS[] = {SIGTSTP, SIGTTIN, SIGTTOU};
// clang-format on

// Puts back the default action and delivers the signal again, now unblocked, so the process
// ends or stops exactly as it would have without this module.
void raise_with_default_action(int signal_number)
{
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  sigaction(signal_number, &default_action, nullptr);
  sigset_t just_this;
  sigemptyset(&just_this);
  sigaddset(&just_this, signal_number);
  sigprocmask(SIG_UNBLOCK, &just_this, nullptr);
  raise(signal_number);
}

// Only async-signal-safe calls in the handlers below; errno is the interrupted code's.
void on_fatal_signal(int signal_number)
{
  if (terminal.raw_active)
    tcsetattr(0, TCSANOW, &terminal.saved);
  raise_with_default_action(signal_number);
}

// hold_ttou: SIGTTOU waits while the handler runs, so giving the terminal back works even
// from the background instead of stopping the process on its way out.
void install_handler(int signal_number, void (*handler)(int), bool hold_ttou)
{
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  if (hold_ttou)
    sigaddset(&action.sa_mask, SIGTTOU);
  action.sa_flags = SA_RESTART;
  sigaction(signal_number, &action, nullptr);
}

// A stop at a wait leaves the terminal cooked for the shell; the stop itself happens inside
// raise, and once continued the handler is ours again (the continue signal restores raw mode).
void on_stop_signal(int signal_number)
{
  const int saved_errno = errno;
  if (terminal.raw_active)
    tcsetattr(0, TCSANOW, &terminal.saved);
  raise_with_default_action(signal_number);
  install_handler(signal_number, on_stop_signal, true);
  errno = saved_errno;
}

// Continued (by fg, or kill -CONT after any stop): a wait in progress gets its raw mode back.
// In the background this tcsetattr stops the process again (SIGTTOU) until it is in front.
void on_continue_signal(int)
{
  const int saved_errno = errno;
  if (terminal.raw_active)
    tcsetattr(0, TCSANOW, &terminal.raw);
  errno = saved_errno;
}

// A signal the parent ignores stays ignored (`trap '' PIPE` must still give EPIPE).
bool ignored_by_parent(int signal_number)
{
  struct sigaction current {};
  sigaction(signal_number, nullptr, &current);
  return current.sa_handler == SIG_IGN;
}

void install_signal_restoration()
{
  for (const int s : FATAL_SIGNALS)
    if (!ignored_by_parent(s))
      install_handler(s, on_fatal_signal, true);
  for (int s = SIGRTMIN; s <= SIGRTMAX; ++s)  // real-time signals also end a process by default
    if (!ignored_by_parent(s))
      install_handler(s, on_fatal_signal, true);
  for (const int s : STOP_SIGNALS)
    if (!ignored_by_parent(s))
      install_handler(s, on_stop_signal, true);
  install_handler(SIGCONT, on_continue_signal, false);  // in the background: stop again
}

}  // namespace

int decode_key(KeyDecoder* decoder, ByteReader read_byte, int escape_wait_ms)
{
  const int byte = read_byte_from(decoder, read_byte, -1);
  if (byte == KEY_END_OF_INPUT || byte == KEY_NO_BYTE)
    return KEY_END_OF_INPUT;
  if (byte == '\n' || byte == '\r')
    return KEY_ENTER;
  if (byte == 0x7F)
    return KEY_BACKSPACE;
  if (byte == 0)
    return KEY_EXTENDED + 3;  // Ctrl-2 (NUL): on a PC keyboard the extended key 0, 3
  if (byte >= 0x80)
    return decode_utf8(decoder, read_byte, escape_wait_ms, byte);
  if (byte != ESC)
    return byte;
  const int next = read_byte_from(decoder, read_byte, escape_wait_ms);
  if (next == '[' || next == 'O')
    return decode_sequence(decoder, read_byte, escape_wait_ms, next == '[');
  if (is_alt_key_byte(next))
    return alt_key(next);
  if (next >= 0)
    decoder->pushed_back = next;
  return ESC;
}

void terminal_prepare()
{
  terminal.is_terminal = (isatty(0) && tcgetattr(0, &terminal.saved) == 0) ? 1 : 0;
  std::atexit(restore_terminal_if_raw);
  if (terminal.is_terminal)  // without a terminal there is nothing to give back
    install_signal_restoration();
}

void keyboard_begin_wait()
{
  if (!terminal.is_terminal || terminal.raw_active)
    return;
  termios& raw = terminal.raw;
  raw = terminal.saved;
  raw.c_lflag &= static_cast<tcflag_t>(~(ECHO | ICANON | ISIG | IEXTEN));  // Ctrl-C, Ctrl-Z are keys
  raw.c_iflag &= static_cast<tcflag_t>(~(IXON | ICRNL | INLCR | IGNCR | ISTRIP | BRKINT));
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  terminal.raw_active = 1;  // before the change, so a signal in between still restores
  tcsetattr(0, TCSANOW, &raw);
}

void keyboard_end_wait() { restore_terminal_if_raw(); }

bool keyboard_input_ready(int wait_ms)
{
  if (terminal.input_ended || terminal.decoder.pushed_back != KEY_NO_BYTE)
    return true;
  pollfd fd = {0, POLLIN, 0};
  return poll(&fd, 1, wait_ms) > 0;
}

int keyboard_read_key()
{
  if (terminal.input_ended)
    return KEY_END_OF_INPUT;
  const int key = decode_key(&terminal.decoder, read_stdin_byte, terminal.is_terminal ? ESCAPE_WAIT_MS : -1);
  if (key == KEY_END_OF_INPUT)
    terminal.input_ended = 1;
  return key;
}

bool keyboard_input_ended() { return terminal.input_ended != 0; }
