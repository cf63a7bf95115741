// SPDX-License-Identifier: GPL-3.0-or-later
#include "web/writer/site_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <xxhash.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <map>
#include <set>

#include "base/file_type.h"

namespace velkaro::tools {
namespace {

constexpr std::string_view kMarkerFirstLine = "velkaro-dict site 2";
constexpr std::string_view kMarkerWhileWritten = "velkaro-dict site 2, being written";
// The first line of the markers before files were recorded with their hashes.
constexpr std::string_view kUnrecordedMarkerFirstLine = "velkaro-dict site";
constexpr std::size_t kHashDigits = 32;
// Far above the marker of any site (some 100 bytes a file).
constexpr off_t kMarkerLimit = 64 << 20;
// Folders in a site lie at most this deep; deeper ones are removed by no one.
constexpr int kDepthLimit = 32;

std::string errno_text(int error_number) { return std::strerror(error_number); }

std::string hash_of(std::span<const unsigned char> bytes) {
  const XXH128_hash_t hash = XXH3_128bits(bytes.data(), bytes.size());
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out(kHashDigits, '0');
  std::uint64_t high = hash.high64;
  std::uint64_t low = hash.low64;
  for (std::size_t i = 0; i < 16; ++i, high >>= 4, low >>= 4) {
    out[15 - i] = kDigits[high & 15];
    out[31 - i] = kDigits[low & 15];
  }
  return out;
}

// The whole of the open regular file `file`, at most `limit` bytes.
Result<std::vector<unsigned char>> read_all(int file, off_t limit) {
  struct stat status {};
  if (::fstat(file, &status) != 0) return Error{ErrorCode::FileUnreadable, errno_text(errno)};
  if (status.st_size > limit) {
    return Error{ErrorCode::InvalidInput, "it is larger than " + std::to_string(limit) + " bytes"};
  }
  std::vector<unsigned char> bytes(static_cast<std::size_t>(status.st_size));
  std::size_t got = 0;
  for (;;) {
    if (got == bytes.size()) bytes.resize(got + 4096);
    const ssize_t read = ::pread(file, bytes.data() + got, bytes.size() - got,
                                 static_cast<off_t>(got));
    if (read < 0 && errno == EINTR) continue;
    if (read < 0) return Error{ErrorCode::FileUnreadable, errno_text(errno)};
    if (read == 0) break;
    got += static_cast<std::size_t>(read);
    if (got > static_cast<std::size_t>(limit)) {
      return Error{ErrorCode::InvalidInput, "it grows past " + std::to_string(limit) + " bytes"};
    }
  }
  bytes.resize(got);
  return bytes;
}

bool is_dot_or_dot_dot(const char* name) {
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

}  // namespace

std::vector<std::pair<std::string, unsigned>> folder_entries(int folder) {
  std::vector<std::pair<std::string, unsigned>> entries;
  const int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listing < 0) return entries;
  DIR* directory = ::fdopendir(listing);
  if (directory == nullptr) {
    ::close(listing);
    return entries;
  }
  while (const dirent* entry = ::readdir(directory)) {
    if (is_dot_or_dot_dot(entry->d_name)) continue;
    struct stat status {};
    if (::fstatat(folder, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0) continue;
    entries.emplace_back(entry->d_name, status.st_mode);
  }
  ::closedir(directory);
  std::sort(entries.begin(), entries.end());
  return entries;
}

namespace {

struct Records {
  std::map<std::string, const SiteFile*> files;
  std::set<std::string> folders;  // every folder on the way to a file

  explicit Records(const std::vector<SiteFile>& recorded) {
    for (const SiteFile& file : recorded) {
      files.emplace(file.name, &file);
      for (std::size_t slash = file.name.find('/'); slash != std::string::npos;
           slash = file.name.find('/', slash + 1)) {
        folders.insert(file.name.substr(0, slash));
      }
    }
  }
};

// Appends to `out` what the folder `folder` (named `prefix` in the site) holds that is not
// recorded, deepest first; with `remove`, the recorded files and the folders left empty go.
void sweep(int folder, const std::string& prefix, const Records& records, bool remove,
           int depth, std::vector<std::string>& out) {
  for (const auto& [entry, mode] : folder_entries(folder)) {
    const std::string name = prefix.empty() ? entry : prefix + "/" + entry;
    if (prefix.empty() && entry == kSiteMarker) continue;
    if (S_ISDIR(mode) && records.folders.contains(name) && depth < kDepthLimit) {
      const int inner = ::openat(folder, entry.c_str(),
                                 O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (inner < 0) {
        out.push_back(name + ", a folder that cannot be opened: " + errno_text(errno));
        continue;
      }
      sweep(inner, name, records, remove, depth + 1, out);
      ::close(inner);
      if (remove) ::unlinkat(folder, entry.c_str(), AT_REMOVEDIR);  // only when empty
      continue;
    }
    const auto recorded = records.files.find(name);
    if (recorded == records.files.end()) {
      out.push_back(name + (S_ISREG(mode) ? std::string()
                                          : " (" + std::string(file_type_name(mode)) + ")") +
                    ", which velkaro-dict site did not write");
      continue;
    }
    const Result<std::optional<std::vector<unsigned char>>> bytes =
        recorded_bytes(folder, SiteFile{entry, recorded->second->size, recorded->second->hash});
    if (!bytes) {
      out.push_back(name + ", which cannot be read: " + bytes.error().message);
    } else if (!*bytes) {
      out.push_back(name + ", which is not the file velkaro-dict site wrote (" +
                    (S_ISREG(mode) ? "changed since" : std::string(file_type_name(mode)) + " now") +
                    ")");
    } else if (remove && ::unlinkat(folder, entry.c_str(), 0) != 0) {
      out.push_back(name + ", which cannot be removed: " + errno_text(errno));
    }
  }
}

}  // namespace

Descriptor& Descriptor::operator=(Descriptor&& other) noexcept {
  if (this != &other) {
    if (descriptor_ >= 0) ::close(descriptor_);
    descriptor_ = std::exchange(other.descriptor_, -1);
  }
  return *this;
}

Descriptor::~Descriptor() {
  if (descriptor_ >= 0) ::close(descriptor_);
}

SiteFile site_file(std::string name, std::span<const unsigned char> bytes) {
  return SiteFile{std::move(name), bytes.size(), hash_of(bytes)};
}

std::optional<std::string> site_name_fault(std::string_view name) {
  if (name.empty()) return "an empty name";
  if (name.front() == '/') return "an absolute path";
  for (const char c : name) {
    if (c == '\0') return "a NUL in the name";
    if (c == '\n' || c == '\r') return "a line break in the name";
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return "a control character in the name";
  }
  for (std::size_t begin = 0; begin <= name.size();) {
    const std::size_t end = std::min(name.find('/', begin), name.size());
    const std::string_view part = name.substr(begin, end - begin);
    if (part.empty()) return "an empty part (\"//\" or a \"/\" at the end)";
    if (part == ".") return "a part \".\"";
    if (part == "..") return "a part \"..\", which leads out of its folder";
    begin = end + 1;
  }
  return std::nullopt;
}

std::string marker_text(std::vector<SiteFile> files) {
  std::sort(files.begin(), files.end(),
            [](const SiteFile& a, const SiteFile& b) { return a.name < b.name; });
  std::string text(kMarkerFirstLine);
  text += '\n';
  for (const SiteFile& file : files) {
    text += file.hash + ' ' + std::to_string(file.size) + ' ' + file.name + '\n';
  }
  return text;
}

std::string marker_text_while_written() { return std::string(kMarkerWhileWritten) + '\n'; }

Result<Marker> parse_marker(std::string_view text) {
  const auto fault = [](std::size_t line, const std::string& what) {
    return Error{ErrorCode::InvalidInput, "line " + std::to_string(line) + ": " + what};
  };
  const std::size_t first_end = text.find('\n');
  if (first_end == std::string_view::npos) return fault(1, "the marker is not complete");
  const std::string_view first = text.substr(0, first_end);
  Marker marker;
  if (first == kMarkerWhileWritten) {
    marker.being_written = true;
    return marker;
  }
  if (first == kUnrecordedMarkerFirstLine) {
    return fault(1, "it was written by an earlier velkaro-dict site, which recorded no file's "
                    "content, so its files cannot be told from others");
  }
  if (first != kMarkerFirstLine) return fault(1, "not a marker of velkaro-dict site");
  std::set<std::string_view> names;
  std::size_t line_number = 1;
  for (std::string_view rest = text.substr(first_end + 1); !rest.empty();) {
    ++line_number;
    const std::size_t end = rest.find('\n');
    if (end == std::string_view::npos) return fault(line_number, "the marker is not complete");
    const std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end + 1);
    const std::size_t space = line.find(' ');
    const std::size_t second = space == std::string_view::npos ? space : line.find(' ', space + 1);
    if (second == std::string_view::npos || space != kHashDigits ||
        line.substr(0, space).find_first_not_of("0123456789abcdef") != std::string_view::npos) {
      return fault(line_number, "not \"HASH SIZE NAME\"");
    }
    SiteFile file;
    file.hash = line.substr(0, space);
    const std::string_view size = line.substr(space + 1, second - space - 1);
    const auto [end_of_size, parsed] = std::from_chars(size.data(), size.data() + size.size(), file.size);
    if (parsed != std::errc() || end_of_size != size.data() + size.size() || size.empty()) {
      return fault(line_number, "not \"HASH SIZE NAME\"");
    }
    const std::string_view name = line.substr(second + 1);
    if (const std::optional<std::string> bad = site_name_fault(name)) {
      return fault(line_number, "\"" + std::string(name) + "\" names no file of the site: " + *bad);
    }
    if (name == kSiteMarker) return fault(line_number, "it lists the marker itself");
    if (!names.insert(name).second) return fault(line_number, std::string(name) + " is listed twice");
    file.name = name;
    marker.files.push_back(std::move(file));
  }
  return marker;
}

Result<std::optional<std::string>> read_marker(int folder) {
  const std::string name(kSiteMarker);
  const int file = ::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (file < 0 && errno == ENOENT) return std::optional<std::string>();
  struct stat status {};
  if (file < 0) {
    if (errno == ELOOP) return Error{ErrorCode::NotRegularFile, name + " is a symbolic link"};
    return Error{ErrorCode::FileUnreadable, name + " cannot be opened: " + errno_text(errno)};
  }
  const Descriptor opened(file);
  if (::fstat(file, &status) != 0) {
    return Error{ErrorCode::FileUnreadable, name + " cannot be examined: " + errno_text(errno)};
  }
  if (!S_ISREG(status.st_mode)) {
    return Error{ErrorCode::NotRegularFile,
                 name + " is " + std::string(file_type_name(status.st_mode)) +
                     ", not a marker file"};
  }
  Result<std::vector<unsigned char>> bytes = read_all(file, kMarkerLimit);
  if (!bytes) return Error{bytes.error().code, name + ": " + bytes.error().message};
  return std::optional<std::string>(std::string(bytes->begin(), bytes->end()));
}

Result<Descriptor> open_beneath(int top, std::string_view name, bool folder) {
  Descriptor at;
  int current = top;
  std::size_t begin = 0;
  for (;;) {
    const std::size_t slash = name.find('/', begin);
    const bool last = slash == std::string_view::npos;
    const std::string part(name.substr(begin, last ? std::string_view::npos : slash - begin));
    const int flags = O_RDONLY | O_NOFOLLOW | O_CLOEXEC |
                      (!last || folder ? O_DIRECTORY : O_NONBLOCK);
    const int opened = ::openat(current, part.c_str(), flags);
    if (opened < 0) {
      return Error{errno == ENOENT ? ErrorCode::FileMissing : ErrorCode::FileUnreadable,
                   std::string(name) + ": " +
                       (errno == ELOOP || errno == ENOTDIR
                            ? std::string("a symbolic link or a file is on its way")
                            : errno_text(errno))};
    }
    at = Descriptor(opened);
    if (last) return at;
    current = at.get();
    begin = slash + 1;
  }
}

Result<std::optional<std::vector<unsigned char>>> recorded_bytes(int top, const SiteFile& file) {
  using Found = std::optional<std::vector<unsigned char>>;
  Result<Descriptor> opened = open_beneath(top, file.name, false);
  if (!opened) return Found();  // missing, or a link on the way: not the file written
  struct stat status {};
  if (::fstat(opened->get(), &status) != 0 || !S_ISREG(status.st_mode) ||
      static_cast<std::uint64_t>(status.st_size) != file.size) {
    return Found();
  }
  Result<std::vector<unsigned char>> bytes =
      read_all(opened->get(), static_cast<off_t>(file.size));
  if (!bytes) return Found();  // grown since: not the file written
  if (bytes->size() != file.size || hash_of(*bytes) != file.hash) return Found();
  return Found(std::move(*bytes));
}

std::vector<std::string> foreign_entries(int top, const std::vector<SiteFile>& files) {
  std::vector<std::string> out;
  sweep(top, "", Records(files), false, 0, out);
  return out;
}

std::vector<std::string> remove_recorded(int top, const std::vector<SiteFile>& files,
                                         std::string_view marker) {
  std::vector<std::string> out;
  sweep(top, "", Records(files), true, 0, out);
  const Result<std::optional<std::string>> now = read_marker(top);
  if (now && *now && **now == marker) {
    ::unlinkat(top, std::string(kSiteMarker).c_str(), 0);
  } else if (now && *now) {
    out.push_back(std::string(kSiteMarker) + ", changed since it was read");
  }
  return out;
}

namespace {

// What getdents64 gives: the kernel's layout of one entry.
struct KernelEntry {
  ino64_t inode;
  off64_t next;
  unsigned short length;
  unsigned char type;
  char name[1];
};

bool remove_tree_at(int parent, const char* name, int depth) noexcept {
  if (::unlinkat(parent, name, 0) == 0) return true;
  if (errno != EISDIR && errno != EPERM) return errno == ENOENT;
  if (depth >= kDepthLimit) return false;
  const int folder = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (folder < 0) return false;
  // Entries removed while the folder is read may hide others: read it again until a reading
  // removes nothing.
  bool removed_any = true;
  while (removed_any) {
    removed_any = false;
    ::lseek(folder, 0, SEEK_SET);
    alignas(8) char buffer[4096];
    for (;;) {
      const long got = ::syscall(SYS_getdents64, folder, buffer, sizeof buffer);
      if (got <= 0) break;
      for (long at = 0; at < got;) {
        const auto* entry = reinterpret_cast<const KernelEntry*>(buffer + at);
        at += entry->length;
        if (is_dot_or_dot_dot(entry->name)) continue;
        if (remove_tree_at(folder, entry->name, depth + 1)) removed_any = true;
      }
    }
  }
  ::close(folder);
  return ::unlinkat(parent, name, AT_REMOVEDIR) == 0 || errno == ENOENT;
}

}  // namespace

bool remove_tree(int parent, const char* name) noexcept { return remove_tree_at(parent, name, 0); }

}  // namespace velkaro::tools
