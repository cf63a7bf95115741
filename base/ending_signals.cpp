// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/ending_signals.h"

#include <pthread.h>

namespace velkaro {
namespace {

bool has_default_action(int signal_number) {
  struct sigaction current {};
  return ::sigaction(signal_number, nullptr, &current) == 0 &&
         (current.sa_flags & SA_SIGINFO) == 0 && current.sa_handler == SIG_DFL;
}

sigset_t ending_signals() {
  sigset_t signals;
  sigemptyset(&signals);
  for (const int signal_number : kEndingSignals) sigaddset(&signals, signal_number);
  return signals;
}

}  // namespace

void install_ending_signal_handler(void (*handler)(int)) {
  if (has_default_action(SIGXFSZ)) ::signal(SIGXFSZ, SIG_IGN);
  struct sigaction cleanup {};
  cleanup.sa_handler = handler;
  cleanup.sa_mask = ending_signals();
  cleanup.sa_flags = SA_RESETHAND;
  for (const int signal_number : kEndingSignals) {
    if (has_default_action(signal_number)) ::sigaction(signal_number, &cleanup, nullptr);
  }
}

EndingSignalsHeld::EndingSignalsHeld() {
  const sigset_t signals = ending_signals();
  ::pthread_sigmask(SIG_BLOCK, &signals, &saved_);
}

EndingSignalsHeld::~EndingSignalsHeld() { ::pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }

}  // namespace velkaro
