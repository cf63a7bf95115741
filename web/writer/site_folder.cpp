// SPDX-License-Identifier: GPL-3.0-or-later
#include "web/writer/site_folder.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <random>
#include <system_error>
#include <utility>

#include "base/ending_signals.h"
#include "base/regular_file.h"

extern char** environ;

namespace velkaro::tools {
namespace fs = std::filesystem;
namespace {

constexpr std::string_view kScratchPrefix = ".velkaro-site-";
constexpr std::size_t kScratchRandomLength = 6;
constexpr std::string_view kScratchCharacters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr int kNameAttempts = 64;
// Foreign entries named in one message; the rest are counted.
constexpr std::size_t kNamedEntries = 5;

// Signal handling: the new folder (its parent's descriptor and its name) and the programs
// writing into it, where the handler finds them. Lock-free atomics are safe in a handler.
std::atomic<int> scratch_parent{-1};
std::array<char, kScratchPrefix.size() + kScratchRandomLength + 1> scratch_name{};
std::array<std::atomic<pid_t>, SiteFolder::kMaxPrograms> writing_programs{};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<pid_t>::is_always_lock_free);

// Ends the programs writing into the new folder, and waits for them. A program's slot is cleared
// before it is reaped, so a pid listed is never another process's. Only async-signal-safe calls.
void end_writing_programs() noexcept {
  for (std::atomic<pid_t>& program : writing_programs) {
    const pid_t pid = program.exchange(0, std::memory_order_acq_rel);
    if (pid <= 0) continue;
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
  }
}

// Ends the programs, removes the new folder, then lets the signal end the process: SA_RESETHAND
// has restored the default action, and the signal, raised again while blocked here, is
// delivered as the handler returns. Only async-signal-safe calls.
void remove_scratch_on_signal(int signal_number) {
  end_writing_programs();
  const int parent = scratch_parent.load(std::memory_order_acquire);
  if (parent >= 0) remove_tree(parent, scratch_name.data());
  ::raise(signal_number);
}

std::string errno_text(int error_number) { return std::strerror(error_number); }

Error invalid(const std::string& target, const std::string& what) {
  return Error{ErrorCode::InvalidInput, target + ": " + what};
}

// The first entries of `entries`, joined, and how many more there are.
std::string listed(const std::vector<std::string>& entries) {
  std::string out;
  for (std::size_t i = 0; i < entries.size() && i < kNamedEntries; ++i) {
    if (i != 0) out += "; ";
    out += entries[i];
  }
  if (entries.size() > kNamedEntries) {
    out += "; and " + std::to_string(entries.size() - kNamedEntries) + " more";
  }
  return out;
}

bool is_scratch_name(std::string_view name) {
  return name.size() == kScratchPrefix.size() + kScratchRandomLength &&
         name.starts_with(kScratchPrefix) &&
         name.substr(kScratchPrefix.size()).find_first_not_of(kScratchCharacters) ==
             std::string_view::npos;
}

std::string random_scratch_name() {
  std::random_device random;
  std::uniform_int_distribution<std::size_t> pick(0, kScratchCharacters.size() - 1);
  std::string name(kScratchPrefix);
  for (std::size_t i = 0; i < kScratchRandomLength; ++i) name += kScratchCharacters[pick(random)];
  return name;
}

// The target as it is now: absent, an empty folder, or a site whose every file is as recorded.
struct Target {
  bool exists = false;
  Descriptor folder;
  std::vector<SiteFile> files;
  std::string marker;
};

Result<Target> examine(int parent, const std::string& name, const std::string& shown) {
  struct stat status {};
  if (::fstatat(parent, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) return Target{};
    return invalid(shown, "cannot be examined: " + errno_text(errno));
  }
  if (S_ISLNK(status.st_mode)) return invalid(shown, "is a symbolic link; give the folder itself");
  if (!S_ISDIR(status.st_mode)) return invalid(shown, "exists and is not a folder");
  Target target{true, Descriptor(::openat(parent, name.c_str(),
                                          O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)),
                {}, {}};
  if (!target.folder) return invalid(shown, "cannot be opened: " + errno_text(errno));
  Result<std::optional<std::string>> text = read_marker(target.folder.get());
  if (!text) {
    return invalid(shown, text.error().message +
                              ", so the folder holds no site that velkaro-dict site wrote; "
                              "nothing was changed");
  }
  if (!*text) {
    if (folder_entries(target.folder.get()).empty()) return target;
    return invalid(shown, "the folder is not empty and holds no site written by velkaro-dict "
                          "site (no marker file " + std::string(kSiteMarker) +
                          "); give an absent or empty folder, or that of a site written before");
  }
  Result<Marker> marker = parse_marker(**text);
  if (!marker) {
    return invalid(shown, std::string(kSiteMarker) + ": " + marker.error().message +
                              "; nothing was changed");
  }
  if (marker->being_written) {
    return invalid(shown, std::string(kSiteMarker) +
                              ": it marks a site that was never finished; nothing was changed");
  }
  const std::vector<std::string> foreign = foreign_entries(target.folder.get(), marker->files);
  if (!foreign.empty()) {
    return invalid(shown, "holds " + listed(foreign) + "; move it out of the folder first");
  }
  target.files = std::move(marker->files);
  target.marker = std::move(**text);
  return target;
}

// Removes, from the folder `parent` (shown as `shown`), what runs that were ended left there:
// a folder of the new folder's name shape that was being written (the caller holds the lock, so
// no run is writing it now), and the files a complete marker records; an empty one goes too.
// Anything else is left, and named.
void remove_left_overs(int parent, const fs::path& shown, const SiteFolder::Notice& notice) {
  for (const auto& [name, mode] : folder_entries(parent)) {
    if (!S_ISDIR(mode) || !is_scratch_name(name)) continue;
    const std::string where = (shown / name).string();
    const Descriptor folder(
        ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder) continue;
    const Result<std::optional<std::string>> text = read_marker(folder.get());
    const Result<Marker> marker =
        text && *text ? parse_marker(**text)
                      : Result<Marker>(Error{ErrorCode::InvalidInput, "it holds no marker"});
    const std::string removed =
        "removed " + where + ", which a run of velkaro-dict site left when it was ended";
    if (marker && marker->being_written) {
      notice(remove_tree(parent, name.c_str())
                 ? removed
                 : where + ": left by a run of velkaro-dict site that was ended, but not all of "
                           "it can be removed");
      continue;
    }
    std::vector<std::string> left;
    if (marker) {
      left = remove_recorded(folder.get(), marker->files, **text);
    } else {
      for (const auto& entry : folder_entries(folder.get())) left.push_back(entry.first);
    }
    if (left.empty() && ::unlinkat(parent, name.c_str(), AT_REMOVEDIR) == 0) {
      notice(removed);
    } else if (marker) {
      notice(where + ": the rest of a run of velkaro-dict site that was ended; its own files "
                     "are removed, but it still holds " + listed(left) + ", left as it is");
    } else {
      notice(where + ": left as it is, as nothing shows that velkaro-dict site wrote it (" +
             (text ? marker.error().message : text.error().message) + ")");
    }
  }
}

// Writes `bytes` to the file `path`, made or emptied.
Status write_file(const fs::path& path, std::span<const unsigned char> bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) return Error{ErrorCode::WriteFailed, errno_text(errno ? errno : EIO)};
  return Done{};
}

}  // namespace

Result<SiteFolder> SiteFolder::open(const std::string& target, const Notice& notice) {
  SiteFolder folder;
  folder.shown_ = target;
  std::string trimmed = target;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
  const fs::path path(trimmed);
  folder.name_ = path.filename().string();
  if (folder.name_.empty() || folder.name_ == "." || folder.name_ == "..") {
    return invalid(target, "give the folder by its own name (not /, . or ..): the new site is "
                           "written beside it");
  }
  folder.parent_path_ = path.has_parent_path() ? path.parent_path() : fs::path(".");
  folder.parent_ = Descriptor(::open(folder.parent_path_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder.parent_) {
    return Error{ErrorCode::WriteFailed,
                 target + ": cannot open the folder it is in: " + errno_text(errno)};
  }
  if (::flock(folder.parent_.get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) {
      notice("waiting for another velkaro-dict site that writes beside " + target);
    }
    while (::flock(folder.parent_.get(), LOCK_EX) != 0) {
      if (errno != EINTR) {
        return Error{ErrorCode::WriteFailed,
                     target + ": cannot lock the folder it is in: " + errno_text(errno)};
      }
    }
  }
  remove_left_overs(folder.parent_.get(), folder.parent_path_, notice);

  Result<Target> found = examine(folder.parent_.get(), folder.name_, target);
  if (!found) return std::move(found).error();
  folder.previous_ = std::move(found->folder);
  folder.previous_files_ = std::move(found->files);

  install_ending_signal_handler(remove_scratch_on_signal);
  int error_number = EEXIST;
  {
    const EndingSignalsHeld held;
    for (int attempt = 0; attempt < kNameAttempts && error_number == EEXIST; ++attempt) {
      std::string name = random_scratch_name();
      if (::mkdirat(folder.parent_.get(), name.c_str(), 0700) == 0) {
        error_number = 0;
        folder.scratch_ = std::move(name);
        folder.scratch_.copy(scratch_name.data(), scratch_name.size() - 1);
        scratch_name[folder.scratch_.size()] = '\0';
        scratch_parent.store(folder.parent_.get(), std::memory_order_release);
      } else {
        error_number = errno;
      }
    }
  }
  if (error_number != 0) {
    return Error{ErrorCode::WriteFailed,
                 target + ": cannot make a folder beside it: " + errno_text(error_number)};
  }
  const std::string marker = marker_text_while_written();
  if (Status written =
          write_file(folder.path_of(kSiteMarker),
                     std::span(reinterpret_cast<const unsigned char*>(marker.data()), marker.size()));
      !written) {
    return folder.failure("cannot write the marker file", EIO);
  }
  return folder;
}

SiteFolder::SiteFolder(SiteFolder&& other) noexcept
    : shown_(std::move(other.shown_)),
      parent_path_(std::move(other.parent_path_)),
      parent_(std::move(other.parent_)),
      name_(std::move(other.name_)),
      scratch_(std::exchange(other.scratch_, {})),
      previous_(std::move(other.previous_)),
      previous_files_(std::move(other.previous_files_)),
      files_(std::move(other.files_)) {}

SiteFolder::~SiteFolder() {
  if (scratch_.empty()) return;
  const EndingSignalsHeld held;
  end_writing_programs();  // a failure may come while some still run
  remove_tree(parent_.get(), scratch_.c_str());
  scratch_parent.store(-1, std::memory_order_release);
}

Error SiteFolder::failure(const std::string& what, int error_number) const {
  return Error{ErrorCode::WriteFailed, shown_ + ": " + what + ": " + errno_text(error_number)};
}

fs::path SiteFolder::path_of(std::string_view name) const {
  return parent_path_ / scratch_ / fs::path(name);
}

Status SiteFolder::record(std::string_view name) {
  if (const std::optional<std::string> fault = site_name_fault(name); fault || name == kSiteMarker) {
    return Error{ErrorCode::InvalidInput, "not a name of a site's file: " + std::string(name)};
  }
  Result<std::vector<unsigned char>> bytes = read_regular_file(path_of(name));
  if (!bytes) return failure("cannot read " + std::string(name), EIO);
  files_.push_back(site_file(std::string(name), *bytes));
  return Done{};
}

Status SiteFolder::add(std::string_view name) { return record(name); }

Status SiteFolder::rename_folder(std::string_view from, std::string_view to) {
  if (site_name_fault(to)) {
    return Error{ErrorCode::InvalidInput, "not a name of a site's folder: " + std::string(to)};
  }
  std::error_code error;
  fs::rename(path_of(from), path_of(to), error);
  if (error) {
    return failure("cannot rename " + std::string(from) + " to " + std::string(to), error.value());
  }
  const std::string prefix = std::string(from) + "/";
  for (SiteFile& file : files_) {
    if (file.name.starts_with(prefix)) file.name = std::string(to) + "/" + file.name.substr(prefix.size());
  }
  return Done{};
}

Status SiteFolder::write(std::string_view name, std::span<const unsigned char> bytes) {
  if (const std::optional<std::string> fault = site_name_fault(name); fault || name == kSiteMarker) {
    return Error{ErrorCode::InvalidInput, "not a name of a site's file: " + std::string(name)};
  }
  const fs::path path = path_of(name);
  std::error_code error;
  fs::create_directories(path.parent_path(), error);
  if (error) return failure("cannot make the folder of " + std::string(name), error.value());
  if (Status written = write_file(path, bytes); !written) {
    return Error{ErrorCode::WriteFailed,
                 shown_ + ": cannot write " + std::string(name) + ": " + written.error().message};
  }
  files_.push_back(site_file(std::string(name), bytes));
  return Done{};
}

Status SiteFolder::write(std::string_view name, std::string_view text) {
  return write(name, std::span(reinterpret_cast<const unsigned char*>(text.data()), text.size()));
}

Status SiteFolder::copy(std::string_view name, const fs::path& source) {
  Result<std::vector<unsigned char>> bytes = read_regular_file(source);
  if (!bytes) return std::move(bytes).error();
  return write(name, *bytes);
}

Result<bool> SiteFolder::copy_previous(std::string_view name) {
  if (!previous_) return false;
  const auto recorded = std::find_if(previous_files_.begin(), previous_files_.end(),
                                     [&](const SiteFile& file) { return file.name == name; });
  if (recorded == previous_files_.end()) return false;
  Result<std::optional<std::vector<unsigned char>>> bytes =
      recorded_bytes(previous_.get(), *recorded);
  if (!bytes || !*bytes) return false;
  if (Status written = write(name, **bytes); !written) return std::move(written).error();
  return true;
}

Result<pid_t> SiteFolder::start_program(const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  const EndingSignalsHeld held;
  const auto slot = std::find_if(writing_programs.begin(), writing_programs.end(),
                                 [](const std::atomic<pid_t>& pid) { return pid.load() == 0; });
  if (slot == writing_programs.end()) {
    return Error{ErrorCode::WriteFailed, "more than " + std::to_string(kMaxPrograms) +
                                             " programs at once"};
  }
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // The program gets the signal mask this thread had before the cleanup signals were held.
  posix_spawnattr_setsigmask(&attributes, &held.saved());
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
  pid_t child = 0;
  const int spawned = posix_spawnp(&child, argv[0], nullptr, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  if (spawned != 0) return Error{ErrorCode::FileMissing, arguments[0] + ": " + errno_text(spawned)};
  slot->store(child, std::memory_order_release);
  return child;
}

int SiteFolder::wait_for(pid_t child) {
  // Waited for without reaping it, so that its pid stays its own until its slot is cleared.
  siginfo_t info{};
  while (::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
  }
  int status = 0;
  int ended = 0;
  {
    const EndingSignalsHeld held;
    for (std::atomic<pid_t>& program : writing_programs) {
      pid_t listed = child;
      program.compare_exchange_strong(listed, 0, std::memory_order_acq_rel);
    }
    while ((ended = ::waitpid(child, &status, 0)) < 0 && errno == EINTR) {
    }
  }
  if (ended < 0) return 127;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

Status SiteFolder::commit(const Notice& notice) {
  const std::string marker = marker_text(files_);
  const std::string next = std::string(kSiteMarker) + ".next";
  if (Status written = write_file(
          path_of(next), std::span(reinterpret_cast<const unsigned char*>(marker.data()), marker.size()));
      !written) {
    return failure("cannot write the marker file", EIO);
  }
  std::error_code error;
  fs::rename(path_of(next), path_of(kSiteMarker), error);
  if (error) return failure("cannot write the marker file", error.value());
  // Site folders are served to everyone: the folder was made the owner's alone.
  fs::permissions(path_of(""), fs::perms::owner_all | fs::perms::group_read |
                                   fs::perms::group_exec | fs::perms::others_read |
                                   fs::perms::others_exec,
                  error);
  if (error) return failure("cannot set the folder's permissions", error.value());

  // Looked at again: what was put into the target while the site was written is refused.
  Result<Target> target = examine(parent_.get(), name_, shown_);
  if (!target) {
    return Error{target.error().code,
                 target.error().message + " (found as the new site was to take its place)"};
  }
  std::vector<std::string> left;
  {
    const EndingSignalsHeld held;
    const int flags = target->exists ? RENAME_EXCHANGE : RENAME_NOREPLACE;
    if (::renameat2(parent_.get(), scratch_.c_str(), parent_.get(), name_.c_str(), flags) != 0) {
      return failure("cannot put the new site in place", errno);
    }
    // The new site is in place; the new folder's name now holds what the target held.
    scratch_parent.store(-1, std::memory_order_release);
    const std::string old = std::exchange(scratch_, {});
    if (!target->exists) return Done{};
    left = remove_recorded(target->folder.get(), target->files, target->marker);
    if (left.empty() && ::unlinkat(parent_.get(), old.c_str(), AT_REMOVEDIR) == 0) return Done{};
    if (left.empty()) left.push_back("what cannot be removed: " + errno_text(errno));
    notice(shown_ + ": the new site is in place; what the folder held that velkaro-dict site did "
                    "not write, put there while the site was written, is kept in " +
           (parent_path_ / old).string() + ": " + listed(left));
  }
  return Done{};
}

}  // namespace velkaro::tools
