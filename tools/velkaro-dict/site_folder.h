// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The folder a site is written to. The new site is written beside the target, in a folder of its
// own, and takes the target's place only when complete, in one exchange of the two names, so a
// server never serves parts of two editions. The target must be absent, an empty folder, or a
// site written before: its marker file (.velkaro-site) lists every file that site holds, and a
// folder holding anything else is refused, so nothing the tool did not write is ever deleted or
// overwritten. Linux (renameat2).

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace velkaro::tools {

class SiteFolder {
 public:
  // InvalidInput when `target` cannot take a site; WriteFailed when the folder beside it cannot
  // be made. Messages begin with the target as given.
  static Result<SiteFolder> open(const std::filesystem::path& target);

  SiteFolder(SiteFolder&& other) noexcept;
  SiteFolder& operator=(SiteFolder&&) = delete;
  SiteFolder(const SiteFolder&) = delete;
  SiteFolder& operator=(const SiteFolder&) = delete;
  // Removes the new folder unless it was committed.
  ~SiteFolder();

  // Writes the file `name` (a relative path of "/"-separated parts; folders are made as needed).
  Status write(std::string_view name, std::span<const unsigned char> bytes);
  Status write(std::string_view name, std::string_view text);
  // Copies the file `source` to `name`.
  Status copy(std::string_view name, const std::filesystem::path& source);
  // Where `name` lies in the new folder, for a program that writes it itself; the file counts
  // as written once `add` names it.
  std::filesystem::path path_of(std::string_view name) const;
  Status add(std::string_view name);
  // Renames the folder `from` of the new site, with the files written into it, to `to`.
  Status rename_folder(std::string_view from, std::string_view to);
  std::size_t file_count() const noexcept { return files_.size(); }

  // The file `name` of the site written before, when it has one: what a new file of the same
  // name and content can be copied from.
  std::optional<std::filesystem::path> previous(std::string_view name) const;

  // Writes the marker and puts the new site in the target's place; the old site, if any, is
  // then removed.
  Status commit();

 private:
  SiteFolder(std::filesystem::path target, std::filesystem::path folder,
             std::vector<std::string> old_files);
  Error failure(const std::string& what, const std::error_code& error) const;

  std::filesystem::path target_;
  std::filesystem::path folder_;          // the new site, beside the target; empty once moved
  std::vector<std::string> old_files_;     // the files of the old site, from its marker
  std::vector<std::string> files_;         // the files written
};

// The name of the marker file at the top of every site.
inline constexpr std::string_view kSiteMarker = ".velkaro-site";

}  // namespace velkaro::tools
