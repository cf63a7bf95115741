// SPDX-License-Identifier: GPL-3.0-or-later
#include "jet/file_copy.h"

#ifndef __wasi__
#include <sys/mman.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#ifndef VELKARO_BYTES_ONLY
#include "base/split_work.h"
#endif

namespace velkaro::jet {

#ifndef VELKARO_BYTES_ONLY
namespace {

// A file written to while it is read is read again, this many times at most.
constexpr int kReadAttempts = 3;
// A large file is read in parts at once, each at least this large, on threads of their own:
// copying from the page cache goes faster on several cores.
constexpr std::size_t kMinPartSize = std::size_t{8} << 20;
constexpr std::size_t kMaxParts = 4;

// Each part is read in pieces of this size, so that it stops soon after an earlier part fails.
constexpr std::size_t kPieceSize = std::size_t{1} << 20;

}  // namespace

Result<std::size_t> read_in_pieces(const ReadAt& read_at, std::span<std::uint8_t> into) {
  const std::size_t parts = piece_count(into.size(), kMinPartSize, kMaxParts);
  std::vector<std::span<std::uint8_t>> spans;
  for (std::size_t i = 0; i < parts; ++i) {
    const std::size_t begin = into.size() * i / parts;
    spans.push_back(into.subspan(begin, into.size() * (i + 1) / parts - begin));
  }
  std::vector<std::size_t> got(parts, 0);
  Status read = run_pieces(parts, [&](std::size_t part, const PiecesProgress& progress) -> Status {
    const std::span<std::uint8_t> span = spans[part];
    const auto offset = static_cast<std::uint64_t>(span.data() - into.data());
    while (got[part] < span.size() && !progress.earlier_failed(part)) {
      const std::span<std::uint8_t> piece =
          span.subspan(got[part], std::min(kPieceSize, span.size() - got[part]));
      Result<std::size_t> piece_got = read_at(offset + got[part], piece);
      if (!piece_got) return std::move(piece_got).error();
      got[part] += *piece_got;
      if (*piece_got < piece.size()) break;  // the file ends here
    }
    return Done{};
  });
  if (!read) return std::move(read).error();
  std::size_t total = 0;
  for (std::size_t part = 0; part < parts; ++part) {
    total += got[part];
    if (got[part] < spans[part].size()) break;  // the file ends here
  }
  return total;
}

#endif

FileCopy::FileCopy(FileCopy&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)) {}

FileCopy& FileCopy::operator=(FileCopy&& other) noexcept {
  FileCopy old(std::move(*this));
  data_ = std::exchange(other.data_, nullptr);
  size_ = std::exchange(other.size_, 0);
  return *this;
}

#ifdef __wasi__
// WASI has no mappings (its emulation of them zeroes a heap block first): a heap block, which
// the bytes are written into once.
FileCopy::~FileCopy() { std::free(data_); }

Result<FileCopy> FileCopy::allocate(std::size_t size, const std::string& label) {
  FileCopy copy;
  copy.size_ = size;
  if (size == 0) return copy;
  copy.data_ = static_cast<std::uint8_t*>(std::malloc(size));
  if (copy.data_ == nullptr) {
    return Error{ErrorCode::FileUnreadable, label + ": cannot be read: no memory for a copy of it"};
  }
  return copy;
}
#else
FileCopy::~FileCopy() {
  // The bytes lie in an anonymous mapping of exactly their size (none for no bytes).
  if (data_ != nullptr) ::munmap(data_, size_);
}

Result<FileCopy> FileCopy::allocate(std::size_t size, const std::string& label) {
  FileCopy copy;
  copy.size_ = size;
  if (size == 0) return copy;
  // Anonymous memory of its own, in huge pages where the system has them: far fewer page
  // faults than a heap block of the same size.
  void* memory = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) {
    return Error{ErrorCode::FileUnreadable,
                 label + ": cannot be read: no memory for a copy of it: " + std::strerror(errno)};
  }
#ifdef MADV_HUGEPAGE
  ::madvise(memory, size, MADV_HUGEPAGE);
#endif
  copy.data_ = static_cast<std::uint8_t*>(memory);
  return copy;
}
#endif

Result<FileCopy> FileCopy::copy_of(std::span<const std::uint8_t> bytes,
                                   const std::string& label) {
  Result<FileCopy> copy = allocate(bytes.size(), label);
  if (copy) std::copy(bytes.begin(), bytes.end(), copy->data_);
  return copy;
}

#ifndef VELKARO_BYTES_ONLY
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
    Result<FileCopy> copy = allocate(static_cast<std::size_t>(size), label);
    if (!copy) return copy;
    Result<std::size_t> got = read_in_pieces(
        [&file](std::uint64_t offset, std::span<std::uint8_t> piece) {
          return file.read_at(offset, piece);
        },
        copy->writable());
    if (!got) return std::move(got).error();
    Result<struct stat> after = file.current_status();
    if (!after) return std::move(after).error();
    // Copied while nothing wrote to it: one edition, not parts of two.
    if (*got == copy->size_ && RegularFile::same_version(*before, *after)) return copy;
  }
  return Error{ErrorCode::FileUnreadable,
               label + ": cannot be read: it was written to while it was read, " +
                   std::to_string(kReadAttempts) + " times; try again once it is whole"};
}
#endif

}  // namespace velkaro::jet
