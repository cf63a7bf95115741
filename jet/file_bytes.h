// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reading a file from outside: InputFile opens only a regular file and never blocks (a FIFO,
// device, socket or folder in its place is refused before anything is read), so that a caller
// can check the file's first bytes before it reads the rest. FileBytes holds the bytes of a
// whole file in memory: the file is mapped read-only, which spares copying it. make_writable()
// allows changes, which stay private to the process. POSIX.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "base/result.h"

namespace velkaro::jet {

class FileBytes {
 public:
  static FileBytes copy_of(std::span<const std::uint8_t> bytes);

  FileBytes(FileBytes&& other) noexcept;
  FileBytes& operator=(FileBytes&& other) noexcept;
  FileBytes(const FileBytes&) = delete;
  FileBytes& operator=(const FileBytes&) = delete;
  ~FileBytes();

  std::span<const std::uint8_t> bytes() const noexcept { return {data_, size_}; }
  // The bytes, to be changed in place; the file itself never changes.
  Result<std::span<std::uint8_t>> make_writable();

 private:
  friend class InputFile;
  FileBytes() = default;
  std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
  bool mapped_ = false;
  std::unique_ptr<std::uint8_t[]> owned_;
};

class InputFile {
 public:
  // FileMissing; IsFolder for a folder and NotRegularFile for anything else that is not a
  // regular file (the message says what it is); FileUnreadable. Messages begin with the path.
  static Result<InputFile> open(const std::filesystem::path& path);

  InputFile(InputFile&& other) noexcept;
  InputFile& operator=(InputFile&& other) noexcept;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  ~InputFile();

  std::uint64_t size() const noexcept { return size_; }
  // The first `count` bytes, or all of a shorter file.
  Result<std::vector<std::uint8_t>> read_start(std::size_t count) const;
  // The whole file; Damaged when it is larger than `max_size`.
  Result<FileBytes> read_all(std::size_t max_size) const;

 private:
  InputFile(std::filesystem::path path, int descriptor, std::uint64_t size)
      : path_(std::move(path)), descriptor_(descriptor), size_(size) {}
  Error unreadable(int number) const;

  std::filesystem::path path_;
  int descriptor_ = -1;
  std::uint64_t size_ = 0;
};

}  // namespace velkaro::jet
