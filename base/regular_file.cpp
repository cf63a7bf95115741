// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/regular_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

#include "base/file_type.h"

namespace velkaro {

namespace {

// Opens a path only if it names a regular file and reads it by offset through one descriptor,
// which the object owns and closes. The status taken from the open descriptor is kept, and size
// and identity are answered from it, not from the name. Reads leave no file position behind, so
// their order does not matter. System errors become messages here; errno arrives by value, before
// building the text can change it.
Error unreadable_file(const std::filesystem::path& path, int number) {
  return Error{ErrorCode::FileUnreadable, path.string() + ": cannot be read: " + std::strerror(number)};
}

// IsFolder or NotRegularFile for the st_mode of something that is not a regular file.
Error not_a_regular_file(const std::filesystem::path& path, mode_t mode) {
  return Error{S_ISDIR(mode) ? ErrorCode::IsFolder : ErrorCode::NotRegularFile,
               path.string() + ": is " + std::string(file_type_name(mode)) +
                   (S_ISFIFO(mode) ? " (named pipe)" : "") + ", not a regular file"};
}

}  // namespace

// Leaves status_ zeroed; open fills it before a file is handed out.
RegularFile::RegularFile(std::filesystem::path path, int descriptor) noexcept
    : path_(std::move(path)), descriptor_(descriptor) {}

// The source is left with -1, so just one object closes the descriptor.
RegularFile::RegularFile(RegularFile&& other) noexcept
    : path_(std::move(other.path_)),
      descriptor_(std::exchange(other.descriptor_, -1)),
      status_(other.status_) {}

RegularFile& RegularFile::operator=(RegularFile&& other) noexcept {
  // Takes the descriptor held so far and closes it on return.
  RegularFile old(std::move(*this));
  path_ = std::move(other.path_);
  descriptor_ = std::exchange(other.descriptor_, -1);
  status_ = other.status_;
  return *this;
}

RegularFile::~RegularFile() {
  // 0 is a valid descriptor; only a negative one means nothing is held.
  if (descriptor_ >= 0) ::close(descriptor_);
}

Result<RegularFile> RegularFile::open(const std::filesystem::path& path) {
  // Looked at before it is opened: opening a FIFO or a device could block or act on it.
  struct stat found {};
  if (::stat(path.c_str(), &found) != 0) {
    // ENOTDIR means that a part of the path before the last is not a folder, so the file cannot
    // exist either.
    if (errno == ENOENT || errno == ENOTDIR) {
      return Error{ErrorCode::FileMissing, path.string() + ": no such file"};
    }
    return unreadable_file(path, errno);
  }
  if (!S_ISREG(found.st_mode)) return not_a_regular_file(path, found.st_mode);
  // Without blocking, and checked again: the name may name something else by now.
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (descriptor < 0) return unreadable_file(path, errno);
  // From here the object owns the descriptor, so each early return below closes it.
  RegularFile file(path, descriptor);
  if (::fstat(descriptor, &file.status_) != 0) return file.unreadable(errno);
  if (!S_ISREG(file.status_.st_mode)) return not_a_regular_file(path, file.status_.st_mode);
  // A regular file after all: its reads may wait for the disk like any other.
  const int flags = ::fcntl(descriptor, F_GETFL);
  // Clears this one flag and writes the others back as they were.
  if (flags < 0 || ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    return file.unreadable(errno);
  }
  return file;
}

Result<std::size_t> RegularFile::read_at(std::uint64_t offset,
                                         std::span<std::uint8_t> into) const {
  std::size_t done = 0;
  while (done < into.size()) {
    // pread may return less than asked: if 10 bytes are wanted from offset 100 and 4 arrive, the
    // next round asks for 6 from offset 104.
    const ssize_t got = ::pread(descriptor_, into.data() + done, into.size() - done,
                                static_cast<off_t>(offset + done));
    // A signal came before any data was read; the same range is asked for again.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return unreadable(errno);
    if (got == 0) break;  // the end of the file
    done += static_cast<std::size_t>(got);
  }
  return done;
}

Result<struct stat> RegularFile::current_status() const {
  struct stat now {};
  // Asks the descriptor, so the answer is about the opened file even if its name now leads
  // elsewhere.
  if (::fstat(descriptor_, &now) != 0) return unreadable(errno);
  return now;
}

bool RegularFile::same_version(const struct stat& one, const struct stat& other) noexcept {
  const auto same_time = [](const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
  };
  // The change time is compared too, because a program can set the modification time back after a
  // write.
  return one.st_size == other.st_size && same_time(one.st_mtim, other.st_mtim) &&
         same_time(one.st_ctim, other.st_ctim);
}

Result<std::vector<std::uint8_t>> RegularFile::read_start(std::size_t count) const {
  // All of count is allocated up front, however short the file is.
  std::vector<std::uint8_t> bytes(count);
  Result<std::size_t> got = read_at(0, bytes);
  if (!got) return std::move(got).error();
  // Cuts off the zeros left where the file ended early.
  bytes.resize(*got);
  return bytes;
}

bool RegularFile::is_same_file(const std::filesystem::path& other) const {
  struct stat found {};
  // An inode number is unique only within its device, so both must match.
  return ::stat(other.c_str(), &found) == 0 && found.st_dev == status_.st_dev &&
         found.st_ino == status_.st_ino;
}

Error RegularFile::unreadable(int number) const { return unreadable_file(path_, number); }

Result<std::vector<std::uint8_t>> read_regular_file(const std::filesystem::path& path) {
  Result<RegularFile> file = RegularFile::open(path);
  if (!file) return std::move(file).error();
  return file->read_start(file->size());
}

}  // namespace velkaro
