// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Many searches at once: for a list of query texts known in advance (the web edition's answers
// are the search of every reading, character and word a reader may type), one pass over the
// store indexes the rows by folded character, reading, syllable and similar-sounding syllable,
// and finds every text in the notes at once (an Aho–Corasick automaton of the texts), so that
// each answer is then made from the index. answer(i) is search(store, {texts[i], {}}, sounds)
// hit for hit, by rows.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "dictionary/store.h"
#include "lookup/search.h"
#include "lookup/similar_sounds.h"

namespace velkaro::lookup {

// A group of a search by the rows of its hits, in the group's order.
struct RowGroup {
  MatchKind kind;
  std::vector<std::uint32_t> rows;

  bool operator==(const RowGroup&) const = default;
};

class SearchIndex {
 public:
  // One pass over `store` (which, like `sounds`, must outlive the index) for `texts`. On a
  // large store the notes are scanned in parts on threads of their own.
  SearchIndex(const dictionary::Store& store, std::span<const std::u16string> texts,
              const SimilarSounds& sounds);
  SearchIndex(const SearchIndex&) = delete;
  SearchIndex& operator=(const SearchIndex&) = delete;
  ~SearchIndex();

  // The groups of the search for texts[index]; empty when nothing matches. Only reads the index:
  // answers may be made at once on several threads.
  std::vector<RowGroup> answer(std::size_t index) const;

 private:
  struct Tables;
  const dictionary::Store& store_;
  const SimilarSounds& sounds_;
  std::vector<std::u16string> texts_;
  std::unique_ptr<const Tables> tables_;
};

// The groups of `rows` as the search gives them, each hit drawn from its row.
std::vector<HitGroup> hit_groups(const dictionary::Store& store, const std::vector<RowGroup>& rows);

}  // namespace velkaro::lookup
