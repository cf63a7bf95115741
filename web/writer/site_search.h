// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The search's answers for the web edition: the hits of lookup::search for every text a reader
// is likely to type that is no exact key (a reading in its forgiving form, the same without its
// tone, a character, a Latin word of the notes), made by one pass over the store for all of them
// (lookup::SearchIndex, each answer equal to the search of its text), so that the page only finds
// and draws them. An answer is the JSON value
//   [[match name, hit count, rows], …]
// of the search's groups in their order. `rows` is either a string of the hits' rows, each as its
// difference from the row before (the first's from 0), zigzag-coded (n >= 0 as 2n, n < 0 as
// -2n - 1) and written in base 32, least significant digit first, with the digits
// "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdef" ending a number and "ghijklmnopqrstuvwxyz0123456789-_"
// continuing it; or, for other tones and similar sounds when shorter, a list of reading keys:
// the rows of those keys' own "reading" groups, in table order, less the rows of the groups
// before. A group of notes lists its first kShownNoteHits rows only (a broad word finds
// thousands). The rows that hits name are in the row files, of consecutive rows and at most
// kRowFileBytes each (a single longer row alone in its file): [[字形, 拼音, first line of 形音义],
// …], [] for a row no answer names.
//
// A pattern (? and *) is answered in the page from the texts it is fitted to, in p.json:
//   {"readings": [reading, …], "readingRows": [[reading, rows], …],
//    "glyphs": code points, "glyphRows": [[字形, rows], …]}
// every distinct reading and 字形 of a row with a character, folded as the search compares them
// (untrimmed), each with the rows that hold it: a reading of "readings" has the rows of its key's
// "reading" group, a character of "glyphs" (code points written as rows are) those of its key's
// "character" group; the others have their rows written out.

#include <cstddef>
#include <set>
#include <string>
#include <vector>

#include "base/json.h"
#include "dictionary/store.h"
#include "lookup/search.h"
#include "lookup/similar_sounds.h"

namespace velkaro::tools {

constexpr std::size_t kShownNoteHits = 10;
constexpr std::size_t kRowFileBytes = 96 * 1024;

// A hit as the page draws it: [字形, 拼音, first line of 形音义] (the row files and the own file's
// answers alike).
inline void append_hit_row(std::string& out, const lookup::Hit& hit) {
  out += '[';
  append_json_string(out, hit.glyph);
  out += ',';
  append_json_string(out, hit.reading);
  out += ',';
  append_json_string(out, hit.notes_first_line);
  out += ']';
}

struct SearchAnswer {
  std::u16string key;  // the query in lookup::forgiving_form
  std::string json;
};

struct SiteSearch {
  std::vector<SearchAnswer> answers;  // those with a hit, in code unit order of their keys
  std::vector<std::string> row_files;
  std::vector<std::size_t> row_file_starts;  // the first row of each row file
  std::string patterns;  // the texts patterns are fitted to (p.json)
};

SiteSearch site_search(const dictionary::Store& store, const lookup::SimilarSounds& sounds);

// The page's table of typed code units to upper-cased ones (dictionary::upper_case), as a JSON
// object, for every unit whose upper case differs from it and that either is or maps to one of
// `key_units`: a typed text with any other unit matches no key whichever way it is cased.
void put_upper_case_map(std::string& out, const std::set<char16_t>& key_units);

// The page's settings for the search, as a JSON object: the first row of each row file
// ("rowFiles"), the first key of each answer file ("files"), the typed units whose upper case is in some key ("upper", as
// dictionary::upper_case maps them, which the page's forgiving form needs beyond ASCII and the
// full-width forms) and each match name's label for a reader ("labels").
std::string search_settings(const SiteSearch& search,
                            const std::vector<std::u16string>& first_keys);

}  // namespace velkaro::tools
