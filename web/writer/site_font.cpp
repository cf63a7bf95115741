// SPDX-License-Identifier: GPL-3.0-or-later
#include "web/writer/site_font.h"

#include <fontconfig/fontconfig.h>
#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <algorithm>

#include "base/regular_file.h"
#include "web/writer/site_files.h"
#include "web/writer/site_hash.h"
#include "data/rare_ideograph_faces.h"

namespace velkaro::tools {
namespace fs = std::filesystem;
namespace {

// Characters in one piece of the font: a few hundred, some 100 KB as WOFF2.
constexpr std::size_t kPieceCharacters = 512;
// The program that cuts the pieces, all of them in one process (velkaro-cut-font, installed
// with velkaro-dict): WOFF2 outlines alone, without hinting.
constexpr std::string_view kCutter = "velkaro-cut-font";
// brotli's quality for the WOFF2 files: 9. The sample's 10 pieces on 2 processors
// (bench/font_quality.py): 11 takes 3.5 s for 1,050 KB, 10 2.5 s (+0.8 %), 9 1.9 s (+4 %);
// below 9 the pieces only grow (5: 1.8 s, +6 %), the time being fontTools' own.
constexpr std::string_view kCutterOptions = "--quality=9";
// What the pieces are cut by, in each piece's name and cache key: a change makes new pieces.
constexpr std::string_view kCutterVersion =
    "velkaro-cut-font 1: woff2, no hinting, desubroutinized, no layout features, no meta or FFTM";
// The first line of a piece kept in the cache.
constexpr std::string_view kCacheEntryHead = "velkaro-dict font piece\n";

struct FoundFace {
  fs::path file;
  std::unique_ptr<FcCharSet, decltype(&FcCharSetDestroy)> characters{nullptr, FcCharSetDestroy};
};

// The file of `family` that fontconfig knows, and the characters it has.
std::optional<FoundFace> find_face(const char* family) {
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
  FcObjectSet* objects = FcObjectSetBuild(FC_FILE, FC_CHARSET, nullptr);
  FcFontSet* fonts = FcFontList(nullptr, pattern, objects);
  FcObjectSetDestroy(objects);
  FcPatternDestroy(pattern);
  std::optional<FoundFace> found;
  for (int i = 0; fonts != nullptr && i < fonts->nfont && !found; ++i) {
    FcChar8* file = nullptr;
    FcCharSet* characters = nullptr;
    if (FcPatternGetString(fonts->fonts[i], FC_FILE, 0, &file) != FcResultMatch ||
        FcPatternGetCharSet(fonts->fonts[i], FC_CHARSET, 0, &characters) != FcResultMatch) {
      continue;
    }
    found.emplace();
    found->file = reinterpret_cast<const char*>(file);
    found->characters.reset(FcCharSetCopy(characters));
  }
  if (fonts != nullptr) FcFontSetDestroy(fonts);
  return found;
}

// U+20000-2000F,U+20012: runs of consecutive characters as ranges.
std::string unicode_ranges(const std::vector<char32_t>& characters, const char* separator) {
  std::string out;
  char buffer[32];
  for (std::size_t i = 0; i < characters.size();) {
    std::size_t j = i;
    while (j + 1 < characters.size() && characters[j + 1] == characters[j] + 1) ++j;
    if (!out.empty()) out += separator;
    if (i == j) {
      std::snprintf(buffer, sizeof buffer, "U+%X", static_cast<unsigned>(characters[i]));
    } else {
      std::snprintf(buffer, sizeof buffer, "U+%X-%X", static_cast<unsigned>(characters[i]),
                    static_cast<unsigned>(characters[j]));
    }
    out += buffer;
    i = j + 1;
  }
  return out;
}

std::string hexadecimal(char32_t c) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%X", static_cast<unsigned>(c));
  return buffer;
}

// The cutter: the one on the PATH, else the one installed beside velkaro-dict.
std::string cutter_program() {
  if (const char* path = std::getenv("PATH"); path != nullptr) {
    for (std::string_view folders = path; !folders.empty();) {
      const std::size_t colon = std::min(folders.find(':'), folders.size());
      const fs::path folder(folders.substr(0, colon));
      folders.remove_prefix(std::min(colon + 1, folders.size()));
      if (!folder.empty() && ::access((folder / kCutter).c_str(), X_OK) == 0) {
        return std::string(kCutter);
      }
    }
  }
  std::error_code error;
  const fs::path self = fs::read_symlink("/proc/self/exe", error);
  const fs::path installed = self.parent_path() / ".." / "libexec" / "velkaro" / kCutter;
  if (!error && ::access(installed.c_str(), X_OK) == 0) return installed.string();
  return std::string(kCutter);
}

// Pieces kept between runs, in the user's cache folder ($XDG_CACHE_HOME/velkaro/site-fonts, or
// ~/.cache/...), each under the hash of its key (what it is cut from and how). An entry holds
// its key, its size and the hash of its bytes, and is used only when all three agree; it is
// written whole, under a temporary name, then renamed.
class PieceCache {
 public:
  PieceCache() {
    const char* cache = std::getenv("XDG_CACHE_HOME");
    const char* home = std::getenv("HOME");
    if (cache != nullptr && fs::path(cache).is_absolute()) {
      folder_ = fs::path(cache) / "velkaro" / "site-fonts";
    } else if (home != nullptr && fs::path(home).is_absolute()) {
      folder_ = fs::path(home) / ".cache" / "velkaro" / "site-fonts";
    }
  }

  // The piece of `key`, when the cache holds it as it was written.
  std::optional<std::string> find(const std::string& key) const {
    if (folder_.empty()) return std::nullopt;
    const Result<std::vector<std::uint8_t>> entry = read_regular_file(entry_of(key));
    if (!entry) return std::nullopt;
    const std::string text(entry->begin(), entry->end());
    const std::string head = head_of(key);
    if (!text.starts_with(head)) return std::nullopt;
    const std::size_t end = text.find('\n', head.size());
    if (end == std::string::npos) return std::nullopt;
    std::string bytes = text.substr(end + 1);
    const std::string recorded = text.substr(head.size(), end - head.size());
    if (recorded != content_line(bytes)) return std::nullopt;
    return bytes;
  }

  // Keeps `bytes` as the piece of `key`; a message when it cannot.
  std::optional<std::string> keep(const std::string& key, std::string_view bytes) const {
    if (folder_.empty()) return "neither XDG_CACHE_HOME nor HOME names a folder";
    std::error_code error;
    fs::create_directories(folder_, error);
    if (error) return folder_.string() + ": " + error.message();
    std::string temporary = (folder_ / ".piece-XXXXXX").string();
    const int descriptor = ::mkstemp(temporary.data());
    if (descriptor < 0) return folder_.string() + ": " + std::strerror(errno);
    ::close(descriptor);
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << head_of(key) << content_line(bytes) << '\n' << bytes;
    out.close();
    if (out) fs::rename(temporary, entry_of(key), error);
    if (!out || error) {
      fs::remove(temporary, error);
      return temporary + ": cannot be written";
    }
    return std::nullopt;
  }

  const fs::path& folder() const noexcept { return folder_; }

 private:
  fs::path entry_of(const std::string& key) const { return folder_ / (content_hash(key) + ".woff2"); }
  static std::string head_of(const std::string& key) {
    return std::string(kCacheEntryHead) + std::to_string(key.size()) + "\n" + key + "\n";
  }
  static std::string content_line(std::string_view bytes) {
    const SiteFile file = site_file(
        "", std::span(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()));
    return file.hash + " " + std::to_string(file.size);
  }

  fs::path folder_;  // empty when the user has none
};

Result<std::string> read_piece(const fs::path& path) {
  Result<std::vector<std::uint8_t>> bytes = read_regular_file(path);
  if (!bytes) return std::move(bytes).error();
  return std::string(bytes->begin(), bytes->end());
}

}  // namespace

Result<SiteFont> write_site_font(const std::set<char32_t>& characters, SiteFolder& folder) {
  SiteFont font;
  if (characters.empty()) return font;
  if (!FcInit()) {
    font.warnings.push_back("fontconfig cannot be started: the site has no web font");
    return font;
  }

  // Each character to the first face that has it, and each face's characters in pieces, so that
  // a page loads only the pieces of the characters it shows.
  struct Piece {
    fs::path source;
    std::vector<char32_t> characters;
    std::string ranges;  // the characters as the style's unicode-range gives them
    std::string key;     // what it is cut from and how
    std::string name;    // in the site, named by a hash of its key
  };
  std::vector<Piece> pieces;
  std::vector<char32_t> left(characters.begin(), characters.end());
  // The program's faces for rare ideographs, in its order.
  for (const RareIdeographFace& face : kRareIdeographFaces) {
    if (left.empty()) break;
    const std::optional<FoundFace> found = find_face(face.family);
    if (!found) {
      font.warnings.push_back(std::string("the font ") + face.family +
                              " is not installed (Debian package " + face.package + ")");
      continue;
    }
    std::vector<char32_t> cut;
    std::vector<char32_t> rest;
    for (const char32_t c : left) {
      (FcCharSetHasChar(found->characters.get(), c) ? cut : rest).push_back(c);
    }
    if (cut.empty()) continue;
    const fs::path licence = fs::path("/usr/share/doc") / face.package / "copyright";
    std::error_code error;
    if (!fs::is_regular_file(licence, error)) {
      font.warnings.push_back(std::string("the licence of ") + face.family + " (" +
                              licence.string() + ") is missing, so the font is not published");
      continue;
    }
    if (Status copied = folder.copy("fonts/" + std::string(face.slug) + ".copyright.txt", licence);
        !copied) {
      return std::move(copied).error();
    }
    left = std::move(rest);
    // The source file as it is now: its name, size and time of change.
    const std::string source = found->file.string() + "\n" +
                               std::to_string(fs::file_size(found->file, error)) + "\n" +
                               std::to_string(fs::last_write_time(found->file, error)
                                                  .time_since_epoch()
                                                  .count());
    for (std::size_t begin = 0; begin < cut.size(); begin += kPieceCharacters) {
      Piece piece{found->file,
                  {cut.begin() + static_cast<std::ptrdiff_t>(begin),
                   cut.begin() + static_cast<std::ptrdiff_t>(std::min(cut.size(), begin + kPieceCharacters))},
                  {}, {}, {}};
      piece.ranges = unicode_ranges(piece.characters, ",");
      piece.key = source + "\n" + std::string(kCutterVersion) + "\n" +
                  std::string(kCutterOptions) + "\n" + piece.ranges;
      piece.name = "fonts/" + std::string(face.slug) + "." + content_hash(piece.key) + ".woff2";
      pieces.push_back(std::move(piece));
    }
  }
  if (!left.empty()) {
    font.warnings.push_back(std::to_string(left.size()) +
                            " characters outside the Basic Multilingual Plane are in none of the "
                            "fonts (the first U+" + hexadecimal(left.front()) +
                            "): readers see them only where their own fonts have them");
  }

  // A piece the site before already has is copied, one the cache holds is taken from it; the
  // others are cut by one process, which reads each source font once.
  const fs::path fonts = folder.path_of("fonts");
  std::error_code error;
  fs::create_directories(fonts, error);
  if (error) return Error{ErrorCode::WriteFailed, fonts.string() + ": " + error.message()};
  const PieceCache cache;
  std::vector<const Piece*> to_cut;
  std::vector<std::string> arguments = {cutter_program(), std::string(kCutterOptions)};
  for (const Piece& piece : pieces) {
    Result<bool> copied = folder.copy_previous(piece.name);
    if (!copied) return std::move(copied).error();
    if (*copied) continue;
    if (const std::optional<std::string> kept = cache.find(piece.key)) {
      if (Status written = folder.write(piece.name, *kept); !written) return std::move(written).error();
      continue;
    }
    const fs::path output = folder.path_of(piece.name);
    const std::string list = output.string() + ".unicodes";
    std::ofstream out(list, std::ios::binary);
    out << unicode_ranges(piece.characters, "\n") << '\n';
    out.close();
    if (!out) return Error{ErrorCode::WriteFailed, list + ": cannot be written"};
    if (to_cut.empty() || to_cut.back()->source != piece.source) {
      arguments.push_back(piece.source.string());
    }
    arguments.push_back("--unicodes-file=" + list);
    arguments.push_back("--output-file=" + output.string());
    to_cut.push_back(&piece);
  }
  if (!to_cut.empty()) {
    Result<pid_t> started = folder.start_program(arguments);
    const int status = started ? folder.wait_for(*started) : 0;
    for (const Piece* piece : to_cut) {
      fs::remove(folder.path_of(piece->name).string() + ".unicodes", error);
    }
    // A cutter without fontTools cannot cut: as if there were none.
    constexpr int kCutterWithoutFontTools = 3;
    if (!started || status == kCutterWithoutFontTools) {
      font.warnings.push_back(std::string(kCutter) + " cannot be run (" +
                              (started ? "it finds no fontTools" : started.error().message) +
                              "; Debian packages python3-fonttools and python3-brotli): the site "
                              "has no web font");
      return font;
    }
    // A piece that failed is left unnamed: the new folder goes with the failure.
    if (status != 0) {
      std::string sources;
      for (const Piece* piece : to_cut) {
        if (sources.find(piece->source.string()) == std::string::npos) {
          sources += (sources.empty() ? "" : ", ") + piece->source.string();
        }
      }
      return Error{ErrorCode::WriteFailed, std::string(kCutter) + " failed on " + sources +
                                               " (exit status " + std::to_string(status) + ")"};
    }
    std::optional<std::string> not_kept;
    for (const Piece* piece : to_cut) {
      if (Status added = folder.add(piece->name); !added) return std::move(added).error();
      Result<std::string> bytes = read_piece(folder.path_of(piece->name));
      if (!bytes) return std::move(bytes).error();
      if (!not_kept) not_kept = cache.keep(piece->key, *bytes);
    }
    if (not_kept) {
      font.warnings.push_back("the web font's pieces cannot be kept for the next run (" +
                              *not_kept + ")");
    }
  }

  for (const Piece& piece : pieces) {
    font.style += "@font-face{font-family:\"" + std::string(kSiteFontFamily) + "\";src:url(" +
                  piece.name + ") format(\"woff2\");font-display:swap;unicode-range:" +
                  piece.ranges + "}\n";
  }
  return font;
}

}  // namespace velkaro::tools
