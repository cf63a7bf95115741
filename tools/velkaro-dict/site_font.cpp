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

// Starts `arguments` (the program found on the PATH); its process, or a message.
Result<pid_t> start_program(const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t child = 0;
  const int spawned = posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ);
  if (spawned != 0) {
    return Error{ErrorCode::FileMissing,
                 arguments[0] + ": " + std::error_code(spawned, std::generic_category()).message()};
  }
  return child;
}

// Waits for `child`; its exit status, or 128 and the signal that ended it.
int wait_for(pid_t child) {
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return 127;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string hexadecimal(char32_t c) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%X", static_cast<unsigned>(c));
  return buffer;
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

  // Each character to the first face that has it.
  struct Cut {
    const Face* face;
    fs::path source;
    fs::path licence;
    std::vector<char32_t> characters;
    fs::path output;
    pid_t process = -1;
  };
  std::vector<Cut> cuts;
  std::vector<char32_t> left(characters.begin(), characters.end());
  for (const Face& face : kFaces) {
    if (left.empty()) break;
    const std::optional<FoundFace> found = find_face(face.family);
    if (!found) {
      font.warnings.push_back(std::string("the font ") + face.family +
                              " is not installed (Debian package " + face.package + ")");
      continue;
    }
    Cut cut{&face, found->file, fs::path("/usr/share/doc") / face.package / "copyright", {}, {}};
    std::vector<char32_t> rest;
    for (const char32_t c : left) {
      (FcCharSetHasChar(found->characters.get(), c) ? cut.characters : rest).push_back(c);
    }
    if (cut.characters.empty()) continue;
    std::error_code error;
    if (!fs::is_regular_file(cut.licence, error)) {
      font.warnings.push_back(std::string("the licence of ") + face.family + " (" +
                              cut.licence.string() + ") is missing, so the font is not published");
      continue;
    }
    left = std::move(rest);
    cuts.push_back(std::move(cut));
  }
  if (!left.empty()) {
    font.warnings.push_back(std::to_string(left.size()) +
                            " characters outside the Basic Multilingual Plane are in none of the "
                            "fonts (the first U+" + hexadecimal(left.front()) +
                            "): readers see them only where their own fonts have them");
  }

  // The cuts run side by side: each takes seconds, reading a font of tens of MB.
  const fs::path scratch = folder.path_of("fonts");
  std::error_code error;
  fs::create_directories(scratch, error);
  if (error) return Error{ErrorCode::WriteFailed, scratch.string() + ": " + error.message()};
  std::optional<std::string> not_run;
  for (Cut& cut : cuts) {
    cut.output = scratch / (std::string(cut.face->slug) + ".part");
    const fs::path list = scratch / (std::string(cut.face->slug) + ".unicodes");
    std::ofstream out(list, std::ios::binary);
    out << unicode_ranges(cut.characters, "\n") << '\n';
    out.close();
    if (!out) return Error{ErrorCode::WriteFailed, list.string() + ": cannot be written"};
    Result<pid_t> started = start_program(
        {"pyftsubset", cut.source.string(), "--unicodes-file=" + list.string(), "--flavor=woff2",
         "--output-file=" + cut.output.string(), "--no-hinting", "--desubroutinize",
         "--layout-features=", "--drop-tables+=meta,FFTM"});
    if (!started) {
      not_run = started.error().message;
      break;
    }
    cut.process = *started;
  }
  std::optional<Error> failed;
  for (Cut& cut : cuts) {
    if (cut.process < 0) continue;
    const int status = wait_for(cut.process);
    if (status != 0 && !failed) {
      failed = Error{ErrorCode::WriteFailed, "pyftsubset failed on " + cut.source.string() +
                                                 " (exit status " + std::to_string(status) + ")"};
    }
  }
  const auto clean = [&] {
    for (const Cut& cut : cuts) {
      fs::remove(cut.output, error);
      fs::remove(scratch / (std::string(cut.face->slug) + ".unicodes"), error);
    }
  };
  if (failed) {
    clean();
    return *failed;
  }
  if (not_run) {
    clean();
    font.warnings.push_back("pyftsubset cannot be run (" + *not_run +
                            "; Debian package fonttools): the site has no web font");
    return font;
  }

  for (const Cut& cut : cuts) {
    Result<std::string> bytes = read_bytes(cut.output);
    if (!bytes) {
      clean();
      return std::move(bytes).error();
    }
    const std::string slug = cut.face->slug;
    const std::string name = "fonts/" + slug + "." + content_hash(*bytes) + ".woff2";
    if (Status written = folder.write(name, *bytes); !written) return std::move(written).error();
    if (Status copied = folder.copy("fonts/" + slug + ".copyright.txt", cut.licence); !copied) {
      return std::move(copied).error();
    }
    font.style += "@font-face{font-family:\"" + std::string(kSiteFontFamily) + "\";src:url(" +
                  name + ") format(\"woff2\");font-display:swap;unicode-range:" +
                  unicode_ranges(cut.characters, ",") + "}\n";
  }
  clean();
  return font;
}

}  // namespace velkaro::tools
