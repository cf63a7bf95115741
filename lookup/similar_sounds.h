// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The similar-sounds table: which spellings of a syllable a reader may hear, or type, as the
// same (for Jyutping: n and l, ng and none, -k and -t, ...). It is data, not code: the default
// comes from data/similar_sounds.txt, and a face may pass a table of its own (a dictionary of
// another dialect has its own romanisation).
//
// The text of a table: sets separated by line breaks or ",", the spellings of a set separated
// by spaces or tabs; "#" starts a comment to the end of the line. A spelling is Latin letters,
// with "^" in front when it stands at the start of the syllable and "$" behind when it stands
// at its end (before the tone); "^" or "$" alone is the empty spelling there. A spelling with
// neither stands anywhere. Examples: "^n ^l" (the initials n and l), "^ng ^" (ng or no initial),
// "k$ t$" (the endings -k and -t), "aa a".
//
// Two syllables sound alike when they fold to the same text: folding takes the sets in order
// and, in each, puts the set's first spelling for every other one of the set (the first place
// it is found, once per set). An empty table folds nothing.

#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace velkaro::lookup {

class SimilarSounds {
 public:
  SimilarSounds() = default;  // no similar sounds

  // The table in `text`, or an error that names the line (from 1) and what is wrong there.
  static Result<SimilarSounds> parse(std::u16string_view text);
  // The default table, data/similar_sounds.txt as built into the program.
  static const SimilarSounds& standard();

  // `syllable` (upper-cased Latin letters, no tone) folded by the table.
  std::u16string folded(std::u16string_view syllable) const;
  bool empty() const noexcept { return sets_.empty(); }

 private:
  struct Spelling {
    std::u16string letters;  // upper-cased
    bool at_start = false;
    bool at_end = false;
  };
  using Set = std::vector<Spelling>;
  std::vector<Set> sets_;
};

}  // namespace velkaro::lookup
