// The handlers of the signals that end, stop, continue or resize the process, the set of
// handled signals held while the terminal's state changes, and the job-control facts.
#include "platform/host/signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace {

struct SignalState {
  SignalActions actions{};              // what the terminal does at each signal
  sigset_t handled{};                   // the signals with a handler here, but SIGTTOU
  int16_t stop_handled = 0;             // 1 when SIGTSTP has the stop handler (not ignored)
  volatile sig_atomic_t continues = 0;  // continue signals received so far
};

SignalState signals;

// Job control: the terminal is given back for the stop and taken again on the way on.
constexpr int STOP_SIGNALS[] = {SIGTSTP, SIGTTIN, SIGTTOU};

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
  signals.actions.before_end();
  raise_with_default_action(signal_number);
}

// A write past the file-size limit raises SIGXFSZ at the writer itself: then the write's
// EFBIG reports it, as any failed write. Sent from outside, it ends the process as usual.
void on_file_size_signal(int signal_number, siginfo_t* info, void*)
{
  if (info && info->si_code == SI_USER && info->si_pid == getpid())
    return;
  on_fatal_signal(signal_number);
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

// The stop happens inside raise, and once continued the handler is ours again; a stop the
// kernel discarded all the same (no continue came) is told as such.
void on_stop_signal(int signal_number)
{
  const int saved_errno = errno;
  const sig_atomic_t continues_before = signals.continues;
  signals.actions.before_stop();
  raise_with_default_action(signal_number);
  install_handler(signal_number, on_stop_signal, true);
  if (signals.continues == continues_before)
    signals.actions.stop_discarded();
  errno = saved_errno;
}

void on_continue_signal(int)
{
  const int saved_errno = errno;
  signals.continues = signals.continues + 1;
  signals.actions.on_continue();
  errno = saved_errno;
}

void on_resize_signal(int)
{
  const int saved_errno = errno;
  signals.actions.on_resize();
  errno = saved_errno;
}

// Installs the handler at start-up and counts the signal among those held while raw mode changes.
void install_at_start(int signal_number, void (*handler)(int), bool hold_ttou)
{
  install_handler(signal_number, handler, hold_ttou);
  if (signal_number != SIGTTOU)
    sigaddset(&signals.handled, signal_number);
}

// A signal the parent ignores stays ignored (`trap '' PIPE` must still give EPIPE).
bool ignored_by_parent(int signal_number)
{
  struct sigaction current {};
  sigaction(signal_number, nullptr, &current);
  return current.sa_handler == SIG_IGN;
}

void install_file_size_handler()
{
  if (ignored_by_parent(SIGXFSZ))
    return;
  struct sigaction action {};
  action.sa_sigaction = on_file_size_signal;
  sigemptyset(&action.sa_mask);
  sigaddset(&action.sa_mask, SIGTTOU);
  action.sa_flags = SA_RESTART | SA_SIGINFO;
  sigaction(SIGXFSZ, &action, nullptr);
  sigaddset(&signals.handled, SIGXFSZ);
}

void install_restoration()
{
  sigset_t fatal;
  sigemptyset(&fatal);
  add_fatal_signals(&fatal);
  for (int s = 1; s <= SIGRTMAX; ++s)
    if (s != SIGXFSZ && sigismember(&fatal, s) == 1 && !ignored_by_parent(s))
      install_at_start(s, on_fatal_signal, true);
  for (const int s : STOP_SIGNALS)
    if (!ignored_by_parent(s))
      install_at_start(s, on_stop_signal, true);
  signals.stop_handled = sigismember(&signals.handled, SIGTSTP) == 1 ? 1 : 0;
  install_at_start(SIGCONT, on_continue_signal, false);  // in the background: stop again
  install_at_start(SIGWINCH, on_resize_signal, false);
}

// The parent of process pid from /proc/<pid>/stat (its fourth field), 0 when unknown;
// async-signal-safe.
pid_t parent_of(pid_t pid)
{
  char path[32] = "/proc/";
  char digits[16];
  int count = 0;
  for (long rest = pid; rest > 0 && count < 15; rest /= 10)
    digits[count++] = static_cast<char>('0' + rest % 10);
  int at = 6;
  while (count > 0)
    path[at++] = digits[--count];
  for (const char* tail = "/stat"; *tail; ++tail)
    path[at++] = *tail;
  path[at] = '\0';
  char stat[512];
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return 0;
  const ssize_t length = read(fd, stat, sizeof stat - 1);
  close(fd);
  if (length <= 0)
    return 0;
  stat[length] = '\0';
  const char* p = std::strrchr(stat, ')');  // the name before it may hold anything
  if (!p || !p[1] || !p[2] || !p[3])
    return 0;
  pid_t parent = 0;
  for (p += 4; *p >= '0' && *p <= '9'; ++p)  // past ") S "
    parent = parent * 10 + (*p - '0');
  return parent;
}

}  // namespace

void add_fatal_signals(sigset_t* set)
{
  for (const int s : FATAL_SIGNALS)
    sigaddset(set, s);
  for (int s = SIGRTMIN; s <= SIGRTMAX; ++s)
    sigaddset(set, s);
}

void signals_install(const SignalActions& actions, bool restoration)
{
  sigemptyset(&signals.handled);
  signals.actions = actions;
  install_file_size_handler();  // a report past the file-size limit is a failed write
  if (restoration)
    install_restoration();
}

void hold_handled_signals(sigset_t* mask_before) { sigprocmask(SIG_BLOCK, &signals.handled, mask_before); }
void release_handled_signals(const sigset_t* mask_before) { sigprocmask(SIG_SETMASK, mask_before, nullptr); }

sig_atomic_t continues_taken() { return signals.continues; }

// It is not orphaned while a member has its parent in the same session but another group:
// followed up through the ancestors in the group (a wrapper script), that is a job-control shell.
bool group_can_stop()
{
  const pid_t group = getpgrp();
  pid_t ancestor = getppid();
  for (int depth = 0; depth < 64 && ancestor > 0 && getpgid(ancestor) == group; ++depth)
    ancestor = parent_of(ancestor);
  return ancestor > 0 && getsid(ancestor) == getsid(0) && getpgid(ancestor) != group;
}

bool suspend_key_stops() { return signals.stop_handled && group_can_stop(); }
