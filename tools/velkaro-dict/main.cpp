#include <iostream>

#include "tools/velkaro-dict/commands.h"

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
    std::cout << app.help();
    return 0;
  } catch (const CLI::CallForAllHelp&) {
    std::cout << app.help("", CLI::AppFormatMode::All);
    return 0;
  } catch (const CLI::ParseError& e) {
    // Usage errors: the message and a pointer to --help, exit status 2.
    std::cerr << "velkaro-dict: " << e.what() << "\nRun 'velkaro-dict --help' for usage.\n";
    return 2;
  }
  return status;
}
