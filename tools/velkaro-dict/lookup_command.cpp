// Placeholder registration until the lookup subcommand lands.
#include <iostream>

#include "commands.h"

namespace velkaro::tools {

void add_lookup_command(CLI::App& app, int& status) {
  app.add_subcommand("lookup", "(not available yet)")->callback([&status] {
    std::cerr << "velkaro-dict: lookup: not available yet\n";
    status = 1;
  });
}

}  // namespace velkaro::tools
