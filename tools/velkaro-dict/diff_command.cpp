// SPDX-License-Identifier: GPL-3.0-or-later
// velkaro-dict diff OLD NEW [--password TEXT | --password-file FILE]
//                           [--new-password TEXT | --new-password-file FILE]
// What an edition of the dictionary changed: rows added, removed, changed field by field, and
// moved in table order.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/utf8.h"
#include "dictionary/store.h"
#include "tools/velkaro-dict/commands.h"
#include "tools/velkaro-dict/json.h"
#include "tools/velkaro-dict/password_option.h"
#include "tools/velkaro-dict/standard_output.h"

namespace velkaro::tools {

namespace {

using dictionary::Field;
using dictionary::FieldValue;
using dictionary::Store;

constexpr const char* kDiffHelp =
    R"(Rows are matched by content, with the fewest changes: among the rows of one
(字形, 拼音), a longest common subsequence of rows the same in every field, in
table order; the rows left over between two such rows are paired in order as
changed rows, then the others left over in order; the rest are removed or
added (Null and the empty text differ). Across the whole table, the matched
rows outside a longest run that keeps its order have moved. Rows are numbered
as a spreadsheet numbers the export's lines (the header is row 1, the first
record row 2). Then, in NEW's table order, with OLD's removed rows where they
stood:
  removed OLD row N (字形 ..., 拼音 ...)   and its three notes
  added NEW row N (...)                    and its three notes
  changed OLD row N, NEW row M (...)       and each field that differs: old → new
  moved OLD row N, NEW row M (...)         a row the lookups now list in another
                                           order among the rest (a row that
                                           keeps its number is not "moved")
A row both changed and moved begins "changed and moved". Texts are quoted as
JSON strings, Null is Null. A long text that changed shows the changed span
with up to 20 characters of context on each side (… marks text left out) and
the position of its first changed character. Last, a summary line with the
counts (a row both changed and moved counts in both).
--new-password is NEW's password; without it NEW is opened with OLD's.
Exit status as diff(1): 0 the same, 1 different, 2 trouble (a file cannot be
read, standard output cannot be written) or a usage error.)";

constexpr Field kNotes[] = {Field::Notes, Field::Examples, Field::Sources};
constexpr std::size_t kUnmatched = SIZE_MAX;
// Texts of at most this many code units between them are shown whole when they differ.
constexpr std::size_t kShownWhole = 160;
// Code units of unchanged text shown on each side of a changed span.
constexpr std::size_t kContext = 20;

// The row number a spreadsheet shows for a table row of the export: the header is row 1.
std::size_t sheet_row(std::size_t row) { return row + 2; }

struct DiffArguments {
  std::string old_file;
  std::string new_file;
  PasswordOption password;
  PasswordOption new_password;
};

// A row's (字形, 拼音), viewing the store's text.
struct Key {
  FieldValue glyph;
  FieldValue reading;
};
struct KeyEqual {
  bool operator()(const Key& a, const Key& b) const noexcept {
    return dictionary::same_value(a.glyph, b.glyph) && dictionary::same_value(a.reading, b.reading);
  }
};
struct KeyHash {
  std::size_t operator()(const Key& key) const noexcept {
    return dictionary::hash_value(key.glyph) * 1000003u ^ dictionary::hash_value(key.reading);
  }
};

Key key_of(const Store& store, std::size_t row) {
  return {store.column(Field::Glyph).at(row), store.column(Field::Reading).at(row)};
}

// The notes of a row, which with its key make its content.
bool same_notes(const Store& a, std::size_t row_a, const Store& b, std::size_t row_b) {
  return std::all_of(std::begin(kNotes), std::end(kNotes), [&](Field field) {
    return dictionary::same_value(a.column(field).at(row_a), b.column(field).at(row_b));
  });
}
std::size_t notes_hash(const Store& store, std::size_t row) {
  std::size_t hash = 0;
  for (const Field field : kNotes) {
    hash = hash * 1000003u ^ dictionary::hash_value(store.column(field).at(row));
  }
  return hash;
}

// The positions, in `sequence`, of one longest strictly increasing subsequence (by patience
// sorting), in order.
std::vector<std::size_t> longest_increasing(const std::vector<std::size_t>& sequence) {
  std::vector<std::size_t> tails;  // tails[k]: position ending a run of length k+1
  std::vector<std::size_t> previous(sequence.size(), kUnmatched);
  for (std::size_t i = 0; i < sequence.size(); ++i) {
    const auto place =
        std::lower_bound(tails.begin(), tails.end(), sequence[i],
                         [&](std::size_t t, std::size_t value) { return sequence[t] < value; });
    if (place != tails.begin()) previous[i] = *(place - 1);
    if (place == tails.end()) {
      tails.push_back(i);
    } else {
      *place = i;
    }
  }
  std::vector<std::size_t> run;
  for (std::size_t i = tails.empty() ? kUnmatched : tails.back(); i != kUnmatched;
       i = previous[i]) {
    run.push_back(i);
  }
  std::reverse(run.begin(), run.end());
  return run;
}

// The rows of one key in each table, in table order.
struct KeyRows {
  std::vector<std::uint32_t> old_rows;
  std::vector<std::uint32_t> new_rows;
};

// Matches the rows of one key, writing match[new row] = old row: a longest common subsequence
// of rows with the same notes (after the equal rows at the start, Hunt and Szymanski: a longest
// increasing run among the equal pairs, each NEW row's OLD rows taken from the last), then the
// rows left over between two of its pairs, in order, then the rest in order.
void match_key(const Store& old_store, const Store& new_store, const KeyRows& rows,
               std::vector<std::size_t>& match) {
  const std::size_t old_count = rows.old_rows.size();
  const std::size_t new_count = rows.new_rows.size();
  std::vector<bool> old_taken(old_count, false);
  std::vector<bool> new_taken(new_count, false);
  const auto pair = [&](std::size_t o, std::size_t n) {
    match[rows.new_rows[n]] = rows.old_rows[o];
    old_taken[o] = new_taken[n] = true;
  };
  if (old_count == 1 && new_count == 1) {
    pair(0, 0);
    return;
  }
  // Of equal rows, the first ones pair: a row repeated is the later one added.
  std::size_t same_start = 0;
  while (same_start < old_count && same_start < new_count &&
         same_notes(old_store, rows.old_rows[same_start], new_store, rows.new_rows[same_start])) {
    pair(same_start, same_start);
    ++same_start;
  }
  // OLD's rows of this key by the hash of their notes.
  std::vector<std::pair<std::size_t, std::size_t>> by_hash;  // (hash, index among old_rows)
  by_hash.reserve(old_count);
  for (std::size_t o = same_start; o < old_count; ++o) {
    by_hash.emplace_back(notes_hash(old_store, rows.old_rows[o]), o);
  }
  std::sort(by_hash.begin(), by_hash.end());
  std::vector<std::size_t> old_of;  // the equal pairs: OLD index, descending for each NEW row
  std::vector<std::size_t> new_of;
  for (std::size_t n = same_start; n < new_count; ++n) {
    const std::size_t hash = notes_hash(new_store, rows.new_rows[n]);
    const auto first =
        std::lower_bound(by_hash.begin(), by_hash.end(), std::pair{hash, std::size_t{0}});
    auto last = first;
    while (last != by_hash.end() && last->first == hash) ++last;
    for (auto it = last; it != first;) {
      --it;
      if (same_notes(old_store, rows.old_rows[it->second], new_store, rows.new_rows[n])) {
        old_of.push_back(it->second);
        new_of.push_back(n);
      }
    }
  }
  // Anchors: the common subsequence, then an end mark past both tables.
  std::vector<std::pair<std::size_t, std::size_t>> anchors;
  for (const std::size_t i : longest_increasing(old_of)) {
    anchors.emplace_back(old_of[i], new_of[i]);
    pair(old_of[i], new_of[i]);
  }
  anchors.emplace_back(old_count, new_count);
  std::size_t o = same_start;
  std::size_t n = same_start;
  for (const auto& [anchor_old, anchor_new] : anchors) {
    for (; o < anchor_old && n < anchor_new; ++o, ++n) pair(o, n);
    o = anchor_old + 1;
    n = anchor_new + 1;
  }
  for (o = 0, n = 0;; ++o, ++n) {
    while (o < old_count && old_taken[o]) ++o;
    while (n < new_count && new_taken[n]) ++n;
    if (o == old_count || n == new_count) break;
    pair(o, n);
  }
}

// For each NEW row, its OLD row, or kUnmatched.
std::vector<std::size_t> match_rows(const Store& old_store, const Store& new_store) {
  std::unordered_map<Key, KeyRows, KeyHash, KeyEqual> keys;
  keys.reserve(old_store.row_count());
  for (std::size_t row = 0; row < old_store.row_count(); ++row) {
    keys[key_of(old_store, row)].old_rows.push_back(static_cast<std::uint32_t>(row));
  }
  for (std::size_t row = 0; row < new_store.row_count(); ++row) {
    const auto found = keys.find(key_of(new_store, row));
    if (found != keys.end()) found->second.new_rows.push_back(static_cast<std::uint32_t>(row));
  }
  std::vector<std::size_t> match(new_store.row_count(), kUnmatched);
  for (const auto& entry : keys) {
    if (!entry.second.new_rows.empty()) match_key(old_store, new_store, entry.second, match);
  }
  return match;
}

// The matched NEW rows in one longest run in which the OLD rows keep their order: the rows that
// kept their place among the rest.
std::vector<bool> rows_in_order(const std::vector<std::size_t>& match) {
  std::vector<std::size_t> matched;  // NEW rows that have an OLD row
  std::vector<std::size_t> old_rows;
  for (std::size_t row = 0; row < match.size(); ++row) {
    if (match[row] == kUnmatched) continue;
    matched.push_back(row);
    old_rows.push_back(match[row]);
  }
  std::vector<bool> in_order(match.size(), false);
  for (const std::size_t i : longest_increasing(old_rows)) in_order[matched[i]] = true;
  return in_order;
}

// Moves a cut at `at` in `text` off the middle of a surrogate pair, toward `step`'s side.
std::size_t whole_characters(std::u16string_view text, std::size_t at, int step) {
  if (at > 0 && at < text.size() && is_high_surrogate(text[at - 1]) &&
      is_low_surrogate(text[at])) {
    return step < 0 ? at - 1 : at + 1;
  }
  return at;
}

std::string shown(FieldValue value) {
  return value.is_null() ? std::string("Null") : json_string(value.to_u16string());
}

// units [begin, end) of `text` quoted, with … for the text left out on either side.
std::string excerpt(std::u16string_view text, std::size_t begin, std::size_t end) {
  return (begin > 0 ? "…" : "") + json_string(text.substr(begin, end - begin)) +
         (end < text.size() ? "…" : "");
}

// "old → new" for a field that differs: both whole when short or when either is Null, else the
// changed span with some context and where it begins.
std::string shown_change(FieldValue old_value, FieldValue new_value) {
  if (old_value.is_null() || new_value.is_null() ||
      old_value.size() + new_value.size() <= kShownWhole) {
    return shown(old_value) + " → " + shown(new_value);
  }
  const std::u16string old_text = old_value.to_u16string();
  const std::u16string new_text = new_value.to_u16string();
  const std::size_t shorter = std::min(old_text.size(), new_text.size());
  std::size_t prefix = 0;
  while (prefix < shorter && old_text[prefix] == new_text[prefix]) ++prefix;
  std::size_t suffix = 0;
  while (suffix < shorter - prefix &&
         old_text[old_text.size() - 1 - suffix] == new_text[new_text.size() - 1 - suffix]) {
    ++suffix;
  }
  // The changed span begins and ends between characters.
  if (prefix > 0 && is_high_surrogate(old_text[prefix - 1])) --prefix;
  if (suffix > 0 && is_low_surrogate(old_text[old_text.size() - suffix])) --suffix;
  const std::size_t begin = whole_characters(old_text, prefix - std::min(prefix, kContext), -1);
  const auto end_of = [&](std::u16string_view text) {
    const std::size_t changed_end = text.size() - suffix;
    return whole_characters(text, changed_end + std::min(suffix, kContext), +1);
  };
  return "at character " + std::to_string(characters_before(old_text, prefix) + 1) + ": " +
         excerpt(old_text, begin, end_of(old_text)) + " → " +
         excerpt(new_text, begin, end_of(new_text));
}

struct Counts {
  std::size_t added = 0;
  std::size_t removed = 0;
  std::size_t changed = 0;
  std::size_t moved = 0;
  std::size_t total() const noexcept { return added + removed + changed + moved; }
};

class DiffPrinter {
 public:
  DiffPrinter(const Store& old_store, const Store& new_store, StandardOutput& out)
      : old_(old_store), new_(new_store), out_(out) {}

  Status removed(std::size_t old_row) {
    ++counts_.removed;
    out_ << "removed OLD row " << sheet_row(old_row) << pair(old_, old_row) << '\n';
    return print_notes(old_, old_row);
  }

  Status added(std::size_t new_row) {
    ++counts_.added;
    out_ << "added NEW row " << sheet_row(new_row) << pair(new_, new_row) << '\n';
    return print_notes(new_, new_row);
  }

  // A matched pair: the fields that differ, or its move, or nothing. `in_order`: it kept its
  // place among the rest; a row that keeps its number has not moved either.
  Status matched(std::size_t old_row, std::size_t new_row, bool in_order) {
    const bool moved = !in_order && old_row != new_row;
    std::vector<Field> changed;
    for (const Field field : kNotes) {
      if (!dictionary::same_value(old_.column(field).at(old_row), new_.column(field).at(new_row))) {
        changed.push_back(field);
      }
    }
    if (changed.empty() && !moved) return Done{};
    if (moved) ++counts_.moved;
    if (!changed.empty()) ++counts_.changed;
    out_ << (changed.empty() ? "moved"
             : moved         ? "changed and moved"
                             : "changed")
         << " OLD row " << sheet_row(old_row) << ", NEW row " << sheet_row(new_row)
         << pair(new_, new_row) << '\n';
    for (const Field field : changed) {
      out_ << "  " << to_utf8(dictionary::field_name(field)) << ": "
           << shown_change(old_.column(field).at(old_row), new_.column(field).at(new_row))
           << '\n';
    }
    return out_.checked();
  }

  Status summary() {
    out_ << "summary: " << counts_.added << " added, " << counts_.removed << " removed, "
         << counts_.changed << " changed, " << counts_.moved << " moved (OLD " << old_.row_count()
         << " rows, NEW " << new_.row_count() << " rows)\n";
    return out_.checked();
  }

  const Counts& counts() const noexcept { return counts_; }

 private:
  static std::string pair(const Store& store, std::size_t row) {
    return " (字形 " + shown(store.column(Field::Glyph).at(row)) + ", 拼音 " +
           shown(store.column(Field::Reading).at(row)) + ")";
  }

  Status print_notes(const Store& store, std::size_t row) {
    for (const Field field : kNotes) {
      out_ << "  " << to_utf8(dictionary::field_name(field)) << ": "
           << shown(store.column(field).at(row)) << '\n';
    }
    return out_.checked();
  }

  const Store& old_;
  const Store& new_;
  StandardOutput& out_;
  Counts counts_;
};

// The counts of what differs, or the trouble that kept the comparison from being made.
Result<Counts> run_diff(const DiffArguments& arguments, StandardOutput& out) {
  Result<std::u16string> old_password = arguments.password.value();
  if (!old_password) return std::move(old_password).error();
  Result<std::u16string> new_password =
      arguments.new_password.given() ? arguments.new_password.value() : old_password;
  if (!new_password) return std::move(new_password).error();
  Result<Store> old_store = Store::open_file(arguments.old_file, *old_password);
  if (!old_store) return std::move(old_store).error();
  Result<Store> new_store = Store::open_file(arguments.new_file, *new_password);
  if (!new_store) return std::move(new_store).error();

  const std::vector<std::size_t> match = match_rows(*old_store, *new_store);
  const std::vector<bool> in_order = rows_in_order(match);
  std::vector<bool> old_matched(old_store->row_count(), false);
  for (const std::size_t old_row : match) {
    if (old_row != kUnmatched) old_matched[old_row] = true;
  }

  // Before each NEW row come the removed OLD rows that stand before the OLD row of the next NEW
  // row that kept its place, so that a removal shows where the row stood.
  std::vector<std::size_t> place(match.size() + 1, old_store->row_count());
  for (std::size_t new_row = match.size(); new_row-- > 0;) {
    place[new_row] =
        match[new_row] != kUnmatched && in_order[new_row] ? match[new_row] : place[new_row + 1];
  }

  DiffPrinter print(*old_store, *new_store, out);
  std::size_t next_old = 0;  // OLD rows before it have been placed
  const auto removed_before = [&](std::size_t end) -> Status {
    for (; next_old < end; ++next_old) {
      if (old_matched[next_old]) continue;
      if (Status printed = print.removed(next_old); !printed) return printed;
    }
    return Done{};
  };
  for (std::size_t new_row = 0; new_row < match.size(); ++new_row) {
    const std::size_t old_row = match[new_row];
    Status printed = removed_before(place[new_row]);
    if (printed) {
      printed = old_row == kUnmatched ? print.added(new_row)
                                      : print.matched(old_row, new_row, in_order[new_row]);
    }
    if (!printed) return std::move(printed).error();
  }
  if (Status printed = removed_before(old_store->row_count()); !printed) {
    return std::move(printed).error();
  }
  if (Status printed = print.summary(); !printed) return std::move(printed).error();
  return print.counts();
}

}  // namespace

void add_diff_command(CLI::App& app, int& status) {
  auto arguments = std::make_shared<DiffArguments>();
  CLI::App* command = app.add_subcommand(
      "diff", "Show what NEW, an edition of the dictionary OLD, changed, row by row");
  command->add_option("OLD", arguments->old_file, "the earlier dictionary file (.mdb)")->required();
  command->add_option("NEW", arguments->new_file, "the later dictionary file (.mdb)")->required();
  arguments->password.add_to(*command, "password", "OLD's database password (none when left out)");
  arguments->new_password.add_to(*command, "new-password",
                                 "NEW's database password (OLD's when left out)");
  command->footer(kDiffHelp);
  command->callback([arguments, &status] {
    StandardOutput out;
    Result<Counts> counts = run_diff(*arguments, out);
    if (Status printed = out.finish(); !printed && counts) counts = std::move(printed).error();
    if (!counts) {
      status = report_failure(counts.error(), 2);
      return;
    }
    status = counts->total() == 0 ? 0 : 1;
  });
}

}  // namespace velkaro::tools
