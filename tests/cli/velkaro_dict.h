// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The built velkaro-dict, as the command tests run it.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/command.h"

namespace velkaro::tools {

// Runs velkaro-dict with `arguments` (no shell in between).
inline testing::CommandResult run_velkaro_dict(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), VELKARO_DICT_PROGRAM);
  return testing::run_command(arguments);
}

// A velkaro-dict started with a standard output of the test's choosing, its standard error
// captured, and SIGINT, SIGTERM and SIGHUP at their default action whatever the test inherited.
class StartedVelkaroDict {
 public:
  struct Ending {
    std::optional<int> exit_status;  // when it exited
    std::optional<int> signal;       // when a signal ended it
    std::string errors;              // standard error
  };

  // `output` becomes its standard output; -1 starts it with standard output closed. With
  // `ignore_sigpipe`, a write to a pipe without a reader fails with EPIPE instead.
  StartedVelkaroDict(std::vector<std::string> arguments, int output, bool ignore_sigpipe = false) {
    arguments.insert(arguments.begin(), VELKARO_DICT_PROGRAM);
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);

    std::array<int, 2> errors{};
    if (::pipe2(errors.data(), O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (output >= 0) {
      posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO);
    } else {
      posix_spawn_file_actions_addclose(&actions, STDOUT_FILENO);
    }
    posix_spawn_file_actions_adddup2(&actions, errors[1], STDERR_FILENO);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (const int number : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&defaults, number);
    if (!ignore_sigpipe) sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    // An ignored signal stays ignored in the child.
    struct sigaction ignore {}, saved {};
    ignore.sa_handler = SIG_IGN;
    if (ignore_sigpipe) ::sigaction(SIGPIPE, &ignore, &saved);
    if (::posix_spawn(&pid_, argv[0], &actions, &attributes, argv.data(), environ) != 0) pid_ = -1;
    if (ignore_sigpipe) ::sigaction(SIGPIPE, &saved, nullptr);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    ::close(errors[1]);
    errors_ = errors[0];
  }
  StartedVelkaroDict(const StartedVelkaroDict&) = delete;
  StartedVelkaroDict& operator=(const StartedVelkaroDict&) = delete;
  ~StartedVelkaroDict() {
    if (errors_ >= 0) ::close(errors_);
  }

  pid_t pid() const { return pid_; }  // -1 when it could not be started

  // Whether it has ended; wait() then tells how.
  bool has_ended() const {
    siginfo_t info{};
    return pid_ < 0 ||
           (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
            info.si_pid == pid_);
  }

  // Its standard error to the end, then how it ended.
  Ending wait() {
    Ending ending;
    std::array<char, 4096> buffer{};
    for (ssize_t got; (got = ::read(errors_, buffer.data(), buffer.size())) > 0;) {
      ending.errors.append(buffer.data(), static_cast<std::size_t>(got));
    }
    int status = 0;
    if (pid_ < 0 || ::waitpid(pid_, &status, 0) != pid_) return ending;
    if (WIFEXITED(status)) ending.exit_status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) ending.signal = WTERMSIG(status);
    return ending;
  }

 private:
  pid_t pid_ = -1;
  int errors_ = -1;
};

}  // namespace velkaro::tools
