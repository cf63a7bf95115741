#pragma once
// The built velkaro-dict, as the command tests run it.

#include <string>
#include <vector>

#include "tests/jet/mdbtools.h"

namespace velkaro::tools {

// Runs velkaro-dict with `arguments` (no shell in between).
inline testing::CommandResult run_velkaro_dict(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), VELKARO_DICT_PROGRAM);
  return testing::run_command(arguments);
}

// The same with standard output on /dev/full, where every write fails for want of space.
inline testing::CommandResult run_velkaro_dict_into_full_device(
    const std::vector<std::string>& arguments) {
  std::vector<std::string> command = {"sh", "-c", "exec \"$0\" \"$@\" >/dev/full",
                                      VELKARO_DICT_PROGRAM};
  command.insert(command.end(), arguments.begin(), arguments.end());
  return testing::run_command(command);
}

}  // namespace velkaro::tools
