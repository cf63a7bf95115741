// Placeholder registration until the build subcommand lands.
#include <iostream>

#include "commands.h"

namespace velkaro::tools {

void add_build_command(CLI::App& app, int& status) {
  app.add_subcommand("build", "(not available yet)")->callback([&status] {
    std::cerr << "velkaro-dict: build: not available yet\n";
    status = 1;
  });
}

}  // namespace velkaro::tools
