// SPDX-License-Identifier: GPL-3.0-or-later
#include "editions/diff.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <unordered_map>

#include "base/utf8.h"
#include "base/json.h"

namespace velkaro::editions {

namespace {

using dictionary::Field;
using dictionary::FieldValue;
using dictionary::Store;
using tools::json_string;

// The fields of a changed row, its key first.
constexpr Field kShownOrder[] = {Field::Glyph, Field::Reading, Field::Notes, Field::Examples,
                                 Field::Sources};
constexpr std::size_t kUnmatched = kNoRow;
// Texts of at most this many code units between them are shown whole when they differ.
constexpr std::size_t kShownWhole = 160;
// Code units of unchanged text shown on each side of a changed span.
constexpr std::size_t kContext = 20;

// Rows told apart by some of their fields: equal when those fields are the same values.
class RowClasses {
 public:
  RowClasses(const Store& old_store, const Store& new_store, std::vector<Field> fields)
      : stores_{&old_store, &new_store}, fields_(std::move(fields)) {}

  // The class of row `row` of OLD (`side` 0) or NEW (`side` 1): the same number for rows whose
  // fields are the same.
  std::uint32_t of(int side, std::size_t row) {
    Member member{this, side, static_cast<std::uint32_t>(row), 0};
    for (const Field field : fields_) {
      member.hash = member.hash * 1000003u ^ dictionary::hash_value(member.value(field));
    }
    const auto [place, added] =
        classes_.try_emplace(member, static_cast<std::uint32_t>(classes_.size()));
    return place->second;
  }

 private:
  struct Member {
    const RowClasses* classes;
    int side;
    std::uint32_t row;
    std::size_t hash;  // of its fields' values, made once: the table asks for it again and again
    FieldValue value(Field field) const {
      return classes->stores_[side]->column(field).at(row);
    }
  };
  struct Hash {
    std::size_t operator()(const Member& member) const noexcept { return member.hash; }
  };
  struct Equal {
    bool operator()(const Member& a, const Member& b) const noexcept {
      if (a.hash != b.hash) return false;
      return std::all_of(a.classes->fields_.begin(), a.classes->fields_.end(), [&](Field field) {
        return dictionary::same_value(a.value(field), b.value(field));
      });
    }
  };
  const Store* stores_[2];
  std::vector<Field> fields_;
  std::unordered_map<Member, std::uint32_t, Hash, Equal> classes_;
};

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

// Of one class, more pairs than this are not all tried for the common subsequence: its rows
// pair in order instead (a table of thousands of copies of one row).
constexpr std::size_t kMostPairsOfAClass = 1 << 16;

// The pairing of OLD's rows with NEW's: match[new row] = old row, or kUnmatched.
class RowMatch {
 public:
  RowMatch(const Store& old_store, const Store& new_store)
      : old_(old_store),
        new_(new_store),
        match_(new_store.row_count(), kUnmatched),
        old_matched_(old_store.row_count(), false) {}

  // The fewest changes: a longest common subsequence of rows the same in every field (the rows
  // that stayed as they were, in order); then the other rows the same in every field, in order
  // (moved); then, between the same two rows of the subsequence, the rows with the same notes
  // and 字形 or 拼音 (a corrected key), then the rows of one (字形, 拼音) (changed); then the same
  // across the whole table; each in order. The rest are removed or added.
  void run() {
    RowClasses whole(old_, new_, {dictionary::kAllFields.begin(), dictionary::kAllFields.end()});
    const std::vector<std::uint32_t> old_class = classes(whole, 0, old_.row_count());
    const std::vector<std::uint32_t> new_class = classes(whole, 1, new_.row_count());
    common_subsequence(old_class, new_class);
    // Where each row stands among the subsequence: the number of its rows before it.
    std::vector<std::uint32_t> old_gap(old_.row_count());
    std::vector<std::uint32_t> new_gap(new_.row_count());
    for (std::size_t o = 0, gap = 0; o < old_gap.size(); ++o) {
      old_gap[o] = static_cast<std::uint32_t>(gap);
      gap += old_matched_[o];
    }
    for (std::size_t n = 0, gap = 0; n < new_gap.size(); ++n) {
      new_gap[n] = static_cast<std::uint32_t>(gap);
      gap += match_[n] != kUnmatched;
    }
    pair_left_over(old_class, new_class, nullptr, nullptr);
    RowClasses key(old_, new_, {Field::Glyph, Field::Reading});
    const std::vector<std::uint32_t> old_key = classes(key, 0, old_.row_count());
    const std::vector<std::uint32_t> new_key = classes(key, 1, new_.row_count());
    // The rows of one corrected key, by the key field kept: 字形, then 拼音.
    std::vector<std::uint32_t> old_corrected[2];
    std::vector<std::uint32_t> new_corrected[2];
    for (const Field kept : {Field::Glyph, Field::Reading}) {
      RowClasses corrected(old_, new_, {kept, Field::Notes, Field::Examples, Field::Sources});
      const int k = kept == Field::Glyph ? 0 : 1;
      old_corrected[k] = classes(corrected, 0, old_.row_count());
      new_corrected[k] = classes(corrected, 1, new_.row_count());
    }
    for (const bool between_the_same : {true, false}) {
      for (const int k : {0, 1}) {
        pair_left_over(old_corrected[k], new_corrected[k], between_the_same ? &old_gap : nullptr,
                       between_the_same ? &new_gap : nullptr);
      }
      pair_left_over(old_key, new_key, between_the_same ? &old_gap : nullptr,
                     between_the_same ? &new_gap : nullptr);
    }
  }

  const std::vector<std::size_t>& match() const noexcept { return match_; }
  const std::vector<bool>& old_matched() const noexcept { return old_matched_; }

 private:
  static std::vector<std::uint32_t> classes(RowClasses& of, int side, std::size_t count) {
    std::vector<std::uint32_t> found(count);
    for (std::size_t row = 0; row < count; ++row) found[row] = of.of(side, row);
    return found;
  }

  void pair(std::size_t old_row, std::size_t new_row) {
    match_[new_row] = old_row;
    old_matched_[old_row] = true;
  }

  // Hunt and Szymanski: the equal rows at both ends, then a longest increasing run among the
  // pairs of equal rows (each NEW row's OLD rows taken from the last).
  void common_subsequence(const std::vector<std::uint32_t>& old_class,
                          const std::vector<std::uint32_t>& new_class) {
    std::size_t start = 0;
    while (start < old_class.size() && start < new_class.size() &&
           old_class[start] == new_class[start]) {
      pair(start, start);
      ++start;
    }
    std::size_t old_end = old_class.size();
    std::size_t new_end = new_class.size();
    while (old_end > start && new_end > start && old_class[old_end - 1] == new_class[new_end - 1]) {
      pair(--old_end, --new_end);
    }
    std::unordered_map<std::uint32_t, std::vector<std::uint32_t>> old_rows;
    for (std::size_t o = start; o < old_end; ++o) {
      old_rows[old_class[o]].push_back(static_cast<std::uint32_t>(o));
    }
    std::unordered_map<std::uint32_t, std::size_t> new_count;
    for (std::size_t n = start; n < new_end; ++n) ++new_count[new_class[n]];
    std::unordered_map<std::uint32_t, std::size_t> new_seen;
    std::vector<std::size_t> old_of;
    std::vector<std::size_t> new_of;
    for (std::size_t n = start; n < new_end; ++n) {
      const auto found = old_rows.find(new_class[n]);
      if (found == old_rows.end()) continue;
      const std::vector<std::uint32_t>& rows = found->second;
      const std::size_t seen = new_seen[new_class[n]]++;
      if (rows.size() * new_count[new_class[n]] > kMostPairsOfAClass) {
        if (seen < rows.size()) {
          old_of.push_back(rows[seen]);
          new_of.push_back(n);
        }
        continue;
      }
      for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        old_of.push_back(*it);
        new_of.push_back(n);
      }
    }
    for (const std::size_t i : longest_increasing(old_of)) pair(old_of[i], new_of[i]);
  }

  // Pairs, in order, the rows not yet paired that are of one class (and, given gaps, between the
  // same two rows of the common subsequence).
  void pair_left_over(const std::vector<std::uint32_t>& old_class,
                      const std::vector<std::uint32_t>& new_class,
                      const std::vector<std::uint32_t>* old_gap,
                      const std::vector<std::uint32_t>* new_gap) {
    const auto place = [](std::uint32_t of, const std::vector<std::uint32_t>* gap,
                          std::size_t row) {
      return (static_cast<std::uint64_t>(of) << 32) | (gap ? (*gap)[row] : 0);
    };
    std::unordered_map<std::uint64_t, std::vector<std::uint32_t>> waiting;  // OLD rows, reversed
    for (std::size_t o = old_class.size(); o-- > 0;) {
      if (!old_matched_[o]) waiting[place(old_class[o], old_gap, o)].push_back(static_cast<std::uint32_t>(o));
    }
    for (std::size_t n = 0; n < new_class.size(); ++n) {
      if (match_[n] != kUnmatched) continue;
      const auto found = waiting.find(place(new_class[n], new_gap, n));
      if (found == waiting.end() || found->second.empty()) continue;
      pair(found->second.back(), n);
      found->second.pop_back();
    }
  }

  const Store& old_;
  const Store& new_;
  std::vector<std::size_t> match_;
  std::vector<bool> old_matched_;
};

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


// A span of OLD's text and the span of NEW's that stands in its place.
struct Difference {
  std::size_t old_begin, old_end, new_begin, new_end;
};

// More edits than this between two texts are shown as one span, from the first to the last.
constexpr std::size_t kMostEdits = 64;

// The spans in which `a` and `b` differ, fewest edits first (Myers' greedy algorithm), with the
// spans less than `gap` units apart joined; one span from the first difference to the last when
// there are more than kMostEdits edits.
std::vector<Difference> differences(std::u16string_view a, std::u16string_view b,
                                    std::size_t gap) {
  std::size_t prefix = 0;
  while (prefix < a.size() && prefix < b.size() && a[prefix] == b[prefix]) ++prefix;
  std::size_t suffix = 0;
  while (suffix < a.size() - prefix && suffix < b.size() - prefix &&
         a[a.size() - 1 - suffix] == b[b.size() - 1 - suffix]) {
    ++suffix;
  }
  const std::u16string_view x = a.substr(prefix, a.size() - prefix - suffix);
  const std::u16string_view y = b.substr(prefix, b.size() - prefix - suffix);
  const Difference whole{prefix, a.size() - suffix, prefix, b.size() - suffix};
  const auto n = static_cast<std::ptrdiff_t>(x.size());
  const auto m = static_cast<std::ptrdiff_t>(y.size());
  const auto most = static_cast<std::ptrdiff_t>(std::min<std::size_t>(kMostEdits, x.size() + y.size()));
  // v[k + most]: the furthest x reached on diagonal k; one copy kept for each number of edits.
  std::vector<std::vector<std::ptrdiff_t>> trace;
  std::vector<std::ptrdiff_t> v(static_cast<std::size_t>(2 * most + 2), 0);
  std::ptrdiff_t found = -1;
  for (std::ptrdiff_t d = 0; d <= most && found < 0; ++d) {
    for (std::ptrdiff_t k = -d; k <= d; k += 2) {
      const auto at = [&](std::ptrdiff_t diagonal) -> std::ptrdiff_t& {
        return v[static_cast<std::size_t>(diagonal + most)];
      };
      std::ptrdiff_t i = (k == -d || (k != d && at(k - 1) < at(k + 1))) ? at(k + 1) : at(k - 1) + 1;
      std::ptrdiff_t j = i - k;
      while (i < n && j < m && x[static_cast<std::size_t>(i)] == y[static_cast<std::size_t>(j)]) {
        ++i;
        ++j;
      }
      at(k) = i;
      if (i >= n && j >= m) {
        found = d;
        break;
      }
    }
    trace.push_back(v);
  }
  if (found < 0) return {whole};
  // Back from the end: each edit's place, then the runs of edits joined into spans.
  std::vector<std::pair<std::ptrdiff_t, std::ptrdiff_t>> edits;  // (i, j) before each edit
  std::vector<bool> deleted;
  for (std::ptrdiff_t d = found, i = n, j = m; d > 0; --d) {
    const std::vector<std::ptrdiff_t>& before = trace[static_cast<std::size_t>(d - 1)];
    const auto at = [&](std::ptrdiff_t diagonal) {
      return before[static_cast<std::size_t>(diagonal + most)];
    };
    const std::ptrdiff_t k = i - j;
    const bool down = k == -d || (k != d && at(k - 1) < at(k + 1));
    const std::ptrdiff_t previous_k = down ? k + 1 : k - 1;
    const std::ptrdiff_t previous_i = at(previous_k);
    const std::ptrdiff_t previous_j = previous_i - previous_k;
    edits.emplace_back(previous_i, previous_j);
    deleted.push_back(!down);
    i = previous_i;
    j = previous_j;
  }
  std::vector<Difference> spans;
  for (std::size_t e = edits.size(); e-- > 0;) {
    const auto [i, j] = edits[e];
    const Difference edit{prefix + static_cast<std::size_t>(i),
                          prefix + static_cast<std::size_t>(i) + deleted[e],
                          prefix + static_cast<std::size_t>(j),
                          prefix + static_cast<std::size_t>(j) + !deleted[e]};
    if (!spans.empty() && edit.old_begin < spans.back().old_end + gap &&
        edit.new_begin < spans.back().new_end + gap) {
      spans.back().old_end = std::max(spans.back().old_end, edit.old_end);
      spans.back().new_end = std::max(spans.back().new_end, edit.new_end);
    } else {
      spans.push_back(edit);
    }
  }
  return spans;
}

// The name of a character that looks like another or like nothing, or nothing for the others.
std::optional<std::string_view> look_alike_name(char16_t unit) {
  switch (unit) {
    case 0x0009: return "tab";
    case 0x000A: return "line feed";
    case 0x000D: return "carriage return";
    case 0x0020: return "space";
    case 0x00A0: return "no-break space";
    case 0x00AD: return "soft hyphen";
    case 0x200B: return "zero-width space";
    case 0x200C: return "zero-width non-joiner";
    case 0x200D: return "zero-width joiner";
    case 0x2028: return "line separator";
    case 0x2029: return "paragraph separator";
    case 0x202F: return "narrow no-break space";
    case 0x2060: return "word joiner";
    case 0x3000: return "ideographic space";
    case 0xFEFF: return "zero-width no-break space (a byte-order mark)";
    default: break;
  }
  if ((unit >= 0x0300 && unit <= 0x036F) || (unit >= 0x1AB0 && unit <= 0x1AFF) ||
      (unit >= 0x1DC0 && unit <= 0x1DFF) || (unit >= 0x20D0 && unit <= 0x20FF) ||
      (unit >= 0xFE20 && unit <= 0xFE2F) || unit == 0x3099 || unit == 0x309A) {
    return "combining mark";
  }
  if (unit >= 0xFE00 && unit <= 0xFE0F) return "variation selector";
  if ((unit >= 0x2000 && unit <= 0x200A) || unit == 0x205F || unit == 0x1680) return "space";
  return std::nullopt;
}

// The characters of a span, named: "U+00A0 no-break space", "nothing".
std::string named_characters(std::u16string_view span) {
  if (span.empty()) return "nothing";
  std::string names;
  for (std::size_t i = 0; i < span.size() && i < 8; ++i) {
    if (!names.empty()) names += ", ";
    names += code_unit_name(span[i]);
    if (const std::optional<std::string_view> name = look_alike_name(span[i])) {
      names += " " + std::string(*name);
    }
  }
  return span.size() > 8 ? names + ", …" : names;
}

// Says what differs where the eye sees no difference: spaces that are not spaces, characters of
// no width, a letter composed on one side (NFC) and decomposed on the other (NFD), blanks at an
// end. Empty for a difference one can see.
std::string invisible_difference(std::u16string_view old_text, std::u16string_view new_text,
                                 const Difference& span) {
  const std::u16string_view old_span =
      old_text.substr(span.old_begin, span.old_end - span.old_begin);
  const std::u16string_view new_span =
      new_text.substr(span.new_begin, span.new_end - span.new_begin);
  const auto unseen = [](std::u16string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char16_t unit) { return look_alike_name(unit).has_value(); });
  };
  const auto combining = [](std::u16string_view text) {
    return std::any_of(text.begin(), text.end(), [](char16_t unit) {
      const std::optional<std::string_view> name = look_alike_name(unit);
      return name && *name == "combining mark";
    });
  };
  const bool short_spans = old_span.size() <= 8 && new_span.size() <= 8;
  if (!short_spans || !((unseen(old_span) && unseen(new_span)) ||
                        combining(old_span) || combining(new_span))) {
    return "";
  }
  std::string note = " [OLD " + named_characters(old_span) + "; NEW " + named_characters(new_span);
  if (combining(old_span) != combining(new_span)) {
    note += ": the same letter may be composed on one side (NFC) and decomposed on the other (NFD)";
  }
  if (span.old_end == old_text.size() && span.new_end == new_text.size()) note += "; at the end";
  return note + "]";
}

// Code units of a changed span shown on each side of what is left out of a longer one.
constexpr std::size_t kSpanShown = 30;

// units [begin, end) of `text` quoted, with … for the text left out on either side, and a
// changed span [changed_begin, changed_end) longer than twice kSpanShown cut in its middle, the
// number of characters left out said.
std::string excerpt(std::u16string_view text, std::size_t begin, std::size_t end,
                    std::size_t changed_begin, std::size_t changed_end) {
  std::string shown = begin > 0 ? "…" : "";
  if (changed_end - changed_begin > 2 * kSpanShown) {
    const std::size_t cut = whole_characters(text, changed_begin + kSpanShown, +1);
    const std::size_t resume = whole_characters(text, changed_end - kSpanShown, -1);
    shown += json_string(text.substr(begin, cut - begin)) + "[… " +
             std::to_string(characters_before(text, resume) - characters_before(text, cut)) +
             " characters …]" + json_string(text.substr(resume, end - resume));
  } else {
    shown += json_string(text.substr(begin, end - begin));
  }
  return shown + (end < text.size() ? "…" : "");
}


// A matched pair: the fields that differ, or its move, or nothing. `in_order`: it kept its place
// among the rest.
Status matched(const Store& old_edition, const Store& new_edition, std::size_t old_row,
               std::size_t new_row, bool in_order,
               const std::function<Status(const RowChange&)>& each) {
  RowChange change{RowChange::Kind::Changed, old_row, new_row, {}};
  for (const Field field : kShownOrder) {
    if (!dictionary::same_value(old_edition.column(field).at(old_row),
                                new_edition.column(field).at(new_row))) {
      change.fields.push_back(field);
    }
  }
  if (change.fields.empty() && in_order) return Done{};
  if (!in_order) {
    change.kind = change.fields.empty() ? RowChange::Kind::Moved : RowChange::Kind::ChangedAndMoved;
  }
  return each(change);
}

}  // namespace

std::string shown_change(FieldValue old_value, FieldValue new_value) {
  if (old_value.is_null() || new_value.is_null()) {
    return shown(old_value) + " → " + shown(new_value);
  }
  const std::u16string old_text = old_value.to_u16string();
  const std::u16string new_text = new_value.to_u16string();
  const std::vector<Difference> spans = differences(old_text, new_text, 2 * kContext + 1);
  if (old_text.size() + new_text.size() <= kShownWhole) {
    std::string whole = shown(old_value) + " → " + shown(new_value);
    for (const Difference& span : spans) {
      const std::string note = invisible_difference(old_text, new_text, span);
      if (!note.empty()) {
        whole += " at character " + std::to_string(characters_before(old_text, span.old_begin) + 1) +
                 note;
      }
    }
    return whole;
  }
  std::string shown_spans;
  for (const Difference& span : spans) {
    // The changed span begins and ends between characters.
    const std::size_t old_begin = whole_characters(old_text, span.old_begin, -1);
    const std::size_t new_begin = whole_characters(new_text, span.new_begin, -1);
    const std::size_t old_end = whole_characters(old_text, span.old_end, +1);
    const std::size_t new_end = whole_characters(new_text, span.new_end, +1);
    const std::size_t context_before = std::min(old_begin, kContext);
    const auto context_end = [](std::u16string_view text, std::size_t end) {
      return whole_characters(text, std::min(text.size(), end + kContext), +1);
    };
    if (spans.size() > 1) shown_spans += "\n    ";
    shown_spans += "at character " + std::to_string(characters_before(old_text, old_begin) + 1) +
                   ": " +
                   excerpt(old_text, whole_characters(old_text, old_begin - context_before, -1),
                           context_end(old_text, old_end), old_begin, old_end) +
                   " → " +
                   excerpt(new_text, whole_characters(new_text, new_begin - context_before, -1),
                           context_end(new_text, new_end), new_begin, new_end) +
                   invisible_difference(old_text, new_text, span);
  }
  return spans.size() > 1 ? std::to_string(spans.size()) + " differences:" + shown_spans
                          : shown_spans;
}

Status each_change(const Store& old_edition, const Store& new_edition,
                   const std::function<Status(const RowChange&)>& each) {
  RowMatch matching(old_edition, new_edition);
  matching.run();
  const std::vector<std::size_t>& match = matching.match();
  const std::vector<bool> in_order = rows_in_order(match);
  const std::vector<bool>& old_matched = matching.old_matched();

  // Before each NEW row come the removed OLD rows that stand before the OLD row of the next NEW
  // row that kept its place, so that a removal shows where the row stood.
  std::vector<std::size_t> place(match.size() + 1, old_edition.row_count());
  for (std::size_t new_row = match.size(); new_row-- > 0;) {
    place[new_row] =
        match[new_row] != kUnmatched && in_order[new_row] ? match[new_row] : place[new_row + 1];
  }

  std::size_t next_old = 0;  // OLD rows before it have been placed
  const auto removed_before = [&](std::size_t end) -> Status {
    for (; next_old < end; ++next_old) {
      if (old_matched[next_old]) continue;
      Status told = each(RowChange{RowChange::Kind::Removed, next_old, kNoRow, {}});
      if (!told) return told;
    }
    return Done{};
  };
  for (std::size_t new_row = 0; new_row < match.size(); ++new_row) {
    const std::size_t old_row = match[new_row];
    Status told = removed_before(place[new_row]);
    if (told) {
      told = old_row == kUnmatched
                    ? each(RowChange{RowChange::Kind::Added, kNoRow, new_row, {}})
                    : matched(old_edition, new_edition, old_row, new_row, in_order[new_row], each);
    }
    if (!told) return told;
  }
  return removed_before(old_edition.row_count());
}

std::string shown(FieldValue value) {
  return value.is_null() ? std::string("Null") : json_string(value.to_u16string());
}

}  // namespace velkaro::editions
