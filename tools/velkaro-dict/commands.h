#pragma once
// The subcommands of velkaro-dict. Each registers itself on the app; its callback stores the
// process exit status in `status` (0 success, 1 failure; usage errors are handled by main).

#include <CLI/CLI.hpp>

namespace velkaro::tools {

void add_build_command(CLI::App& app, int& status);
void add_export_command(CLI::App& app, int& status);
void add_lookup_command(CLI::App& app, int& status);

}  // namespace velkaro::tools
