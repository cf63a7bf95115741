// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The differences of two editions of the dictionary, row by row: rows matched by content with
// the fewest changes, then each row removed, added, changed field by field or moved in table
// order. `velkaro-dict diff` prints them; the program's editor's dialog lists them.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/result.h"
#include "dictionary/store.h"

namespace velkaro::editions {

// No row of that edition.
inline constexpr std::size_t kNoRow = SIZE_MAX;

struct RowChange {
  enum class Kind { Removed, Added, Changed, Moved, ChangedAndMoved };
  Kind kind;
  std::size_t old_row = kNoRow;  // table rows, from 0
  std::size_t new_row = kNoRow;
  std::vector<dictionary::Field> fields;  // that differ, the key first (Changed*)
};

// Tells `each` every change of `new_edition` against `old_edition`, in NEW's table order with
// OLD's removed rows where they stood; a failure `each` returns ends the comparison.
Status each_change(const dictionary::Store& old_edition, const dictionary::Store& new_edition,
                   const std::function<Status(const RowChange&)>& each);

// A value as messages quote it: a JSON string, or Null.
std::string shown(dictionary::FieldValue value);

// "old → new" for a field that differs: both whole when short or when either is Null, else
// each changed span with some context and where it begins, on lines of their own when there are
// several. What differs unseen is named.
std::string shown_change(dictionary::FieldValue old_value, dictionary::FieldValue new_value);

}  // namespace velkaro::editions
