// SPDX-License-Identifier: GPL-3.0-or-later
#include <algorithm>
#include <cstdio>
#include <iostream>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/commands.h"
#include "cli/standard_output.h"
#include "velkaro_dict_help.h"  // made from docs/velkaro-dict.md

namespace {

// The exit status of --help and --version: 0, or 1 when it cannot be printed.
int print(std::string text) {
  velkaro::tools::StandardOutput out;
  out.text() = std::move(text);
  const velkaro::Status printed = out.finish();
  if (printed) return 0;
  return velkaro::tools::report_failure(printed.error(), 1);
}

// The arguments in the reversed order CLI11's parse takes. "--NAME=" (an empty value written
// out) becomes "--NAME" and "", as CLI11 would otherwise take the next argument as the value.
std::vector<std::string> parse_arguments(int argc, char** argv) {
  std::vector<std::string> arguments;
  bool options_end = false;
  for (int i = 1; i < argc; ++i) {
    std::string argument = argv[i];
    if (argument == "--") options_end = true;
    if (!options_end && argument.size() > 3 && argument.starts_with("--") &&
        argument.ends_with('=') && argument.find('=') == argument.size() - 1) {
      argument.pop_back();
      arguments.push_back(std::move(argument));
      arguments.emplace_back();
      continue;
    }
    arguments.push_back(std::move(argument));
  }
  return {arguments.rbegin(), arguments.rend()};
}

int usage_error(const std::string& message) {
  std::cerr << "velkaro-dict: " << message << "\nRun 'velkaro-dict --help' for usage.\n";
  return 2;
}

std::string command_names(const CLI::App& app) {
  std::string names;
  for (const CLI::App* command : app.get_subcommands({})) {
    if (!names.empty()) names += ", ";
    names += command->get_name();
  }
  return names;
}

// Below the commands in the program's help: help COMMAND, the round trip through a spreadsheet
// (from the reference page), and the manual page.
std::string program_footer() {
  return std::string("  help COMMAND                The options and rules of one command (as "
                     "COMMAND --help)\n\n") +
         velkaro::tools::kProgramHelp + "\nEvery rule and option: the manual page, man velkaro-dict.\n";
}

}  // namespace

int velkaro::tools::report_failure(const Error& error, int status) {
  std::cerr << "velkaro-dict: " << error.message << '\n';
  return status;
}

int main(int argc, char** argv) {
  CLI::App app{"Build, export, check, compare and query Velkaro dictionary files (Jet 4 .mdb)."};
  app.name("velkaro-dict");
  app.require_subcommand(0, 1);
  app.set_version_flag("--version", "velkaro-dict " VELKARO_VERSION, "Print the version and exit");

  int status = 0;
  velkaro::tools::add_build_command(app, status);
  velkaro::tools::add_export_command(app, status);
  velkaro::tools::add_lookup_command(app, status);
  velkaro::tools::add_search_command(app, status);
  velkaro::tools::add_verify_command(app, status);
  velkaro::tools::add_diff_command(app, status);
  velkaro::tools::add_site_command(app, status);

  std::vector<std::string> arguments = parse_arguments(argc, argv);
  // help [COMMAND] is --help, of the program or of COMMAND.
  if (argc >= 2 && std::string_view(argv[1]) == "help") {
    const std::vector<CLI::App*> commands = app.get_subcommands({});
    const bool known =
        argc == 3 && std::any_of(commands.begin(), commands.end(), [&](const CLI::App* command) {
          return command->get_name() == argv[2];
        });
    if (argc > 3 || (argc == 3 && !known)) {
      return usage_error("help takes one command: " + command_names(app));
    }
    arguments = {"--help"};
    if (argc == 3) arguments.emplace_back(argv[2]);  // reversed, as parse takes them
  }
  try {
    app.parse(arguments);
  } catch (const CLI::CallForHelp&) {
    // The program's own help, not a command's, ends with the footer.
    return print(app.help() + (app.get_subcommands().empty() ? program_footer()
                                                             : std::string()));
  } catch (const CLI::CallForAllHelp&) {
    return print(app.help("", CLI::AppFormatMode::All));
  } catch (const CLI::CallForVersion& version) {
    return print(version.what() + std::string("\n"));
  } catch (const CLI::ExtrasError& e) {
    // Before any command: the first word is not one of them.
    if (app.get_subcommands().empty() && argc > 1 && argv[1][0] != '-') {
      return usage_error("unknown command \"" + std::string(argv[1]) + "\" (the commands are " +
                         command_names(app) + ")");
    }
    return usage_error(e.what());
  } catch (const CLI::ParseError& e) {
    // Usage errors: the message and a pointer to --help, exit status 2.
    return usage_error(e.what());
  } catch (const std::bad_alloc&) {
    // The commands' own allocations, on any thread (base/split_work.h hands them to this one). A
    // file being replaced is left as it was; the message needs no memory of its own.
    std::fputs("velkaro-dict: out of memory: the command stopped before its end\n", stderr);
    return 1;
  } catch (const std::length_error&) {
    std::fputs("velkaro-dict: out of memory (a text too long to hold): the command stopped "
               "before its end\n", stderr);
    return 1;
  }
  if (app.get_subcommands().empty()) {
    return usage_error("a command is required: " + command_names(app));
  }
  return status;
}
