// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The folder a site is written to. The new site is written beside the target, in a folder of its
// own (.velkaro-site-XXXXXX), and takes the target's place only when complete, in one exchange
// of the two names, so a server never serves parts of two editions.
//
// Nothing the tool did not write is removed or overwritten. The target must be absent, an empty
// folder, or a site written before, whose marker (site_files.h) records each of its files with
// its size and content hash: a folder that holds anything else, or a file changed since, is
// refused, when the run starts and again just before the exchange. After the exchange the old
// site's files are removed only while they are as recorded; anything else is kept and named.
//
// One run at a time beside a target: a run holds a lock on the target's parent folder (flock)
// from its start to its end, and another waits for it. The new folder is removed when the run
// fails, and when a signal ends the process (SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGUSR1,
// SIGUSR2, SIGALRM, SIGXCPU, SIGPROF or SIGVTALRM, where it has its default action; SIGXFSZ is
// then ignored, so that a write past the size limit fails), with the programs started to write
// into it. A run ended otherwise (SIGKILL) leaves it; the next run removes it: a folder of that
// name whose marker says it was being written (no other run can be writing it, as the next run
// holds the lock), or the files a complete marker records. Linux (renameat2).

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "web/writer/site_files.h"

namespace velkaro::tools {

class SiteFolder {
 public:
  // Called with what the user should know as it happens: a wait for another run, a left-over
  // found beside the target.
  using Notice = std::function<void(const std::string&)>;

  // InvalidInput when `target` cannot take a site; WriteFailed when the folder beside it cannot
  // be made. A "/" at the end of `target` is no part of its name. Messages begin with the target
  // as given.
  static Result<SiteFolder> open(const std::string& target, const Notice& notice);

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

  // Programs writing into the new folder at once, at most.
  static constexpr std::size_t kMaxPrograms = 64;
  // Starts `arguments` (the program found on the PATH) to write into the new folder: a signal
  // that removes the folder ends it first. Its process, or a message.
  Result<pid_t> start_program(const std::vector<std::string>& arguments);
  // Waits for a program start_program() started; its exit status, or 128 and the signal.
  int wait_for(pid_t child);

  // Copies the file `name` of the site written before, when it has one as that site recorded
  // it; false when it has none.
  Result<bool> copy_previous(std::string_view name);

  // Writes the marker and puts the new site in the target's place; the old site's files, if
  // any, are then removed. What was found in the target that is not the tool's is kept and
  // named in the notices.
  Status commit(const Notice& notice);

 private:
  SiteFolder() = default;
  Error failure(const std::string& what, int error_number) const;
  Status record(std::string_view name);

  std::string shown_;                // the target as given
  std::filesystem::path parent_path_;  // the target's folder
  Descriptor parent_;                // the same, open and locked
  std::string name_;                 // the target's name in it
  std::string scratch_;              // the new folder's name in it; empty once committed
  Descriptor previous_;              // the site before, when there was one
  std::vector<SiteFile> previous_files_;
  std::vector<SiteFile> files_;      // the files written
};

}  // namespace velkaro::tools
