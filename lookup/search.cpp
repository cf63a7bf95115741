// SPDX-License-Identifier: GPL-3.0-or-later
#include "lookup/search.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>
#include <span>
#include <type_traits>
#include <string>
#include <unordered_map>
#include <utility>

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
constexpr bool is_upper_latin(char16_t unit) noexcept { return unit >= u'A' && unit <= u'Z'; }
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

// `value`'s units upper-cased into `out` (reused, so that a scan allocates once).
void upper_cased_into(FieldValue value, std::u16string& out) {
  out.resize(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) out[i] = dictionary::upper_case(value.unit(i));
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

// True when `value` holds `needle` (upper-cased) with its own units upper-cased.
bool contains_upper_cased(FieldValue value, std::u16string_view needle) noexcept {
  const std::size_t size = value.size();
  if (needle.empty() || size < needle.size()) return false;
  const char16_t first = needle.front();
  for (std::size_t at = 0; at + needle.size() <= size; ++at) {
    if (dictionary::upper_case(value.unit(at)) != first) continue;
    std::size_t i = 1;
    while (i < needle.size() && dictionary::upper_case(value.unit(at + i)) == needle[i]) ++i;
    if (i == needle.size()) return true;
  }
  return false;
}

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

// True when the character `glyph` has what `query` asks for.
bool has_strokes(std::u16string_view glyph, const StrokeQuery& query) {
  const std::optional<char32_t> character = single_character(glyph);
  if (!character) return false;
  if (query.radical) {
    const auto values = values_for(radical_strokes(), *character);
    const bool fits = std::any_of(values.begin(), values.end(), [&](const RadicalStrokes& value) {
      return value.radical == *query.radical &&
             (!query.remaining_strokes || value.remaining_strokes == *query.remaining_strokes);
    });
    if (!fits) return false;
  }
  if (query.total_strokes) {
    const auto values = values_for(total_strokes(), *character);
    const bool fits = std::any_of(values.begin(), values.end(), [&](const TotalStrokeCount& value) {
      return value.strokes == *query.total_strokes;
    });
    if (!fits) return false;
  }
  return true;
}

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

  const Store& store() const noexcept { return store_; }

  // The row's 字形 when it may be a hit: not Null, not "", not taken, with the strokes asked.
  std::optional<std::u16string> open_glyph(std::size_t row) {
    if (taken_[row]) return std::nullopt;
    const FieldValue glyph = store_.column(Field::Glyph).at(row);
    if (!dictionary::is_non_empty(glyph)) return std::nullopt;
    std::u16string text = glyph.to_u16string();
    if (!strokes_.empty() && !has_strokes(text, strokes_)) return std::nullopt;
    return text;
  }

  void add(std::size_t row, std::u16string glyph, MatchKind kind) {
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
  const StrokeQuery& strokes_;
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
  if (pattern) {
    for (std::size_t row = 0; row < store.row_count(); ++row) {
      std::optional<std::u16string> glyph = hits.open_glyph(row);
      if (glyph && fits_pattern(text, *glyph)) hits.add(row, std::move(*glyph), MatchKind::Character);
    }
    return;
  }
  const std::vector<std::u16string> characters = characters_of(text);
  for (const std::u16string& character : characters) {
    for (std::size_t row = 0; row < store.row_count(); ++row) {
      if (!dictionary::equals(character, glyphs.at(row))) continue;
      std::optional<std::u16string> glyph = hits.open_glyph(row);
      if (glyph) hits.add(row, std::move(*glyph), MatchKind::Character);
    }
  }
}

void search_readings(std::u16string_view text, bool pattern, const SimilarSounds& sounds,
                     Collector& hits) {
  const Store& store = hits.store();
  const dictionary::Column& readings = store.column(Field::Reading);
  const auto [syllable, tone] = syllable_and_tone(text);
  const std::u16string folded_syllable = sounds.folded(syllable);
  // Whether a syllable sounds like the query's, for each syllable met.
  std::unordered_map<std::u16string, bool> alike;
  std::u16string reading;
  for (std::size_t row = 0; row < store.row_count(); ++row) {
    const FieldValue value = readings.at(row);
    if (value.is_null()) continue;
    upper_cased_into(value, reading);
    std::optional<MatchKind> kind;
    if (pattern) {
      if (fits_pattern(text, reading)) kind = MatchKind::Reading;
    } else if (reading == text) {
      kind = MatchKind::Reading;
    } else {
      const auto [row_syllable, row_tone] = syllable_and_tone(reading);
      if (row_syllable == syllable) {
        kind = MatchKind::OtherTone;
      } else if (!sounds.empty() && (tone.empty() || row_tone == tone)) {
        auto [known, added] = alike.try_emplace(std::u16string(row_syllable), false);
        if (added) known->second = sounds.folded(row_syllable) == folded_syllable;
        if (known->second) kind = MatchKind::SimilarSound;
      }
    }
    if (!kind) continue;
    std::optional<std::u16string> glyph = hits.open_glyph(row);
    if (glyph) hits.add(row, std::move(*glyph), *kind);
  }
}

void search_notes(std::u16string_view text, Collector& hits) {
  const Store& store = hits.store();
  const std::array<const dictionary::Column*, 3> columns = {&store.column(Field::Notes),
                                                            &store.column(Field::Examples),
                                                            &store.column(Field::Sources)};
  for (std::size_t row = 0; row < store.row_count(); ++row) {
    const bool found = std::any_of(columns.begin(), columns.end(), [&](const auto* column) {
      return contains_upper_cased(column->at(row), text);
    });
    if (!found) continue;
    std::optional<std::u16string> glyph = hits.open_glyph(row);
    if (glyph) hits.add(row, std::move(*glyph), MatchKind::Notes);
  }
}

void search_strokes(const StrokeQuery& strokes, Collector& hits) {
  const Store& store = hits.store();
  const MatchKind kind = strokes.radical ? MatchKind::Radical : MatchKind::TotalStrokes;
  for (std::size_t row = 0; row < store.row_count(); ++row) {
    std::optional<std::u16string> glyph = hits.open_glyph(row);
    if (glyph) hits.add(row, std::move(*glyph), kind);
  }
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
  for (std::size_t i = begin; i < end; ++i) {
    char16_t unit = text[i];
    if (unit >= u'\uFF01' && unit <= u'\uFF5E') unit = static_cast<char16_t>(unit - 0xFEE0);
    if (unit == u'\u3000') unit = u' ';
    form += dictionary::upper_case(unit);
  }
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
                                 [](char16_t unit) { return is_upper_latin(unit) || is_digit(unit); });
  const bool reading = latin && std::all_of(text.begin(), text.end(), [](char16_t unit) {
    return is_upper_latin(unit) || is_digit(unit) || is_wildcard(unit);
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
