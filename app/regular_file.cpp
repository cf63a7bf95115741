// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

namespace velkaro::app {

// Opens a file, refuses it unless it proves to be a regular one, and hands out its bytes or a name
// for it. Callers get the object from open(); it owns the descriptor, which read() uses without
// looking the path up again. A move passes the descriptor on and leaves -1 behind, so it is closed
// once.
std::string quoted_path(const std::filesystem::path& path) { return "\"" + path.string() + "\""; }

RegularFile::RegularFile(int descriptor, std::filesystem::path path) noexcept
    : descriptor_(descriptor), path_(std::move(path)) {}

RegularFile::RegularFile(RegularFile&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)), path_(std::move(other.path_)) {}

RegularFile& RegularFile::operator=(RegularFile&& other) noexcept {
  // Takes the descriptor held so far and closes it on return; just overwriting it would leak an
  // open file.
  RegularFile old(std::move(*this));
  descriptor_ = std::exchange(other.descriptor_, -1);
  path_ = std::move(other.path_);
  return *this;
}

RegularFile::~RegularFile() {
  if (descriptor_ >= 0) ::close(descriptor_);
}

Result<RegularFile> RegularFile::open(const std::filesystem::path& path) {
  // O_NONBLOCK: opening a FIFO for reading returns at once instead of waiting for a writer.
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (descriptor < 0) {
    const int number = errno;
    // ENOTDIR: a part of the path before its last name is not a folder, so no such file can be
    // there.
    if (number == ENOENT || number == ENOTDIR) {
      return Error{ErrorCode::FileMissing, quoted_path(path) + ": no such file"};
    }
    return Error{ErrorCode::FileUnreadable,
                 quoted_path(path) + ": cannot be read: " + std::strerror(number)};
  }
  // From here the object owns the descriptor, so each refusal below closes it.
  RegularFile file(descriptor, path);
  struct stat status {};
  // Asks the descriptor, not the path, so the answer is about the very file that was opened.
  if (::fstat(descriptor, &status) != 0) {
    return Error{ErrorCode::FileUnreadable,
                 quoted_path(path) + ": cannot be read: " + std::strerror(errno)};
  }
  if (S_ISDIR(status.st_mode)) {
    return Error{ErrorCode::IsFolder, quoted_path(path) + ": is a folder, not a file"};
  }
  if (!S_ISREG(status.st_mode)) {
    return Error{ErrorCode::NotRegularFile,
                 quoted_path(path) + ": is not a regular file (a FIFO, device or socket) and is not read"};
  }
  return file;
}

Result<QByteArray> RegularFile::read(std::size_t at_most) {
  QByteArray bytes;
  constexpr std::size_t kChunk = 64 * 1024;
  while (static_cast<std::size_t>(bytes.size()) < at_most) {
    const std::size_t want = std::min(kChunk, at_most - static_cast<std::size_t>(bytes.size()));
    const qsizetype had = bytes.size();
    bytes.resize(had + static_cast<qsizetype>(want));
    const ssize_t got = ::read(descriptor_, bytes.data() + had, want);
    // A signal came before any byte did: the room just added is taken back and the read tried
    // again.
    if (got < 0 && errno == EINTR) {
      bytes.resize(had);
      continue;
    }
    if (got < 0) {
      return Error{ErrorCode::FileUnreadable,
                   quoted_path(path_) + ": cannot be read: " + std::strerror(errno)};
    }
    bytes.resize(had + got);
    if (got == 0) break;
  }
  return bytes;
}

std::filesystem::path RegularFile::name_of_open_file() const {
#ifdef __linux__
  // This name works only while the object keeps the descriptor open.
  std::filesystem::path by_descriptor = "/proc/self/fd/" + std::to_string(descriptor_);
  std::error_code ignored;
  if (std::filesystem::exists(by_descriptor, ignored)) return by_descriptor;
#endif
  return path_;
}

}  // namespace velkaro::app
