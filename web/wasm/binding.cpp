// SPDX-License-Identifier: GPL-3.0-or-later
// The core's exports to the page's worker (velkaro_core.js). The worker writes a dictionary
// file's bytes into the memory velkaro_file gives, opens them with velkaro_open, and runs the
// lookups and the search. Texts go in as UTF-16 through the buffer velkaro_input gives; answers come out as JSON
// in UTF-8 (every code unit kept: a lone surrogate as \uXXXX) at velkaro_output(), of
// velkaro_output_size() bytes, until the next call.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/utf8.h"

#include "dictionary/store.h"
#include "jet/file_copy.h"
#include "lookup/fold.h"
#include "lookup/lookups.h"
#include "lookup/search.h"
#include "lookup/similar_sounds.h"
#include "lookup/window_state.h"
#include "base/json.h"
#include "web/writer/site_search.h"

#define VELKARO_EXPORT(name) extern "C" __attribute__((export_name(#name)))

namespace {

using velkaro::Error;
using velkaro::ErrorCode;
using velkaro::Result;
using velkaro::dictionary::Store;
using velkaro::jet::FileCopy;
using velkaro::lookup::ListBox;
using velkaro::lookup::Outcome;
using velkaro::lookup::ShownHit;
using velkaro::lookup::WindowState;
using velkaro::tools::append_json_string;

std::optional<FileCopy> file;  // the bytes of the file velkaro_open opens next
std::optional<Store> store;    // the dictionary open
std::u16string input;
std::string output;

void put_error(const Error& error) {
  // Messages are made of UTF-8 text only (names come through to_utf8).
  const Result<std::u16string> words = velkaro::from_utf8(error.message);
  output = "{\"error\":";
  append_json_string(output, words ? *words : u"(a message that is not UTF-8)");
  output += ",\"wrongPassword\":";
  output += error.code == ErrorCode::WrongPassword ? "true" : "false";
  output += '}';
}

// [[reading, Text3, Text4, Text5], …], as the web edition's data files hold them.
void put_hits(const std::vector<ShownHit>& hits) {
  output += '[';
  for (const ShownHit& hit : hits) {
    if (output.back() != '[') output += ',';
    output += '[';
    append_json_string(output, hit.reading);
    for (const std::u16string& note : hit.notes) {
      output += ',';
      append_json_string(output, note);
    }
    output += ']';
  }
  output += ']';
}

}  // namespace

VELKARO_EXPORT(velkaro_input) char16_t* velkaro_input(std::uint32_t units) {
  input.resize(units);
  return input.data();
}

VELKARO_EXPORT(velkaro_output) const char* velkaro_output() { return output.data(); }
VELKARO_EXPORT(velkaro_output_size) std::uint32_t velkaro_output_size() {
  return static_cast<std::uint32_t>(output.size());
}

// Memory for a file of `size` bytes, the dictionary open before closed; null, with the error as
// the output, when there is none. The input holds the file's name.
VELKARO_EXPORT(velkaro_file) std::uint8_t* velkaro_file(std::uint32_t size) {
  store.reset();
  file.reset();
  const std::string label = velkaro::to_utf8(input);
  Result<FileCopy> memory = FileCopy::allocate(size, label);
  if (!memory) {
    put_error(memory.error());
    return nullptr;
  }
  file = std::move(*memory);
  return file->writable().data();
}

// Opens the bytes written into velkaro_file's memory; the input holds the file's name, then the
// password, of `password_units` units. The output: {"rows": N}, or the error.
VELKARO_EXPORT(velkaro_open) bool velkaro_open(std::uint32_t password_units) {
  if (!file || password_units > input.size()) {
    put_error(Error{ErrorCode::InvalidInput, "no file to open"});
    return false;
  }
  const std::u16string_view text = input;
  const std::size_t name_units = text.size() - password_units;
  const std::string label = velkaro::to_utf8(text.substr(0, name_units));
  Result<Store> opened = Store::open_bytes(std::move(*file), text.substr(name_units), label);
  file.reset();
  if (!opened) {
    put_error(opened.error());
    return false;
  }
  store = std::move(*opened);
  output = "{\"rows\":" + std::to_string(store->row_count()) + '}';
  return true;
}

// The glyph lookup's and the candidate selection's hits for the character in the input:
// {"g": hits, "s": hits}, as the web edition's data files hold them.
VELKARO_EXPORT(velkaro_entry) void velkaro_entry() {
  output.clear();
  if (!store) return;
  // The glyph lookup's hits are among the candidate selection's.
  const Outcome selection = velkaro::lookup::select_candidate(*store, input);
  const Outcome glyph = velkaro::lookup::glyph_lookup(selection.hits, input);
  output = "{\"g\":";
  put_hits(velkaro::lookup::shown_hits(glyph));
  output += ",\"s\":";
  put_hits(velkaro::lookup::shown_hits(selection));
  output += '}';
}

// The reading lookup of the reading in the input: List1 afterwards, [glyph, …].
VELKARO_EXPORT(velkaro_candidates) void velkaro_candidates() {
  output.clear();
  if (!store) return;
  WindowState window;
  velkaro::lookup::fold(velkaro::lookup::reading_lookup(*store, input), window);
  output = "[";
  for (const std::u16string& glyph : window.items(ListBox::List1)) {
    if (output.size() > 1) output += ',';
    append_json_string(output, glyph);
  }
  output += ']';
}

// The search for the text in the input, as the web edition draws its groups: [[match, label,
// count, [[字形, 拼音, first line of 形音义], …]], …], a group of notes with its first
// kShownNoteHits hits only; [] when nothing matches.
VELKARO_EXPORT(velkaro_search) void velkaro_search() {
  output.clear();
  if (!store) return;
  const std::vector<velkaro::lookup::HitGroup> groups = velkaro::lookup::search(
      *store, velkaro::lookup::Query{input, {}}, velkaro::lookup::SimilarSounds::standard());
  output = "[";
  for (const velkaro::lookup::HitGroup& group : groups) {
    if (output.size() > 1) output += ',';
    output += "[\"";
    output += velkaro::lookup::match_name(group.kind);
    output += "\",";
    append_json_string(output, velkaro::lookup::match_label(group.kind));
    output += ',' + std::to_string(group.hits.size()) + ",[";
    const std::size_t shown = group.kind == velkaro::lookup::MatchKind::Notes
                                  ? std::min(group.hits.size(), velkaro::tools::kShownNoteHits)
                                  : group.hits.size();
    for (std::size_t i = 0; i < shown; ++i) {
      if (i != 0) output += ',';
      velkaro::tools::append_hit_row(output, group.hits[i]);
    }
    output += "]]";
  }
  output += ']';
}
