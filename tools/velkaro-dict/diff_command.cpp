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
    R"(Rows are matched by (字形, 拼音): the n-th row of OLD with a pair is matched with
the n-th row of NEW with the same pair, in table order (Null and the empty text
differ). Then, in NEW's table order, with OLD's removed rows where they stood:
  removed OLD row N (字形 ..., 拼音 ...)   and its three notes
  added NEW row N (...)                    and its three notes
  changed OLD row N, NEW row M (...)       and each field that differs: old → new
  moved OLD row N, NEW row M (...)         a row the lookups now list in another
                                           order among the rest
A row both changed and moved begins "changed and moved". Texts are quoted as
JSON strings, Null is Null. Last, a summary line with the counts (a row both
changed and moved counts in both).
--new-password is NEW's password; without it NEW is opened with OLD's.
Exit status as diff(1): 0 the same, 1 different, 2 trouble (a file cannot be
read, standard output cannot be written) or a usage error.)";

constexpr Field kNotes[] = {Field::Notes, Field::Examples, Field::Sources};
constexpr std::size_t kUnmatched = SIZE_MAX;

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

// For each NEW row, its OLD row, or kUnmatched.
std::vector<std::size_t> match_rows(const Store& old_store, const Store& new_store) {
  struct OldRows {
    std::vector<std::uint32_t> rows;  // with this pair, in table order
    std::size_t taken = 0;            // of them, matched so far
  };
  std::unordered_map<Key, OldRows, KeyHash, KeyEqual> old_rows;
  old_rows.reserve(old_store.row_count());
  for (std::size_t row = 0; row < old_store.row_count(); ++row) {
    old_rows[key_of(old_store, row)].rows.push_back(static_cast<std::uint32_t>(row));
  }
  std::vector<std::size_t> match(new_store.row_count(), kUnmatched);
  for (std::size_t row = 0; row < new_store.row_count(); ++row) {
    const auto found = old_rows.find(key_of(new_store, row));
    if (found == old_rows.end()) continue;
    OldRows& candidates = found->second;
    if (candidates.taken < candidates.rows.size()) match[row] = candidates.rows[candidates.taken++];
  }
  return match;
}

// The matched NEW rows outside one longest run in which the OLD rows keep their order: the rows
// that moved. (A longest increasing subsequence, by patience sorting.)
std::vector<bool> moved_rows(const std::vector<std::size_t>& match) {
  std::vector<std::size_t> matched;  // NEW rows that have an OLD row
  for (std::size_t row = 0; row < match.size(); ++row) {
    if (match[row] != kUnmatched) matched.push_back(row);
  }
  std::vector<std::size_t> tails;  // tails[k]: index in `matched` ending a run of length k+1
  std::vector<std::size_t> previous(matched.size(), kUnmatched);
  for (std::size_t i = 0; i < matched.size(); ++i) {
    const std::size_t old_row = match[matched[i]];
    const auto place = std::lower_bound(
        tails.begin(), tails.end(), old_row,
        [&](std::size_t t, std::size_t value) { return match[matched[t]] < value; });
    if (place != tails.begin()) previous[i] = *(place - 1);
    if (place == tails.end()) {
      tails.push_back(i);
    } else {
      *place = i;
    }
  }
  std::vector<bool> moved(match.size(), false);
  for (const std::size_t row : matched) moved[row] = true;
  for (std::size_t i = tails.empty() ? kUnmatched : tails.back(); i != kUnmatched;
       i = previous[i]) {
    moved[matched[i]] = false;
  }
  return moved;
}

std::string shown(FieldValue value) {
  return value.is_null() ? std::string("Null") : json_string(value.to_u16string());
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
    out_ << "removed OLD row " << old_row + 1 << pair(old_, old_row) << '\n';
    return print_notes(old_, old_row);
  }

  Status added(std::size_t new_row) {
    ++counts_.added;
    out_ << "added NEW row " << new_row + 1 << pair(new_, new_row) << '\n';
    return print_notes(new_, new_row);
  }

  // A matched pair: the fields that differ, or its move, or nothing.
  Status matched(std::size_t old_row, std::size_t new_row, bool moved) {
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
         << " OLD row " << old_row + 1 << ", NEW row " << new_row + 1 << pair(new_, new_row)
         << '\n';
    for (const Field field : changed) {
      out_ << "  " << to_utf8(dictionary::field_name(field)) << ": "
           << shown(old_.column(field).at(old_row)) << " → "
           << shown(new_.column(field).at(new_row)) << '\n';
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
  const std::vector<bool> moved = moved_rows(match);
  std::vector<bool> old_matched(old_store->row_count(), false);
  for (const std::size_t old_row : match) {
    if (old_row != kUnmatched) old_matched[old_row] = true;
  }

  // Before each NEW row come the removed OLD rows that stand before the OLD row of the next NEW
  // row that kept its place, so that a removal shows where the row stood.
  std::vector<std::size_t> place(match.size() + 1, old_store->row_count());
  for (std::size_t new_row = match.size(); new_row-- > 0;) {
    place[new_row] =
        match[new_row] != kUnmatched && !moved[new_row] ? match[new_row] : place[new_row + 1];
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
                                      : print.matched(old_row, new_row, moved[new_row]);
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
