// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The objects of a compiled help (.chm) file, read by chmlib where its failure cannot reach the
// program: the file is read whole into memory (a failing disk is an error of that read), and a
// child process hands it to chmlib and sends back every object in it. A damaged file that makes
// chmlib fault (a division by zero in chm_open, say), loop or run wild ends the child, and the
// file is refused as damaged; the program never calls chmlib itself. A reading can be stopped
// from another thread: it then ends within one read of the disk. Linux, POSIX.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <span>
#include <stop_token>
#include <string>

#include "base/result.h"

namespace velkaro::app {

// No help file comes near these: a larger one, or an object larger, is damage.
inline constexpr std::uint64_t kMaxHelpFileSize = 64u << 20;
inline constexpr std::uint64_t kMaxHelpObjectSize = 64u << 20;

// The objects of a help file by their absolute paths ("/index.html", "/#SYSTEM"), with their
// bytes. Paths are compared without regard to ASCII case, as the format does.
class HelpObjects {
 public:
  // The bytes of the object at `path`, or nullptr.
  const std::string* find(std::string_view path) const;
  void add(std::string path, std::string bytes);
  std::size_t size() const noexcept { return objects_.size(); }

 private:
  std::map<std::string, std::string> objects_;  // by ASCII-lower-cased path
};

// The objects of the help file at `path`: FileMissing, IsFolder, NotRegularFile or
// FileUnreadable as RegularFile gives them; HelpFileDamaged when it is too large or chmlib
// cannot read it whole. FileUnreadable too once `stop` is requested. Messages begin with `path`.
Result<HelpObjects> read_help_file(const std::filesystem::path& path, std::stop_token stop = {});

// The same for a help file's bytes; messages begin with `label`.
Result<HelpObjects> read_help_bytes(std::span<const std::uint8_t> bytes, const std::string& label,
                                    std::stop_token stop = {});

}  // namespace velkaro::app
