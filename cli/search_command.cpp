// SPDX-License-Identifier: GPL-3.0-or-later
// velkaro-dict search: the search of the find window on a dictionary file, its hits printed in
// their order, one a line: as text (字形, 拼音, the first line of 形音义 and how it matched,
// separated by tabs) or as JSON lines. Exit status as grep's: 0 hits, 1 none, 2 trouble.
#include <memory>
#include <optional>
#include <string>

#include "base/utf8.h"
#include "dictionary/store.h"
#include "lookup/search.h"
#include "cli/commands.h"
#include "base/json.h"
#include "cli/password_option.h"
#include "cli/standard_output.h"
#include "velkaro_dict_help.h"  // made from docs/velkaro-dict.md

namespace velkaro::tools {
namespace {

struct SearchOptions {
  std::string file;
  std::optional<std::string> query;
  PasswordOption password;
  std::string format = "text";
  std::optional<std::string> radical;
  std::optional<int> strokes;
  std::optional<int> total_strokes;
};

void append_text_line(std::string& out, const lookup::Hit& hit) {
  append_utf8(out, hit.glyph);
  out += '\t';
  append_utf8(out, hit.reading);
  out += '\t';
  append_utf8(out, hit.notes_first_line);
  out += '\t';
  append_utf8(out, lookup::match_label(hit.kind));
}

// {"字形": …, "拼音": …, "形音义": …, "match": …}
void append_json_line(std::string& out, const lookup::Hit& hit) {
  out += "{\"字形\":";
  append_json_string(out, hit.glyph);
  out += ",\"拼音\":";
  append_json_string(out, hit.reading);
  out += ",\"形音义\":";
  append_json_string(out, hit.notes_first_line);
  out += ",\"match\":\"";
  out += lookup::match_name(hit.kind);
  out += "\"}";
}

// The query the options give, or the option that is wrong.
Result<lookup::Query> query_of(const SearchOptions& options) {
  lookup::Query query;
  if (options.query) {
    Result<std::u16string> text = from_utf8(*options.query);
    if (!text) return Error{ErrorCode::InvalidInput, "QUERY: " + text.error().message};
    query.text = std::move(text).value();
  }
  if (options.radical) {
    Result<std::u16string> text = from_utf8(*options.radical);
    if (!text) return Error{ErrorCode::InvalidInput, "--radical: " + text.error().message};
    Result<int> radical = lookup::radical_number(*text);
    if (!radical) return Error{ErrorCode::InvalidInput, "--radical: " + radical.error().message};
    query.strokes.radical = *radical;
  }
  query.strokes.remaining_strokes = options.strokes;
  query.strokes.total_strokes = options.total_strokes;
  return query;
}

// Prints the hits; true when there was one.
Result<bool> run_search(const SearchOptions& options, StandardOutput& out) {
  Result<lookup::Query> query = query_of(options);
  if (!query) return std::move(query).error();
  Result<std::u16string> password = options.password.value();
  if (!password) return std::move(password).error();
  // The store's messages begin with the file's name.
  Result<dictionary::Store> store = dictionary::Store::open_file(options.file, *password);
  if (!store) return std::move(store).error();

  const bool json = options.format == "jsonl";
  bool found = false;
  for (const lookup::HitGroup& group :
       lookup::search(*store, *query, lookup::SimilarSounds::standard())) {
    for (const lookup::Hit& hit : group.hits) {
      found = true;
      if (json) {
        append_json_line(out.text(), hit);
      } else {
        append_text_line(out.text(), hit);
      }
      if (Status printed = out.end_line(); !printed) return std::move(printed).error();
    }
  }
  return found;
}

}  // namespace

void add_search_command(CLI::App& app, int& status) {
  auto options = std::make_shared<SearchOptions>();
  CLI::App* command = app.add_subcommand(
      "search", "Search a dictionary file as the find window does and print the hits in order");
  command->footer(kSearchHelp);
  command->add_option("FILE", options->file, "the dictionary file (.mdb)")->required();
  CLI::Option* query_option =
      command->add_option("QUERY", options->query, "what to search for, as typed in the find box");
  options->password.add_to(*command, "password", "the database password (none when left out)");
  command->add_option("--format", options->format, "text (one hit a line, tab-separated) or jsonl")
      ->check(CLI::IsMember({"text", "jsonl"}))
      ->capture_default_str();
  CLI::Option* radical = command->add_option(
      "--radical", options->radical, "only characters under radical R (1-214, or its character)");
  command->add_option("--strokes", options->strokes, "with --radical: N strokes beyond it")
      ->needs(radical)
      ->check(CLI::Range(-9, 99));
  CLI::Option* total = command->add_option("--total-strokes", options->total_strokes,
                                           "only characters of N strokes in all")
                           ->check(CLI::Range(1, 99));
  command->callback([options, query_option, radical, total, &status] {
    if (query_option->count() == 0 && radical->count() == 0 && total->count() == 0) {
      throw CLI::RequiredError("QUERY, --radical or --total-strokes");
    }
    StandardOutput out;
    Result<bool> found = run_search(*options, out);
    const Status printed = out.finish(found ? Status(Done{}) : Status(found.error()));
    if (!printed) {
      status = report_failure(printed.error(), 2);
    } else {
      status = *found ? 0 : 1;
    }
  });
}

}  // namespace velkaro::tools
