// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the file system says of a file that the program could not use, for the message that
// names it: where a link leads, and why a file that exists cannot be read.

#include <filesystem>
#include <optional>

namespace velkaro::app {

// `path` as a message names it: a symbolic link by where it leads (the package's velkaro.ini is
// a link into /etc/velkaro), any other path as it is.
std::filesystem::path real_path(const std::filesystem::path& path);

// What the file system says of a file that a message names, looked at when the message is made.
struct FileLook {
  // A symbolic link that leads nowhere: where it leads (relative to the link's folder when the
  // link is relative).
  std::optional<std::filesystem::path> dangling_target;
  // Why a file that exists cannot be read, as far as the modes tell.
  enum class Refusal {
    FileMode,    // the file's own mode forbids reading it: chmod mends that
    FolderMode,  // a folder on the way may not be entered (see `folder`)
    Other,       // the modes allow it (an I/O error, a file of /proc or /sys, ...)
  } refusal = Refusal::Other;
  std::filesystem::path folder;  // FolderMode: the first folder that may not be entered
  bool owned = false;            // FileMode: the file belongs to the user running the program
};

FileLook look_at(const std::filesystem::path& path);

}  // namespace velkaro::app
