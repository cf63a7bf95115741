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

}  // namespace velkaro::tools
