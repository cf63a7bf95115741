// SPDX-License-Identifier: GPL-3.0-or-later
#include "jet/file_bytes.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

#include "base/file_type.h"

namespace {
#ifdef MAP_POPULATE
constexpr int kPopulate = MAP_POPULATE;  // read the whole file in at once
#else
constexpr int kPopulate = 0;
#endif
}  // namespace

namespace velkaro::jet {

FileBytes::FileBytes(FileBytes&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      mapped_(std::exchange(other.mapped_, false)),
      owned_(std::move(other.owned_)) {}

FileBytes& FileBytes::operator=(FileBytes&& other) noexcept {
  FileBytes old(std::move(*this));
  data_ = std::exchange(other.data_, nullptr);
  size_ = std::exchange(other.size_, 0);
  mapped_ = std::exchange(other.mapped_, false);
  owned_ = std::move(other.owned_);
  return *this;
}

FileBytes::~FileBytes() {
  if (mapped_) munmap(data_, size_);
}

FileBytes FileBytes::copy_of(std::span<const std::uint8_t> bytes) {
  FileBytes file;
  file.owned_ =
      std::make_unique_for_overwrite<std::uint8_t[]>(std::max<std::size_t>(bytes.size(), 1));
  std::copy(bytes.begin(), bytes.end(), file.owned_.get());
  file.data_ = file.owned_.get();
  file.size_ = bytes.size();
  return file;
}

Result<std::span<std::uint8_t>> FileBytes::make_writable() {
  // A private mapping: each page written to becomes the process's own copy.
  if (mapped_ && ::mprotect(data_, size_, PROT_READ | PROT_WRITE) != 0) {
    return Error{ErrorCode::FileUnreadable,
                 std::string("cannot copy the file in memory: ") + std::strerror(errno)};
  }
  return std::span<std::uint8_t>(data_, size_);
}

// ---- InputFile ------------------------------------------------------------------------------

namespace {

// IsFolder or NotRegularFile for the st_mode of something that is not a regular file.
Error not_a_file(const std::filesystem::path& path, mode_t mode) {
  const bool fifo = S_ISFIFO(mode);
  return Error{S_ISDIR(mode) ? ErrorCode::IsFolder : ErrorCode::NotRegularFile,
               path.string() + ": is " + std::string(file_type_name(mode)) +
                   (fifo ? " (named pipe)" : "") + ", not a database file"};
}

}  // namespace

InputFile::InputFile(InputFile&& other) noexcept
    : path_(std::move(other.path_)),
      descriptor_(std::exchange(other.descriptor_, -1)),
      size_(other.size_) {}

InputFile& InputFile::operator=(InputFile&& other) noexcept {
  InputFile old(std::move(*this));
  path_ = std::move(other.path_);
  descriptor_ = std::exchange(other.descriptor_, -1);
  size_ = other.size_;
  return *this;
}

InputFile::~InputFile() {
  if (descriptor_ >= 0) ::close(descriptor_);
}

Error InputFile::unreadable(int number) const {
  return Error{ErrorCode::FileUnreadable,
               path_.string() + ": cannot be read: " + std::strerror(number)};
}

Result<InputFile> InputFile::open(const std::filesystem::path& path) {
  // Looked at before it is opened: opening a FIFO or a device could block or act on it.
  struct stat found {};
  if (::stat(path.c_str(), &found) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) {
      return Error{ErrorCode::FileMissing, path.string() + ": no such file"};
    }
    return Error{ErrorCode::FileUnreadable, path.string() + ": " + std::strerror(errno)};
  }
  if (!S_ISREG(found.st_mode)) return not_a_file(path, found.st_mode);
  // Without blocking, and checked again: the name may name something else by now.
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (descriptor < 0) {
    const int number = errno;
    return InputFile(path, -1, 0).unreadable(number);
  }
  InputFile file(path, descriptor, 0);
  struct stat opened {};
  if (::fstat(descriptor, &opened) != 0) return file.unreadable(errno);
  if (!S_ISREG(opened.st_mode)) return not_a_file(path, opened.st_mode);
  file.size_ = static_cast<std::uint64_t>(opened.st_size);
  return file;
}

Result<std::vector<std::uint8_t>> InputFile::read_start(std::size_t count) const {
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::min<std::uint64_t>(count, size_)));
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t got = ::pread(descriptor_, bytes.data() + done, bytes.size() - done,
                                static_cast<off_t>(done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return unreadable(errno);
    if (got == 0) break;  // shorter than it was
    done += static_cast<std::size_t>(got);
  }
  bytes.resize(done);
  return bytes;
}

Result<FileBytes> InputFile::read_all(std::size_t max_size) const {
  if (size_ > max_size) {
    return Error{ErrorCode::Damaged, path_.string() + ": damaged: larger than the " +
                                         std::to_string(max_size) + " bytes a database can hold"};
  }
  FileBytes file;
  file.size_ = static_cast<std::size_t>(size_);
  if (file.size_ > 0) {
    void* address =
        ::mmap(nullptr, file.size_, PROT_READ, MAP_PRIVATE | kPopulate, descriptor_, 0);
    if (address == MAP_FAILED) return unreadable(errno);
    file.data_ = static_cast<std::uint8_t*>(address);
    file.mapped_ = true;
  }
  return file;
}

}  // namespace velkaro::jet
