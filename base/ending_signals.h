// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The signals that end the process by default and are no fault of its own code, for code that
// must clean up what it is writing before such a signal ends the process. POSIX.

#include <signal.h>

#include <array>

namespace velkaro {

inline constexpr std::array<int, 11> kEndingSignals = {SIGINT,  SIGTERM, SIGHUP,  SIGQUIT,
                                                       SIGPIPE, SIGUSR1, SIGUSR2, SIGALRM,
                                                       SIGXCPU, SIGPROF, SIGVTALRM};

// Installs `handler` for each ending signal that has its default action (a handler of the
// program's own, or an ignored signal, stays as it is), with the ending signals blocked while it
// runs and the default action restored as it starts (SA_RESETHAND), so that the handler ends the
// process by raising its signal again. Looked at anew at each call, as the program may have
// changed them. SIGXFSZ with its default action is ignored instead, so that a write beyond the
// file-size limit (ulimit -f) fails with EFBIG, "File too large", and is reported.
void install_ending_signal_handler(void (*handler)(int));

// Holds back the ending signals in this thread for its lifetime, so that a handler never finds
// what is on disk half changed.
class EndingSignalsHeld {
 public:
  EndingSignalsHeld();
  ~EndingSignalsHeld();
  EndingSignalsHeld(const EndingSignalsHeld&) = delete;
  EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;

  // The thread's mask before, for a program started meanwhile.
  const sigset_t& saved() const noexcept { return saved_; }

 private:
  sigset_t saved_;
};

}  // namespace velkaro
