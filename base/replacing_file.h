// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// An output file that takes the place of its target only when it is complete.
//
// The bytes go to a temporary file in the target's folder: an unnamed one (O_TMPFILE) where the
// file system allows it, which nothing can leave behind, else one with a short name
// (".velkaro-partial-" and 16 random characters), so any target name the file system allows can
// be written. commit() gives it the mode of the file it replaces, and its owner and group where
// the process may set them, flushes it to disk, gives it a short name if it has none, renames it
// over the target and flushes the folder. Until then the target stays as it was; a named
// temporary file is removed on every failure, when the object is destroyed without a commit,
// and when a signal ends the process (those of kEndingSignals, base/ending_signals.h, where
// they have their default action). SIGXFSZ with its default action is ignored from the
// first create() on, so that a write past the file-size limit fails as "File too large". Each
// temporary file is locked (flock) while it exists, and marked with the random part of its name
// (extended attribute user.velkaro.partial, where the file system keeps them); create() removes
// the unlocked ones in the folder that are provably such files, which a killed process left:
// its name's shape, its owner the process's user, and its mark. No other file is touched.
//
// Only a regular file is replaced, or a new one made: a target that exists and is anything else
// (a folder, a FIFO, a device, a socket) is refused. A symbolic link is followed, and the file
// it names is replaced (or made); the link stays as it is. At most 8 replacing files may be
// open at once in a process. POSIX.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "base/result.h"

namespace velkaro {

class ReplacingFile {
 public:
  // WriteFailed; messages begin with `target` as given.
  static Result<ReplacingFile> create(const std::filesystem::path& target);

  ReplacingFile(ReplacingFile&& other) noexcept;
  ReplacingFile& operator=(ReplacingFile&& other) noexcept;
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;
  ~ReplacingFile();

  // Writes `bytes` at `offset` of the temporary file, in any order; a part never written reads
  // as zeros. After a failure the temporary file is gone; write no more.
  Status write_at(std::uint64_t offset, std::span<const std::uint8_t> bytes);
  // Puts the file in the target's place; call once, after the last write.
  Status commit();

 private:
  ReplacingFile() = default;
  Error fail(const std::string& what, int error_number);
  Status link_unnamed_file();
  void discard() noexcept;

  std::string shown_;           // the target as given, for messages
  std::string name_;            // the target's name in `folder_`, links followed
  std::string link_target_;     // the file a symbolic link target names; empty for no link
  std::string temporary_name_;  // the temporary file's name in `folder_`; empty when it has none
  int folder_ = -1;             // the target's folder
  int file_ = -1;               // the temporary file, open for writing
  int cleanup_slot_ = -1;       // where the signal handler finds the temporary file
};

}  // namespace velkaro
