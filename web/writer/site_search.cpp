// SPDX-License-Identifier: GPL-3.0-or-later
#include "web/writer/site_search.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <iterator>
#include <limits>
#include <map>
#include <set>
#include <span>
#include <string_view>
#include <unordered_set>

#include "base/split_work.h"
#include "dictionary/field_value.h"
#include "lookup/search.h"
#include "lookup/search_index.h"
#include "lookup/search_text.h"
#include "base/json.h"

namespace velkaro::tools {
namespace {

using dictionary::Field;
using dictionary::Store;

constexpr bool is_ascii_letter(char16_t unit) noexcept {
  return (unit >= u'A' && unit <= u'Z') || (unit >= u'a' && unit <= u'z');
}
constexpr bool is_full_width_letter(char16_t unit) noexcept {
  return (unit >= u'\uFF21' && unit <= u'\uFF3A') || (unit >= u'\uFF41' && unit <= u'\uFF5A');
}

// The queries worth an answer: each reading and each character in the search's forgiving form,
// each reading without its tone digits, and each word of Latin letters (two or more) of the notes.
std::vector<std::u16string> likely_queries(const Store& store) {
  std::unordered_set<std::u16string> queries;
  const auto add = [&](std::u16string_view text) {
    std::u16string form = lookup::forgiving_form(text);
    if (!form.empty()) queries.insert(std::move(form));
  };
  for (std::size_t row = 0; row < store.row_count(); ++row) {
    const dictionary::FieldValue glyph = store.column(Field::Glyph).at(row);
    if (!glyph.is_null()) add(glyph.to_u16string());
    const dictionary::FieldValue reading = store.column(Field::Reading).at(row);
    if (!reading.is_null()) {
      std::u16string text = reading.to_u16string();
      add(text);
      std::u16string form = lookup::forgiving_form(text);
      while (!form.empty() && form.back() >= u'0' && form.back() <= u'9') form.pop_back();
      add(form);
    }
    for (const Field field : {Field::Notes, Field::Examples, Field::Sources}) {
      const dictionary::FieldValue notes = store.column(field).at(row);
      if (notes.is_null()) continue;
      const std::u16string text = notes.to_u16string();
      for (std::size_t at = 0; at < text.size();) {
        std::size_t end = at;
        while (end < text.size() &&
               (is_ascii_letter(text[end]) || is_full_width_letter(text[end]))) {
          ++end;
        }
        if (end - at >= 2) add(std::u16string_view(text).substr(at, end - at));
        at = end == at ? at + 1 : end;
      }
    }
  }
  std::vector<std::u16string> sorted(queries.begin(), queries.end());
  std::sort(sorted.begin(), sorted.end());
  return sorted;
}

// The rows of a group as the answer files write them (site_search.h).
void append_rows(std::string& out, std::span<const std::uint32_t> rows) {
  constexpr std::string_view kDigits =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::int64_t previous = 0;
  for (const std::uint32_t row : rows) {
    const std::int64_t step = std::int64_t{row} - previous;
    previous = row;
    auto value = static_cast<std::uint64_t>(step >= 0 ? 2 * step : -2 * step - 1);
    for (; value >= 32; value >>= 5) out += kDigits[32 + (value & 31)];
    out += kDigits[value];
  }
}

// What the answers are made of: the search's groups from the index, and each reading key's own
// rows (its group of kind Reading), by which a group of other tones or similar sounds is
// written as the keys whose rows it takes.
class AnswerWriter {
 public:
  AnswerWriter(const Store& store, const std::vector<std::u16string>& keys,
               const lookup::SearchIndex& index)
      : keys_(keys),
        index_(index),
        reading_rows_(keys.size()),
        character_rows_(keys.size()),
        key_of_row_(store.row_count()) {
    for_each_key([&](std::size_t key) {
      for (lookup::RowGroup& group : index_.answer(key)) {
        if (group.kind == lookup::MatchKind::Reading) reading_rows_[key] = std::move(group.rows);
        if (group.kind == lookup::MatchKind::Character)
          character_rows_[key] = std::move(group.rows);
      }
    });
    const dictionary::Column& readings = store.column(Field::Reading);
    for (std::size_t row = 0; row < key_of_row_.size(); ++row) {
      const std::u16string key = lookup::forgiving_form(readings.at(row).to_u16string());
      const auto found = std::lower_bound(keys.begin(), keys.end(), key);
      key_of_row_[row] = found != keys.end() && *found == key
                             ? static_cast<std::uint32_t>(found - keys.begin())
                             : kNoKey;
    }
  }

  // Calls write(key) for every key, the keys taken in turn by parts on threads.
  template <class Write>
  void for_each_key(Write write) const {
    std::atomic<std::size_t> next{0};
    const Status done = run_pieces(
        piece_count(keys_.size(), 64, 64), [&](std::size_t, const PiecesProgress&) -> Status {
          for (std::size_t key = next++; key < keys_.size(); key = next++) write(key);
          return Done{};
        });
    (void)done;  // the parts cannot fail
  }

  // The texts that a pattern is fitted to (site_search.h): every reading and character of a
  // row that has a character, folded as the search compares them; the rows written out are
  // marked in `named`.
  std::string patterns_json(const Store& store, std::vector<std::atomic<bool>>& named) const {
    std::map<std::u16string, std::vector<std::uint32_t>> readings;
    std::map<std::u16string, std::vector<std::uint32_t>> glyphs;
    std::u16string folded;
    for (std::size_t row = 0; row < store.row_count(); ++row) {
      const dictionary::FieldValue glyph = store.column(Field::Glyph).at(row);
      if (!dictionary::is_non_empty(glyph)) continue;
      lookup::search_text::folded_into(glyph, folded);
      glyphs[folded].push_back(static_cast<std::uint32_t>(row));
      const dictionary::FieldValue reading = store.column(Field::Reading).at(row);
      if (reading.is_null()) continue;
      lookup::search_text::folded_into(reading, folded);
      readings[folded].push_back(static_cast<std::uint32_t>(row));
    }
    std::string out = "{\"readings\":[";
    std::string written_out = "],\"readingRows\":[";
    for (const auto& [text, rows] : readings) {
      if (has_group(text, rows, reading_rows_)) {
        if (out.back() != '[') out += ',';
        append_json_string(out, text);
      } else {
        append_text_and_rows(written_out, text, rows, named);
      }
    }
    out += written_out + "],\"glyphs\":\"";
    written_out = "\",\"glyphRows\":[";
    std::vector<std::uint32_t> code_points;
    for (const auto& [text, rows] : glyphs) {
      const auto [code, units] = lookup::search_text::code_point_at(text, 0);
      if (units == text.size() && has_group(text, rows, character_rows_)) {
        code_points.push_back(static_cast<std::uint32_t>(code));
      } else {
        append_text_and_rows(written_out, text, rows, named);
      }
    }
    append_rows(out, code_points);
    return out + written_out + "]}";
  }

  // The answer's JSON ("" when the search finds nothing); the rows it names are marked in
  // `named`.
  std::string answer_json(std::size_t key, std::vector<std::atomic<bool>>& named) const {
    const std::vector<lookup::RowGroup> groups = index_.answer(key);
    if (groups.empty()) return {};
    std::string out = "[";
    std::vector<std::uint32_t> earlier;  // the rows of the groups before, in table order
    for (const lookup::RowGroup& group : groups) {
      if (out.size() > 1) out += ',';
      out += "[\"";
      out += lookup::match_name(group.kind);
      out += "\"," + std::to_string(group.rows.size()) + ",";
      const std::size_t shown = group.kind == lookup::MatchKind::Notes
                                    ? std::min(group.rows.size(), kShownNoteHits)
                                    : group.rows.size();
      const std::span<const std::uint32_t> rows(group.rows.data(), shown);
      std::string written = "\"";
      append_rows(written, rows);
      written += '"';
      if (group.kind == lookup::MatchKind::OtherTone ||
          group.kind == lookup::MatchKind::SimilarSound) {
        if (std::string keys = keys_json(group.rows, earlier);
            !keys.empty() && keys.size() < written.size()) {
          written = std::move(keys);
        }
      }
      out += written + ']';
      for (const std::uint32_t row : rows) named[row].store(true, std::memory_order_relaxed);
      std::vector<std::uint32_t> before;
      std::merge(earlier.begin(), earlier.end(), rows.begin(), rows.end(),
                 std::back_inserter(before));
      earlier = std::move(before);
    }
    out += ']';
    return out;
  }

 private:
  static constexpr std::uint32_t kNoKey = std::numeric_limits<std::uint32_t>::max();

  // True when `text` is a key whose group in `groups` holds exactly `rows`.
  bool has_group(const std::u16string& text, const std::vector<std::uint32_t>& rows,
                 const std::vector<std::vector<std::uint32_t>>& groups) const {
    const auto found = std::lower_bound(keys_.begin(), keys_.end(), text);
    return found != keys_.end() && *found == text && groups[found - keys_.begin()] == rows;
  }

  static void append_text_and_rows(std::string& out, const std::u16string& text,
                                   const std::vector<std::uint32_t>& rows,
                                   std::vector<std::atomic<bool>>& named) {
    for (const std::uint32_t row : rows) named[row] = true;
    if (out.back() != '[') out += ',';
    out += '[';
    append_json_string(out, text);
    out += ",\"";
    append_rows(out, rows);
    out += "\"]";
  }

  // `rows` (in table order) as the JSON list of the reading keys whose own rows, less `earlier`,
  // they are exactly; "" when no such keys give them.
  std::string keys_json(const std::vector<std::uint32_t>& rows,
                        const std::vector<std::uint32_t>& earlier) const {
    std::vector<std::uint32_t> keys;
    for (const std::uint32_t row : rows) {
      if (key_of_row_[row] == kNoKey) return {};
      keys.push_back(key_of_row_[row]);
    }
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    std::vector<std::uint32_t> taken;
    for (const std::uint32_t key : keys) {
      taken.insert(taken.end(), reading_rows_[key].begin(), reading_rows_[key].end());
    }
    std::sort(taken.begin(), taken.end());
    std::vector<std::uint32_t> left;
    std::set_difference(taken.begin(), taken.end(), earlier.begin(), earlier.end(),
                        std::back_inserter(left));
    if (left != rows) return {};
    std::string out = "[";
    for (const std::uint32_t key : keys) {
      if (out.size() > 1) out += ',';
      append_json_string(out, keys_[key]);
    }
    return out + ']';
  }

  const std::vector<std::u16string>& keys_;
  const lookup::SearchIndex& index_;
  std::vector<std::vector<std::uint32_t>> reading_rows_;
  std::vector<std::vector<std::uint32_t>> character_rows_;
  std::vector<std::uint32_t> key_of_row_;
};

}  // namespace

void put_upper_case_map(std::string& out, const std::set<char16_t>& key_units) {
  out += '{';
  bool first = true;
  for (char32_t u = 0; u <= 0xFFFF; ++u) {
    const char16_t unit = static_cast<char16_t>(u);
    const char16_t upper = dictionary::upper_case(unit);
    if (upper == unit || (!key_units.contains(unit) && !key_units.contains(upper))) continue;
    if (!first) out += ',';
    first = false;
    append_json_string(out, std::u16string_view(&unit, 1));
    out += ':';
    append_json_string(out, std::u16string_view(&upper, 1));
  }
  out += '}';
}

SiteSearch site_search(const Store& store, const lookup::SimilarSounds& sounds) {
  const std::vector<std::u16string> queries = likely_queries(store);
  SiteSearch site;
  site.answers.resize(queries.size());
  std::vector<std::atomic<bool>> named(store.row_count());
  // One pass over the store for all the queries; the answers are then made from its index.
  const lookup::SearchIndex index(store, queries, sounds);
  const AnswerWriter writer(store, queries, index);
  writer.for_each_key([&](std::size_t key) {
    if (std::string json = writer.answer_json(key, named); !json.empty()) {
      site.answers[key] = SearchAnswer{queries[key], std::move(json)};
    }
  });
  site.patterns = writer.patterns_json(store, named);
  std::erase_if(site.answers, [](const SearchAnswer& answer) { return answer.json.empty(); });

  std::string file;
  for (std::size_t row = 0; row < store.row_count(); ++row) {
    std::string drawn = "[]";
    if (named[row]) {
      drawn.clear();
      append_hit_row(drawn, lookup::hit_at(store, row, lookup::MatchKind::Character));
    }
    if (!file.empty() && file.size() + 1 + drawn.size() + 2 > kRowFileBytes) {
      site.row_files.push_back(file + "]\n");
      file.clear();
    }
    if (file.empty()) {
      site.row_file_starts.push_back(row);
      file = "[";
    } else {
      file += ',';
    }
    file += drawn;
  }
  if (!file.empty()) site.row_files.push_back(file + "]\n");
  return site;
}

std::string search_settings(const SiteSearch& search,
                            const std::vector<std::u16string>& first_keys) {
  std::string out = "{\"rowFiles\":[";
  for (std::size_t i = 0; i < search.row_file_starts.size(); ++i) {
    if (i != 0) out += ',';
    out += std::to_string(search.row_file_starts[i]);
  }
  out += "],\"files\":[";
  for (std::size_t i = 0; i < first_keys.size(); ++i) {
    if (i != 0) out += ',';
    append_json_string(out, first_keys[i]);
  }
  out += "],\"upper\":";
  std::set<char16_t> key_units;
  for (const SearchAnswer& answer : search.answers) {
    key_units.insert(answer.key.begin(), answer.key.end());
  }
  put_upper_case_map(out, key_units);
  out += ",\"labels\":{";
  constexpr std::array kKinds = {lookup::MatchKind::Character, lookup::MatchKind::Reading,
                                 lookup::MatchKind::OtherTone,  lookup::MatchKind::SimilarSound,
                                 lookup::MatchKind::Notes,      lookup::MatchKind::Radical,
                                 lookup::MatchKind::TotalStrokes};
  for (const lookup::MatchKind kind : kKinds) {
    if (out.back() != '{') out += ',';
    out += '"';
    out += lookup::match_name(kind);
    out += "\":";
    append_json_string(out, lookup::match_label(kind));
  }
  out += "}}";
  return out;
}

}  // namespace velkaro::tools
