// SPDX-License-Identifier: GPL-3.0-or-later
// velkaro-dict lookup: runs a lookup on a dictionary file over an in-memory window that starts
// empty, and prints the window's state afterwards as one JSON object; with --hits, also each
// hit's reading and notes, in the order the window shows them in turn (lookup/fold.h).
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/utf8.h"
#include "dictionary/store.h"
#include "lookup/fold.h"
#include "lookup/lookups.h"
#include "lookup/window_state.h"
#include "cli/commands.h"
#include "base/json.h"
#include "cli/password_option.h"
#include "cli/standard_output.h"
#include "velkaro_dict_help.h"  // made from docs/velkaro-dict.md

namespace velkaro::tools {
namespace {

using lookup::ListBox;
using lookup::ShownHit;
using lookup::WindowState;
using lookup::TextBox;

struct LookupOptions {
  std::string file;
  PasswordOption password;
  std::optional<std::string> glyph;
  std::optional<std::string> reading;
  std::optional<int> select;
  bool hits = false;
};

void append_json_array(std::string& out, const std::vector<std::u16string>& items) {
  out += '[';
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i != 0) out += ',';
    append_json_string(out, items[i]);
  }
  out += ']';
}

// [{"reading": …, "Text3": …, "Text4": …, "Text5": …}, …]
void append_hits_json(std::string& out, const std::vector<ShownHit>& hits) {
  out += '[';
  for (std::size_t i = 0; i < hits.size(); ++i) {
    if (i != 0) out += ',';
    out += "{\"reading\":";
    append_json_string(out, hits[i].reading);
    for (std::size_t box = 0; box < hits[i].notes.size(); ++box) {
      out += ",\"";
      out += lookup::box_name(lookup::kDetailsBoxes[box]);
      out += "\":";
      append_json_string(out, hits[i].notes[box]);
    }
    out += '}';
  }
  out += ']';
}

std::string window_json(const WindowState& window) {
  std::string out = "{";
  for (const TextBox box : lookup::kTextBoxes) {
    out += '"';
    out += lookup::box_name(box);
    out += "\":";
    append_json_string(out, window.text(box));
    out += ',';
  }
  for (const ListBox list : {ListBox::List1, ListBox::List2}) {
    out += '"';
    out += lookup::list_name(list);
    out += "\":";
    append_json_array(out, window.items(list));
    out += ',';
  }
  out += "\"prompts\":";
  append_json_array(out, window.prompts());
  out += '}';
  return out;
}

// Prints the state of the window after the lookup.
Status run_lookup(const LookupOptions& options, StandardOutput& out) {
  Result<std::u16string> password = options.password.value();
  if (!password) return std::move(password).error();
  const std::string& input = options.glyph ? *options.glyph : *options.reading;
  Result<std::u16string> text = from_utf8(input);
  if (!text) {
    return Error{ErrorCode::InvalidInput, std::string(options.glyph ? "--glyph" : "--reading") +
                                              ": " + text.error().message};
  }

  // The store's messages begin with the file's name.
  Result<dictionary::Store> store = dictionary::Store::open_file(options.file, *password);
  if (!store) return std::move(store).error();

  WindowState window;
  // The hits: of the glyph lookup, or of the candidate selection after the reading lookup.
  std::vector<ShownHit> found;
  if (options.glyph) {
    window.set_text(TextBox::Text1, *text);
    const lookup::Outcome outcome = lookup::look_up(lookup::Lookup::Glyph, *store, window);
    lookup::fold(outcome, window);
    found = lookup::shown_hits(outcome);
  } else {
    window.set_text(TextBox::Text2, *text);
    lookup::fold(lookup::look_up(lookup::Lookup::Reading, *store, window), window);
    if (options.select) {
      const Status selected = window.take_selection(ListBox::List1, *options.select);
      if (!selected) return Error{selected.error().code, "--select: " + selected.error().message};
      const lookup::Outcome outcome = lookup::look_up(lookup::Lookup::Candidate, *store, window);
      lookup::fold(outcome, window);
      found = lookup::shown_hits(outcome);
    }
  }
  out.text() = window_json(window);
  if (options.hits) {
    out.text().pop_back();
    out.text() += ",\"hits\":";
    append_hits_json(out.text(), found);
    out.text() += '}';
  }
  return out.end_line();
}

}  // namespace

void add_lookup_command(CLI::App& app, int& status) {
  auto options = std::make_shared<LookupOptions>();
  CLI::App* command = app.add_subcommand(
      "lookup", "Run a lookup on a dictionary file and print the window afterwards as JSON");
  command->footer(kLookupHelp);
  command->add_option("FILE", options->file, "the dictionary file (.mdb)")->required();
  options->password.add_to(*command, "password", "the database password (none when left out)");
  CLI::Option_group* query = command->add_option_group("query", "what to look up (one of)");
  query->add_option("--glyph", options->glyph, "look up this character, as typed in Text1");
  CLI::Option* reading =
      query->add_option("--reading", options->reading, "look up this reading, as typed in Text2");
  query->require_option(1);
  command
      ->add_option("--select", options->select,
                   "then select item N of List1 (from 0; -1 for none) and show that candidate")
      ->needs(reading);
  command->add_flag("--hits", options->hits,
                    "also print each hit's reading and notes (\"hits\"), in the order the window "
                    "shows them in turn (it keeps only the last); a reading lookup has none");
  command->callback([options, &status] {
    StandardOutput out;
    const Status result = out.finish(run_lookup(*options, out));
    if (!result) status = report_failure(result.error(), 1);
  });
}

}  // namespace velkaro::tools
