// SPDX-License-Identifier: GPL-3.0-or-later
#include "lookup/hits.h"

#include <utility>

#include "lookup/lookups.h"

namespace velkaro::tools {

using dictionary::Column;
using dictionary::Field;
using dictionary::kAllFields;
using dictionary::kFieldCount;
using lookup::ListBox;
using lookup::TextBox;

namespace {

// A window as the user leaves it for `lookup` with `input`: empty but for `input` typed into
// Text1 (Glyph), or List1 holding `input` alone, selected (Candidate).
WindowState window_for(HitLookup lookup, std::u16string_view input) {
  WindowState window;
  if (lookup == HitLookup::Glyph) {
    window.take_input(TextBox::Text1, input);
  } else {
    window.append(ListBox::List1, input);
    // Item 0 exists, so the selection cannot fail.
    (void)window.take_selection(ListBox::List1, 0);
  }
  return window;
}

void run(HitLookup lookup, dictionary::Store& store, WindowState& window) {
  if (lookup == HitLookup::Glyph) {
    lookup::glyph_lookup(store, window);
  } else {
    lookup::select_candidate(store, window);
  }
}

}  // namespace

dictionary::Store rows_of(const dictionary::Store& store, std::span<const std::size_t> rows) {
  std::array<Column, kFieldCount> columns;
  for (const Field field : kAllFields) {
    Column& column = columns[static_cast<std::size_t>(field)];
    const Column& source = store.column(field);
    for (const std::size_t row : rows) column.append(source.at(row));
  }
  return dictionary::Store(std::move(columns));
}

std::vector<std::size_t> rows_of_glyph(const dictionary::Store& store, std::u16string_view glyph) {
  std::vector<std::size_t> rows;
  const Column& glyphs = store.column(Field::Glyph);
  for (std::size_t row = 0; row < store.row_count(); ++row) {
    if (dictionary::equals(glyph, glyphs.at(row))) rows.push_back(row);
  }
  return rows;
}

std::vector<std::vector<Hit>> hits(std::span<const HitLookup> lookups,
                                   const dictionary::Store& store,
                                   std::span<const std::size_t> rows, std::u16string_view input) {
  std::vector<std::vector<Hit>> found(lookups.size());
  for (const std::size_t& row : rows) {
    dictionary::Store alone = rows_of(store, std::span(&row, 1));
    for (std::size_t i = 0; i < lookups.size(); ++i) {
      WindowState window = window_for(lookups[i], input);
      run(lookups[i], alone, window);
      if (window.count(ListBox::List2) == 0) continue;
      found[i].push_back(Hit{window.item(ListBox::List2, 0),
                             {window.text(TextBox::Text3), window.text(TextBox::Text4),
                              window.text(TextBox::Text5)}});
    }
  }
  return found;
}

std::vector<Hit> hits(HitLookup lookup, const dictionary::Store& store,
                      std::span<const std::size_t> rows, std::u16string_view input) {
  const HitLookup one[] = {lookup};
  return std::move(hits(one, store, rows, input).front());
}

}  // namespace velkaro::tools
