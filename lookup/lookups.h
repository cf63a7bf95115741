// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The three lookups that fill the main window. Each is a function of the store and its input
// that scans every row in table order and returns what it found: its hits and its prompt. The
// window state is made from an outcome by fold() (lookup/fold.h).

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "dictionary/store.h"

namespace velkaro::lookup {

enum class Lookup : std::uint8_t {
  Glyph,      // Text1 → the notes of its character and its readings
  Reading,    // Text2 → every character with that reading, whatever the letter case
  Candidate,  // the selected item of List1 → its readings and its notes
};

// The prompts the lookups show.
enum class Prompt : std::uint8_t {
  GlyphEmpty,       // the glyph lookup found Text1 empty
  GlyphNotFound,    // the glyph lookup had no hit
  ReadingEmpty,     // the reading lookup found Text2 empty
  ReadingNotFound,  // the reading lookup had no hit
};

// 请输入一个汉字, 未收录此汉字, 请输入拼音, 无此读音.
std::u16string_view prompt_text(Prompt prompt) noexcept;

// True for the prompts of an empty input, before which a lookup does nothing else.
constexpr bool is_empty_input(Prompt prompt) noexcept {
  return prompt == Prompt::GlyphEmpty || prompt == Prompt::ReadingEmpty;
}

// What a lookup found. Its rows are valid while the store lives.
struct Outcome {
  Lookup lookup;
  // The glyph lookup: each row whose 字形 equals the input and whose 形音义 is not empty. The
  // reading lookup: each row whose 拼音 equals the input but for letter case, and whose 字形 is
  // not Null (a Null character would be a candidate that leads nowhere). The candidate
  // selection: each row whose 字形 equals the input. In table order; none for an empty input.
  std::vector<dictionary::Row> hits;
  std::optional<Prompt> prompt;
};

Outcome glyph_lookup(const dictionary::Store& store, std::u16string_view glyph);
Outcome reading_lookup(const dictionary::Store& store, std::u16string_view reading);
// `selected` is the text of List1's selected item, "" when none is selected.
Outcome select_candidate(const dictionary::Store& store, std::u16string_view selected);

// The same lookups over `rows` only, rows of one store in table order that hold every row the
// input can take: for a caller that has grouped the rows by their keys once (the site writer),
// or that narrows one lookup by another's hits (a glyph lookup's hits are among the candidate
// selection's for the same text).
Outcome glyph_lookup(std::span<const dictionary::Row> rows, std::u16string_view glyph);
Outcome reading_lookup(std::span<const dictionary::Row> rows, std::u16string_view reading);
Outcome select_candidate(std::span<const dictionary::Row> rows, std::u16string_view selected);

}  // namespace velkaro::lookup
