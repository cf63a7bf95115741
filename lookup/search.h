// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The search: whatever a reader types (a character, a run of characters, a reading with or
// without its tone, a pattern with ? and *, a word of the notes) and a radical or a stroke
// count, to the rows that answer it, grouped by how they match. A pure function of the store
// and the query; the lookups of the main window stay as they are.
//
// The groups, in this order (a row appears once, in the first group that takes it; within a
// group the rows keep the table's order unless said otherwise):
//   Character     a query without Latin letters (with or without diacritics) and digits: the
//                 rows of each of its characters, character after character in the query's
//                 order (a pasted phrase answers per character); with ? or * the query is a
//                 pattern that the whole 字形 must fit.
//   Reading       a query of Latin letters and digits: the rows whose 拼音 is the query, in any
//                 letter case; with ? or * the rows whose 拼音 fits the pattern.
//   OtherTone     the same syllable (the query without its tone digits) in another tone; a
//                 query without a tone gives every tone here.
//   SimilarSound  a syllable that the similar-sounds table takes as the same (in the query's
//                 tone when it has one, else in every tone).
//   Notes         a query without ? and *: its text inside 形音义, 例 or 相关典籍, letters in any
//                 case.
//   Radical       no query text, a radical given: the rows whose character has that radical
//                 (and that many remaining strokes, when given), by remaining strokes.
//   TotalStrokes  no query text, a total given: the rows whose character has that many strokes.
// A radical or stroke count given with a query text narrows the query's hits to the characters
// that have it. Query and rows are compared in one forgiving form: see forgiving_form().

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "dictionary/store.h"
#include "lookup/similar_sounds.h"

namespace velkaro::lookup {

// How a hit matched. The groups of a search come in this order.
enum class MatchKind : std::uint8_t {
  Character,
  Reading,
  OtherTone,
  SimilarSound,
  Notes,
  Radical,
  TotalStrokes,
};

// The kind's name for a reader: 字形, 读音, 其他声调, 近音, 释义, 部首, 笔画.
std::u16string_view match_label(MatchKind kind) noexcept;
// The kind's name for a program: character, reading, other-tone, similar-sound, notes,
// radical, total-strokes.
std::string_view match_name(MatchKind kind) noexcept;

// A radical (of the 214 of the Kangxi dictionary) and the strokes beyond it, or a total count
// of strokes, as Unihan gives them (kRSUnicode, kTotalStrokes).
struct StrokeQuery {
  std::optional<int> radical;            // 1–214
  std::optional<int> remaining_strokes;  // only with a radical
  std::optional<int> total_strokes;

  bool empty() const noexcept { return !radical && !total_strokes; }
};

struct Query {
  std::u16string text;  // as typed
  StrokeQuery strokes;
};

// One row that answers a query.
struct Hit {
  std::size_t row;                // the row's place in the table, from 0
  std::u16string glyph;           // 字形
  std::u16string reading;         // 拼音; "" for Null
  std::u16string notes_first_line;  // 形音义 up to its first "#"; "" for Null
  MatchKind kind;
};

// The first line of 形音义: up to its first "#" (the dictionary's line break) or line end.
std::u16string first_line(dictionary::FieldValue notes);

// Row `row` of `store` as a hit of `kind`.
Hit hit_at(const dictionary::Store& store, std::size_t row, MatchKind kind);

// The hits of one kind, never empty.
struct HitGroup {
  MatchKind kind;
  std::vector<Hit> hits;
};

// The groups of hits for `query`, in MatchKind order; empty when nothing matches. Rows whose
// 字形 is Null or "" lead to no character and are never hits. On a large store the readings and
// the notes are scanned in parts on threads of their own (base/split_work.h), joined before it
// returns; the store is only read, so searches may run at once.
std::vector<HitGroup> search(const dictionary::Store& store, const Query& query,
                             const SimilarSounds& sounds);

// The query text as every search reads it: spaces (ASCII and U+3000) trimmed at both ends, the
// full-width forms of ASCII (U+FF01–U+FF5E, ？ and ＊ among them) taken as ASCII, as NFKC
// takes them, and letters upper-cased (dictionary::upper_case, as the reading lookup does). The
// rows' texts are compared in the same form, untrimmed.
std::u16string forgiving_form(std::u16string_view text);

// The radical that `text` names: its number ("85"), a Kangxi radical (⽔, U+2F54) or the
// character that stands for it (水); an error a person can act on otherwise.
Result<int> radical_number(std::u16string_view text);

}  // namespace velkaro::lookup
