// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/velkaro-dict/site_folder.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <system_error>
#include <utility>

namespace velkaro::tools {
namespace fs = std::filesystem;
namespace {

// commit writes this line and marker_files compares it whole. With another text here, sites
// written before would be refused as targets.
constexpr std::string_view kMarkerFirstLine = "velkaro-dict site";

Error invalid(const fs::path& target, const std::string& what) {
  return Error{ErrorCode::InvalidInput, target.string() + ": " + what};
}

// The files the marker of the site at `folder` lists; an error when there is none.
Result<std::vector<std::string>> marker_files(const fs::path& target) {
  std::ifstream marker(target / std::string(kSiteMarker), std::ios::binary);
  std::string line;
  // A missing marker, an empty one and one with another first line all end in the same error.
  if (!marker || !std::getline(marker, line) || line != kMarkerFirstLine) {
    return invalid(target, "the folder is not empty and holds no site written by velkaro-dict "
                           "site (no marker file " + std::string(kSiteMarker) +
                           "); give an absent or empty folder, or that of a site written before");
  }
  std::vector<std::string> files;
  // One name a line, relative to the site's folder with "/" between the parts, as commit writes
  // them.
  while (std::getline(marker, line)) {
    if (!line.empty()) files.push_back(line);
  }
  return files;
}

// A name of a site's file: parts that are neither empty, "." nor "..".
bool is_site_name(std::string_view name) {
  if (name.empty() || name.front() == '/') return false;
  std::size_t begin = 0;
  // `<=` lets a last empty part be seen: for "a/", begin becomes 2, the size, and the empty part
  // there refuses the name. For "a/b", begin becomes 4, past the size of 3, and the loop ends.
  while (begin <= name.size()) {
    const std::size_t end = std::min(name.find('/', begin), name.size());
    const std::string_view part = name.substr(begin, end - begin);
    if (part.empty() || part == "." || part == "..") return false;
    begin = end + 1;
  }
  return true;
}

}  // namespace

Result<SiteFolder> SiteFolder::open(const fs::path& target) {
  std::error_code error;
  // symlink_status does not follow a link, so a link to a folder is seen as a link and refused
  // below.
  const fs::file_status status = fs::symlink_status(target, error);
  std::vector<std::string> old_files;
  if (fs::is_symlink(status)) {
    return invalid(target, "is a symbolic link; give the folder itself");
  }
  if (fs::exists(status)) {
    if (!fs::is_directory(status)) return invalid(target, "exists and is not a folder");
    if (!fs::is_empty(target, error)) {
      Result<std::vector<std::string>> listed = marker_files(target);
      if (!listed) return std::move(listed).error();
      old_files = std::move(*listed);
      const std::set<std::string> known(old_files.begin(), old_files.end());
      for (auto entry = fs::recursive_directory_iterator(target, error);
           !error && entry != fs::recursive_directory_iterator(); entry.increment(error)) {
        // Folders are passed over, as the marker lists files only. A symbolic link, even one to a
        // folder, is treated as a file and must be listed.
        if (entry->is_directory() && !entry->is_symlink()) continue;
        const std::string name = entry->path().lexically_relative(target).generic_string();
        if (name != kSiteMarker && !known.contains(name)) {
          return invalid(target, "holds " + name +
                                     ", which velkaro-dict site did not write; move it out of "
                                     "the folder first");
        }
      }
      // An error ends the loop early, with entries not yet compared to the marker, so the target
      // is refused.
      if (error) return invalid(target, "cannot be listed: " + error.message());
    }
  } else if (error && error != std::errc::no_such_file_or_directory) {
    // A target that does not exist is fine and is not reported here; other errors are.
    return invalid(target, error.message());
  }

  // Beside the target, so that the exchange is a rename within one file system.
  const fs::path parent = target.has_parent_path() ? target.parent_path() : fs::path(".");
  // mkdtemp replaces the six X in place, so this must be a writable string, and it holds the real
  // path afterwards.
  std::string pattern = (parent / ".velkaro-site-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    return Error{ErrorCode::WriteFailed,
                 target.string() + ": cannot make a folder beside it: " +
                     std::error_code(errno, std::generic_category()).message()};
  }
  return SiteFolder(target, fs::path(pattern), std::move(old_files));
}

SiteFolder::SiteFolder(fs::path target, fs::path folder, std::vector<std::string> old_files)
    : target_(std::move(target)), folder_(std::move(folder)), old_files_(std::move(old_files)) {}

// A moved-from path has no specified value, so folder_ is emptied by exchange. Otherwise the
// destructor of the source could remove the folder the new object now owns.
SiteFolder::SiteFolder(SiteFolder&& other) noexcept
    : target_(std::move(other.target_)),
      folder_(std::exchange(other.folder_, fs::path())),
      old_files_(std::move(other.old_files_)),
      files_(std::move(other.files_)) {}

// An empty folder_ means there is nothing to remove: the object was moved from or its commit is
// done. Errors are ignored, as a destructor has no way to return them.
SiteFolder::~SiteFolder() {
  if (folder_.empty()) return;
  std::error_code ignored;
  fs::remove_all(folder_, ignored);
}

Error SiteFolder::failure(const std::string& what, const std::error_code& error) const {
  return Error{ErrorCode::WriteFailed, target_.string() + ": " + what + ": " + error.message()};
}

fs::path SiteFolder::path_of(std::string_view name) const { return folder_ / fs::path(name); }

// Records the name without looking at the disk. The marker's own name is refused, as a site file
// of that name would be overwritten by commit.
Status SiteFolder::add(std::string_view name) {
  if (!is_site_name(name) || name == kSiteMarker) {
    return Error{ErrorCode::InvalidInput, "not a name of a site's file: " + std::string(name)};
  }
  files_.emplace_back(name);
  return Done{};
}

// Renames on the disk first and changes the list only when that worked, so files_ keeps matching
// the folder.
Status SiteFolder::rename_folder(std::string_view from, std::string_view to) {
  if (!is_site_name(to)) {
    return Error{ErrorCode::InvalidInput, "not a name of a site's folder: " + std::string(to)};
  }
  std::error_code error;
  fs::rename(path_of(from), path_of(to), error);
  if (error) return failure("cannot rename " + std::string(from) + " to " + std::string(to), error);
  // The slash keeps folders with a longer name apart: renaming "a" to "b" turns "a/x" into "b/x"
  // and leaves "ab/x" alone.
  const std::string prefix = std::string(from) + "/";
  for (std::string& name : files_) {
    if (name.starts_with(prefix)) name = std::string(to) + "/" + name.substr(prefix.size());
  }
  return Done{};
}

Status SiteFolder::write(std::string_view name, std::span<const unsigned char> bytes) {
  // add checks the name before anything is made on the disk, so a name with ".." cannot lead out
  // of the new folder.
  if (Status added = add(name); !added) return added;
  const fs::path path = path_of(name);
  std::error_code error;
  fs::create_directories(path.parent_path(), error);
  if (error) return failure("cannot make the folder of " + std::string(name), error);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  // Closing flushes what is still buffered, so the test below also sees a write that fails only
  // now.
  out.close();
  if (!out) {
    return failure("cannot write " + std::string(name),
                   std::error_code(errno ? errno : EIO, std::generic_category()));
  }
  return Done{};
}

Status SiteFolder::write(std::string_view name, std::string_view text) {
  return write(name, std::span(reinterpret_cast<const unsigned char*>(text.data()), text.size()));
}

Status SiteFolder::copy(std::string_view name, const fs::path& source) {
  if (Status added = add(name); !added) return added;
  const fs::path path = path_of(name);
  std::error_code error;
  fs::create_directories(path.parent_path(), error);
  if (!error) fs::copy_file(source, path, fs::copy_options::overwrite_existing, error);
  if (error) return failure("cannot copy " + source.string() + " to " + std::string(name), error);
  return Done{};
}

std::optional<fs::path> SiteFolder::previous(std::string_view name) const {
  if (std::find(old_files_.begin(), old_files_.end(), name) == old_files_.end()) return std::nullopt;
  const fs::path path = target_ / fs::path(name);
  std::error_code error;
  // The marker may list a file that is gone or has since become a link; neither is offered as a
  // source to copy from.
  if (!fs::is_regular_file(fs::symlink_status(path, error))) return std::nullopt;
  return path;
}

// The order matters: the marker and the permissions are finished in the new folder first, then the
// names are exchanged, and the old files are deleted only after that. A failure before the
// exchange leaves the target as it was.
Status SiteFolder::commit() {
  std::string marker(kMarkerFirstLine);
  marker += '\n';
  std::vector<std::string> names = files_;
  // Sorted, so the marker does not depend on the order in which the files were written.
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) marker += name + '\n';
  {
    std::ofstream out(folder_ / std::string(kSiteMarker), std::ios::binary | std::ios::trunc);
    out << marker;
    out.close();
    if (!out) return failure("cannot write the marker file", std::error_code(EIO, std::generic_category()));
  }
  // Site folders are served to everyone: the folder mkdtemp made is the owner's alone.
  std::error_code error;
  // Mode 0755.
  fs::permissions(folder_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec,
                  error);
  if (error) return failure("cannot set the folder's permissions", error);

  // The exchange needs both names to exist, so ENOENT is how an absent target shows.
  if (renameat2(AT_FDCWD, folder_.c_str(), AT_FDCWD, target_.c_str(), RENAME_EXCHANGE) != 0) {
    if (errno != ENOENT) {
      return failure("cannot put the new site in place", std::error_code(errno, std::generic_category()));
    }
    // No target yet: the new folder takes its name.
    if (renameat2(AT_FDCWD, folder_.c_str(), AT_FDCWD, target_.c_str(), RENAME_NOREPLACE) != 0) {
      return failure("cannot put the new site in place", std::error_code(errno, std::generic_category()));
    }
    // The new folder now has the target's name; with folder_ empty, the destructor does nothing.
    folder_.clear();
    return Done{};
  }

  // folder_ now holds the old site (or the empty folder): its own files, then its folders that
  // are empty then, deepest first.
  for (const std::string& name : old_files_) fs::remove(folder_ / fs::path(name), error);
  fs::remove(folder_ / std::string(kSiteMarker), error);
  // A path sorts after its parent, so descending order gives "a/b" before "a". The folders are
  // collected first, so that none is removed while the iterator is walking through them.
  std::set<fs::path, std::greater<>> folders;
  for (auto entry = fs::recursive_directory_iterator(folder_, error);
       !error && entry != fs::recursive_directory_iterator(); entry.increment(error)) {
    if (entry->is_directory() && !entry->is_symlink()) folders.insert(entry->path());
  }
  // remove deletes a folder only when it is empty.
  for (const fs::path& folder : folders) fs::remove(folder, error);
  // Each call sets `error` anew, so the test below sees this one alone. Something left behind by
  // the steps above still shows, as the folder is then not empty.
  fs::remove(folder_, error);
  if (error) {
    return failure("the new site is in place, but the old one could not be removed from " +
                       folder_.string(),
                   error);
  }
  folder_.clear();
  return Done{};
}

}  // namespace velkaro::tools
