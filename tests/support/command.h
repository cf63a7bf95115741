// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Running a program as the tests do: started directly (posix_spawnp, no shell, so no argument
// is ever expanded or split), its standard output and standard error captured.

#include <string>
#include <vector>

namespace velkaro::testing {

struct CommandResult {
  int exit_status;  // -1 when the program could not be started or a signal ended it
  std::string output;
  std::string errors;
};

// Runs `arguments[0]`, looked up on the PATH, with the rest as its arguments; waits for it.
CommandResult run_command(const std::vector<std::string>& arguments);

}  // namespace velkaro::testing
