// SPDX-License-Identifier: GPL-3.0-or-later
#include "reader_lists/reader_lists.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <system_error>
#include <utility>

#include "base/regular_file.h"
#include "base/replacing_file.h"
#include "base/utf8.h"

namespace velkaro::reader_lists {
namespace {

namespace fs = std::filesystem;

std::string shown(const fs::path& file) { return file.string(); }

}  // namespace

Result<std::vector<std::u16string>> read_list_file(const fs::path& file) {
  Result<RegularFile> opened = RegularFile::open(file);
  if (!opened) {
    if (opened.error().code == ErrorCode::FileMissing) return std::vector<std::u16string>{};
    return std::move(opened).error();
  }
  std::string bytes(opened->size(), '\0');
  Result<std::size_t> read = opened->read_at(
      0, std::span(reinterpret_cast<std::uint8_t*>(bytes.data()), bytes.size()));
  if (!read) return std::move(read).error();
  bytes.resize(*read);

  std::vector<std::u16string> entries;
  std::size_t line = 0;
  for (std::size_t begin = 0; begin < bytes.size();) {
    ++line;
    std::size_t end = bytes.find('\n', begin);
    if (end == std::string::npos) end = bytes.size();
    std::string_view text(bytes.data() + begin, end - begin);
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    begin = end + 1;
    if (text.empty()) continue;
    Result<std::u16string> decoded = from_utf8(text);
    if (!decoded) {
      return Error{ErrorCode::InvalidInput, shown(file) + ": line " + std::to_string(line) +
                                                " is not UTF-8 text: " + decoded.error().message};
    }
    entries.push_back(std::move(decoded).value());
  }
  return entries;
}

Status write_list_file(const fs::path& file, std::span<const std::u16string> entries) {
  std::error_code error;
  fs::create_directories(file.parent_path(), error);
  if (error) {
    return Error{ErrorCode::WriteFailed,
                 shown(file) + ": cannot make its folder: " + error.message()};
  }
  std::string text;
  for (const std::u16string& entry : entries) {
    append_utf8(text, entry);
    text += '\n';
  }
  Result<ReplacingFile> out = ReplacingFile::create(file);
  if (!out) return std::move(out).error();
  if (Status written = out->write_at(
          0, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
      !written) {
    return written;
  }
  return out->commit();
}

bool can_keep(std::u16string_view text) noexcept {
  if (text.empty() || lone_surrogate(text)) return false;
  return text.find_first_of(std::u16string_view(u"\r\n\0", 3)) == std::u16string_view::npos;
}

List::List(std::vector<std::u16string> entries) {
  for (std::u16string& entry : entries) {
    if (can_keep(entry) && !contains(entry)) entries_.push_back(std::move(entry));
  }
}

bool List::contains(std::u16string_view text) const noexcept {
  return std::find(entries_.begin(), entries_.end(), text) != entries_.end();
}

RecentLookups::RecentLookups(std::vector<std::u16string> entries) : List(std::move(entries)) {
  if (entries_.size() > kLimit) entries_.resize(kLimit);
}

bool RecentLookups::add(std::u16string_view text) {
  if (!can_keep(text) || (!entries_.empty() && entries_.front() == text)) return false;
  const auto listed = std::find(entries_.begin(), entries_.end(), text);
  if (listed != entries_.end()) {
    std::rotate(entries_.begin(), listed, listed + 1);
    return true;
  }
  entries_.insert(entries_.begin(), std::u16string(text));
  if (entries_.size() > kLimit) entries_.pop_back();
  return true;
}

Favourites::Favourites(std::vector<std::u16string> entries) : List(std::move(entries)) {}

bool Favourites::toggle(std::u16string_view text) {
  if (!can_keep(text)) return false;
  const auto listed = std::find(entries_.begin(), entries_.end(), text);
  if (listed != entries_.end()) {
    entries_.erase(listed);
  } else {
    entries_.emplace_back(text);
  }
  return true;
}

ReaderLists::ReaderLists(std::optional<fs::path> folder) : folder_(std::move(folder)) {
  std::vector<std::u16string> recent, favourites;
  recent_file_ = open(kRecentFile, recent);
  favourites_file_ = open(kFavouritesFile, favourites);
  recent_ = RecentLookups(std::move(recent));
  favourites_ = Favourites(std::move(favourites));
}

ReaderLists::Kept ReaderLists::open(std::string_view name, std::vector<std::u16string>& entries) {
  if (!folder_) return Kept{};
  Kept kept{*folder_ / name, true};
  Result<std::vector<std::u16string>> read = read_list_file(*kept.file);
  if (read) {
    entries = std::move(read).value();
  } else {
    kept.readable = false;
    problems_.push_back(std::move(read).error());
  }
  return kept;
}

Status ReaderLists::save(const Kept& kept, const List& list) const {
  if (!kept.file) return Done{};
  if (!kept.readable) {
    return Error{ErrorCode::WriteFailed,
                 shown(*kept.file) +
                     ": not written, so as not to lose what it holds: it could not be read"};
  }
  return write_list_file(*kept.file, list.entries());
}

Status ReaderLists::add_recent(std::u16string_view text) {
  if (!recent_.add(text)) return Done{};
  return save(recent_file_, recent_);
}

Status ReaderLists::toggle_favourite(std::u16string_view text) {
  if (!favourites_.toggle(text)) return Done{};
  return save(favourites_file_, favourites_);
}

Status ReaderLists::clear_recent() {
  recent_.clear();
  return save(recent_file_, recent_);
}

Status ReaderLists::clear_favourites() {
  favourites_.clear();
  return save(favourites_file_, favourites_);
}

}  // namespace velkaro::reader_lists
