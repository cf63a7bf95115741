// SPDX-License-Identifier: GPL-3.0-or-later
#include "jet/file_copy.h"

#include <algorithm>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace velkaro::jet {

namespace {

// A file written to while it is read is read again, this many times at most.
constexpr int kReadAttempts = 3;

// A large file is read in parts, each on a thread of its own, of at least this many bytes: the
// copy out of the page cache is most of the cost of reading it.
constexpr std::size_t kMinBytesPerPart = std::size_t{32} << 20;
constexpr std::size_t kMaxParts = 4;

// Fills `into` from the start of `file`; fewer bytes only where the file ends (then a part
// ends short and the total with it). The first error in file order.
Result<std::size_t> read_in_parts(const RegularFile& file, std::span<std::uint8_t> into) {
  const std::size_t threads = std::max(1u, std::thread::hardware_concurrency());
  const std::size_t parts =
      std::clamp<std::size_t>(into.size() / kMinBytesPerPart, 1, std::min(kMaxParts, threads));
  if (parts == 1) return file.read_at(0, into);
  const std::size_t per_part = (into.size() + parts - 1) / parts;
  std::vector<std::optional<Result<std::size_t>>> got(parts);
  {
    std::vector<std::jthread> readers;
    for (std::size_t part = 0; part < parts; ++part) {
      readers.emplace_back([&, part] {
        const std::size_t begin = part * per_part;
        const std::size_t length = std::min(per_part, into.size() - begin);
        got[part] = file.read_at(begin, into.subspan(begin, length));
      });
    }
  }
  std::size_t total = 0;
  for (std::optional<Result<std::size_t>>& part : got) {
    if (!*part) return std::move(*part).error();
    total += **part;
  }
  return total;
}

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
    Result<std::size_t> got = read_in_parts(file, copy.writable());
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
