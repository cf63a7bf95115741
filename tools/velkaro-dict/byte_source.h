// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The bytes of a text table, read from the start in pieces, so that a table of any size is read
// with a buffer of one piece.

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace velkaro::tools {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // The next piece, valid until the next call; empty at the end.
  virtual Result<std::string_view> read() = 0;
  // Goes back to the first byte.
  virtual Status rewind() = 0;
};

// Bytes in memory, in pieces of at most `piece_size` bytes.
class BytesInMemory final : public ByteSource {
 public:
  explicit BytesInMemory(std::string_view bytes, std::size_t piece_size = std::string_view::npos)
      : bytes_(bytes), piece_size_(piece_size) {}

  Result<std::string_view> read() override;
  Status rewind() override;

 private:
  std::string_view bytes_;
  std::size_t piece_size_;
  std::size_t position_ = 0;
};

// A regular file, read in pieces of 1 MiB.
class FileBytes final : public ByteSource {
 public:
  // Opened without blocking, so that a FIFO or a device is refused at once, not waited on.
  // FileUnreadable; messages begin with `path`.
  static Result<FileBytes> open(const std::string& path);

  FileBytes(FileBytes&& other) noexcept;
  FileBytes& operator=(FileBytes&& other) noexcept;
  FileBytes(const FileBytes&) = delete;
  FileBytes& operator=(const FileBytes&) = delete;
  ~FileBytes() override;

  Result<std::string_view> read() override;
  Status rewind() override;

  // Whether `path` names this file, also through a link or a hard link (device and inode
  // compared); false when `path` cannot be examined.
  bool is_same_file(const std::string& path) const;

 private:
  explicit FileBytes(std::string path) : path_(std::move(path)) {}
  Error error(const char* what, int error_number) const;

  std::string path_;
  int descriptor_ = -1;
  dev_t device_ = 0;
  ino_t inode_ = 0;
  std::vector<char> piece_;
};

}  // namespace velkaro::tools
