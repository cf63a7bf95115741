// SPDX-License-Identifier: GPL-3.0-or-later
#include "lookup/lookups.h"

#include <string>

namespace velkaro::lookup {
namespace {

using dictionary::Field;
using dictionary::FieldValue;
using dictionary::Row;

template <class Rows>
Outcome glyph_scan(const Rows& rows, std::u16string_view glyph) {
  Outcome outcome{Lookup::Glyph, {}, std::nullopt};
  if (glyph.empty()) {
    outcome.prompt = Prompt::GlyphEmpty;
    return outcome;
  }
  for (const Row row : rows) {
    const FieldValue row_glyph = row.read(Field::Glyph);
    const FieldValue notes = row.read(Field::Notes);
    if (dictionary::equals(glyph, row_glyph) && dictionary::is_non_empty(notes)) {
      outcome.hits.push_back(row);
    }
  }
  if (outcome.hits.empty()) outcome.prompt = Prompt::GlyphNotFound;
  return outcome;
}

template <class Rows>
Outcome reading_scan(const Rows& rows, std::u16string_view reading) {
  Outcome outcome{Lookup::Reading, {}, std::nullopt};
  if (reading.empty()) {
    outcome.prompt = Prompt::ReadingEmpty;
    return outcome;
  }
  const std::u16string key = dictionary::upper_cased(reading);
  for (const Row row : rows) {
    if (!dictionary::equals_upper_cased(key, row.read(Field::Reading))) continue;
    if (!row.read(Field::Glyph).is_null()) outcome.hits.push_back(row);
  }
  if (outcome.hits.empty()) outcome.prompt = Prompt::ReadingNotFound;
  return outcome;
}

template <class Rows>
Outcome candidate_scan(const Rows& rows, std::u16string_view selected) {
  Outcome outcome{Lookup::Candidate, {}, std::nullopt};
  for (const Row row : rows) {
    if (dictionary::equals(selected, row.read(Field::Glyph))) outcome.hits.push_back(row);
  }
  return outcome;
}

}  // namespace

std::u16string_view prompt_text(Prompt prompt) noexcept {
  switch (prompt) {
    case Prompt::GlyphEmpty: return u"请输入一个汉字";
    case Prompt::GlyphNotFound: return u"未收录此汉字";
    case Prompt::ReadingEmpty: return u"请输入拼音";
    case Prompt::ReadingNotFound: return u"无此读音";
  }
  return {};
}

Outcome glyph_lookup(const dictionary::Store& store, std::u16string_view glyph) {
  return glyph_scan(store.rows(), glyph);
}
Outcome reading_lookup(const dictionary::Store& store, std::u16string_view reading) {
  return reading_scan(store.rows(), reading);
}
Outcome select_candidate(const dictionary::Store& store, std::u16string_view selected) {
  return candidate_scan(store.rows(), selected);
}

Outcome glyph_lookup(std::span<const Row> rows, std::u16string_view glyph) {
  return glyph_scan(rows, glyph);
}
Outcome reading_lookup(std::span<const Row> rows, std::u16string_view reading) {
  return reading_scan(rows, reading);
}
Outcome select_candidate(std::span<const Row> rows, std::u16string_view selected) {
  return candidate_scan(rows, selected);
}

}  // namespace velkaro::lookup
