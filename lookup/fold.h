// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The one fold of a lookup's outcome into the window state, by the lookup's steps: which box and
// list is written when, each note shown in its display form, the prompt in its place.

#include <array>
#include <string>
#include <vector>

#include "dictionary/store.h"
#include "lookup/lookups.h"
#include "lookup/window_state.h"

namespace velkaro::lookup {

// The changes `outcome` makes to the window, in order. An empty input: its prompt alone.
// Otherwise the clearing (the glyph lookup: Text2, Text3–Text5, List1, List2; the reading
// lookup: Text1, Text3–Text5, List1, List2; the candidate selection: List2, Text3–Text5), then
// each hit in table order, then the not-found prompt. A hit of the glyph lookup shows its 形音义
// in Text3, appends its 拼音 to List2 (a Null reading as ""), and shows each of 例 and 相关典籍
// that is not empty in Text4 and Text5; a hit of the candidate selection appends its 拼音 and
// shows each of its three notes that is not empty; a hit of the reading lookup appends its 字形
// to List1. A note is shown by setting the box to it, then to the display form of what the box
// holds, so a later hit's empty note leaves the earlier one in place.
std::vector<Step> steps(const Outcome& outcome);

// Makes the changes steps(outcome) in `window`, in order.
void fold(const Outcome& outcome, WindowState& window);

// `lookup` with its input as `window` holds it: Text1, Text2, or the text of List1's selected
// item.
Outcome look_up(Lookup lookup, const dictionary::Store& store, const WindowState& window);

// What the window shows of one hit of a glyph lookup or a candidate selection folded alone:
// the item it appends to List2, and Text3, Text4 and Text5 ("" for a note it leaves alone).
struct ShownHit {
  std::u16string reading;
  std::array<std::u16string, 3> notes;

  friend bool operator==(const ShownHit&, const ShownHit&) = default;
};
// Each hit of `outcome` so, in table order (the window keeps only what the last hits wrote);
// none for a reading lookup.
std::vector<ShownHit> shown_hits(const Outcome& outcome);

}  // namespace velkaro::lookup
