// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The bytes of a whole database file, copied into the process's own memory: what was read at
// the open stays as it was, whatever is later written over the file, and a failing disk is an
// error of the read, never a signal at a later access. POSIX; built with VELKARO_BYTES_ONLY
// (the WebAssembly build, which has no files and no threads), only the copy of bytes in memory.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "base/result.h"
#ifndef VELKARO_BYTES_ONLY
#include "base/regular_file.h"
#endif

namespace velkaro::jet {

// Reads the bytes of a file from `offset` into `into`: how many, fewer only where the file ends
// (RegularFile::read_at).
using ReadAt =
    std::function<Result<std::size_t>(std::uint64_t offset, std::span<std::uint8_t> into)>;

// Reads the first into.size() bytes of a file through `read_at` into `into`, a large file in
// parts at once, on threads of their own: the bytes read, fewer only where the file ends; on a
// failure, the first in file order, and the parts after the failed one stop soon after it.
Result<std::size_t> read_in_pieces(const ReadAt& read_at, std::span<std::uint8_t> into);

class FileCopy {
 public:
  // FileUnreadable naming `label` when there is no memory for them.
  static Result<FileCopy> copy_of(std::span<const std::uint8_t> bytes, const std::string& label);
  // Memory for `size` bytes, to be written through writable(); FileUnreadable naming `label`
  // when there is none.
  static Result<FileCopy> allocate(std::size_t size, const std::string& label);
#ifndef VELKARO_BYTES_ONLY
  // The whole of `file`, as it is now; Damaged when it is larger than `max_size`;
  // FileUnreadable when a read fails, or when the file is written to during each of a few reads
  // (a copy is never made of parts of two editions).
  static Result<FileCopy> read(const RegularFile& file, std::size_t max_size);
#endif

  FileCopy(FileCopy&& other) noexcept;
  FileCopy& operator=(FileCopy&& other) noexcept;
  FileCopy(const FileCopy&) = delete;
  FileCopy& operator=(const FileCopy&) = delete;
  ~FileCopy();

  std::span<const std::uint8_t> bytes() const noexcept { return {data_, size_}; }
  // The same bytes, to be changed in place (the file itself never changes).
  std::span<std::uint8_t> writable() noexcept { return {data_, size_}; }

 private:
  FileCopy() = default;

  std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace velkaro::jet
