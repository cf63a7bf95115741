// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Anonymous memory for a large read, a whole file say. A buffer of many megabytes taken from
// the allocator is touched one 4 KiB page at a time, each touch a page fault; one of 4 MiB or
// more is asked for in huge pages where the system allows them (transparent huge pages on
// "madvise" or "always"), and all its pages are made present in one call before it is
// written. Where either is refused the memory is the same, only slower to fill. POSIX with
// Linux's madvise.

#include <cstddef>
#include <cstdint>
#include <span>

namespace velkaro {

class LargeBuffer {
 public:
  // `size` bytes, not cleared; throws std::bad_alloc when they cannot be had, as new does.
  explicit LargeBuffer(std::size_t size);

  LargeBuffer(LargeBuffer&& other) noexcept;
  LargeBuffer& operator=(LargeBuffer&& other) noexcept;
  ~LargeBuffer();

  std::span<std::uint8_t> bytes() noexcept { return {data_, size_}; }
  std::span<const std::uint8_t> bytes() const noexcept { return {data_, size_}; }

 private:
  void* mapping_ = nullptr;
  std::size_t mapped_ = 0;
  std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace velkaro
