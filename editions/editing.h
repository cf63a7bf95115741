// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The editor's round trip in the program: the dictionary written as a workbook to edit in a
// spreadsheet, and the edited table taken back as a new edition beside the user's dictionary,
// checked and compared with the edition in use, which the editor then takes or drops.

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "dictionary/store.h"
#include "texttable/workbook.h"

namespace velkaro::editions {

// Writes the five fields of every row of `store` as a workbook at `target` (replaced only when
// whole), in the order of dictionary::kAllFields: column A 字形 ... column E 相关典籍. Null is \N,
// as build reads it back. A text the format cannot hold is refused by its cell, and then nothing
// is written.
Status write_editing_workbook(const dictionary::Store& store, texttable::WorkbookFormat format,
                              const std::filesystem::path& target);

// One line of what a new edition holds against the edition in use.
struct EditionLine {
  enum class Kind { Problem, Warning, Removed, Added, Changed, Moved };
  Kind kind;
  // The row as a spreadsheet numbers the workbook's (the header row 1): the new edition's, and
  // the old's for a row removed or moved.
  std::optional<std::size_t> new_row;
  std::optional<std::size_t> old_row;
  std::optional<dictionary::Field> field;  // the column; none for the row as a whole
  std::string text;  // the problem, or "old → new", or the row's 字形 and 拼音 (UTF-8)
};

// The column letter of a field in the workbook that write_editing_workbook writes: "A" to "E".
std::string column_letter(dictionary::Field field);

// What the building does now, for a sign of progress.
enum class Stage { Building, Checking, Comparing };
using EditionProgress = std::function<void(Stage stage, std::size_t rows)>;

// A new edition built from an edited table, at a temporary file beside the user's dictionary
// until it is taken; the file is removed when the edition is dropped untaken.
class NewEdition {
 public:
  // Builds the table at `source` (a workbook, or a CSV or TSV text table by its name) with the
  // database password `password` into a new file in `own_dictionary`'s folder (made when
  // missing), checks it and compares it with `in_use`. A table that does not build leaves no
  // file and gives build's message. `progress` is called on the calling thread.
  static Result<NewEdition> build(const std::filesystem::path& source,
                                  const dictionary::Store& in_use, std::u16string password,
                                  const std::filesystem::path& own_dictionary,
                                  const EditionProgress& progress = {});

  NewEdition(NewEdition&& other) noexcept;
  NewEdition& operator=(NewEdition&& other) noexcept;
  ~NewEdition();

  const std::filesystem::path& file() const noexcept { return file_; }
  std::size_t row_count() const noexcept { return row_count_; }
  // Problems and warnings first, then the changes in the new edition's row order.
  const std::vector<EditionLine>& lines() const noexcept { return lines_; }
  std::size_t count(EditionLine::Kind kind) const;

  // Makes the new edition the user's dictionary: the one there before, if any, is kept beside it
  // as 字库-YYYYMMDD-HHMMSS.mdb (the local time `now`), and the dictionary's name never stands
  // empty meanwhile. Gives the backup's path (none when there was no dictionary of the user's).
  Result<std::optional<std::filesystem::path>> take(std::chrono::system_clock::time_point now);

 private:
  NewEdition(std::filesystem::path file, std::filesystem::path own_dictionary)
      : file_(std::move(file)), own_dictionary_(std::move(own_dictionary)) {}
  void discard() noexcept;

  std::filesystem::path file_;  // empty once taken or moved from
  std::filesystem::path own_dictionary_;
  std::size_t row_count_ = 0;
  std::vector<EditionLine> lines_;
};

}  // namespace velkaro::editions
