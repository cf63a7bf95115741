// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A regular file opened for reading without ever blocking: whatever else has the name (a folder,
// a FIFO, a device, a socket) is refused by its type before it is opened, and checked again on
// the open descriptor, so a FIFO with no writer or a device never holds the caller. Every read
// reports a failure of the disk as an error naming the file. POSIX.

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "base/result.h"

namespace velkaro {

class RegularFile {
 public:
  // FileMissing; IsFolder for a folder and NotRegularFile for anything else that is not a
  // regular file (the message says what it is); FileUnreadable. Messages begin with `path`.
  static Result<RegularFile> open(const std::filesystem::path& path);

  RegularFile(RegularFile&& other) noexcept;
  RegularFile& operator=(RegularFile&& other) noexcept;
  RegularFile(const RegularFile&) = delete;
  RegularFile& operator=(const RegularFile&) = delete;
  ~RegularFile();

  const std::filesystem::path& path() const noexcept { return path_; }
  // What fstat() said at the open: size, device and inode, modification and change times.
  const struct stat& status() const noexcept { return status_; }
  std::uint64_t size() const noexcept { return static_cast<std::uint64_t>(status_.st_size); }

  // Fills `into` from byte `offset` on; fewer bytes only where the file ends. FileUnreadable
  // with the system's reason (an I/O error, for one).
  Result<std::size_t> read_at(std::uint64_t offset, std::span<std::uint8_t> into) const;

  // What fstat() says now; FileUnreadable.
  Result<struct stat> current_status() const;
  // Whether two results of fstat() of one file say the same size, modification and change
  // time: no write came between them (to the resolution of the file system's clock).
  static bool same_version(const struct stat& one, const struct stat& other) noexcept;

  // The file's first `count` bytes; fewer only where the file ends.
  Result<std::vector<std::uint8_t>> read_start(std::size_t count) const;

  // Whether `other` names this very file, also through a link (device and inode compared);
  // false when it cannot be examined.
  bool is_same_file(const std::filesystem::path& other) const;

  // FileUnreadable: "PATH: cannot be read: REASON" for the errno value `number`.
  Error unreadable(int number) const;

 private:
  RegularFile(std::filesystem::path path, int descriptor) noexcept;

  std::filesystem::path path_;
  int descriptor_ = -1;
  struct stat status_ {};
};

// The whole of the regular file at `path`: the errors of RegularFile::open and of its read.
Result<std::vector<std::uint8_t>> read_regular_file(const std::filesystem::path& path);

}  // namespace velkaro
