// SPDX-License-Identifier: GPL-3.0-or-later
#include "lookup/search_index.h"

#include <algorithm>
#include <array>
#include <functional>
#include <iterator>
#include <limits>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "base/split_work.h"
#include "dictionary/field_value.h"
#include "lookup/search_text.h"

namespace velkaro::lookup {
namespace {

using dictionary::Field;
using dictionary::FieldValue;
using dictionary::Store;
using namespace search_text;

constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();

struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::u16string_view text) const noexcept {
    return std::hash<std::u16string_view>{}(text);
  }
};
template <class Value>
using TextMap = std::unordered_map<std::u16string, Value, TextHash, std::equal_to<>>;

// Lists of rows, one per key, in one buffer.
struct RowLists {
  std::vector<std::size_t> starts{0};  // key k's rows are rows[starts[k]] up to rows[starts[k + 1]]
  std::vector<std::uint32_t> rows;

  std::span<const std::uint32_t> of(std::size_t key) const {
    return {rows.data() + starts[key], rows.data() + starts[key + 1]};
  }
};

// Finds many folded texts in the notes at once: an Aho–Corasick automaton over folded units.
class NoteFinder {
 public:
  explicit NoteFinder(const std::vector<std::u16string>& keys) : root_next_(0x10000, kRoot) {
    nodes_.push_back(Node{});
    std::vector<std::vector<std::pair<char16_t, std::uint32_t>>> children(1);
    for (std::size_t key = 0; key < keys.size(); ++key) {
      std::uint32_t node = kRoot;
      for (const char16_t unit : keys[key]) {
        std::uint32_t next = step(node, unit);
        if (next == kRoot || (node != kRoot && next == kNone)) {
          next = static_cast<std::uint32_t>(nodes_.size());
          nodes_.push_back(Node{});
          children.emplace_back();
          children[node].emplace_back(unit, next);
          if (node == kRoot) {
            root_next_[unit] = next;
          } else {
            next_[edge(node, unit)] = next;
          }
        }
        node = next;
      }
      nodes_[node].key = static_cast<std::uint32_t>(key);
    }
    // Each node's longest proper suffix in the trie, breadth first.
    std::vector<std::uint32_t> queue;
    for (const auto& [unit, child] : children[kRoot]) queue.push_back(child);
    for (std::size_t at = 0; at < queue.size(); ++at) {
      const std::uint32_t node = queue[at];
      for (const auto& [unit, child] : children[node]) {
        std::uint32_t fallback = nodes_[node].fail;
        while (fallback != kRoot && step(fallback, unit) == kNone) fallback = nodes_[fallback].fail;
        const std::uint32_t target = step(fallback, unit);
        nodes_[child].fail = target == kNone || target == child ? kRoot : target;
        const Node& suffix = nodes_[nodes_[child].fail];
        nodes_[child].output = suffix.key != kNone ? nodes_[child].fail : suffix.output;
        queue.push_back(child);
      }
    }
  }

  // Calls found(key) for each key that `value`'s folded units hold, once for each place.
  template <class Found>
  void find_in(FieldValue value, Found&& found) const {
    std::uint32_t node = kRoot;
    for (std::size_t i = 0; i < value.size(); ++i) {
      const char16_t unit = folded(value.unit(i));
      for (;;) {
        const std::uint32_t next = step(node, unit);
        if (next != kNone) {
          node = next;
          break;
        }
        node = nodes_[node].fail;
      }
      for (std::uint32_t at = nodes_[node].key != kNone ? node : nodes_[node].output; at != kNone;
           at = nodes_[at].output) {
        found(nodes_[at].key);
      }
    }
  }

 private:
  static constexpr std::uint32_t kRoot = 0;
  struct Node {
    std::uint32_t fail = kRoot;
    std::uint32_t output = kNone;  // the nearest suffix node that ends a key
    std::uint32_t key = kNone;     // the key that ends here
  };

  static std::uint64_t edge(std::uint32_t node, char16_t unit) noexcept {
    return std::uint64_t{node} << 16 | unit;
  }
  // The node after `unit`; from the root always one (the root itself when no key starts so),
  // from another node kNone when there is none.
  std::uint32_t step(std::uint32_t node, char16_t unit) const {
    if (node == kRoot) return root_next_[unit];
    const auto next = next_.find(edge(node, unit));
    return next == next_.end() ? kNone : next->second;
  }

  std::vector<Node> nodes_;
  std::vector<std::uint32_t> root_next_;
  std::unordered_map<std::uint64_t, std::uint32_t> next_;
};

// Rows of `from` that are not in `taken` (both in table order).
std::vector<std::uint32_t> rows_without(std::span<const std::uint32_t> from,
                                        std::vector<std::uint32_t> taken) {
  std::sort(taken.begin(), taken.end());
  std::vector<std::uint32_t> rows;
  std::set_difference(from.begin(), from.end(), taken.begin(), taken.end(),
                      std::back_inserter(rows));
  return rows;
}

}  // namespace

struct SearchIndex::Tables {
  // By folded 字形 of one character (one or two units): its rows.
  TextMap<std::vector<std::uint32_t>> glyph_rows;
  // The distinct folded readings, each with its syllable and rows.
  struct Reading {
    std::u16string text;
    std::uint32_t syllable;
    std::vector<std::uint32_t> rows;
  };
  std::vector<Reading> readings;
  TextMap<std::uint32_t> reading_ids;
  std::vector<std::uint32_t> reading_of_row;  // kNone for Null or no character
  // The distinct syllables, each with its rows; the rows of each syllable folded alike.
  std::vector<std::vector<std::uint32_t>> syllable_rows;
  TextMap<std::uint32_t> syllable_ids;
  std::vector<std::uint32_t> syllable_of_row;
  TextMap<std::vector<std::uint32_t>> alike_rows;
  // Per text: its key among the note texts (kNone for a pattern or an empty text), and the rows
  // whose notes hold each key.
  std::vector<std::uint32_t> note_key;
  RowLists note_rows;
};

SearchIndex::SearchIndex(const Store& store, std::span<const std::u16string> texts,
                         const SimilarSounds& sounds)
    : store_(store), sounds_(sounds) {
  auto tables = std::make_unique<Tables>();
  const std::size_t row_count = store.row_count();
  texts_.reserve(texts.size());
  for (const std::u16string& text : texts) texts_.push_back(forgiving_form(text));

  const dictionary::Column& glyphs = store.column(Field::Glyph);
  const dictionary::Column& readings = store.column(Field::Reading);
  tables->reading_of_row.assign(row_count, kNone);
  tables->syllable_of_row.assign(row_count, kNone);
  std::vector<char> open(row_count, 0);
  std::u16string folded_text;
  for (std::size_t r = 0; r < row_count; ++r) {
    const FieldValue glyph = glyphs.at(r);
    // A row without a character is never a hit.
    if (!dictionary::is_non_empty(glyph)) continue;
    open[r] = 1;
    const auto row = static_cast<std::uint32_t>(r);
    if (glyph.size() <= 2) {
      folded_into(glyph, folded_text);
      tables->glyph_rows[folded_text].push_back(row);
    }
    const FieldValue reading = readings.at(r);
    if (reading.is_null()) continue;
    folded_into(reading, folded_text);
    auto [known, added] = tables->reading_ids.try_emplace(
        folded_text, static_cast<std::uint32_t>(tables->readings.size()));
    if (added) {
      const std::u16string_view syllable = syllable_and_tone(folded_text).first;
      auto [syllable_id, new_syllable] = tables->syllable_ids.try_emplace(
          std::u16string(syllable), static_cast<std::uint32_t>(tables->syllable_rows.size()));
      if (new_syllable) tables->syllable_rows.emplace_back();
      tables->readings.push_back({folded_text, syllable_id->second, {}});
    }
    Tables::Reading& entry = tables->readings[known->second];
    entry.rows.push_back(row);
    tables->reading_of_row[r] = known->second;
    tables->syllable_of_row[r] = entry.syllable;
    tables->syllable_rows[entry.syllable].push_back(row);
  }
  if (!sounds.empty()) {
    std::vector<std::u16string> alike_of(tables->syllable_rows.size());
    for (const auto& [syllable, id] : tables->syllable_ids) alike_of[id] = sounds.folded(syllable);
    for (std::size_t r = 0; r < row_count; ++r) {
      if (tables->syllable_of_row[r] != kNone) {
        tables->alike_rows[alike_of[tables->syllable_of_row[r]]].push_back(
            static_cast<std::uint32_t>(r));
      }
    }
  }

  // The texts to find in the notes, each once.
  std::vector<std::u16string> keys;
  TextMap<std::uint32_t> key_ids;
  tables->note_key.assign(texts_.size(), kNone);
  for (std::size_t i = 0; i < texts_.size(); ++i) {
    if (texts_[i].empty() || shape_of(texts_[i]).pattern) continue;
    const auto [known, added] =
        key_ids.try_emplace(texts_[i], static_cast<std::uint32_t>(keys.size()));
    if (added) keys.push_back(texts_[i]);
    tables->note_key[i] = known->second;
  }
  if (!keys.empty()) {
    const NoteFinder finder(keys);
    const std::array<const dictionary::Column*, 3> note_columns = {
        &store.column(Field::Notes), &store.column(Field::Examples),
        &store.column(Field::Sources)};
    constexpr std::size_t kRowsPerPart = 25'000;
    constexpr std::size_t kMaxParts = 8;
    const std::size_t parts = piece_count(row_count, kRowsPerPart, kMaxParts);
    // Each key found in the notes of the part's rows, once a row, in table order.
    const auto scan_part = [&](std::size_t part, auto&& found) {
      std::vector<std::uint32_t> last_row(keys.size(), kNone);
      for (std::size_t r = row_count * part / parts; r < row_count * (part + 1) / parts; ++r) {
        if (!open[r]) continue;
        const auto row = static_cast<std::uint32_t>(r);
        for (const dictionary::Column* column : note_columns) {
          finder.find_in(column->at(r), [&](std::uint32_t key) {
            if (last_row[key] == row) return;
            last_row[key] = row;
            found(key, row);
          });
        }
      }
    };
    // Two scans, so that the lists take no more room than they need: the first counts each
    // key's rows in each part, the second puts them in place. Neither can fail: the parts'
    // Status is always Done.
    std::vector<std::vector<std::size_t>> places(parts, std::vector<std::size_t>(keys.size()));
    static_cast<void>(run_pieces(parts, [&](std::size_t part, const PiecesProgress&) -> Status {
      scan_part(part, [&](std::uint32_t key, std::uint32_t) { ++places[part][key]; });
      return Done{};
    }));
    RowLists& lists = tables->note_rows;
    lists.starts.resize(keys.size() + 1);
    std::size_t total = 0;
    for (std::size_t key = 0; key < keys.size(); ++key) {
      lists.starts[key] = total;
      for (std::size_t part = 0; part < parts; ++part) {
        const std::size_t count = places[part][key];
        places[part][key] = total;  // from now on: where the part's next row of the key goes
        total += count;
      }
    }
    lists.starts[keys.size()] = total;
    lists.rows.resize(total);
    static_cast<void>(run_pieces(parts, [&](std::size_t part, const PiecesProgress&) -> Status {
      scan_part(part, [&](std::uint32_t key, std::uint32_t row) {
        lists.rows[places[part][key]++] = row;
      });
      return Done{};
    }));
  }
  tables_ = std::move(tables);
}

SearchIndex::~SearchIndex() = default;

std::vector<RowGroup> SearchIndex::answer(std::size_t index) const {
  const std::u16string& text = texts_[index];
  std::vector<RowGroup> groups;
  if (text.empty()) return groups;
  const QueryShape shape = shape_of(text);
  if (shape.pattern) {
    for (const HitGroup& group : search(store_, Query{text, {}}, sounds_)) {
      RowGroup rows{group.kind, {}};
      for (const Hit& hit : group.hits) rows.rows.push_back(static_cast<std::uint32_t>(hit.row));
      groups.push_back(std::move(rows));
    }
    return groups;
  }
  const Tables& tables = *tables_;
  std::vector<std::uint32_t> taken;
  const auto add = [&](MatchKind kind, std::vector<std::uint32_t> rows) {
    if (rows.empty()) return;
    taken.insert(taken.end(), rows.begin(), rows.end());
    groups.push_back(RowGroup{kind, std::move(rows)});
  };
  if (shape.characters) {
    std::vector<std::uint32_t> rows;
    for (const std::u16string& character : characters_of(text)) {
      if (const auto found = tables.glyph_rows.find(character); found != tables.glyph_rows.end()) {
        rows.insert(rows.end(), found->second.begin(), found->second.end());
      }
    }
    add(MatchKind::Character, std::move(rows));
  }
  if (shape.reading) {
    const auto reading = tables.reading_ids.find(text);
    const std::uint32_t reading_id =
        reading == tables.reading_ids.end() ? kNone : reading->second;
    if (reading_id != kNone) add(MatchKind::Reading, tables.readings[reading_id].rows);
    const auto [syllable, tone] = syllable_and_tone(text);
    const auto known_syllable = tables.syllable_ids.find(syllable);
    const std::uint32_t syllable_id =
        known_syllable == tables.syllable_ids.end() ? kNone : known_syllable->second;
    if (syllable_id != kNone) {
      std::vector<std::uint32_t> rows;
      for (const std::uint32_t row : tables.syllable_rows[syllable_id]) {
        if (tables.reading_of_row[row] != reading_id) rows.push_back(row);
      }
      add(MatchKind::OtherTone, std::move(rows));
    }
    if (!sounds_.empty() && !syllable.empty()) {
      const auto alike = tables.alike_rows.find(sounds_.folded(syllable));
      if (alike != tables.alike_rows.end()) {
        std::vector<std::uint32_t> rows;
        for (const std::uint32_t row : alike->second) {
          if (tables.syllable_of_row[row] == syllable_id) continue;
          const Tables::Reading& row_reading = tables.readings[tables.reading_of_row[row]];
          if (tone.empty() || syllable_and_tone(row_reading.text).second == tone) {
            rows.push_back(row);
          }
        }
        add(MatchKind::SimilarSound, std::move(rows));
      }
    }
  }
  if (tables.note_key[index] != kNone) {
    add(MatchKind::Notes, rows_without(tables.note_rows.of(tables.note_key[index]), taken));
  }
  // Groups that come from several lists keep the table's order within each kind as search()
  // does; the kinds come in their order.
  return groups;
}

std::vector<HitGroup> hit_groups(const Store& store, const std::vector<RowGroup>& rows) {
  std::vector<HitGroup> groups;
  for (const RowGroup& group : rows) {
    HitGroup hits{group.kind, {}};
    hits.hits.reserve(group.rows.size());
    for (const std::uint32_t row : group.rows) hits.hits.push_back(hit_at(store, row, group.kind));
    groups.push_back(std::move(hits));
  }
  return groups;
}

}  // namespace velkaro::lookup
