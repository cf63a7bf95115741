// SPDX-License-Identifier: GPL-3.0-or-later
#include "lookup/similar_sounds.h"

#include <algorithm>
#include <string>

#include "base/utf8.h"
#include "dictionary/field_value.h"

namespace velkaro::lookup {
namespace {

constexpr bool is_space_or_tab(char16_t unit) noexcept { return unit == u' ' || unit == u'\t'; }
constexpr bool is_latin_letter(char16_t unit) noexcept {
  return (unit >= u'A' && unit <= u'Z') || (unit >= u'a' && unit <= u'z');
}

Error line_error(std::size_t line, const std::string& what) {
  return Error{ErrorCode::InvalidInput,
               "similar sounds, line " + std::to_string(line) + ": " + what};
}

}  // namespace

Result<SimilarSounds> SimilarSounds::parse(std::u16string_view text) {
  SimilarSounds table;
  std::size_t line = 1;
  Set set;
  std::u16string word;
  bool in_comment = false;

  // Ends the spelling being read, then (at a "," or the end of a line) the set.
  const auto end_word = [&]() -> Status {
    if (word.empty()) return Done{};
    Spelling spelling;
    std::u16string_view letters = word;
    if (letters.front() == u'^') {
      spelling.at_start = true;
      letters.remove_prefix(1);
    }
    if (!letters.empty() && letters.back() == u'$') {
      spelling.at_end = true;
      letters.remove_suffix(1);
    }
    if (!std::all_of(letters.begin(), letters.end(), is_latin_letter)) {
      return line_error(line, "\"" + to_utf8(word) +
                                  "\" is no spelling: Latin letters, ^ in front, $ behind");
    }
    if (letters.empty() && !spelling.at_start && !spelling.at_end) {
      return line_error(line, "an empty spelling needs ^ or $");
    }
    spelling.letters = dictionary::upper_cased(letters);
    set.push_back(std::move(spelling));
    word.clear();
    return Done{};
  };
  const auto end_set = [&]() -> Status {
    if (Status ended = end_word(); !ended) return ended;
    if (set.size() == 1) {
      return line_error(line, "a set needs two spellings or more, separated by spaces");
    }
    if (!set.empty()) table.sets_.push_back(std::move(set));
    set.clear();
    return Done{};
  };

  for (const char16_t unit : text) {
    if (unit == u'\n') {
      if (Status ended = end_set(); !ended) return std::move(ended).error();
      in_comment = false;
      ++line;
    } else if (in_comment || unit == u'\r') {
      continue;
    } else if (unit == u'#') {
      in_comment = true;
    } else if (unit == u',') {
      if (Status ended = end_set(); !ended) return std::move(ended).error();
    } else if (is_space_or_tab(unit)) {
      if (Status ended = end_word(); !ended) return std::move(ended).error();
    } else {
      word += unit;
    }
  }
  if (Status ended = end_set(); !ended) return std::move(ended).error();
  return table;
}

std::u16string SimilarSounds::folded(std::u16string_view syllable) const {
  std::u16string text(syllable);
  for (const Set& set : sets_) {
    // The first place where a spelling of the set stands, the longest there.
    std::size_t best_at = std::u16string::npos;
    std::size_t best_size = 0;
    for (const Spelling& spelling : set) {
      const std::size_t size = spelling.letters.size();
      if (size > text.size()) continue;
      std::size_t at = std::u16string::npos;
      if (spelling.at_start) {
        const bool fits = text.compare(0, size, spelling.letters) == 0 &&
                          (!spelling.at_end || size == text.size());
        if (fits) at = 0;
      } else if (spelling.at_end) {
        if (text.compare(text.size() - size, size, spelling.letters) == 0) at = text.size() - size;
      } else {
        at = text.find(spelling.letters);
      }
      if (at == std::u16string::npos) continue;
      if (at < best_at || (at == best_at && size > best_size)) {
        best_at = at;
        best_size = size;
      }
    }
    if (best_at != std::u16string::npos) text.replace(best_at, best_size, set.front().letters);
  }
  return text;
}

}  // namespace velkaro::lookup
