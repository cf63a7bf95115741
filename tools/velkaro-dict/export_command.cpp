// Placeholder registration until the export subcommand lands.
#include <iostream>

#include "commands.h"

namespace velkaro::tools {

void add_export_command(CLI::App& app, int& status) {
  app.add_subcommand("export", "(not available yet)")->callback([&status] {
    std::cerr << "velkaro-dict: export: not available yet\n";
    status = 1;
  });
}

}  // namespace velkaro::tools
