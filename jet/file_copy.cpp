// SPDX-License-Identifier: GPL-3.0-or-later
#include "jet/file_copy.h"

#include <algorithm>
#include <string>

namespace velkaro::jet {

FileCopy::FileCopy(std::size_t size)
    : data_(std::make_unique_for_overwrite<std::uint8_t[]>(std::max<std::size_t>(size, 1))),
      size_(size) {}

FileCopy FileCopy::copy_of(std::span<const std::uint8_t> bytes) {
  FileCopy copy(bytes.size());
  std::copy(bytes.begin(), bytes.end(), copy.data_.get());
  return copy;
}

Result<FileCopy> FileCopy::read(const RegularFile& file, std::size_t max_size) {
  const std::string label = file.path().string();
  if (file.size() > max_size) {
    return Error{ErrorCode::Damaged, label + ": damaged: larger than the " +
                                         std::to_string(max_size) + " bytes a database can hold"};
  }
  FileCopy copy(static_cast<std::size_t>(file.size()));
  // One byte more than the open saw: a file that grew since is not read in part.
  std::uint8_t beyond = 0;
  Result<std::size_t> got = file.read_at(0, copy.writable());
  if (!got) return std::move(got).error();
  Result<std::size_t> more = file.read_at(copy.size_, std::span<std::uint8_t>(&beyond, 1));
  if (!more) return std::move(more).error();
  if (*got != copy.size_ || *more != 0) {
    return Error{ErrorCode::FileUnreadable,
                 label + ": cannot be read: the file changed its size while it was read"};
  }
  return copy;
}

}  // namespace velkaro::jet
