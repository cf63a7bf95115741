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
#include "base/parts.h"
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

// Reads [0, into.size()) of `file` into `into`, in parts on threads: the bytes read, fewer only
// where the file ends; the first error in file order.
Result<std::size_t> read_in_parts(const RegularFile& file, std::span<std::uint8_t> into) {
  const std::size_t parts = part_count(into.size(), kMinPartSize, kMaxParts);
  std::vector<std::span<std::uint8_t>> spans;
  for (std::size_t i = 0; i < parts; ++i) {
    const std::size_t begin = into.size() * i / parts;
    spans.push_back(into.subspan(begin, into.size() * (i + 1) / parts - begin));
  }
  std::vector<Result<std::size_t>> got(parts, std::size_t{0});
  run_parts(parts, [&](std::size_t part) {
    got[part] = file.read_at(static_cast<std::uint64_t>(spans[part].data() - into.data()),
                             spans[part]);
  });
  std::size_t total = 0;
  for (std::size_t part = 0; part < parts; ++part) {
    if (!got[part]) return std::move(got[part]).error();
    total += *got[part];
    if (*got[part] < spans[part].size()) break;  // the file ends here
  }
  return total;
}

}  // namespace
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
    Result<std::size_t> got = read_in_parts(file, copy->writable());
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
