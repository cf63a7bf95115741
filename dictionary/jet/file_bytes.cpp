/*
 * Holds the bytes of a whole file, or a copy of bytes already in memory, and releases them on
 * destruction. Where <sys/mman.h> exists, read() maps the file privately and read-only, and
 * mapped_ tells the destructor to unmap it; otherwise the bytes live in owned_, as those of
 * copy_of() do. data_ and size_ describe the bytes in both cases, so bytes() need not know which
 * one applies. Code that changes the bytes goes through make_writable() first, because a mapped
 * page refuses writes until then.
 */
#include "dictionary/jet/file_bytes.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <system_error>
#include <utility>

#if __has_include(<sys/mman.h>)
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#define VELKARO_MAP_FILES 1
#endif

namespace {
#ifdef MAP_POPULATE
constexpr int kPopulate = MAP_POPULATE;  // read the whole file in at once
#else
constexpr int kPopulate = 0;
#endif
}  // namespace

namespace velkaro::jet {

// Empties `other`, mapped_ included: if both objects kept the mapping, their destructors would
// unmap the same range twice.
FileBytes::FileBytes(FileBytes&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      mapped_(std::exchange(other.mapped_, false)),
      owned_(std::move(other.owned_)) {}

FileBytes& FileBytes::operator=(FileBytes&& other) noexcept {
  // `old` takes over what this object held and releases it on return. Moving an object onto itself
  // leaves it empty.
  FileBytes old(std::move(*this));
  data_ = std::exchange(other.data_, nullptr);
  size_ = std::exchange(other.size_, 0);
  mapped_ = std::exchange(other.mapped_, false);
  owned_ = std::move(other.owned_);
  return *this;
}

FileBytes::~FileBytes() {
#ifdef VELKARO_MAP_FILES
  if (mapped_) munmap(data_, size_);
#endif
}

FileBytes FileBytes::copy_of(std::span<const std::uint8_t> bytes) {
  FileBytes file;
  // At least one byte is allocated, so data_ is not null even for an empty input.
  file.owned_ =
      std::make_unique_for_overwrite<std::uint8_t[]>(std::max<std::size_t>(bytes.size(), 1));
  std::copy(bytes.begin(), bytes.end(), file.owned_.get());
  file.data_ = file.owned_.get();
  file.size_ = bytes.size();
  return file;
}

Result<std::span<std::uint8_t>> FileBytes::make_writable() {
#ifdef VELKARO_MAP_FILES
  // A private mapping: each page written to becomes the process's own copy.
  if (mapped_ && ::mprotect(data_, size_, PROT_READ | PROT_WRITE) != 0) {
    return Error{ErrorCode::FileUnreadable,
                 std::string("cannot copy the file in memory: ") + std::strerror(errno)};
  }
#endif
  // Bytes in owned_ can be written to from the start; only a mapping needs the call above.
  return std::span<std::uint8_t>(data_, size_);
}

Result<FileBytes> FileBytes::read(const std::filesystem::path& path, std::size_t max_size) {
  const std::string label = path.string();
  std::error_code error;
  const auto status = std::filesystem::status(path, error);
  if (!std::filesystem::exists(status))
    return Error{ErrorCode::FileMissing, label + ": no such file"};
  if (std::filesystem::is_directory(status)) {
    return Error{ErrorCode::FileUnreadable, label + ": is a folder, not a database file"};
  }
  const auto unreadable = [&label](int number) {
    return Error{ErrorCode::FileUnreadable, label + ": cannot be read: " + std::strerror(number)};
  };
  const auto too_large = [&label, max_size] {
    return Error{ErrorCode::Damaged, label + ": damaged: larger than the " +
                                         std::to_string(max_size) + " bytes a database can hold"};
  };
  FileBytes file;
#ifdef VELKARO_MAP_FILES
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return unreadable(errno);
  const off_t end = ::lseek(descriptor, 0, SEEK_END);
  if (end < 0) {
    // close() may change errno, so the number for the message is saved before it.
    const int number = errno;
    ::close(descriptor);
    return unreadable(number);
  }
  if (static_cast<std::uintmax_t>(end) > max_size) {
    ::close(descriptor);
    return too_large();
  }
  file.size_ = static_cast<std::size_t>(end);
  // mmap refuses a length of 0, so an empty file keeps a null data_ and mapped_ stays false.
  if (file.size_ > 0) {
    void* address = ::mmap(nullptr, file.size_, PROT_READ, MAP_PRIVATE | kPopulate, descriptor, 0);
    // A mapping outlives its descriptor, which can therefore be closed at once, whether or not
    // mmap succeeded.
    const int number = errno;
    ::close(descriptor);
    if (address == MAP_FAILED) return unreadable(number);
    file.data_ = static_cast<std::uint8_t*>(address);
    file.mapped_ = true;
  } else {
    ::close(descriptor);
  }
  return file;
#else
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> stream(std::fopen(path.string().c_str(), "rb"),
                                                         &std::fclose);
  if (!stream) return unreadable(errno);
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  if (error) return Error{ErrorCode::FileUnreadable, label + ": " + error.message()};
  if (size > max_size) return too_large();
  file.size_ = static_cast<std::size_t>(size);
  file.owned_ =
      std::make_unique_for_overwrite<std::uint8_t[]>(std::max<std::size_t>(file.size_, 1));
  file.data_ = file.owned_.get();
  if (std::fread(file.data_, 1, file.size_, stream.get()) != file.size_) {
    return Error{ErrorCode::FileUnreadable, label + ": could not be read in full"};
  }
  return file;
#endif
}

}  // namespace velkaro::jet
