// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The checks of one edition of the dictionary: what keeps a row from being found or shown as an
// editor meant, what a spreadsheet would change on its way through CSV, and, given the sound
// folder, what is wrong in the recordings. `velkaro-dict verify` prints them; the program's
// editor's dialog lists them.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "audio/recordings.h"
#include "base/result.h"
#include "dictionary/store.h"

namespace velkaro::editions {

// Where the checks tell what they find; a failure it returns ends the check.
class ProblemSink {
 public:
  virtual ~ProblemSink() = default;
  // A problem of table row `row` (from 1) in `field` (empty: the row as a whole); `same_as`: the
  // earlier row (from 1) that it repeats.
  virtual Status row(std::size_t row, std::u16string_view field, std::string_view problem,
                     const std::string& message, std::optional<std::size_t> same_as) = 0;
  // A value of table row `row` (from 1) that a spreadsheet would change: `kind` and what.
  virtual Status warning(std::size_t row, std::u16string_view field, std::string_view kind,
                         const std::string& message) = 0;
  // A problem of a recording file.
  virtual Status recording(const std::filesystem::path& file, std::string_view problem,
                           const std::string& message) = 0;
};

class Verifier {
 public:
  // `store`, `sink` and `sound` must outlive the verifier.
  Verifier(const dictionary::Store& store, ProblemSink& sink,
           const std::optional<audio::RecordingFolder>& sound);
  ~Verifier();

  // Each row, in table order.
  Status check_rows();
  // Every .wav file of the sound folder: played by some reading (of the rows checked), and
  // given to `check_playable`, which decodes it (the program plays recordings through a module
  // of its own, so decoding is left to the caller).
  Status check_recordings(const std::function<Status(const std::filesystem::path&)>& check_playable);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace velkaro::editions
