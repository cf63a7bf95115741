// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/velkaro-dict/site_font.h"

#include <fontconfig/fontconfig.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string_view>
#include <thread>
#include <algorithm>

#include "tools/velkaro-dict/site_hash.h"

namespace velkaro::tools {
namespace fs = std::filesystem;
namespace {

// The program's faces for rare ideographs, in its order, with the Debian package whose
// copyright file is the font's licence.
struct Face {
  const char* family;
  const char* slug;
  const char* package;
};
// Characters in one piece of the font: a few hundred, some 100 KB as WOFF2.
constexpr std::size_t kPieceCharacters = 512;
// pyftsubset's options besides the files: WOFF2 outlines alone, without hinting.
constexpr std::string_view kSubsetOptions =
    "--flavor=woff2 --no-hinting --desubroutinize --layout-features= --drop-tables+=meta,FFTM";

constexpr std::array<Face, 3> kFaces = {{{"BabelStone Han", "babelstone-han", "fonts-babelstone-han"},
                                         {"HanaMinA", "hanamin-a", "fonts-hanazono"},
                                         {"HanaMinB", "hanamin-b", "fonts-hanazono"}}};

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
    std::string name;    // in the site, named by a hash of what it is cut from
    pid_t process = -1;  // pyftsubset, which writes the piece into its place in the site
  };
  std::vector<Piece> pieces;
  std::vector<char32_t> left(characters.begin(), characters.end());
  for (const Face& face : kFaces) {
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
                  {}, {}};
      piece.ranges = unicode_ranges(piece.characters, ",");
      piece.name = "fonts/" + std::string(face.slug) + "." +
                   content_hash(source + "\n" + std::string(kSubsetOptions) + "\n" + piece.ranges) +
                   ".woff2";
      pieces.push_back(std::move(piece));
    }
  }
  if (!left.empty()) {
    font.warnings.push_back(std::to_string(left.size()) +
                            " characters outside the Basic Multilingual Plane are in none of the "
                            "fonts (the first U+" + hexadecimal(left.front()) +
                            "): readers see them only where their own fonts have them");
  }

  // A piece the site before already has is copied; the others are cut, as many at once as the
  // machine has processors, as each takes seconds.
  const fs::path fonts = folder.path_of("fonts");
  std::error_code error;
  fs::create_directories(fonts, error);
  if (error) return Error{ErrorCode::WriteFailed, fonts.string() + ": " + error.message()};
  const std::size_t at_once = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1,
                                                      SiteFolder::kMaxPrograms);
  std::vector<Piece*> running;
  std::optional<std::string> failed;
  const auto wait_for_one = [&] {
    Piece* piece = running.front();
    running.erase(running.begin());
    const int status = folder.wait_for(piece->process);
    fs::remove(folder.path_of(piece->name).string() + ".unicodes", error);
    if (status != 0 && !failed) {
      failed = "pyftsubset failed on " + piece->source.string() + " (exit status " +
               std::to_string(status) + ")";
    }
    // A piece that failed is left unnamed: the new folder goes with the failure.
    if (status == 0 && !failed) {
      if (Status added = folder.add(piece->name); !added) failed = added.error().message;
    }
  };
  std::optional<std::string> not_run;
  for (std::size_t i = 0; i < pieces.size() && !not_run; ++i) {
    Piece& piece = pieces[i];
    Result<bool> copied = folder.copy_previous(piece.name);
    if (!copied) return std::move(copied).error();
    if (*copied) continue;
    if (running.size() >= at_once) wait_for_one();
    const fs::path output = folder.path_of(piece.name);
    const std::string list = output.string() + ".unicodes";
    std::ofstream out(list, std::ios::binary);
    out << unicode_ranges(piece.characters, "\n") << '\n';
    out.close();
    if (!out) return Error{ErrorCode::WriteFailed, list + ": cannot be written"};
    std::vector<std::string> arguments = {"pyftsubset", piece.source.string(),
                                          "--unicodes-file=" + list,
                                          "--output-file=" + output.string()};
    for (std::string_view options = kSubsetOptions; !options.empty();) {
      const std::size_t space = std::min(options.find(' '), options.size());
      arguments.emplace_back(options.substr(0, space));
      options.remove_prefix(std::min(space + 1, options.size()));
    }
    Result<pid_t> started = folder.start_program(arguments);
    if (!started) {
      not_run = started.error().message;
      fs::remove(list, error);
      break;
    }
    piece.process = *started;
    running.push_back(&piece);
  }
  while (!running.empty()) wait_for_one();
  if (failed) return Error{ErrorCode::WriteFailed, *failed};
  if (not_run) {
    font.warnings.push_back("pyftsubset cannot be run (" + *not_run +
                            "; Debian package fonttools): the site has no web font");
    return font;
  }

  for (const Piece& piece : pieces) {
    font.style += "@font-face{font-family:\"" + std::string(kSiteFontFamily) + "\";src:url(" +
                  piece.name + ") format(\"woff2\");font-display:swap;unicode-range:" +
                  piece.ranges + "}\n";
  }
  return font;
}

}  // namespace velkaro::tools
