// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The hits of a glyph lookup or a candidate selection, one by one. The window keeps only the
// last hit's notes, as every hit writes its notes over those of the hit before (and a note
// that is empty leaves the box as the hit before left it). To show every hit on its own, each
// row is looked up alone, in table order, by the same lookup on a window of its own: a row whose
// lookup lists a reading in List2 is a hit, and that window then holds the row's reading and
// notes and nothing of any other row.

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dictionary/store.h"
#include "lookup/window_state.h"

namespace velkaro::tools {

using lookup::WindowState;

enum class HitLookup {
  Glyph,      // the glyph lookup of the text in Text1
  Candidate,  // the candidate selection of the text as List1's only item, selected
};

struct Hit {
  std::u16string reading;              // the item the hit appends to List2
  std::array<std::u16string, 3> notes;  // Text3, Text4 and Text5 after the hit

  friend bool operator==(const Hit&, const Hit&) = default;
};

// A store of the rows `rows` of `store` (row numbers from 0, in the order given).
dictionary::Store rows_of(const dictionary::Store& store, std::span<const std::size_t> rows);

// The rows of `store` whose 字形 equals `glyph`: the only rows that either lookup with `glyph`
// can take.
std::vector<std::size_t> rows_of_glyph(const dictionary::Store& store, std::u16string_view glyph);

// The hits of each of `lookups` with `input` among the rows `rows` of `store`, in the order of
// `rows`: one list for each lookup, each row copied once for all of them.
std::vector<std::vector<Hit>> hits(std::span<const HitLookup> lookups,
                                   const dictionary::Store& store,
                                   std::span<const std::size_t> rows, std::u16string_view input);
// The same for one lookup.
std::vector<Hit> hits(HitLookup lookup, const dictionary::Store& store,
                      std::span<const std::size_t> rows, std::u16string_view input);

}  // namespace velkaro::tools
