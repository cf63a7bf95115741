// SPDX-License-Identifier: GPL-3.0-or-later
// velkaro-dict site DICT OUT [--password TEXT | --password-file FILE] [--sound DIR]
//                            [--title TEXT] [--without-search]
// velkaro-dict site --without-dictionary OUT [--title TEXT]
// Writes the static web edition of a dictionary into the folder OUT (see site_writer.h), or the
// same page with no dictionary of its own, where readers open their own files.
#include <sys/stat.h>

#include <array>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "base/utf8.h"
#include "dictionary/store.h"
#include "cli/commands.h"
#include "cli/password_option.h"
#include "web/writer/site_folder.h"
#include "web/writer/site_writer.h"
#include "cli/standard_output.h"
#include "velkaro_dict_help.h"  // made from docs/velkaro-dict.md

namespace velkaro::tools {
namespace {

struct SiteArguments {
  std::string dictionary;
  std::string out;
  PasswordOption password;
  std::optional<std::string> sound;
  std::string title = "Velkaro";
  bool without_dictionary = false;
  bool search = true;
};

// The day the dictionary file was last changed (UTC): its edition.
std::string file_date(const std::string& file) {
  struct stat status {};
  if (stat(file.c_str(), &status) != 0) return {};
  std::tm day{};
  gmtime_r(&status.st_mtime, &day);
  char text[16];
  std::strftime(text, sizeof text, "%Y-%m-%d", &day);
  return text;
}

Status run_site(const SiteArguments& arguments, StandardOutput& out) {
  Result<std::u16string> password = arguments.password.value();
  if (!password) return std::move(password).error();
  Result<std::u16string> title = from_utf8(arguments.title);
  if (!title) return Error{ErrorCode::InvalidInput, "--title: " + title.error().message};

  std::error_code error;
  if (arguments.sound && !std::filesystem::is_directory(*arguments.sound, error)) {
    return Error{ErrorCode::InvalidInput, "--sound: " + *arguments.sound + " is no folder"};
  }

  if (arguments.out.empty() || arguments.dictionary.empty() != arguments.without_dictionary) {
    return Error{ErrorCode::InvalidInput,
                 "give DICT and OUT, or --without-dictionary and OUT (the page for readers' own "
                 "files)"};
  }
  Result<dictionary::Store> store =
      arguments.without_dictionary
          ? dictionary::Store(std::array<dictionary::Column, dictionary::kFieldCount>{})
          : dictionary::Store::open_file(arguments.dictionary, *password);
  if (!store) return std::move(store).error();
  const SiteFolder::Notice notice = [](const std::string& text) {
    std::cerr << "velkaro-dict: " << text << '\n';
  };
  Result<SiteFolder> folder = SiteFolder::open(arguments.out, notice);
  if (!folder) return std::move(folder).error();

  if (!arguments.without_dictionary) {
    std::cerr << "velkaro-dict: a published site makes the whole dictionary public: anyone who "
                 "reaches it can read every entry, whatever the database password.\n";
  }
  SiteOptions options{*title, arguments.without_dictionary ? "" : file_date(arguments.dictionary),
                      std::nullopt, arguments.without_dictionary};
  if (arguments.sound) options.sound = *arguments.sound;
  options.search = arguments.search;
  Result<SiteSummary> summary = write_site(*store, options, *folder);
  if (!summary) return std::move(summary).error();
  const std::size_t files = folder->file_count();
  if (Status committed = folder->commit(notice); !committed) return committed;

  for (const std::string& warning : summary->warnings) {
    std::cerr << "velkaro-dict: warning: " << warning << '\n';
  }
  out << arguments.out << ": " << files << " files, " << summary->characters << " characters, "
      << summary->readings << " readings, " << summary->recordings << " recordings";
  return out.end_line();
}

}  // namespace

void add_site_command(CLI::App& app, int& status) {
  auto arguments = std::make_shared<SiteArguments>();
  CLI::App* command = app.add_subcommand(
      "site", "Write the dictionary's static web edition: a folder any web server can serve");
  command->footer(kSiteHelp);
  command->add_option("DICT", arguments->dictionary, "the dictionary file (.mdb)");
  command->add_option("OUT", arguments->out,
                      "the site's folder: absent, empty, or a site written before");
  arguments->password.add_to(*command, "password", "the database password (none when left out)");
  command->add_option("--sound", arguments->sound,
                      "the recordings folder (<reading>.wav); each reading with one gets a play "
                      "button");
  command->add_option("--title", arguments->title, "the page's title (default Velkaro)");
  command->add_flag("--without-dictionary", arguments->without_dictionary,
                    "write the page with no dictionary of its own: readers open their own file "
                    "in it, which never leaves their device");
  command->add_flag("--search,!--without-search", arguments->search,
                    "write the search's answers (the default), so that the box finds a text that "
                    "is no exact key (a reading without its tone, a similar sound, a pattern, a "
                    "word of the notes); --without-search leaves them out, and the box finds "
                    "exact keys only");
  command->callback([arguments, &status] {
    // With --without-dictionary, the one folder given is OUT.
    if (arguments->without_dictionary && arguments->out.empty()) {
      std::swap(arguments->dictionary, arguments->out);
    }
    StandardOutput out;
    const Status result = out.finish(run_site(*arguments, out));
    if (!result) status = report_failure(result.error(), 1);
  });
}

}  // namespace velkaro::tools
