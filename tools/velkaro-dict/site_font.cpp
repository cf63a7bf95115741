// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/velkaro-dict/site_font.h"

#include <fontconfig/fontconfig.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string_view>

#include "tools/velkaro-dict/site_hash.h"

extern char** environ;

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

// Runs `arguments` (the program found on the PATH) and waits; its exit status, or a message.
Result<int> run_program(const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t child = 0;
  const int spawned = posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ);
  if (spawned != 0) {
    return Error{ErrorCode::FileMissing, arguments[0] + ": " +
                                             std::error_code(spawned, std::generic_category()).message()};
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) {
      return Error{ErrorCode::WriteFailed, arguments[0] + ": " +
                                               std::error_code(errno, std::generic_category()).message()};
    }
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

Result<std::string> read_bytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!in.good() && !in.eof()) {
    return Error{ErrorCode::FileUnreadable, file.string() + ": cannot be read"};
  }
  return bytes;
}

}  // namespace

Result<SiteFont> write_site_font(const std::set<char32_t>& characters, SiteFolder& folder) {
  SiteFont font;
  if (characters.empty()) return font;
  if (!FcInit()) {
    font.warnings.push_back("fontconfig cannot be started: the site has no web font");
    return font;
  }

  std::vector<char32_t> left(characters.begin(), characters.end());
  for (const Face& face : kFaces) {
    if (left.empty()) break;
    const std::optional<FoundFace> found = find_face(face.family);
    const fs::path licence = fs::path("/usr/share/doc") / face.package / "copyright";
    if (!found) {
      font.warnings.push_back(std::string("the font ") + face.family + " is not installed (Debian "
                              "package " + face.package + ")");
      continue;
    }
    std::vector<char32_t> cut;
    std::vector<char32_t> rest;
    for (const char32_t c : left) {
      (FcCharSetHasChar(found->characters.get(), c) ? cut : rest).push_back(c);
    }
    if (cut.empty()) continue;
    std::error_code error;
    if (!fs::is_regular_file(licence, error)) {
      font.warnings.push_back(std::string("the licence of ") + face.family + " (" +
                              licence.string() + ") is missing, so the font is not published");
      continue;
    }

    const std::string scratch = "fonts/" + std::string(face.slug) + ".woff2.part";
    const fs::path scratch_path = folder.path_of(scratch);
    fs::create_directories(scratch_path.parent_path(), error);
    const fs::path list_path = folder.path_of(scratch + ".txt");
    {
      std::ofstream list(list_path, std::ios::binary);
      list << unicode_ranges(cut, "\n") << '\n';
      if (!list) return Error{ErrorCode::WriteFailed, list_path.string() + ": cannot be written"};
    }
    Result<int> status = run_program(
        {"pyftsubset", found->file.string(), "--unicodes-file=" + list_path.string(),
         "--flavor=woff2", "--output-file=" + scratch_path.string(), "--no-hinting",
         "--desubroutinize", "--layout-features=", "--drop-tables+=meta"});
    fs::remove(list_path, error);
    if (!status) {
      font.warnings.push_back("pyftsubset cannot be run (Debian package fonttools): the site has "
                              "no web font");
      return font;
    }
    if (*status != 0) {
      fs::remove(scratch_path, error);
      return Error{ErrorCode::WriteFailed, "pyftsubset failed on " + found->file.string() +
                                               " (exit status " + std::to_string(*status) + ")"};
    }
    Result<std::string> bytes = read_bytes(scratch_path);
    fs::remove(scratch_path, error);
    if (!bytes) return std::move(bytes).error();
    const std::string name = "fonts/" + std::string(face.slug) + "." + content_hash(*bytes) + ".woff2";
    if (Status written = folder.write(name, *bytes); !written) return std::move(written).error();
    const std::string licence_name = "fonts/" + std::string(face.slug) + ".copyright.txt";
    if (Status copied = folder.copy(licence_name, licence); !copied) return std::move(copied).error();

    font.style += "@font-face{font-family:\"" + std::string(kSiteFontFamily) + "\";src:url(" +
                  name + ") format(\"woff2\");font-display:swap;unicode-range:" +
                  unicode_ranges(cut, ",") + "}\n";
    left = std::move(rest);
  }
  if (!left.empty()) {
    font.warnings.push_back(std::to_string(left.size()) +
                            " characters outside the Basic Multilingual Plane are in none of the "
                            "fonts (first U+" + [&] {
                              char buffer[16];
                              std::snprintf(buffer, sizeof buffer, "%X",
                                            static_cast<unsigned>(left.front()));
                              return std::string(buffer);
                            }() + "): readers see them only where their own fonts have them");
  }
  return font;
}

}  // namespace velkaro::tools
