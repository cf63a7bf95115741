// SPDX-License-Identifier: GPL-3.0-or-later
#include "jet/file_copy.h"

#include <algorithm>
#include <string>

namespace velkaro::jet {

namespace {

// A file written to while it is read is read again, this many times at most.
constexpr int kReadAttempts = 3;

}  // namespace

FileCopy::FileCopy(std::size_t size) : data_(size) {}

FileCopy FileCopy::copy_of(std::span<const std::uint8_t> bytes) {
  FileCopy copy(bytes.size());
  std::copy(bytes.begin(), bytes.end(), copy.writable().begin());
  return copy;
}

Result<FileCopy> FileCopy::read(const RegularFile& file, std::size_t max_size) {
  const std::string label = file.path().string();
  for (int attempt = 0; attempt < kReadAttempts; ++attempt) {
    Result<struct stat> before = file.current_status();
    if (!before) return std::move(before).error();
    const auto size = static_cast<std::uint64_t>(before->st_size);
    if (size > max_size) {
      return Error{ErrorCode::Damaged, label + ": damaged: larger than the " +
                                           std::to_string(max_size) +
                                           " bytes a database can hold"};
    }
    FileCopy copy(static_cast<std::size_t>(size));
    Result<std::size_t> got = file.read_at(0, copy.writable());
    if (!got) return std::move(got).error();
    Result<struct stat> after = file.current_status();
    if (!after) return std::move(after).error();
    // Copied while nothing wrote to it: one edition, not parts of two.
    if (*got == copy.bytes().size() && RegularFile::same_version(*before, *after)) return copy;
  }
  return Error{ErrorCode::FileUnreadable,
               label + ": cannot be read: it was written to while it was read, " +
                   std::to_string(kReadAttempts) + " times; try again once it is whole"};
}

}  // namespace velkaro::jet
