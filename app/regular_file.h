// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A file that the program reads only when it is a regular file. Whatever else has its name (a
// folder, a FIFO, a device or a socket) is refused at once: it is opened without blocking and
// checked before a byte is read, so a FIFO with no writer never holds the program.

#include <QByteArray>
#include <cstddef>
#include <filesystem>
#include <string>

#include "base/result.h"

namespace velkaro::app {

// `path` in double quotes, as an error message names a file.
std::string quoted_path(const std::filesystem::path& path);

class RegularFile {
 public:
  // Fails with FileMissing, IsFolder, NotRegularFile or FileUnreadable, naming `path`.
  static Result<RegularFile> open(const std::filesystem::path& path);

  RegularFile(RegularFile&& other) noexcept;
  RegularFile& operator=(RegularFile&& other) noexcept;
  RegularFile(const RegularFile&) = delete;
  RegularFile& operator=(const RegularFile&) = delete;
  ~RegularFile();

  // The file's bytes from its start, up to `at_most` of them.
  Result<QByteArray> read(std::size_t at_most);

  // A name that opens this very file, for a library that takes a file name: on Linux
  // /proc/self/fd/N, so a file put in its place after the check is never read; elsewhere the
  // file's own path.
  std::filesystem::path name_of_open_file() const;

 private:
  RegularFile(int descriptor, std::filesystem::path path) noexcept;

  int descriptor_;
  std::filesystem::path path_;
};

}  // namespace velkaro::app
