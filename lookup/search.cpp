// SPDX-License-Identifier: GPL-3.0-or-later
#include "lookup/search.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <limits>
#include <span>
#include <type_traits>
#include <string>
#include <unordered_map>
#include <utility>

#include "base/parts.h"
#include "base/utf8.h"
#include "dictionary/field_value.h"
#include "lookup/strokes.h"

namespace velkaro::lookup {
namespace {

using dictionary::Field;
using dictionary::FieldValue;
using dictionary::Store;

constexpr std::size_t kKindCount = 7;

constexpr bool is_space(char16_t unit) noexcept {
  return unit == u' ' || unit == u'\t' || unit == u'\n' || unit == u'\r' || unit == u'\u3000';
}
constexpr bool is_digit(char16_t unit) noexcept { return unit >= u'0' && unit <= u'9'; }
// A Latin letter, with or without diacritics (Basic Latin, Latin-1, Latin Extended A and B,
// Latin Extended Additional).
constexpr bool is_latin_letter(char16_t unit) noexcept {
  return (unit >= u'A' && unit <= u'Z') || (unit >= u'a' && unit <= u'z') ||
         (unit >= u'\u00C0' && unit <= u'\u024F' && unit != u'\u00D7' && unit != u'\u00F7') ||
         (unit >= u'\u1E00' && unit <= u'\u1EFF');
}
constexpr bool is_wildcard(char16_t unit) noexcept { return unit == u'?' || unit == u'*'; }

// The code point at `text[at]`, and how many units it takes.
std::pair<char32_t, std::size_t> code_point_at(std::u16string_view text, std::size_t at) noexcept {
  const char16_t first = text[at];
  if (is_high_surrogate(first) && at + 1 < text.size() && is_low_surrogate(text[at + 1])) {
    return {0x10000 + ((char32_t{first} - 0xD800) << 10) + (char32_t{text[at + 1]} - 0xDC00), 2};
  }
  return {first, 1};
}

// The one code point of `glyph`, or nothing when it holds none or several.
std::optional<char32_t> single_character(std::u16string_view glyph) noexcept {
  if (glyph.empty()) return std::nullopt;
  const auto [code, units] = code_point_at(glyph, 0);
  if (units != glyph.size()) return std::nullopt;
  return code;
}

// A unit as the search compares it: a full-width form of ASCII as the ASCII character (as NFKC
// takes it), the ideographic space as a space, upper-cased.
char16_t folded(char16_t unit) noexcept {
  if (unit >= u'\uFF01' && unit <= u'\uFF5E') return dictionary::upper_case(static_cast<char16_t>(unit - 0xFEE0));
  if (unit == u'\u3000') return u' ';
  return dictionary::upper_case(unit);
}

// `value`'s units folded into `out` (reused, so that a scan allocates once).
void folded_into(FieldValue value, std::u16string& out) {
  out.resize(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) out[i] = folded(value.unit(i));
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
      if (first_count_ == first_units_.size()) {
        first_count_ = 0;
        break;
      }
      const auto first = static_cast<std::uint16_t>(unit);
      first_units_[first_count_++] = Block{first, first, first, first, first, first, first, first};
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
  using Block = std::uint16_t __attribute__((vector_size(2 * kBlock)));

  // True when one of the kBlock units at `bytes` folds to the text's first unit.
  bool block_may_hold_first(const unsigned char* bytes) const noexcept {
    Block units;
    std::memcpy(&units, bytes, sizeof units);
    Block hits = reinterpret_cast<Block>(units == first_units_[0]);
    for (std::size_t i = 1; i < first_count_; ++i) {
      hits |= reinterpret_cast<Block>(units == first_units_[i]);
    }
    std::uint64_t halves[2];
    std::memcpy(halves, &hits, sizeof halves);
    return (halves[0] | halves[1]) != 0;
  }

  bool may_be_first(char16_t unit) const noexcept {
    if (first_count_ == 0) return true;
    for (std::size_t i = 0; i < first_count_; ++i) {
      if (unit == first_units_[i][0]) return true;
    }
    return false;
  }

  bool stands_at(FieldValue value, std::size_t at) const noexcept {
    for (std::size_t i = 0; i < needle_.size(); ++i) {
      if (folded(value.unit(at + i)) != needle_[i]) return false;
    }
    return true;
  }

  std::u16string_view needle_;
  std::array<Block, 8> first_units_{};  // each unit that folds to the first, in every lane
  std::size_t first_count_ = 0;          // 0: compare at every place
};

// The syllable of an upper-cased reading and its tone: the digits at its end.
std::pair<std::u16string_view, std::u16string_view> syllable_and_tone(std::u16string_view reading) {
  std::size_t end = reading.size();
  while (end > 0 && is_digit(reading[end - 1])) --end;
  return {reading.substr(0, end), reading.substr(end)};
}

// The first line of 形音义: up to its first "#" (the dictionary's line break) or line end.
std::u16string first_line(FieldValue notes) {
  std::u16string line;
  for (std::size_t i = 0; i < notes.size(); ++i) {
    const char16_t unit = notes.unit(i);
    if (unit == u'#' || unit == u'\r' || unit == u'\n') break;
    line += unit;
  }
  return line;
}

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
    groups_[static_cast<std::size_t>(kind)].push_back(
        Hit{row, std::move(glyph), store_.column(Field::Reading).at(row).to_u16string(),
            first_line(store_.column(Field::Notes).at(row)), kind});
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

// The query's characters (spaces left out, each once), in its order.
std::vector<std::u16string> characters_of(std::u16string_view text) {
  std::vector<std::u16string> characters;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t units = code_point_at(text, at).second;
    std::u16string character(text.substr(at, units));
    at += units;
    if (character.size() == 1 && is_space(character[0])) continue;
    if (std::find(characters.begin(), characters.end(), character) == characters.end()) {
      characters.push_back(std::move(character));
    }
  }
  return characters;
}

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

// A mark for each row, 0 for none, from mark(begin, end, marks), which marks the rows from
// begin to end: the rows split into parts marked at once, on threads.
template <class Mark>
std::vector<unsigned char> marks_in_parts(std::size_t rows, const Mark& mark) {
  constexpr std::size_t kRowsPerPart = 25'000;
  constexpr std::size_t kMaxParts = 8;
  std::vector<unsigned char> marks(rows, 0);
  const std::size_t parts = part_count(rows, kRowsPerPart, kMaxParts);
  run_parts(parts, [&](std::size_t part) {
    mark(rows * part / parts, rows * (part + 1) / parts, marks);
  });
  return marks;
}

void search_readings(std::u16string_view text, bool pattern, const SimilarSounds& sounds,
                     Collector& hits) {
  const Store& store = hits.store();
  const dictionary::Column& readings = store.column(Field::Reading);
  // Not a structured binding: the lambda below captures them.
  const std::pair<std::u16string_view, std::u16string_view> split = syllable_and_tone(text);
  const std::u16string_view syllable = split.first;
  const std::u16string_view tone = split.second;
  const std::u16string folded_syllable = sounds.folded(syllable);
  const auto kind_of = [&](std::u16string_view reading,
                           std::unordered_map<std::u16string, bool>& alike)
      -> std::optional<MatchKind> {
    if (pattern) {
      if (fits_pattern(text, reading)) return MatchKind::Reading;
      return std::nullopt;
    }
    if (reading == text) return MatchKind::Reading;
    const auto [row_syllable, row_tone] = syllable_and_tone(reading);
    if (row_syllable == syllable) return MatchKind::OtherTone;
    if (sounds.empty() || !(tone.empty() || row_tone == tone)) return std::nullopt;
    auto [known, added] = alike.try_emplace(std::u16string(row_syllable), false);
    if (added) known->second = sounds.folded(row_syllable) == folded_syllable;
    if (known->second) return MatchKind::SimilarSound;
    return std::nullopt;
  };
  // Each row's kind, plus one; 0 for none.
  const std::vector<unsigned char> kinds = marks_in_parts(
      store.row_count(), [&](std::size_t begin, std::size_t end, std::vector<unsigned char>& marks) {
        // Whether a syllable sounds like the query's, for each syllable met.
        std::unordered_map<std::u16string, bool> alike;
        std::u16string reading;
        for (std::size_t row = begin; row < end; ++row) {
          const FieldValue value = readings.at(row);
          if (value.is_null()) continue;
          folded_into(value, reading);
          if (const std::optional<MatchKind> kind = kind_of(reading, alike)) {
            marks[row] = static_cast<unsigned char>(static_cast<unsigned>(*kind) + 1);
          }
        }
      });
  for (std::size_t row = 0; row < kinds.size(); ++row) {
    if (kinds[row] != 0) hits.add_if_open(row, static_cast<MatchKind>(kinds[row] - 1));
  }
}

void search_notes(std::u16string_view text, Collector& hits) {
  const Store& store = hits.store();
  const FoldedFinder finder(text);
  const std::array<const dictionary::Column*, 3> columns = {&store.column(Field::Notes),
                                                            &store.column(Field::Examples),
                                                            &store.column(Field::Sources)};
  const std::vector<unsigned char> found = marks_in_parts(
      store.row_count(), [&](std::size_t begin, std::size_t end, std::vector<unsigned char>& marks) {
        // The rows of a page of the file lie back to front, which the processor's own fetching
        // ahead does not foresee: the notes of a row a few rows on are fetched while this one
        // is compared (three times faster on 100,000 rows).
        constexpr std::size_t kAhead = 4;
        constexpr std::size_t kCacheLine = 64;
        for (std::size_t row = begin; row < end; ++row) {
          if (row + kAhead < end) {
            for (const dictionary::Column* column : columns) {
              const FieldValue later = column->at(row + kAhead);
              for (std::size_t byte = 0; byte < 2 * later.size(); byte += kCacheLine) {
                __builtin_prefetch(later.unit_bytes() + byte);
              }
            }
          }
          if (hits.taken(row)) continue;
          marks[row] = std::any_of(columns.begin(), columns.end(), [&](const auto* column) {
            return finder.found_in(column->at(row));
          });
        }
      });
  for (std::size_t row = 0; row < found.size(); ++row) {
    if (found[row] != 0) hits.add_if_open(row, MatchKind::Notes);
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
  const bool pattern = std::any_of(text.begin(), text.end(), is_wildcard);
  const bool latin = std::any_of(text.begin(), text.end(),
                                 [](char16_t unit) { return is_latin_letter(unit) || is_digit(unit); });
  const bool reading = latin && std::all_of(text.begin(), text.end(), [](char16_t unit) {
    return is_latin_letter(unit) || is_digit(unit) || is_wildcard(unit);
  });
  if (!latin) search_characters(text, pattern, hits);
  if (reading) search_readings(text, pattern, sounds, hits);
  if (!pattern) search_notes(text, hits);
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
