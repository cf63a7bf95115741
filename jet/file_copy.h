// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The bytes of a whole database file, copied into the process's own memory: what was read at
// the open stays as it was, whatever is later written over the file, and a failing disk is an
// error of the read, never a signal at a later access. POSIX.

#include <cstddef>
#include <cstdint>
#include <span>

#include "base/large_buffer.h"
#include "base/regular_file.h"
#include "base/result.h"

namespace velkaro::jet {

class FileCopy {
 public:
  static FileCopy copy_of(std::span<const std::uint8_t> bytes);
  // The whole of `file`, as it is now; Damaged when it is larger than `max_size`;
  // FileUnreadable when a read fails, or when the file is written to during each of a few reads
  // (a copy is never made of parts of two editions).
  static Result<FileCopy> read(const RegularFile& file, std::size_t max_size);

  std::span<const std::uint8_t> bytes() const noexcept { return data_.bytes(); }
  // The same bytes, to be changed in place (the file itself never changes).
  std::span<std::uint8_t> writable() noexcept { return data_.bytes(); }

 private:
  explicit FileCopy(std::size_t size);

  LargeBuffer data_;
};

}  // namespace velkaro::jet
