// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The kind of a file, in words for messages. POSIX.

#include <sys/stat.h>

#include <string_view>

namespace velkaro {

// "a regular file", "a folder", "a FIFO", ... for the st_mode of a stat() result.
inline std::string_view file_type_name(mode_t mode) {
  if (S_ISREG(mode)) return "a regular file";
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISLNK(mode)) return "a symbolic link";
  return "not a regular file";
}

}  // namespace velkaro
