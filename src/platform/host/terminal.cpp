// The terminal's raw mode during a wait, with its restoration on exit and on signals, and
// standard input read byte by byte for the key decoder.
#include "platform/host/terminal.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>

namespace {

struct TerminalState {
  int16_t is_terminal = 0;               // 1 when standard input is a terminal
  termios saved{};                       // its settings before the first wait
  termios raw{};                         // the settings of a wait, put back after a stop
  volatile sig_atomic_t raw_active = 0;  // 1 while a wait holds the terminal in raw mode
  int16_t input_ended = 0;               // 1 once standard input has reported its end
  KeyDecoder decoder;                    // the decoder of standard input
};

TerminalState terminal;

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
