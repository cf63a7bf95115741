// SPDX-License-Identifier: GPL-3.0-or-later
#include "lookup/search.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#ifndef VELKARO_BYTES_ONLY
#include "base/split_work.h"
#endif
#include "base/utf8.h"
#include "dictionary/field_value.h"
#include "lookup/search_text.h"
#include "lookup/strokes.h"

namespace velkaro::lookup {
namespace {

using dictionary::Field;
using dictionary::FieldValue;
using dictionary::Store;
using namespace search_text;

constexpr std::size_t kKindCount = 7;

// The one code point of `glyph`, or nothing when it holds none or several.
std::optional<char32_t> single_character(std::u16string_view glyph) noexcept {
  if (glyph.empty()) return std::nullopt;
  const auto [code, units] = code_point_at(glyph, 0);
  if (units != glyph.size()) return std::nullopt;
  return code;
}

// True when `text` fits `pattern`: ? one character (a surrogate pair is one), * any run.
bool fits_pattern(std::u16string_view pattern, std::u16string_view text) {
  std::size_t p = 0;
  std::size_t t = 0;
  std::size_t star = std::u16string_view::npos;  // the last * seen, and where its run ends
  std::size_t star_text = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == u'*') {
      star = p++;
      star_text = t;
    } else if (p < pattern.size() && pattern[p] == u'?') {
      ++p;
      t += code_point_at(text, t).second;
    } else if (p < pattern.size() && pattern[p] == text[t]) {
      ++p;
      ++t;
    } else if (star != std::u16string_view::npos) {
      p = star + 1;
      star_text += code_point_at(text, star_text).second;
      t = star_text;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == u'*') ++p;
  return p == pattern.size();
}

// Finds a folded text inside field values, their units folded. The scan looks for the units that
// fold to the text's first one eight at a time, then compares at each place one of them stands.
class FoldedFinder {
 public:
  explicit FoldedFinder(std::u16string_view needle) : needle_(needle) {
    for (char32_t unit = 0; unit <= 0xFFFF; ++unit) {
      if (folded(static_cast<char16_t>(unit)) != needle_.front()) continue;
      // No unit has so many forms; should one, the places are still all compared.
      if (first_count_ == firsts_.size()) {
        first_count_ = 0;
        return;
      }
      firsts_[first_count_++] = static_cast<char16_t>(unit);
    }
    // Two forms that differ in the case bit of ASCII (z Z, ｚ Ｚ) are one comparison of the
    // units with that bit set.
    const auto has = [&](char16_t unit) {
      return std::find(firsts_.begin(), firsts_.begin() + first_count_, unit) !=
             firsts_.begin() + first_count_;
    };
    for (std::size_t i = 0; i < first_count_; ++i) {
      const char16_t unit = firsts_[i];
      const auto lane = static_cast<std::uint16_t>(unit | kCaseBit);
      if ((unit & kCaseBit) == 0 && has(static_cast<char16_t>(unit | kCaseBit))) {
        cased_[cased_count_++] = Block{lane, lane, lane, lane, lane, lane, lane, lane};
      } else if ((unit & kCaseBit) == 0 || !has(static_cast<char16_t>(unit & ~kCaseBit))) {
        const auto exact = static_cast<std::uint16_t>(unit);
        exact_[exact_count_++] = Block{exact, exact, exact, exact, exact, exact, exact, exact};
      }
    }
  }

  bool found_in(FieldValue value) const noexcept {
    const std::size_t size = value.size();
    if (size < needle_.size()) return false;
    const std::size_t last = size - needle_.size();  // the last place the text can begin
    std::size_t at = 0;
    if (value.units_in_machine_order() && first_count_ != 0) {
      for (; at + kBlock <= last + 1; at += kBlock) {
        if (!block_may_hold_first(value.unit_bytes() + 2 * at)) continue;
        for (std::size_t place = at; place < at + kBlock; ++place) {
          if (stands_at(value, place)) return true;
        }
      }
    }
    for (; at <= last; ++at) {
      if (may_be_first(value.unit(at)) && stands_at(value, at)) return true;
    }
    return false;
  }

 private:
  static constexpr std::size_t kBlock = 8;
  static constexpr std::uint16_t kCaseBit = 0x20;
  using Block = std::uint16_t __attribute__((vector_size(2 * kBlock)));

  // True when one of the kBlock units at `bytes` folds to the text's first unit.
  bool block_may_hold_first(const unsigned char* bytes) const noexcept {
    Block units;
    std::memcpy(&units, bytes, sizeof units);
    Block hits{};
    for (std::size_t i = 0; i < exact_count_; ++i) {
      hits |= reinterpret_cast<Block>(units == exact_[i]);
    }
    if (cased_count_ != 0) {
      const Block case_bits = {kCaseBit, kCaseBit, kCaseBit, kCaseBit,
                               kCaseBit, kCaseBit, kCaseBit, kCaseBit};
      const Block cased = units | case_bits;
      for (std::size_t i = 0; i < cased_count_; ++i) {
        hits |= reinterpret_cast<Block>(cased == cased_[i]);
      }
    }
    std::uint64_t halves[2];
    std::memcpy(halves, &hits, sizeof halves);
    return (halves[0] | halves[1]) != 0;
  }

  bool may_be_first(char16_t unit) const noexcept {
    if (first_count_ == 0) return true;
    return std::find(firsts_.begin(), firsts_.begin() + first_count_, unit) !=
           firsts_.begin() + first_count_;
  }

  bool stands_at(FieldValue value, std::size_t at) const noexcept {
    for (std::size_t i = 0; i < needle_.size(); ++i) {
      if (folded(value.unit(at + i)) != needle_[i]) return false;
    }
    return true;
  }

  std::u16string_view needle_;
  std::array<char16_t, 8> firsts_{};  // the units that fold to the text's first
  std::size_t first_count_ = 0;       // 0: compare at every place
  std::array<Block, 8> exact_{};      // in every lane: a unit of firsts_ to compare as it is
  std::size_t exact_count_ = 0;
  std::array<Block, 8> cased_{};      // a pair of firsts_ with the case bit set
  std::size_t cased_count_ = 0;
};

// The values of `table` (sorted by character) for `character`.
template <class Value>
std::span<const Value> values_for(std::span<const Value> table, char32_t character) {
  const auto [first, last] = std::equal_range(
      table.begin(), table.end(), character, [](const auto& a, const auto& b) {
        if constexpr (std::is_same_v<std::decay_t<decltype(a)>, char32_t>) {
          return a < b.character;
        } else {
          return a.character < b;
        }
      });
  return {first, last};
}

// The characters that have what a stroke query asks for, one bit each.
class StrokeFilter {
 public:
  explicit StrokeFilter(const StrokeQuery& query) : asks_(!query.empty()) {
    if (!asks_) return;
    std::vector<bool> radical_fits;
    if (query.radical) {
      radical_fits = characters_where(radical_strokes(), [&](const RadicalStrokes& value) {
        return value.radical == *query.radical &&
               (!query.remaining_strokes || value.remaining_strokes == *query.remaining_strokes);
      });
    }
    std::vector<bool> total_fits;
    if (query.total_strokes) {
      total_fits = characters_where(total_strokes(), [&](const TotalStrokeCount& value) {
        return value.strokes == *query.total_strokes;
      });
    }
    if (!query.radical) {
      fits_ = std::move(total_fits);
    } else if (!query.total_strokes) {
      fits_ = std::move(radical_fits);
    } else {
      fits_.resize(kCharacters);
      for (std::size_t c = 0; c < kCharacters; ++c) fits_[c] = radical_fits[c] && total_fits[c];
    }
  }

  // True when the query asks nothing, or the character `glyph` has what it asks for.
  bool passes(std::u16string_view glyph) const {
    if (!asks_) return true;
    const std::optional<char32_t> character = single_character(glyph);
    return character && fits_[*character];
  }

 private:
  static constexpr std::size_t kCharacters = 0x110000;

  template <class Value, class Fits>
  static std::vector<bool> characters_where(std::span<const Value> table, Fits fits) {
    std::vector<bool> where(kCharacters);
    for (const Value& value : table) {
      if (fits(value)) where[value.character] = true;
    }
    return where;
  }

  bool asks_;
  std::vector<bool> fits_;
};

// The fewest strokes beyond `radical` that the character `glyph` has under it (it has some).
int remaining_strokes_under(std::u16string_view glyph, int radical) {
  int fewest = std::numeric_limits<int>::max();
  for (const RadicalStrokes& value : values_for(radical_strokes(), *single_character(glyph))) {
    if (value.radical == radical) fewest = std::min<int>(fewest, value.remaining_strokes);
  }
  return fewest;
}

// The hits of one search while it runs: each row at most once, in the group of its kind.
class Collector {
 public:
  Collector(const Store& store, const StrokeQuery& strokes)
      : store_(store), strokes_(strokes), taken_(store.row_count(), false) {}
  Collector(const Collector&) = delete;
  Collector& operator=(const Collector&) = delete;

  const Store& store() const noexcept { return store_; }
  bool taken(std::size_t row) const noexcept { return taken_[row]; }

  // Adds the row as a hit of `kind` unless it is taken already, its 字形 is Null or "", or its
  // character lacks the radical or strokes asked for.
  void add_if_open(std::size_t row, MatchKind kind) {
    if (taken_[row]) return;
    const FieldValue value = store_.column(Field::Glyph).at(row);
    if (!dictionary::is_non_empty(value)) return;
    std::u16string glyph = value.to_u16string();
    if (!strokes_.passes(glyph)) return;
    taken_[row] = true;
    groups_[static_cast<std::size_t>(kind)].push_back(hit_at(store_, row, kind));
  }

  std::vector<Hit>& group(MatchKind kind) { return groups_[static_cast<std::size_t>(kind)]; }

  std::vector<HitGroup> groups() && {
    std::vector<HitGroup> result;
    for (std::size_t kind = 0; kind < kKindCount; ++kind) {
      if (!groups_[kind].empty()) {
        result.push_back(HitGroup{static_cast<MatchKind>(kind), std::move(groups_[kind])});
      }
    }
    return result;
  }

 private:
  const Store& store_;
  const StrokeFilter strokes_;
  std::vector<bool> taken_;
  std::array<std::vector<Hit>, kKindCount> groups_;
};

void search_characters(std::u16string_view text, bool pattern, Collector& hits) {
  const Store& store = hits.store();
  const dictionary::Column& glyphs = store.column(Field::Glyph);
  std::u16string glyph;
  if (pattern) {
    for (std::size_t row = 0; row < store.row_count(); ++row) {
      folded_into(glyphs.at(row), glyph);
      if (fits_pattern(text, glyph)) hits.add_if_open(row, MatchKind::Character);
    }
    return;
  }
  for (const std::u16string& character : characters_of(text)) {
    for (std::size_t row = 0; row < store.row_count(); ++row) {
      const FieldValue value = glyphs.at(row);
      if (value.size() != character.size()) continue;
      folded_into(value, glyph);
      if (glyph == character) hits.add_if_open(row, MatchKind::Character);
    }
  }
}

// Whether a syllable sounds like the query's, for each syllable met, looked up by a view.
struct SyllableHash {
  using is_transparent = void;
  std::size_t operator()(std::u16string_view syllable) const noexcept {
    return std::hash<std::u16string_view>{}(syllable);
  }
};
using SyllablesAlike = std::unordered_map<std::u16string, bool, SyllableHash, std::equal_to<>>;

// The reading kinds of a query of Latin letters and digits: which one a row's reading matches.
class ReadingMatcher {
 public:
  ReadingMatcher(std::u16string_view text, bool pattern, const SimilarSounds& sounds)
      : text_(text), pattern_(pattern), sounds_(sounds) {
    const auto [syllable, tone] = syllable_and_tone(text);
    syllable_ = syllable;
    tone_ = tone;
    folded_syllable_ = sounds.folded(syllable);
  }

  // `reading` folded; `alike` remembers the syllables met so far.
  std::optional<MatchKind> kind_of(std::u16string_view reading, SyllablesAlike& alike) const {
    if (pattern_) {
      if (fits_pattern(text_, reading)) return MatchKind::Reading;
      return std::nullopt;
    }
    if (reading == text_) return MatchKind::Reading;
    const auto [row_syllable, row_tone] = syllable_and_tone(reading);
    if (row_syllable == syllable_) return MatchKind::OtherTone;
    if (sounds_.empty() || syllable_.empty() || !(tone_.empty() || row_tone == tone_)) {
      return std::nullopt;
    }
    auto known = alike.find(row_syllable);
    if (known == alike.end()) {
      known = alike.emplace(row_syllable, sounds_.folded(row_syllable) == folded_syllable_).first;
    }
    if (known->second) return MatchKind::SimilarSound;
    return std::nullopt;
  }

 private:
  std::u16string_view text_;
  bool pattern_;
  const SimilarSounds& sounds_;
  std::u16string_view syllable_;
  std::u16string_view tone_;
  std::u16string folded_syllable_;
};

// One pass over the rows not taken yet: each takes the kind its reading matches (with
// `readings`), else Notes when its notes hold the text (with `notes`). The rows are split into
// parts marked at once, on threads, then added in table order.
void search_rows(const ReadingMatcher* readings, const FoldedFinder* notes, Collector& hits) {
  const Store& store = hits.store();
  const std::array<const dictionary::Column*, 3> note_columns = {
      &store.column(Field::Notes), &store.column(Field::Examples), &store.column(Field::Sources)};
  const dictionary::Column& reading_column = store.column(Field::Reading);
  const auto mark_rows = [&](std::size_t begin, std::size_t end, std::vector<unsigned char>& marks) {
    SyllablesAlike alike;
    std::u16string reading;
    // The rows of a page of the file lie back to front, which the processor's own fetching
    // ahead does not foresee: the notes of a row a few rows on are fetched while this one is
    // compared (three times faster on 100,000 rows).
    constexpr std::size_t kAhead = 4;
    constexpr std::size_t kCacheLine = 64;
    for (std::size_t row = begin; row < end; ++row) {
      if (notes != nullptr && row + kAhead < end) {
        for (const dictionary::Column* column : note_columns) {
          const FieldValue later = column->at(row + kAhead);
          for (std::size_t byte = 0; byte < 2 * later.size(); byte += kCacheLine) {
            __builtin_prefetch(later.unit_bytes() + byte);
          }
        }
      }
      if (hits.taken(row)) continue;
      std::optional<MatchKind> kind;
      if (readings != nullptr) {
        const FieldValue value = reading_column.at(row);
        if (!value.is_null()) {
          folded_into(value, reading);
          kind = readings->kind_of(reading, alike);
        }
      }
      if (!kind && notes != nullptr &&
          std::any_of(note_columns.begin(), note_columns.end(),
                      [&](const auto* column) { return notes->found_in(column->at(row)); })) {
        kind = MatchKind::Notes;
      }
      // Each row's kind, plus one; 0 for none.
      if (kind) marks[row] = static_cast<unsigned char>(static_cast<unsigned>(*kind) + 1);
    }
  };
  const std::size_t rows = store.row_count();
  std::vector<unsigned char> marks(rows, 0);
#ifdef VELKARO_BYTES_ONLY
  mark_rows(0, rows, marks);  // no threads there: the rows in one part
#else
  // Eight parts from 100,000 rows on: the notes' scan, most of a search there, ends sooner.
  constexpr std::size_t kRowsPerPart = 12'500;
  constexpr std::size_t kMaxParts = 8;
  const std::size_t parts = piece_count(rows, kRowsPerPart, kMaxParts);
  // Marking rows cannot fail: the parts' Status is always Done.
  static_cast<void>(run_pieces(parts, [&](std::size_t part, const PiecesProgress&) -> Status {
    mark_rows(rows * part / parts, rows * (part + 1) / parts, marks);
    return Done{};
  }));
#endif
  for (std::size_t row = 0; row < rows; ++row) {
    if (marks[row] != 0) hits.add_if_open(row, static_cast<MatchKind>(marks[row] - 1));
  }
}

void search_strokes(const StrokeQuery& strokes, Collector& hits) {
  const Store& store = hits.store();
  const MatchKind kind = strokes.radical ? MatchKind::Radical : MatchKind::TotalStrokes;
  for (std::size_t row = 0; row < store.row_count(); ++row) hits.add_if_open(row, kind);
  if (strokes.radical && !strokes.remaining_strokes) {
    std::vector<Hit>& group = hits.group(MatchKind::Radical);
    std::vector<std::pair<int, Hit>> ordered;
    ordered.reserve(group.size());
    for (Hit& hit : group) {
      const int remaining = remaining_strokes_under(hit.glyph, *strokes.radical);
      ordered.emplace_back(remaining, std::move(hit));
    }
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (std::size_t i = 0; i < ordered.size(); ++i) group[i] = std::move(ordered[i].second);
  }
}

}  // namespace

std::u16string first_line(FieldValue notes) {
  std::size_t end = 0;
  while (end < notes.size() && notes.unit(end) != u'#' && notes.unit(end) != u'\r' &&
         notes.unit(end) != u'\n') {
    ++end;
  }
  std::u16string line(end, u'\0');
  for (std::size_t i = 0; i < end; ++i) line[i] = notes.unit(i);
  return line;
}

Hit hit_at(const Store& store, std::size_t row, MatchKind kind) {
  return Hit{row, store.column(Field::Glyph).at(row).to_u16string(),
             store.column(Field::Reading).at(row).to_u16string(),
             first_line(store.column(Field::Notes).at(row)), kind};
}

std::u16string_view match_label(MatchKind kind) noexcept {
  constexpr std::array<std::u16string_view, kKindCount> labels = {
      u"字形", u"读音", u"其他声调", u"近音", u"释义", u"部首", u"笔画"};
  return labels[static_cast<std::size_t>(kind)];
}

std::string_view match_name(MatchKind kind) noexcept {
  constexpr std::array<std::string_view, kKindCount> names = {
      "character", "reading", "other-tone", "similar-sound", "notes", "radical", "total-strokes"};
  return names[static_cast<std::size_t>(kind)];
}

std::u16string forgiving_form(std::u16string_view text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && is_space(text[begin])) ++begin;
  while (end > begin && is_space(text[end - 1])) --end;
  std::u16string form;
  form.reserve(end - begin);
  for (std::size_t i = begin; i < end; ++i) form += folded(text[i]);
  return form;
}

std::vector<HitGroup> search(const Store& store, const Query& query, const SimilarSounds& sounds) {
  const std::u16string text = forgiving_form(query.text);
  Collector hits(store, query.strokes);
  if (text.empty()) {
    if (!query.strokes.empty()) search_strokes(query.strokes, hits);
    return std::move(hits).groups();
  }
  const QueryShape shape = shape_of(text);
  if (shape.characters) search_characters(text, shape.pattern, hits);
  std::optional<ReadingMatcher> readings;
  if (shape.reading) readings.emplace(text, shape.pattern, sounds);
  std::optional<FoldedFinder> notes;
  if (!shape.pattern) notes.emplace(text);
  if (readings || notes) {
    search_rows(readings ? &*readings : nullptr, notes ? &*notes : nullptr, hits);
  }
  return std::move(hits).groups();
}

Result<int> radical_number(std::u16string_view text) {
  const std::u16string form = forgiving_form(text);
  if (!form.empty() && std::all_of(form.begin(), form.end(), is_digit)) {
    int number = 0;
    const std::string digits = to_utf8(form);
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    if (error == std::errc{} && end == digits.data() + digits.size() && number >= 1 &&
        number <= 214) {
      return number;
    }
    return Error{ErrorCode::InvalidInput,
                 "radical " + digits + ": the radicals are numbered from 1 to 214"};
  }
  if (const std::optional<char32_t> character = single_character(form)) {
    for (const RadicalForm& radical : radical_forms()) {
      if (radical.kangxi == *character || radical.unified == *character) return radical.radical;
    }
  }
  return Error{ErrorCode::InvalidInput,
               "radical \"" + to_utf8(text) +
                   "\": neither a number from 1 to 214 nor the character of a radical"};
}

}  // namespace velkaro::lookup
