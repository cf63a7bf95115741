// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/velkaro-dict/byte_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "base/file_type.h"

namespace velkaro::tools {

namespace {

constexpr std::size_t kFilePieceSize = std::size_t{1} << 20;

}  // namespace

Result<std::string_view> BytesInMemory::read() {
  const std::string_view piece = bytes_.substr(position_, piece_size_);
  position_ += piece.size();
  return piece;
}

Status BytesInMemory::rewind() {
  position_ = 0;
  return Done{};
}

Result<FileBytes> FileBytes::open(const std::string& path) {
  FileBytes file(path);
  file.descriptor_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (file.descriptor_ < 0) return file.error("cannot open the file", errno);
  struct stat status {};
  if (::fstat(file.descriptor_, &status) != 0) return file.error("cannot read the file", errno);
  if (!S_ISREG(status.st_mode)) {
    return Error{ErrorCode::FileUnreadable,
                 path + ": is " + std::string(file_type_name(status.st_mode)) +
                     "; SOURCE must be a regular file"};
  }
  file.device_ = status.st_dev;
  file.inode_ = status.st_ino;
  return file;
}

FileBytes::FileBytes(FileBytes&& other) noexcept
    : path_(std::move(other.path_)),
      descriptor_(std::exchange(other.descriptor_, -1)),
      device_(other.device_),
      inode_(other.inode_),
      piece_(std::move(other.piece_)) {}

FileBytes& FileBytes::operator=(FileBytes&& other) noexcept {
  std::swap(path_, other.path_);
  std::swap(descriptor_, other.descriptor_);
  std::swap(device_, other.device_);
  std::swap(inode_, other.inode_);
  std::swap(piece_, other.piece_);
  return *this;
}

FileBytes::~FileBytes() {
  if (descriptor_ >= 0) ::close(descriptor_);
}

Result<std::string_view> FileBytes::read() {
  piece_.resize(kFilePieceSize);
  for (;;) {
    const ssize_t got = ::read(descriptor_, piece_.data(), piece_.size());
    if (got >= 0) return std::string_view(piece_.data(), static_cast<std::size_t>(got));
    if (errno != EINTR) return error("cannot read the file", errno);
  }
}

Status FileBytes::rewind() {
  if (::lseek(descriptor_, 0, SEEK_SET) != 0) return error("cannot read the file", errno);
  return Done{};
}

bool FileBytes::is_same_file(const std::string& path) const {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && status.st_dev == device_ &&
         status.st_ino == inode_;
}

Error FileBytes::error(const char* what, int error_number) const {
  return Error{ErrorCode::FileUnreadable, path_ + ": " + what + ": " + std::strerror(error_number)};
}

}  // namespace velkaro::tools
