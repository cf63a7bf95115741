// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/command.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>

namespace velkaro::testing {

namespace {

// Reads both pipes to their ends, whichever has something, so that neither fills up.
void read_both(int output, int errors, CommandResult& result) {
  // A descriptor of -1 marks a pipe that has ended; the loop runs until both are.
  std::array<pollfd, 2> pipes = {{{output, POLLIN, 0}, {errors, POLLIN, 0}}};
  std::array<std::string*, 2> texts = {&result.output, &result.errors};
  std::array<char, 65536> buffer{};
  while (pipes[0].fd >= 0 || pipes[1].fd >= 0) {
    if (::poll(pipes.data(), pipes.size(), -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    for (std::size_t i = 0; i < pipes.size(); ++i) {
      // A hang-up or an error sets revents without POLLIN, so any event leads to a read, which
      // then reports the end.
      if (pipes[i].fd < 0 || pipes[i].revents == 0) continue;
      const ssize_t got = ::read(pipes[i].fd, buffer.data(), buffer.size());
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) {
        pipes[i].fd = -1;  // poll skips a negative descriptor
        continue;
      }
      texts[i]->append(buffer.data(), static_cast<std::size_t>(got));
    }
  }
}

}  // namespace

CommandResult run_command(const std::vector<std::string>& arguments) {
  CommandResult result{-1, {}, {}};
  if (arguments.empty()) return result;
  // argv takes pointers to writable characters, which the const arguments cannot give. The copy
  // must stay unchanged while argv is in use.
  std::vector<std::string> owned = arguments;
  std::vector<char*> argv;
  for (std::string& argument : owned) argv.push_back(argument.data());
  argv.push_back(nullptr);

  std::array<int, 2> output{-1, -1};
  std::array<int, 2> errors{-1, -1};
  // The child loses these descriptors at exec; only the copies made by dup2, which do not carry
  // the flag, stay open in it.
  if (::pipe2(output.data(), O_CLOEXEC) != 0) return result;
  if (::pipe2(errors.data(), O_CLOEXEC) != 0) {
    ::close(output[0]);
    ::close(output[1]);
    return result;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, errors[1], STDERR_FILENO);
  pid_t pid = -1;
  const int started = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(output[1]);
  ::close(errors[1]);
  // The write ends above are closed first: while this process held one, the pipes would never
  // reach their end and the read would not return.
  if (started == 0) read_both(output[0], errors[0], result);
  ::close(output[0]);
  ::close(errors[0]);
  if (started != 0) return result;

  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return result;
  }
  // A program ended by a signal keeps the -1 set at the start.
  if (WIFEXITED(status)) result.exit_status = WEXITSTATUS(status);
  return result;
}

}  // namespace velkaro::testing
