#include <iostream>
#include <string>
#include <utility>

#include "tools/velkaro-dict/commands.h"
#include "tools/velkaro-dict/standard_output.h"

namespace {

// The exit status of --help.
int print_help(std::string help) {
  velkaro::tools::StandardOutput out;
  out.text() = std::move(help);
  const velkaro::Status printed = out.finish();
  if (printed) return 0;
  std::cerr << "velkaro-dict: " << printed.error().message << '\n';
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Build, export and query Velkaro dictionary files (Jet 4 .mdb)."};
  app.name("velkaro-dict");
  app.require_subcommand(1);

  int status = 0;
  velkaro::tools::add_build_command(app, status);
  velkaro::tools::add_export_command(app, status);
  velkaro::tools::add_lookup_command(app, status);

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    return print_help(app.help());
  } catch (const CLI::CallForAllHelp&) {
    return print_help(app.help("", CLI::AppFormatMode::All));
  } catch (const CLI::ParseError& e) {
    // Usage errors: the message and a pointer to --help, exit status 2.
    std::cerr << "velkaro-dict: " << e.what() << "\nRun 'velkaro-dict --help' for usage.\n";
    return 2;
  }
  return status;
}
