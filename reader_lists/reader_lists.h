// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the find window keeps for the reader from one run to the next: the characters looked up
// lately and the favourites. Each list is a plain text file in the user's data folder, one entry
// a line in UTF-8, so that the reader can read and edit it; each change writes the file whole
// (ReplacingFile). Nothing of it goes into the dictionary.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace velkaro::reader_lists {

// The entries of a list file: one a line, each line ended by LF (a CR before it is dropped, as an
// editor on another system may write it); empty lines are skipped. A missing file is an empty
// list. FileUnreadable, IsFolder, NotRegularFile; InvalidInput for text that is not UTF-8, with
// the line. Messages begin with `file`.
Result<std::vector<std::u16string>> read_list_file(const std::filesystem::path& file);

// Writes `entries` as read_list_file reads them, replacing the file whole; the folder is made
// when missing. WriteFailed; messages begin with `file`.
Status write_list_file(const std::filesystem::path& file,
                       std::span<const std::u16string> entries);

// Whether a list file can hold `text` as one line: not empty, without CR, LF or NUL, and without
// a lone surrogate (which UTF-8 cannot spell).
bool can_keep(std::u16string_view text) noexcept;

// Entries in order, each once.
class List {
 public:
  const std::vector<std::u16string>& entries() const noexcept { return entries_; }
  bool contains(std::u16string_view text) const noexcept;

 protected:
  // Keeps the entries that can be kept, each at its first place.
  explicit List(std::vector<std::u16string> entries);
  std::vector<std::u16string> entries_;
};

// The characters looked up lately, the latest first.
class RecentLookups : public List {
 public:
  static constexpr std::size_t kLimit = 200;

  // The first kLimit of `entries` that can be kept, each once.
  explicit RecentLookups(std::vector<std::u16string> entries = {});

  // Puts `text` first (moving it there if it was listed) and drops the oldest beyond kLimit;
  // false, and nothing changes, when it cannot be kept or is first already.
  bool add(std::u16string_view text);
  void clear() noexcept { entries_.clear(); }
};

// The characters the reader keeps, in the order they were added.
class Favourites : public List {
 public:
  explicit Favourites(std::vector<std::u16string> entries = {});

  // Adds `text` at the end, or removes it when it is there. False, and nothing changes, when it
  // cannot be kept.
  bool toggle(std::u16string_view text);
  void clear() noexcept { entries_.clear(); }
};

// Both lists, kept in `folder` as recent.txt and favourites.txt.
class ReaderLists {
 public:
  // The file names inside the folder.
  static constexpr std::string_view kRecentFile = "recent.txt";
  static constexpr std::string_view kFavouritesFile = "favourites.txt";

  // Reads both files from `folder`; no folder (a user without a home) keeps the lists for this
  // run only. A file that cannot be read leaves its list empty and is never written over, so
  // that nothing the reader kept is lost: its error is in problems(), and every later change to
  // that list says it was not written.
  explicit ReaderLists(std::optional<std::filesystem::path> folder);

  const RecentLookups& recent() const noexcept { return recent_; }
  const Favourites& favourites() const noexcept { return favourites_; }
  // The errors of reading the files, each naming its file.
  const std::vector<Error>& problems() const noexcept { return problems_; }

  // Each change writes its list's file whole; an Error when it could not be written (the change
  // stays for this run).
  Status add_recent(std::u16string_view text);
  Status toggle_favourite(std::u16string_view text);
  Status clear_recent();
  Status clear_favourites();

 private:
  struct Kept {
    std::optional<std::filesystem::path> file;  // none: kept for this run only
    bool readable = true;                       // false: never written over
  };
  Kept open(std::string_view name, std::vector<std::u16string>& entries);
  Status save(const Kept& kept, const List& list) const;

  std::optional<std::filesystem::path> folder_;
  std::vector<Error> problems_;
  RecentLookups recent_;
  Favourites favourites_;
  Kept recent_file_;
  Kept favourites_file_;
};

}  // namespace velkaro::reader_lists
