// SPDX-License-Identifier: GPL-3.0-or-later
#include "program_files/settings.h"

#include <QByteArrayView>
#include <QStringDecoder>
#include <cstdint>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "app/application.h"
#include "base/regular_file.h"

namespace velkaro::app {
namespace {

const QString kDictionarySection = QStringLiteral("dictionary");
const QString kUpdateSection = QStringLiteral("update");
const QString kPasswordKey = QStringLiteral("password");
const QString kPageKey = QStringLiteral("page");
const QString kSearchSection = QStringLiteral("search");
const QString kSimilarSoundsKey = QStringLiteral("similar_sounds");

bool is_space_or_tab(QChar c) { return c == u' ' || c == u'\t'; }
bool starts_comment(QChar c) { return c == u';' || c == u'#'; }

// Without the spaces and tabs at either end (and nothing else: U+3000 is part of a value).
QStringView trimmed(QStringView text) {
  qsizetype begin = 0;
  qsizetype end = text.size();
  while (begin < end && is_space_or_tab(text[begin])) ++begin;
  while (end > begin && is_space_or_tab(text[end - 1])) --end;
  return text.sliced(begin, end - begin);
}

bool has_control_character(QStringView line) {
  for (const QChar c : line) {
    if ((c.unicode() < 0x20 && c != u'\t') || c.unicode() == 0x7f) return true;
  }
  return false;
}

// A line that begins with "[": the section it names.
struct Section {
  std::optional<QString> name;  // none: text other than a comment follows the "]"
  bool closed = false;          // false: the line has no "]"
};

Section parse_section(QStringView line) {
  const qsizetype close = line.indexOf(u']');
  if (close < 0) return {};
  const QStringView rest = trimmed(line.sliced(close + 1));
  if (!rest.isEmpty() && !starts_comment(rest.front())) return {std::nullopt, true};
  return {trimmed(line.sliced(1, close - 1)).toString(), true};
}

// A value as written after "=".
struct Value {
  QString text;
  bool cut = false;  // unquoted, and a ";" ended it before the end of the line
};

// A value as written after "=", or the rule it breaks.
std::variant<Value, SettingsRule> parse_value(QStringView text) {
  text = trimmed(text);
  if (text.isEmpty() || text.front() != u'"') {
    const qsizetype comment = text.indexOf(u';');
    const QStringView value = trimmed(comment < 0 ? text : text.first(comment));
    if (value.contains(u'\\') || value.contains(u'"')) return SettingsRule::UnquotedPlain;
    return Value{value.toString(), comment >= 0};
  }
  QString value;
  for (qsizetype at = 1; at < text.size(); ++at) {
    const QChar c = text[at];
    if (c == u'"') {
      const QStringView rest = trimmed(text.sliced(at + 1));
      if (!rest.isEmpty() && rest.front() != u';') return SettingsRule::NothingAfterQuote;
      return Value{value};
    }
    if (c == u'\\') {
      if (at + 1 == text.size() || (text[at + 1] != u'\\' && text[at + 1] != u'"')) {
        return SettingsRule::KnownEscape;
      }
      ++at;
    }
    value.append(text[at]);
  }
  return SettingsRule::QuoteClosed;
}

class SettingsParser {
 public:
  explicit SettingsParser(Settings defaults) : settings_(std::move(defaults)) {}

  // Takes the file's lines one by one; the first line that breaks a rule ends the reading.
  std::variant<Settings, SettingsError> parse(QByteArrayView bytes) {
    if (bytes.startsWith("\xEF\xBB\xBF")) bytes = bytes.sliced(3);
    int number = 0;
    while (!bytes.isEmpty() || number == 0) {
      ++number;
      const qsizetype end = bytes.indexOf('\n');
      QByteArrayView line = end < 0 ? bytes : bytes.first(end);
      bytes = end < 0 ? QByteArrayView() : bytes.sliced(end + 1);
      if (line.endsWith('\r')) line.chop(1);
      if (std::optional<SettingsError> broken = take_line(number, line)) return *std::move(broken);
    }
    if (page_line_ > 0 && !is_web_page(QUrl(page_, QUrl::StrictMode))) {
      return SettingsError{SettingsRule::WebPage, page_line_, kUpdateSection, kPageKey, 0, page_};
    }
    settings_.update_page = QUrl(page_, QUrl::StrictMode);
    return settings_;
  }

 private:
  SettingsError error(SettingsRule rule, int line, QString key = {}) const {
    return SettingsError{rule, line, section_, std::move(key)};
  }

  std::optional<SettingsError> take_line(int number, QByteArrayView bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder(bytes);
    if (decoder.hasError()) return error(SettingsRule::Utf8, number);
    if (has_control_character(text)) return error(SettingsRule::NoControlCharacters, number);

    const QStringView line = trimmed(text);
    if (line.isEmpty() || starts_comment(line.front())) return std::nullopt;
    if (line.front() == u'[') {
      const Section section = parse_section(line);
      if (!section.closed) return error(SettingsRule::SectionClosed, number);
      if (!section.name) return error(SettingsRule::LineForm, number);
      if (*section.name != kDictionarySection && *section.name != kUpdateSection &&
          *section.name != kSearchSection) {
        return error(SettingsRule::KnownSection, number, *section.name);
      }
      section_ = *section.name;
      return std::nullopt;
    }

    const qsizetype equals = line.indexOf(u'=');
    const QString key = equals < 0 ? QString() : trimmed(line.first(equals)).toString();
    if (key.isEmpty()) return error(SettingsRule::LineForm, number);
    if (section_.isEmpty()) return error(SettingsRule::KeyInSection, number, key);
    const bool password = section_ == kDictionarySection && key == kPasswordKey;
    const bool page = section_ == kUpdateSection && key == kPageKey;
    const bool sounds = section_ == kSearchSection && key == kSimilarSoundsKey;
    if (!password && !page && !sounds) return error(SettingsRule::KnownKey, number, key);
    int& key_line = password ? settings_.password_line : page ? page_line_ : sounds_line_;
    if (key_line > 0) {
      SettingsError twice = error(SettingsRule::KeyOnce, number, key);
      twice.first_line = key_line;
      return twice;
    }
    std::variant<Value, SettingsRule> value = parse_value(line.sliced(equals + 1));
    if (const auto* rule = std::get_if<SettingsRule>(&value)) return error(*rule, number, key);
    key_line = number;
    Value& taken = std::get<Value>(value);
    if (password) {
      settings_.password = taken.text.toStdU16String();
      settings_.password_cut = taken.cut;
    } else if (page) {
      page_ = std::move(taken.text);
    } else {
      Result<lookup::SimilarSounds> table = lookup::SimilarSounds::parse(taken.text.toStdU16String());
      if (!table) {
        SettingsError broken = error(SettingsRule::SoundsTable, number, key);
        broken.table_problem = QString::fromStdString(table.error().message);
        return broken;
      }
      settings_.similar_sounds = std::move(table).value();
    }
    return std::nullopt;
  }

  Settings settings_;
  QString section_;
  QString page_ = kDefaultUpdatePage;
  int page_line_ = 0;
  int sounds_line_ = 0;
};

}  // namespace

bool is_web_page(const QUrl& url) {
  const QString scheme = url.scheme();
  return url.isValid() && !url.host().isEmpty() &&
         (scheme == QLatin1String("https") || scheme == QLatin1String("http"));
}

std::variant<Settings, SettingsError> read_settings(const std::filesystem::path& path) {
  Settings defaults{std::u16string(kDefaultPassword), QUrl(kDefaultUpdatePage)};
  Result<RegularFile> file = RegularFile::open(path);
  const auto unreadable = [](Error why) {
    SettingsError error{SettingsRule::Readable};
    error.file_error = std::move(why);
    return error;
  };
  if (!file && file.error().code == ErrorCode::FileMissing) {
    std::error_code error;
    if (!std::filesystem::is_symlink(path, error)) return defaults;
    return unreadable(Error{ErrorCode::FileMissing,
                            path.string() + ": a symbolic link to \"" +
                                std::filesystem::read_symlink(path, error).string() +
                                "\", where there is no file"});
  }
  if (!file) return unreadable(std::move(file).error());
  Result<std::vector<std::uint8_t>> bytes = file->read_start(kMaxSettingsFileSize + 1);
  if (!bytes) return unreadable(std::move(bytes).error());
  if (bytes->size() > kMaxSettingsFileSize) return SettingsError{SettingsRule::Small};
  defaults.file_found = true;
  return SettingsParser(std::move(defaults))
      .parse(QByteArrayView(bytes->data(), static_cast<qsizetype>(bytes->size())));
}

}  // namespace velkaro::app
