// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The files of a site as its marker file records them, and the only ways they are touched:
// every name is checked, every folder on the way to a file is opened beneath the one before it
// without following a symbolic link, and a file counts as the site's own only while its size and
// content hash are the ones recorded. Linux.
//
// The marker (.velkaro-site, at the top of the site) is text: its first line, then one line per
// file, "HASH SIZE NAME", HASH the 32 hexadecimal digits of the XXH3 128-bit hash of its bytes.
// A folder that is being written holds a marker that says so and lists nothing.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.h"

namespace velkaro::tools {

// The name of the marker file at the top of every site.
inline constexpr std::string_view kSiteMarker = ".velkaro-site";

// An open file descriptor, closed with the object.
class Descriptor {
 public:
  Descriptor() = default;
  explicit Descriptor(int descriptor) noexcept : descriptor_(descriptor) {}
  Descriptor(Descriptor&& other) noexcept : descriptor_(std::exchange(other.descriptor_, -1)) {}
  Descriptor& operator=(Descriptor&& other) noexcept;
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor();

  int get() const noexcept { return descriptor_; }
  explicit operator bool() const noexcept { return descriptor_ >= 0; }

 private:
  int descriptor_ = -1;
};

// A file of a site: its name in the site ("/"-separated), its size, the hash of its bytes.
struct SiteFile {
  std::string name;
  std::uint64_t size = 0;
  std::string hash;
};

SiteFile site_file(std::string name, std::span<const unsigned char> bytes);

// Why `name` cannot be the name of a site's file (an absolute path, a part that is empty, "." or
// "..", a NUL, a line break or another control character); nothing when it can.
std::optional<std::string> site_name_fault(std::string_view name);

// The marker of a complete site that holds `files`, and that of a folder being written.
std::string marker_text(std::vector<SiteFile> files);
std::string marker_text_while_written();

struct Marker {
  bool being_written = false;
  std::vector<SiteFile> files;
};
// InvalidInput naming the line that breaks the rules.
Result<Marker> parse_marker(std::string_view text);

// The text of the marker of the open folder `folder`; nothing when it has none. A marker that
// is not a regular file (a symbolic link, a FIFO, a folder) is an error, and never waited on.
Result<std::optional<std::string>> read_marker(int folder);

// The entries of the open folder `folder` but "." and "..", each with its kind (st_mode, links
// not followed), in byte order of name.
std::vector<std::pair<std::string, unsigned>> folder_entries(int folder);

// Opens `name` (a folder: O_DIRECTORY) beneath the open folder `top`, following no link.
Result<Descriptor> open_beneath(int top, std::string_view name, bool folder);

// The bytes of `file` beneath `top` when it is the file recorded: a regular file of the size
// and hash recorded; nothing when it is missing, changed or another kind of file.
Result<std::optional<std::vector<unsigned char>>> recorded_bytes(int top, const SiteFile& file);

// What the folder `top` holds besides its marker, the `files` (as recorded) and the folders on
// their way: each as its name and why it is not the site's, in the order of the names.
std::vector<std::string> foreign_entries(int top, const std::vector<SiteFile>& files);

// Removes from `top` each of `files` that is as recorded, its marker when it still reads
// `marker`, then every folder that is empty then; the folder `top` itself stays. What is left,
// as foreign_entries() gives it.
std::vector<std::string> remove_recorded(int top, const std::vector<SiteFile>& files,
                                         std::string_view marker);

// Removes `name` in the open folder `parent` and all it holds, following no link; false when
// something is left. Only async-signal-safe calls, so a signal handler may call it.
bool remove_tree(int parent, const char* name) noexcept;

}  // namespace velkaro::tools
