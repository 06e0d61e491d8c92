// The process's signals: the list of those that end it, the handlers that let the terminal be
// given back before the process ends or stops by one, the holding of the handled signals while
// what the handlers read changes, and whether the process group can stop at all. What to do
// at each signal is the terminal's, handed in as SignalActions.
#pragma once

#include <signal.h>

// clang-format off
// Every signal besides the real-time ones whose default action ends the process: the
// terminal is given back before it does, and a file's write window holds them off.
inline constexpr int FATAL_SIGNALS[] = {
  SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2,
  SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ, SIGPOLL, SIGSYS, SIGTRAP, SIGSTKFLT,
  SIGPWR,                                                   // terminating
  SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT,                 // crashes
};
// clang-format on

// Adds FATAL_SIGNALS and the real-time signals (which also end a process by default) to set.
void add_fatal_signals(sigset_t* set);

// What the terminal does at the signals, each entry async-signal-safe and run with errno kept.
struct SignalActions {
  void (*before_end)();      // a signal is about to end the process
  void (*before_stop)();     // a stop signal is about to stop it
  void (*stop_discarded)();  // the stop signal came back without a continue (the kernel dropped it)
  void (*on_continue)();     // continued, by fg or kill -CONT after any stop
  void (*on_resize)();       // the terminal was resized
};

// Installs the handlers: on every signal that ends the process (which then still ends by
// that signal), on the stop signals (the process still stops, and the handler is back for the
// next) and on continue and resize, with restoration; without it only SIGXFSZ, so that a write
// past the file-size limit fails that write (EFBIG) instead of ending the process. Signals
// the parent ignores stay ignored. Called once at start-up.
void signals_install(const SignalActions& actions, bool restoration);

// Holds every handled signal (but SIGTTOU, so that a change of the terminal in the background
// still stops) while state the handlers read changes; async-signal-safe.
void hold_handled_signals(sigset_t* mask_before);
void release_handled_signals(const sigset_t* mask_before);

// Continue signals taken so far: a stop that changes it was continued.
sig_atomic_t continues_taken();

// True unless the process group is orphaned: the kernel discards the stop signals of such a
// group. Async-signal-safe.
bool group_can_stop();

// True where the suspend key (Ctrl-Z read raw) can stop the group as SIGTSTP: it has the stop
// handler (it is not ignored) and the group can stop.
bool suspend_key_stops();
