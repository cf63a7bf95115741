// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/replacing_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cassert>
#include <cerrno>
#include <cstring>
#include <optional>
#include <random>
#include <string_view>
#include <system_error>
#include <utility>

#include "base/ending_signals.h"
#include "base/file_type.h"

namespace velkaro {

namespace {

// A temporary file's name: the prefix and random characters, a name no user would choose; the
// same characters are its mark, an extended attribute, set where the file system keeps them.
constexpr std::string_view kTemporaryPrefix = ".velkaro-partial-";
constexpr std::size_t kTemporaryRandomLength = 16;
constexpr std::string_view kCharacters = "abcdefghijklmnopqrstuvwxyz0123456789";
constexpr const char* kMarkAttribute = "user.velkaro.partial";
constexpr int kNameAttempts = 16;
constexpr int kMaxLinks = 40;  // links followed from the target, as the kernel follows in a path

// Signal handling: each temporary file that exists is listed in a slot, where the handler finds
// its folder and name. A slot is published by storing the folder last, and lock-free atomics
// are safe to read in a signal handler.
constexpr std::size_t kMaxPendingFiles = 8;  // replacing files open at once in one process
static_assert(std::atomic<int>::is_always_lock_free);

struct PendingFile {
  std::atomic<bool> claimed{false};
  std::atomic<int> folder{-1};
  std::array<char, kTemporaryPrefix.size() + kTemporaryRandomLength + 1> name{};
};
std::array<PendingFile, kMaxPendingFiles> pending_files;

// Removes every temporary file, then lets the signal end the process: SA_RESETHAND has
// restored the default action, and the signal, raised again while blocked here, is delivered
// as the handler returns. Only async-signal-safe calls.
void remove_pending_files(int signal_number) {
  for (const PendingFile& file : pending_files) {
    const int folder = file.folder.load(std::memory_order_acquire);
    if (folder >= 0) ::unlinkat(folder, file.name.data(), 0);
  }
  ::raise(signal_number);
}

// The slot now listing `name` in `folder`, or nullopt when all are taken.
std::optional<int> claim_cleanup_slot(int folder, std::string_view name) {
  for (std::size_t slot = 0; slot < pending_files.size(); ++slot) {
    PendingFile& file = pending_files[slot];
    if (file.claimed.exchange(true, std::memory_order_acq_rel)) continue;
    name.copy(file.name.data(), file.name.size() - 1);
    file.name[name.size()] = '\0';
    file.folder.store(folder, std::memory_order_release);
    return static_cast<int>(slot);
  }
  return std::nullopt;
}

void release_cleanup_slot(int slot) {
  PendingFile& file = pending_files[static_cast<std::size_t>(slot)];
  file.folder.store(-1, std::memory_order_release);
  file.claimed.store(false, std::memory_order_release);
}

std::string random_temporary_name() {
  std::random_device random;
  std::uniform_int_distribution<std::size_t> pick(0, kCharacters.size() - 1);
  std::string name(kTemporaryPrefix);
  for (std::size_t i = 0; i < kTemporaryRandomLength; ++i) name += kCharacters[pick(random)];
  return name;
}

bool is_temporary_name(std::string_view name) {
  return name.size() == kTemporaryPrefix.size() + kTemporaryRandomLength &&
         name.starts_with(kTemporaryPrefix) &&
         name.find_first_not_of(kCharacters, kTemporaryPrefix.size()) == std::string_view::npos;
}

// Marks `file` as the temporary file named `name`. Where the file system keeps no extended
// attributes it goes unmarked: then nothing can take it for a left-over, and a killed write's
// file stays.
void mark_temporary_file(int file, std::string_view name) {
  const std::string_view mark = name.substr(kTemporaryPrefix.size());
  ::fsetxattr(file, kMarkAttribute, mark.data(), mark.size(), 0);
}

// Whether the open `file` named `name` is a temporary file that this program made for this user:
// a regular file of the user's, marked with the random part of its name.
bool is_marked_temporary_file(int file, std::string_view name) {
  struct stat status {};
  if (::fstat(file, &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != ::geteuid()) {
    return false;
  }
  std::array<char, kTemporaryRandomLength + 1> mark{};
  const ssize_t length = ::fgetxattr(file, kMarkAttribute, mark.data(), mark.size());
  return length == static_cast<ssize_t>(kTemporaryRandomLength) &&
         std::string_view(mark.data(), kTemporaryRandomLength) ==
             name.substr(kTemporaryPrefix.size());
}

// Whether `name` in `folder` is still the regular file open as `file`: a file that
// remove_left_overs took between its creation and its lock is gone.
bool still_named(int folder, const char* name, int file) {
  struct stat opened {};
  struct stat named {};
  return ::fstat(file, &opened) == 0 && S_ISREG(opened.st_mode) &&
         ::fstatat(folder, name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
         named.st_ino == opened.st_ino && named.st_dev == opened.st_dev;
}

// Removes the temporary files in `folder` that no process holds: each holds its own locked
// (flock) while it exists, and the lock goes with the process, so an unlocked one is what a
// killed write left behind. Only a file that is provably one of them goes: its name's shape,
// its owner this user, and its mark the random part of its name; any other file stays.
void remove_left_overs(int folder) {
  const int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listing < 0) return;
  DIR* entries = ::fdopendir(listing);
  if (entries == nullptr) {
    ::close(listing);
    return;
  }
  while (const dirent* entry = ::readdir(entries)) {
    const std::string_view name = entry->d_name;
    if (!is_temporary_name(name)) continue;
    const int file = ::openat(folder, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (file < 0) continue;
    if (::flock(file, LOCK_EX | LOCK_NB) == 0 && still_named(folder, entry->d_name, file) &&
        is_marked_temporary_file(file, name)) {
      ::unlinkat(folder, entry->d_name, 0);
    }
    ::close(file);
  }
  ::closedir(entries);
}

// `target` with the symbolic links that it names followed to their end.
Result<std::filesystem::path> follow_links(std::filesystem::path path, const std::string& shown) {
  for (int links = 0; links <= kMaxLinks; ++links) {
    std::error_code error;
    // A missing file, or one that cannot be examined, is dealt with in its folder.
    if (!std::filesystem::is_symlink(std::filesystem::symlink_status(path, error))) return path;
    const std::filesystem::path link = std::filesystem::read_symlink(path, error);
    if (error) {
      return Error{ErrorCode::WriteFailed,
                   shown + ": cannot read the symbolic link: " + error.message()};
    }
    path = link.is_absolute() ? link : path.parent_path() / link;
  }
  return Error{ErrorCode::WriteFailed,
               shown + ": more than " + std::to_string(kMaxLinks) + " symbolic links in a row"};
}

// The regular file at `name` in `folder`, nullopt for none, or why it may not be replaced.
Result<std::optional<struct stat>> existing_target(int folder, const std::string& name,
                                                   const std::string& shown,
                                                   const std::string& link_target) {
  struct stat status {};
  if (::fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) return std::optional<struct stat>();
    return Error{ErrorCode::WriteFailed, shown + ": cannot be examined: " + std::strerror(errno)};
  }
  if (S_ISREG(status.st_mode)) return std::optional<struct stat>(status);
  const std::string what(file_type_name(status.st_mode));
  return Error{ErrorCode::WriteFailed,
               shown + (link_target.empty() ? ": is " + what
                                            : ": links to " + what + " (" + link_target + ")") +
                   "; only a regular file is replaced"};
}

}  // namespace

Result<ReplacingFile> ReplacingFile::create(const std::filesystem::path& target) {
  ReplacingFile file;
  file.shown_ = target.string();
  Result<std::filesystem::path> resolved = follow_links(target, file.shown_);
  if (!resolved) return std::move(resolved).error();
  file.name_ = resolved->filename().string();
  if (file.name_.empty()) {
    return Error{ErrorCode::WriteFailed, file.shown_ + ": names a folder, not a file"};
  }
  if (resolved->native() != target.native()) file.link_target_ = resolved->string();
  std::filesystem::path folder = resolved->parent_path();
  if (folder.empty()) folder = ".";
  file.folder_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (file.folder_ < 0) return file.fail("cannot create a file in its folder", errno);
  if (auto existing = existing_target(file.folder_, file.name_, file.shown_, file.link_target_);
      !existing) {
    return std::move(existing).error();
  }

  remove_left_overs(file.folder_);
  install_ending_signal_handler(remove_pending_files);
  // Unnamed where the file system allows it (O_TMPFILE): nothing is left by any end of the
  // process, SIGKILL included. It gets a name only at the commit, just before the rename.
  file.file_ = ::openat(file.folder_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  if (file.file_ >= 0) {
    if (::flock(file.file_, LOCK_EX) != 0) return file.fail("cannot lock the new file", errno);
    return file;
  }
  int error_number = 0;
  {
    const EndingSignalsHeld held;
    for (int attempt = 0; attempt < kNameAttempts && file.file_ < 0; ++attempt) {
      std::string name = random_temporary_name();
      file.file_ = ::openat(file.folder_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                            0666);
      error_number = errno;
      if (file.file_ >= 0) {
        if (::flock(file.file_, LOCK_EX) != 0 || !still_named(file.folder_, name.c_str(), file.file_)) {
          ::close(std::exchange(file.file_, -1));  // taken for a left-over: another name
          continue;
        }
        mark_temporary_file(file.file_, name);
        file.temporary_name_ = std::move(name);
        file.cleanup_slot_ =
            claim_cleanup_slot(file.folder_, file.temporary_name_).value_or(-1);
      } else if (error_number != EEXIST) {
        break;
      }
    }
  }
  if (file.file_ < 0) return file.fail("cannot create a file in its folder", error_number);
  if (file.cleanup_slot_ < 0) {
    file.discard();
    return Error{ErrorCode::WriteFailed, file.shown_ + ": more than " +
                                             std::to_string(kMaxPendingFiles) +
                                             " replacing files open at once"};
  }
  return file;
}

ReplacingFile::ReplacingFile(ReplacingFile&& other) noexcept
    : shown_(std::move(other.shown_)),
      name_(std::move(other.name_)),
      link_target_(std::move(other.link_target_)),
      temporary_name_(std::exchange(other.temporary_name_, {})),
      folder_(std::exchange(other.folder_, -1)),
      file_(std::exchange(other.file_, -1)),
      cleanup_slot_(std::exchange(other.cleanup_slot_, -1)) {}

ReplacingFile& ReplacingFile::operator=(ReplacingFile&& other) noexcept {
  ReplacingFile old(std::move(*this));
  shown_ = std::move(other.shown_);
  name_ = std::move(other.name_);
  link_target_ = std::move(other.link_target_);
  temporary_name_ = std::exchange(other.temporary_name_, {});
  folder_ = std::exchange(other.folder_, -1);
  file_ = std::exchange(other.file_, -1);
  cleanup_slot_ = std::exchange(other.cleanup_slot_, -1);
  return *this;
}

ReplacingFile::~ReplacingFile() { discard(); }

Status ReplacingFile::write_at(std::uint64_t offset, std::span<const std::uint8_t> bytes) {
  assert(file_ >= 0 && "write after a failure or the commit");
  while (!bytes.empty()) {
    const ssize_t written =
        ::pwrite(file_, bytes.data(), bytes.size(), static_cast<off_t>(offset));
    if (written < 0) {
      if (errno == EINTR) continue;
      return fail("cannot write", errno);
    }
    bytes = bytes.subspan(static_cast<std::size_t>(written));
    offset += static_cast<std::uint64_t>(written);
  }
  return Done{};
}

Status ReplacingFile::commit() {
  assert(file_ >= 0 && "commit after a failure or a commit");
  Result<std::optional<struct stat>> existing =
      existing_target(folder_, name_, shown_, link_target_);
  if (!existing) {
    discard();
    return std::move(existing).error();
  }
  if (*existing) {
    const struct stat& old = **existing;
    if (::fchown(file_, old.st_uid, old.st_gid) != 0 &&
        ::fchown(file_, static_cast<uid_t>(-1), old.st_gid) != 0) {
      // This process may set neither: the new file is its own, with the old file's mode.
    }
    if (::fchmod(file_, old.st_mode & 07777) != 0) {
      return fail("cannot give the new file the mode of the old one", errno);
    }
  }
  if (::fsync(file_) != 0) return fail("cannot write", errno);
  {
    const EndingSignalsHeld held;
    if (temporary_name_.empty()) {
      // The unnamed file gets a temporary name, then the target's by the rename: a link cannot
      // replace a file.
      if (Status named = link_unnamed_file(); !named) return named;
    }
    // The mark goes before the rename: the target never carries it.
    ::fremovexattr(file_, kMarkAttribute);
    if (::renameat(folder_, temporary_name_.c_str(), folder_, name_.c_str()) != 0) {
      return fail("cannot replace", errno);
    }
    release_cleanup_slot(std::exchange(cleanup_slot_, -1));
    temporary_name_.clear();
  }
  // Closed only now: its lock keeps it from being taken for a left-over until it is in place.
  if (::close(std::exchange(file_, -1)) != 0) return fail("cannot write", errno);
  // Some file systems cannot flush a folder (EINVAL); the rename is then as durable as they get.
  if (::fsync(folder_) != 0 && errno != EINVAL) {
    return fail("replaced, but the folder could not be flushed to disk", errno);
  }
  ::close(std::exchange(folder_, -1));
  return Done{};
}

Status ReplacingFile::link_unnamed_file() {
  const std::string by_descriptor = "/proc/self/fd/" + std::to_string(file_);
  int error_number = 0;
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::string name = random_temporary_name();
    mark_temporary_file(file_, name);
    // AT_EMPTY_PATH needs a privilege; /proc's name of the descriptor does not.
    if (::linkat(file_, "", folder_, name.c_str(), AT_EMPTY_PATH) == 0 ||
        ::linkat(AT_FDCWD, by_descriptor.c_str(), folder_, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      temporary_name_ = std::move(name);
      cleanup_slot_ = claim_cleanup_slot(folder_, temporary_name_).value_or(-1);
      return Done{};
    }
    error_number = errno;
    if (error_number != EEXIST) break;
  }
  return fail("cannot give the new file a name in its folder", error_number);
}

Error ReplacingFile::fail(const std::string& what, int error_number) {
  discard();
  return Error{ErrorCode::WriteFailed, shown_ + ": " + what + ": " + std::strerror(error_number)};
}

void ReplacingFile::discard() noexcept {
  if (file_ >= 0) ::close(std::exchange(file_, -1));
  if (!temporary_name_.empty()) {
    const EndingSignalsHeld held;
    ::unlinkat(folder_, temporary_name_.c_str(), 0);
    if (cleanup_slot_ >= 0) release_cleanup_slot(std::exchange(cleanup_slot_, -1));
    temporary_name_.clear();
  }
  if (folder_ >= 0) ::close(std::exchange(folder_, -1));
}

}  // namespace velkaro
