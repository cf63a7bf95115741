// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The subcommands of velkaro-dict. Each registers itself on the app; its callback stores the
// process exit status in `status` (build, export, lookup: 0 success, 1 failure; verify: 0 no
// problem, 1 problems found, 2 trouble; diff: 0 same, 1 different, 2 trouble; search: 0 hits,
// 1 none, 2 trouble). Usage errors, status 2, are handled by main.

#include <CLI/CLI.hpp>

#include "base/result.h"

namespace velkaro::tools {

void add_build_command(CLI::App& app, int& status);
void add_export_command(CLI::App& app, int& status);
void add_lookup_command(CLI::App& app, int& status);
void add_verify_command(CLI::App& app, int& status);
void add_diff_command(CLI::App& app, int& status);
void add_site_command(CLI::App& app, int& status);
void add_search_command(CLI::App& app, int& status);

// Prints "velkaro-dict: MESSAGE" on standard error; gives `status`, the exit status of the failure.
int report_failure(const Error& error, int status);

}  // namespace velkaro::tools
