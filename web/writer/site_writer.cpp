// SPDX-License-Identifier: GPL-3.0-or-later
#include "web/writer/site_writer.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <map>
#include <set>
#include <span>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "audio/recordings.h"
#include "audio/sound_file.h"
#include "base/file_type.h"
#include "base/markup.h"
#include "base/utf8.h"
#include "data/about_notice.h"
#include "lookup/fold.h"
#include "lookup/lookups.h"
#include "lookup/search.h"
#include "base/json.h"
#include "web/writer/site_font.h"
#include "web/writer/site_hash.h"
#include "web/writer/site_search.h"
#include "web/writer/web_assets.h"

namespace velkaro::tools {
namespace fs = std::filesystem;
namespace {

using dictionary::Field;
using dictionary::Store;
using lookup::ListBox;
using lookup::ShownHit;

// Rows whose field holds the same text (upper-cased for a reading), in the order of their
// first row; Null values are in none, as no input equals Null.
struct Group {
  std::u16string key;
  std::vector<std::size_t> rows;
};

std::vector<Group> groups_of(const Store& store, Field field) {
  std::vector<Group> groups;
  std::unordered_map<std::u16string, std::size_t> index;
  const dictionary::Column& column = store.column(field);
  for (std::size_t row = 0; row < store.row_count(); ++row) {
    const dictionary::FieldValue value = column.at(row);
    if (value.is_null()) continue;
    std::u16string key = field == Field::Reading ? dictionary::upper_cased(value).text
                                                 : value.to_u16string();
    const auto [at, added] = index.try_emplace(key, groups.size());
    if (added) groups.push_back(Group{std::move(key), {}});
    groups[at->second].rows.push_back(row);
  }
  return groups;
}

// JSON texts of the data, noting the characters outside the Basic Multilingual Plane.
class DataText {
 public:
  void put(std::string& out, std::u16string_view text) {
    append_json_string(out, text);
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
      if (is_high_surrogate(text[i]) && is_low_surrogate(text[i + 1])) {
        supplementary_.insert(0x10000 + ((char32_t(text[i]) - 0xD800) << 10) +
                              (char32_t(text[i + 1]) - 0xDC00));
        ++i;
      }
    }
  }
  const std::set<char32_t>& supplementary() const noexcept { return supplementary_; }

 private:
  std::set<char32_t> supplementary_;
};

// About how many bytes a data file holds: a lookup fetches one, and neighbouring entries, which
// share most of their words, compress best together.
constexpr std::size_t kGlyphFileBytes = 24 * 1024;
constexpr std::size_t kReadingFileBytes = 4 * 1024;
constexpr std::size_t kLineFileBytes = 8 * 1024;
constexpr std::size_t kLineUnits = 16;
constexpr std::size_t kSearchFileBytes = 32 * 1024;

// The data files of one kind: the entries ("key":value), given in code unit order of their keys,
// in files of about `bytes` each, written under data/next/KIND/ as each fills (the edition's hash
// names the folder once every file is written).
class DataWriter {
 public:
  DataWriter(SiteFolder& folder, std::string kind, std::size_t bytes, ContentHash& edition)
      : folder_(folder), kind_(std::move(kind)), bytes_(bytes), edition_(edition) {}

  // Starts the entry of `key`; append its value to the text given back.
  Result<std::string*> next(std::u16string_view key, DataText& text) {
    if (json_.size() >= bytes_) {
      if (Status written = flush(); !written) return std::move(written).error();
    }
    if (json_.empty()) {
      firsts_.emplace_back(key);
      json_ = "{";
    } else {
      json_ += ',';
    }
    text.put(json_, key);
    json_ += ':';
    return &json_;
  }
  Status finish() {
    if (firsts_.empty()) {
      firsts_.emplace_back();
      json_ = "{";
    }
    return flush();
  }
  // The first key of each file: the page finds the file of a key among them.
  const std::vector<std::u16string>& first_keys() const noexcept { return firsts_; }
  std::string name(std::size_t file) const {
    return kind_ + "/" + std::to_string(file) + ".json";
  }

 private:
  Status flush() {
    json_ += "}\n";
    edition_.add(json_);
    Status written = folder_.write("data/next/" + name(firsts_.size() - 1), json_);
    json_.clear();
    return written;
  }

  SiteFolder& folder_;
  std::string kind_;
  std::size_t bytes_;
  ContentHash& edition_;
  std::string json_;
  std::vector<std::u16string> firsts_;
};

// A list of the data longer than kListBytes: its first items (about kFirstPartBytes, the
// first screen of it) in the entry, {"count":N,"first":[...],"parts":["p/0.json",...]}, the rest
// in data/next/p/N.json of about kPartBytes each, which the page fetches as the reader scrolls.
constexpr std::size_t kListBytes = 32 * 1024;
constexpr std::size_t kFirstPartBytes = 12 * 1024;
constexpr std::size_t kPartBytes = 96 * 1024;

class ListParts {
 public:
  ListParts(SiteFolder& folder, ContentHash& edition) : folder_(folder), edition_(edition) {}

  // `items`, each a JSON value, as the entry's list.
  Status put(std::string& out, const std::vector<std::string>& items) {
    std::size_t bytes = 0;
    for (const std::string& item : items) bytes += item.size() + 1;
    if (bytes <= kListBytes) {
      put_array(out, items, 0, items.size());
      return Done{};
    }
    std::size_t end = until(items, 0, kFirstPartBytes);
    out += "{\"count\":" + std::to_string(items.size()) + ",\"first\":";
    put_array(out, items, 0, end);
    out += ",\"parts\":[";
    for (std::size_t begin = end; begin < items.size(); begin = end) {
      end = until(items, begin, kPartBytes);
      std::string part;
      put_array(part, items, begin, end);
      part += '\n';
      edition_.add(part);
      const std::string name = "p/" + std::to_string(written_++) + ".json";
      if (Status done = folder_.write("data/next/" + name, part); !done) return done;
      if (out.back() != '[') out += ',';
      out += '"' + name + '"';
    }
    out += "]}";
    return Done{};
  }

 private:
  // The end of the items from `begin` that fill about `bytes`, one at least.
  static std::size_t until(const std::vector<std::string>& items, std::size_t begin,
                           std::size_t bytes) {
    std::size_t end = begin;
    for (std::size_t filled = 0; end < items.size() && (end == begin || filled + items[end].size() < bytes);
         ++end) {
      filled += items[end].size() + 1;
    }
    return end;
  }
  static void put_array(std::string& out, const std::vector<std::string>& items, std::size_t begin,
                        std::size_t end) {
    out += '[';
    for (std::size_t i = begin; i < end; ++i) {
      if (i != begin) out += ',';
      out += items[i];
    }
    out += ']';
  }

  SiteFolder& folder_;
  ContentHash& edition_;
  std::size_t written_ = 0;
};

void put_first_keys(std::string& out, const std::vector<std::u16string>& firsts, DataText& text) {
  out += '[';
  for (std::size_t i = 0; i < firsts.size(); ++i) {
    if (i != 0) out += ',';
    text.put(out, firsts[i]);
  }
  out += ']';
}

// The groups in code unit order of their keys.
std::vector<Group> sorted(std::vector<Group> groups) {
  std::sort(groups.begin(), groups.end(),
            [](const Group& a, const Group& b) { return a.key < b.key; });
  return groups;
}

// The bytes of the recording `name` in the open recordings folder `folder`, when it is one the
// site may publish: a regular file reached by no symbolic link that leads out of the folder,
// which decodes as a WAV file with samples. Else why not.
Result<std::vector<unsigned char>> publishable_recording(int folder, const std::string& name) {
  open_how how{};
  how.flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC;
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
  int file = static_cast<int>(::syscall(SYS_openat2, folder, name.c_str(), &how, sizeof how));
  if (file < 0 && (errno == ENOSYS || errno == EPERM)) {
    // No openat2 (an older kernel, a container's filter): no link is followed at all.
    file = ::openat(folder, name.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
  }
  const auto refused = [](const std::string& why) { return Error{ErrorCode::InvalidInput, why}; };
  if (file < 0) {
    if (errno == EXDEV || errno == ELOOP) {
      return refused("it is a symbolic link that leads out of the recordings folder");
    }
    return refused("it cannot be opened: " + std::string(std::strerror(errno)));
  }
  const Descriptor opened(file);
  struct stat status {};
  if (::fstat(file, &status) != 0 || !S_ISREG(status.st_mode)) {
    return refused("it is " + std::string(file_type_name(status.st_mode)) + ", not a recording");
  }
  {
    const Result<audio::SoundFile> sound = audio::SoundFile::open(file);
    if (!sound) return refused("it cannot be decoded: " + sound.error().message);
    if (!sound->is_wav()) return refused("it is not a WAV file but " + sound->format_name());
    if (sound->info().frames == 0) return refused("it holds no sound (no samples)");
  }
  std::vector<unsigned char> bytes;
  std::array<unsigned char, 1 << 16> buffer;
  for (off_t at = 0;;) {
    const ssize_t got = ::pread(file, buffer.data(), buffer.size(), at);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return refused("it cannot be read: " + std::string(std::strerror(errno)));
    if (got == 0) return bytes;
    bytes.insert(bytes.end(), buffer.begin(), buffer.begin() + got);
    at += got;
  }
}

// The recordings of readings, copied into sound/ under the hash of their bytes; those that may
// not be published are left out, each named once in the warnings.
class SiteRecordings {
 public:
  SiteRecordings(const std::optional<fs::path>& folder, SiteFolder& site,
                 std::vector<std::string>& warnings)
      : site_(site), warnings_(warnings) {
    if (!folder) return;
    folder_.emplace(*folder);
    descriptor_ = Descriptor(::open(folder->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!descriptor_) folder_error_ = std::strerror(errno);
  }

  // The site's name of the recording of `reading`; "" when it has none.
  Result<std::string> name_of(const std::u16string& reading) {
    if (!folder_) return std::string();
    const auto known = names_.find(reading);
    if (known != names_.end()) return known->second;
    std::string name;
    if (const std::optional<fs::path> file = folder_->recording_of(reading)) {
      const auto [chosen, first] = published_.try_emplace(*file);
      if (first) {
        Result<std::vector<unsigned char>> bytes =
            descriptor_ ? publishable_recording(descriptor_.get(), file->filename().string())
                        : Result<std::vector<unsigned char>>(Error{
                              ErrorCode::FileUnreadable,
                              "the recordings folder cannot be opened: " + folder_error_});
        if (bytes) {
          chosen->second = "sound/" + content_hash(std::string_view(
                                          reinterpret_cast<const char*>(bytes->data()), bytes->size())) +
                           ".wav";
          if (written_.insert(chosen->second).second) {
            if (Status done = site_.write(chosen->second, *bytes); !done) return std::move(done).error();
          }
        } else {
          warnings_.push_back("--sound: " + file->string() + " is left out: " + bytes.error().message);
        }
      }
      name = chosen->second;
    }
    names_.emplace(reading, name);
    return name;
  }
  std::size_t count() const noexcept { return written_.size(); }

 private:
  SiteFolder& site_;
  std::vector<std::string>& warnings_;
  std::optional<audio::RecordingFolder> folder_;
  Descriptor descriptor_;
  std::string folder_error_;  // why the folder cannot be opened
  std::unordered_map<std::u16string, std::string> names_;
  std::map<fs::path, std::string> published_;  // each recording file → its name in the site
  std::set<std::string> written_;
};

Status put_hits(std::string& out, const std::vector<ShownHit>& hits, DataText& text,
                SiteRecordings& recordings, ListParts& parts) {
  std::vector<std::string> items;
  items.reserve(hits.size());
  for (const ShownHit& hit : hits) {
    std::string& item = items.emplace_back("[");
    text.put(item, hit.reading);
    for (const std::u16string& note : hit.notes) {
      item += ',';
      text.put(item, note);
    }
    Result<std::string> sound = recordings.name_of(hit.reading);
    if (!sound) return std::move(sound).error();
    if (!sound->empty()) {
      item += ",\"";
      item += *sound;
      item += '"';
    }
    item += ']';
  }
  return parts.put(out, items);
}

// The rows `rows` (row numbers, in table order) of `store`.
std::vector<dictionary::Row> rows_at(const Store& store, const std::vector<std::size_t>& rows) {
  std::vector<dictionary::Row> at;
  at.reserve(rows.size());
  for (const std::size_t row : rows) at.push_back(store.row(row));
  return at;
}

// The page's mapping of typed code units to the reading lookup's upper-cased ones, for the units
// of the reading keys (site_search.h).
void put_upper_case_map(std::string& out, const std::vector<Group>& readings) {
  std::set<char16_t> key_units;
  for (const Group& group : readings) key_units.insert(group.key.begin(), group.key.end());
  tools::put_upper_case_map(out, key_units);
}

std::string html_escaped(std::string_view text) {
  std::string out;
  append_escaped_markup(out, text);
  return out;
}

// JSON inside an HTML data block: no "<", so no text of it can end the block.
std::string script_safe(std::string_view json) {
  std::string out;
  for (const char c : json) {
    if (c == '<') {
      out += "\\u003c";
    } else {
      out += c;
    }
  }
  return out;
}

// `text` with each {{NAME}} of `values` replaced, in one pass: no value is read for names.
std::string replaced(std::string_view text,
                     const std::vector<std::pair<std::string, std::string>>& values) {
  std::string out;
  while (!text.empty()) {
    const std::size_t open = text.find("{{");
    const std::size_t close = open == std::string_view::npos ? open : text.find("}}", open + 2);
    if (close == std::string_view::npos) break;
    out += text.substr(0, open);
    const std::string_view name = text.substr(open + 2, close - open - 2);
    const auto value = std::find_if(values.begin(), values.end(),
                                    [&](const auto& entry) { return entry.first == name; });
    if (value == values.end()) {
      out += text.substr(open, close + 2 - open);
    } else {
      out += value->second;
    }
    text.remove_prefix(close + 2);
  }
  out += text;
  return out;
}

std::string asset_text(std::string_view name) {
  const std::optional<WebAsset> asset = web_asset(name);
  if (!asset) return {};
  return std::string(reinterpret_cast<const char*>(asset->bytes.data()), asset->bytes.size());
}

// NAME.EXT → NAME.HASH.EXT
std::string hashed_name(std::string_view name, std::string_view bytes) {
  const std::size_t dot = name.rfind('.');
  return std::string(name.substr(0, dot)) + "." + content_hash(bytes) + std::string(name.substr(dot));
}

}  // namespace

Result<SiteSummary> write_site(const Store& store, const SiteOptions& options, SiteFolder& folder) {
  SiteSummary summary;
  DataText text;
  SiteRecordings recordings(options.sound, folder, summary.warnings);

  ContentHash edition;
  ListParts parts(folder, edition);

  // The characters: each one's hits in both lookups that show rows.
  const std::vector<Group> characters = sorted(groups_of(store, Field::Glyph));
  DataWriter glyph_files(folder, "g", kGlyphFileBytes, edition);
  for (const Group& group : characters) {
    const lookup::Outcome selection =
        lookup::select_candidate(rows_at(store, group.rows), group.key);
    const std::vector<ShownHit> glyph =
        lookup::shown_hits(lookup::glyph_lookup(selection.hits, group.key));
    const std::vector<ShownHit> selected = lookup::shown_hits(selection);
    Result<std::string*> entry = glyph_files.next(group.key, text);
    if (!entry) return std::move(entry).error();
    std::string& out = **entry;
    out += "{\"g\":";
    if (Status done = put_hits(out, glyph, text, recordings, parts); !done) {
      return std::move(done).error();
    }
    if (selected != glyph) {
      out += ",\"s\":";
      if (Status done = put_hits(out, selected, text, recordings, parts); !done) {
        return std::move(done).error();
      }
    }
    out += '}';
  }
  if (Status done = glyph_files.finish(); !done) return std::move(done).error();

  // The readings: the reading lookup over the rows of each, typed as its first row spells it;
  // apart, fetched with a list and kept only once seen, the first line of each candidate's notes
  // (形音义 up to its first "#" or line break, of its first row that has them), its first
  // kLineUnits code units and "…" when it is longer.
  const std::vector<Group> readings = sorted(groups_of(store, Field::Reading));
  DataWriter reading_files(folder, "r", kReadingFileBytes, edition);
  DataWriter line_files(folder, "n", kLineFileBytes, edition);
  for (const Group& group : readings) {
    lookup::WindowState window;
    lookup::fold(lookup::reading_lookup(rows_at(store, group.rows),
                                        store.column(Field::Reading).at(group.rows.front())
                                            .to_u16string()),
                 window);
    const std::vector<std::u16string>& candidates = window.items(ListBox::List1);
    if (candidates.empty()) continue;
    Result<std::string*> entry = reading_files.next(group.key, text);
    if (!entry) return std::move(entry).error();
    std::vector<std::string> items(candidates.size());
    for (std::size_t i = 0; i < candidates.size(); ++i) text.put(items[i], candidates[i]);
    if (Status done = parts.put(**entry, items); !done) return std::move(done).error();

    std::unordered_map<std::u16string, std::u16string> first_lines;
    for (const std::size_t row : group.rows) {
      const dictionary::FieldValue glyph = store.column(Field::Glyph).at(row);
      const dictionary::FieldValue note = store.column(Field::Notes).at(row);
      if (glyph.is_null() || note.is_null() || note.size() == 0) continue;
      first_lines.try_emplace(glyph.to_u16string(), lookup::first_line(note));
    }
    std::vector<std::string> lines(candidates.size());
    for (std::size_t i = 0; i < candidates.size(); ++i) {
      const auto found = first_lines.find(candidates[i]);
      const std::u16string_view line =
          found == first_lines.end() ? std::u16string_view() : found->second;
      if (line.size() <= kLineUnits) {
        text.put(lines[i], line);
      } else {
        const std::size_t cut = is_high_surrogate(line[kLineUnits - 1]) ? kLineUnits - 1 : kLineUnits;
        text.put(lines[i], std::u16string(line.substr(0, cut)) + u"…");
      }
    }
    Result<std::string*> line_entry = line_files.next(group.key, text);
    if (!line_entry) return std::move(line_entry).error();
    if (Status done = parts.put(**line_entry, lines); !done) return std::move(done).error();
  }
  if (Status done = reading_files.finish(); !done) return std::move(done).error();
  if (Status done = line_files.finish(); !done) return std::move(done).error();

  // The search's answers (site_search.h), fetched only when a text is no exact key; the page's
  // settings for them in s.json, fetched with the first.
  const SiteSearch search =
      options.search ? site_search(store, lookup::SimilarSounds::standard()) : SiteSearch{};
  const std::vector<SearchAnswer>& answers = search.answers;
  if (!answers.empty()) {
    DataWriter search_files(folder, "s", kSearchFileBytes, edition);
    for (const SearchAnswer& answer : answers) {
      Result<std::string*> entry = search_files.next(answer.key, text);
      if (!entry) return std::move(entry).error();
      **entry += answer.json;
    }
    if (Status done = search_files.finish(); !done) return std::move(done).error();
    for (std::size_t i = 0; i < search.row_files.size(); ++i) {
      edition.add(search.row_files[i]);
      const std::string name = "data/next/t/" + std::to_string(i) + ".json";
      if (Status done = folder.write(name, search.row_files[i]); !done) {
        return std::move(done).error();
      }
    }
    edition.add(search.patterns);
    if (Status done = folder.write("data/next/p.json", search.patterns); !done) {
      return std::move(done).error();
    }
    const std::string page_settings = search_settings(search, search_files.first_keys());
    edition.add(page_settings);
    if (Status done = folder.write("data/next/s.json", page_settings); !done) {
      return std::move(done).error();
    }
  }

  const std::string data = "data/" + edition.hex() + "/";
  if (Status moved = folder.rename_folder("data/next", data.substr(0, data.size() - 1)); !moved) {
    return std::move(moved).error();
  }
  std::vector<std::string> precache;
  for (std::size_t i = 0; i < reading_files.first_keys().size(); ++i) {
    precache.push_back(data + reading_files.name(i));
  }

  Result<SiteFont> font = write_site_font(text.supplementary(), folder);
  if (!font) return std::move(font).error();
  summary.warnings.insert(summary.warnings.end(), font->warnings.begin(), font->warnings.end());

  // The page's own files, each under the hash of its bytes.
  std::vector<std::pair<std::string, std::string>> names;
  // The service worker keeps each file for offline use but the icons the page does not show.
  const auto put_asset = [&](const std::string& placeholder, std::string_view name,
                             const std::string& bytes, bool kept_offline = true) -> Status {
    const std::string hashed = hashed_name(name, bytes);
    names.emplace_back(placeholder, hashed);
    if (kept_offline) precache.push_back(hashed);
    return folder.write(hashed, bytes);
  };
  const std::pair<const char*, const char*> assets[] = {
      {"SCRIPT", "velkaro.js"}, {"STYLE", "style.css"}, {"ICON_SVG", "icons/velkaro.svg"}};
  for (const auto& [placeholder, name] : assets) {
    if (Status done = put_asset(placeholder, name, asset_text(name)); !done) return std::move(done).error();
  }
  const std::pair<const char*, const char*> app_icons[] = {
      {"ICON_256", "icons/velkaro-256.png"}, {"ICON_128", "icons/velkaro-128.png"},
      {"ICON_MASKABLE", "icons/velkaro-maskable.svg"}};
  for (const auto& [placeholder, name] : app_icons) {
    if (Status done = put_asset(placeholder, name, asset_text(name), false); !done) {
      return std::move(done).error();
    }
  }
  // The web font's style sheet: the page links it when an answer holds a character it draws.
  if (Status done = put_asset("FONTS", "fonts.css", font->style); !done) return std::move(done).error();
  const std::string fonts_style = names.back().second;
  // The program's core and its worker, for the reader's own file: their names in the settings.
  std::string core = "{";
  const std::pair<const char*, const char*> core_assets[] = {{"worker", "velkaro-worker.js"},
                                                             {"wasm", "velkaro.wasm"}};
  for (const auto& [key, name] : core_assets) {
    if (Status done = put_asset(key, name, asset_text(name)); !done) return std::move(done).error();
    if (core.size() > 1) core += ',';
    core += std::string("\"") + key + "\":\"" + names.back().second + '"';
  }
  core += '}';
  // The search's page code: it draws the groups of the edition's answers and of the reader's own
  // file.
  if (Status done = put_asset("SEARCH", "search.js", asset_text("search.js")); !done) {
    return std::move(done).error();
  }
  const std::string search_script = names.back().second;
  std::string title_json;
  append_json_string(title_json, options.title);
  const std::string manifest = replaced(asset_text("manifest.webmanifest"), names);
  if (Status done = put_asset("MANIFEST", "manifest.webmanifest",
                              replaced(manifest, {{"NAME", title_json}}));
      !done) {
    return std::move(done).error();
  }

  std::string settings = "{\"title\":" + title_json + ",\"edition\":";
  append_json_string(settings, from_utf8(options.edition).value());
  settings += ",\"data\":\"" + data + "\",\"glyphFiles\":";
  put_first_keys(settings, glyph_files.first_keys(), text);
  settings += ",\"readingFiles\":";
  put_first_keys(settings, reading_files.first_keys(), text);
  settings += ",\"lineFiles\":";
  put_first_keys(settings, line_files.first_keys(), text);
  settings += ",\"prompts\":{";
  const std::pair<const char*, lookup::Prompt> prompts[] = {
      {"glyphEmpty", lookup::Prompt::GlyphEmpty},
      {"readingEmpty", lookup::Prompt::ReadingEmpty},
      {"glyphNone", lookup::Prompt::GlyphNotFound},
      {"readingNone", lookup::Prompt::ReadingNotFound}};
  for (const auto& [name, prompt] : prompts) {
    if (settings.back() != '{') settings += ',';
    settings += '"';
    settings += name;
    settings += "\":";
    append_json_string(settings, lookup::prompt_text(prompt));
  }
  // The details boxes, by the names the tool's JSON gives them, and the fields they show.
  settings += "},\"boxes\":[";
  for (const lookup::TextBox box : lookup::kDetailsBoxes) {
    if (settings.back() != '[') settings += ',';
    settings += '"';
    settings += lookup::box_name(box);
    settings += '"';
  }
  settings += "],\"noteNames\":[";
  for (const Field field : {Field::Notes, Field::Examples, Field::Sources}) {
    if (settings.back() != '[') settings += ',';
    append_json_string(settings, dictionary::field_name(field));
  }
  settings += "],\"upper\":";
  put_upper_case_map(settings, readings);
  settings += ",\"search\":{\"script\":\"./" + search_script + "\",\"answers\":" +
              (answers.empty() ? "false" : "true") + '}';
  settings += ",\"fonts\":\"" + fonts_style + '"';
  settings += ",\"core\":" + core + ",\"ownFileOnly\":" + (options.own_file_only ? "true" : "false") + '}';

  const std::string title = html_escaped(to_utf8(options.title));
  names.emplace_back("TITLE", title);
  std::string about;
  for (std::u16string_view paragraph : kAboutNotice) {
    about += "    <p>" + html_escaped(to_utf8(paragraph)) + "</p>\n";
  }
  about += "    <p>" + html_escaped(to_utf8(kAboutEditors)) + "</p>";
  names.emplace_back("ABOUT", about);
  names.emplace_back("SETTINGS", script_safe(settings));
  if (Status done = folder.write("index.html", replaced(asset_text("index.html"), names)); !done) {
    return std::move(done).error();
  }

  std::string precache_json = "[\"./\"";
  for (const std::string& name : precache) precache_json += ",\"" + name + "\"";
  precache_json += ']';
  const std::string worker = replaced(asset_text("sw.js"), {{"PRECACHE", precache_json}});
  if (Status done = folder.write("sw.js", replaced(worker, {{"VERSION", content_hash(worker)}}));
      !done) {
    return std::move(done).error();
  }

  summary.characters = characters.size();
  summary.readings = readings.size();
  summary.recordings = recordings.count();
  return summary;
}

}  // namespace velkaro::tools
