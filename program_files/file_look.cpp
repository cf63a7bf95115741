// SPDX-License-Identifier: GPL-3.0-or-later
#include "program_files/file_look.h"

#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace velkaro::app {

namespace fs = std::filesystem;

FileLook look_at(const fs::path& path) {
  FileLook look;
  std::error_code error;
  struct stat found {};
  if (fs::is_symlink(path, error) && ::stat(path.c_str(), &found) != 0 && errno == ENOENT) {
    const fs::path target = fs::read_symlink(path, error);
    if (!error) look.dangling_target = target.is_absolute() ? target : path.parent_path() / target;
    return look;
  }
  if (::stat(path.c_str(), &found) != 0) {
    if (errno != EACCES) return look;
    // The first folder on the way that may not be entered.
    fs::path folder;
    for (const fs::path& part : fs::absolute(path, error).parent_path()) {
      folder /= part;
      if (::access(folder.c_str(), X_OK) != 0) {
        look.refusal = FileLook::Refusal::FolderMode;
        look.folder = folder;
        break;
      }
    }
    return look;
  }
  if (::access(path.c_str(), R_OK) == 0 || errno != EACCES) return look;
  // The files of /proc and /sys have modes that chmod cannot change.
  struct statfs system {};
  if (::statfs(path.c_str(), &system) == 0 &&
      (system.f_type == PROC_SUPER_MAGIC || system.f_type == SYSFS_MAGIC)) {
    return look;
  }
  look.refusal = FileLook::Refusal::FileMode;
  look.owned = found.st_uid == ::getuid();
  return look;
}

fs::path real_path(const fs::path& path) {
  std::error_code error;
  if (!fs::is_symlink(path, error)) return path;
  const fs::path resolved = fs::weakly_canonical(path, error);
  return error ? path : resolved;
}

}  // namespace velkaro::app
