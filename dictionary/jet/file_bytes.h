#pragma once
// The bytes of a whole file in memory. On POSIX systems the file is mapped read-only, which
// spares copying it; elsewhere it is read. make_writable() allows changes, which stay private
// to the process.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>

#include "base/result.h"

namespace velkaro::jet {

class FileBytes {
 public:
  // FileMissing, FileUnreadable, or Damaged for a file larger than `max_size`; messages begin
  // with the path.
  static Result<FileBytes> read(const std::filesystem::path& path, std::size_t max_size);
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
  FileBytes() = default;
  std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
  bool mapped_ = false;
  std::unique_ptr<std::uint8_t[]> owned_;
};

}  // namespace velkaro::jet
