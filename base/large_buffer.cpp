// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/large_buffer.h"

#include <sys/mman.h>

#include <algorithm>
#include <new>
#include <utility>

namespace velkaro {
namespace {

// Transparent huge pages are 2 MiB on the systems this runs on; a large buffer starts at such a
// boundary so that all of it can be huge pages.
constexpr std::size_t kHugePage = std::size_t{2} << 20;

}  // namespace

LargeBuffer::LargeBuffer(std::size_t size) : size_(size) {
  // A buffer of a few huge pages would mostly be rounding: it takes small pages as they come.
  const bool huge = size >= 2 * kHugePage;
  const std::size_t rounded = huge ? (size + kHugePage - 1) / kHugePage * kHugePage : size;
  mapped_ = huge ? rounded + kHugePage : std::max<std::size_t>(size, 1);  // room for the boundary
  mapping_ = mmap(nullptr, mapped_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapping_ == MAP_FAILED) {
    mapping_ = nullptr;
    throw std::bad_alloc();
  }
  const auto start = reinterpret_cast<std::uintptr_t>(mapping_);
  data_ = reinterpret_cast<std::uint8_t*>(huge ? (start + kHugePage - 1) / kHugePage * kHugePage
                                                : start);
  if (!huge) return;
  // Both are requests: a kernel without them, or with huge pages turned off, refuses, and the
  // pages then come one fault at a time.
  (void)madvise(data_, rounded, MADV_HUGEPAGE);
#ifdef MADV_POPULATE_WRITE
  (void)madvise(data_, rounded, MADV_POPULATE_WRITE);
#endif
}

LargeBuffer::LargeBuffer(LargeBuffer&& other) noexcept
    : mapping_(std::exchange(other.mapping_, nullptr)),
      mapped_(std::exchange(other.mapped_, 0)),
      data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)) {}

LargeBuffer& LargeBuffer::operator=(LargeBuffer&& other) noexcept {
  if (this != &other) {
    LargeBuffer gone(std::move(*this));
    mapping_ = std::exchange(other.mapping_, nullptr);
    mapped_ = std::exchange(other.mapped_, 0);
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

LargeBuffer::~LargeBuffer() {
  if (mapping_ != nullptr) munmap(mapping_, mapped_);
}

}  // namespace velkaro
