// SPDX-License-Identifier: GPL-3.0-or-later
#include "texttable/spreadsheet_changes.h"

#include <algorithm>
#include <array>
#include <regex>

#include "base/utf8.h"
#include "texttable/source_table.h"

namespace velkaro::tools {

const std::string_view kTextImportAdvice =
    "to keep them, import with every column's type Text (LibreOffice Calc: select all columns "
    "in the import dialog and choose Column type Text, or tick \"Format quoted field as text\" "
    "for the CSV; gnumeric and Excel: column data format Text), or export --format ods or xlsx, "
    "whose cells stay texts";

namespace {

// The position of code unit `at` in characters, from 1 (a surrogate pair counts once).
std::string character_position(std::u16string_view text, std::size_t at) {
  return "at character " + std::to_string(characters_before(text, at) + 1);
}

// The longest text a default import is seen to read as a value: a 20-digit number, a date with
// its month's name.
constexpr std::size_t kLongestValue = 40;

// `text` in ASCII, full-width forms (U+FF01 to U+FF5E) and the ideographic space as their ASCII
// twins, as gnumeric reads them; nothing when it holds anything else.
std::optional<std::string> ascii_form(std::u16string_view text) {
  std::string ascii;
  for (const char16_t unit : text) {
    if (unit >= 0xFF01 && unit <= 0xFF5E) {
      ascii += static_cast<char>(unit - 0xFF01 + 0x21);
    } else if (unit == 0x3000) {
      ascii += ' ';
    } else if (unit < 0x80) {
      ascii += static_cast<char>(unit);
    } else {
      return std::nullopt;
    }
  }
  return ascii;
}

bool reads_as_formula(std::string_view text) {
  if (text.size() < 2) return false;
  const auto starts_value = [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
           c == '.' || c == '(';
  };
  switch (text.front()) {
    case '=':
    case '@': return true;
    case '+':
    case '-': return starts_value(text[1]);
    default: return false;
  }
}

}  // namespace

std::optional<std::string> default_import_reading(std::u16string_view text) {
  if (text.empty() || text.size() > kLongestValue) return std::nullopt;
  const std::optional<std::string> ascii = ascii_form(text);
  if (!ascii) return std::nullopt;
  const bool full_width = std::any_of(text.begin(), text.end(), [](char16_t unit) {
    return unit >= 0xFF01;
  });
  const std::string_view suffix = full_width ? " (its full-width characters read as ASCII)" : "";
  std::string_view trimmed = *ascii;
  while (!trimmed.empty() && trimmed.front() == ' ') trimmed.remove_prefix(1);
  while (!trimmed.empty() && trimmed.back() == ' ') trimmed.remove_suffix(1);
  if (trimmed.empty()) return std::nullopt;
  if (trimmed.front() == '\'' && trimmed.size() > 1) {
    return "a text marked by a leading ' (which is dropped)" + std::string(suffix);
  }
  static const std::regex kNumber(
      R"(^[+-]?[$]?(\d{1,3}(,\d{3})+|\d+)(\.\d*)?([eE][+-]?\d+)?$|^[+-]?[$]?\.\d+([eE][+-]?\d+)?$)");
  static const std::regex kNegative(R"(^\([$]?(\d{1,3}(,\d{3})+|\d+)(\.\d*)?\)$)");
  static const std::regex kPercentage(R"(^[+-]?(\d+(\.\d*)?|\.\d+) ?%$)");
  static const std::regex kFraction(R"(^[+-]?\d+ \d+/\d+$)");
  static const std::regex kDate(
      R"(^\d{1,4}[-/.]\d{1,2}([-/.]\d{1,4})?$|^\d{1,2}[- ]?(jan|feb|mar|apr|may|jun|jul|aug|sep|oct|nov|dec)[a-z]*\.?([- ,]+\d{2,4})?$|^(jan|feb|mar|apr|may|jun|jul|aug|sep|oct|nov|dec)[a-z]*\.?[- ]\d{1,4}([- ,]+\d{2,4})?$)",
      std::regex::icase);
  static const std::regex kTime(R"(^\d{1,2}(:\d{2}(:\d{2}(\.\d+)?)?)? ?([ap]m)?$)",
                                std::regex::icase);
  static const std::regex kTruth(R"(^(true|false)$)", std::regex::icase);
  const std::string value(trimmed);
  const auto reading = [&](const char* what) {
    return std::optional<std::string>(std::string(what) + std::string(suffix));
  };
  const char first = value.front();
  if ((first >= 'a' && first <= 'z') || (first >= 'A' && first <= 'Z')) {
    // Only a month's name or a truth value: most readings begin with a letter, and are not.
    std::string head = value.substr(0, 3);
    for (char& c : head) c = static_cast<char>(c | 0x20);
    constexpr std::string_view kMonths = "jan feb mar apr may jun jul aug sep oct nov dec";
    if (head.size() == 3 && kMonths.find(head) != std::string_view::npos &&
        std::regex_match(value, kDate)) {
      return reading("a date");
    }
    const bool truth_length = value.size() == 4 || value.size() == 5;  // true, false
    if (truth_length && std::regex_match(value, kTruth)) return reading("a truth value");
    return std::nullopt;
  }
  if (reads_as_formula(value) && (first == '@' || first == '=')) {
    return reading("a formula");
  }
  const bool may_be_value = (first >= '0' && first <= '9') || first == '+' || first == '-' ||
                            first == '.' || first == '$' || first == '(';
  if (!may_be_value) return std::nullopt;
  if (std::regex_match(value, kNumber) || std::regex_match(value, kNegative)) {
    return reading("a number");
  }
  if (std::regex_match(value, kPercentage)) return reading("a percentage");
  if (std::regex_match(value, kFraction)) return reading("a fraction");
  if (std::regex_match(value, kDate)) return reading("a date");
  if (value.find(':') != std::string::npos || value.ends_with('m') || value.ends_with('M')) {
    if (std::regex_match(value, kTime)) return reading("a time");
  }
  if (std::regex_match(value, kTruth)) return reading("a truth value");
  if (reads_as_formula(value)) return reading("a formula or a signed number");
  return std::nullopt;
}

std::vector<SpreadsheetChange> spreadsheet_changes(std::u16string_view text,
                                                   SpreadsheetRoute route,
                                                   bool control_characters) {
  std::vector<SpreadsheetChange> changes;
  const bool text_table = route == SpreadsheetRoute::Tsv || route == SpreadsheetRoute::Csv ||
                          route == SpreadsheetRoute::CsvAsText;
  // TSV writes a carriage return and a tab as escapes, which a spreadsheet leaves alone.
  const bool raw_breaks = route != SpreadsheetRoute::Tsv;
  if (text_table && text.size() > kSpreadsheetCellUnits) {
    changes.push_back({"too-long", std::to_string(text.size()) +
                                       " UTF-16 code units: a spreadsheet cell holds at most " +
                                       std::to_string(kSpreadsheetCellUnits) +
                                       " (xlsx; 65535 in ods) and cuts the rest"});
  }
  constexpr std::size_t kNone = std::u16string_view::npos;
  if (const std::size_t at = raw_breaks ? text.find(u'\r') : kNone; at != kNone) {
    changes.push_back({"carriage-return", "a carriage return " + character_position(text, at) +
                                              ": a spreadsheet turns CR and CR LF into a line "
                                              "feed"});
  }
  if (const std::size_t at = raw_breaks ? text.find(u'\t') : kNone; at != kNone) {
    changes.push_back({"tab", "a tab " + character_position(text, at) +
                                  ": a spreadsheet drops it from a cell"});
  }
  if (const std::optional<std::size_t> at = control_character_at(text);
      text_table && control_characters && at) {
    changes.push_back({"control-character", code_unit_name(text[*at]) + " " +
                                                character_position(text, *at) +
                                                ": a spreadsheet drops it"});
  }
  if (!text_table) {
    const auto c1 = std::find_if(text.begin(), text.end(), [](char16_t unit) {
      return unit >= 0x7F && unit <= 0x9F;
    });
    if (c1 != text.end()) {
      const auto at = static_cast<std::size_t>(c1 - text.begin());
      changes.push_back({"control-character", code_unit_name(*c1) + " " +
                                                  character_position(text, at) +
                                                  ": gnumeric drops it from a workbook"});
    }
  }
  if (route == SpreadsheetRoute::Tsv || route == SpreadsheetRoute::Csv) {
    if (const std::optional<std::string> reading = default_import_reading(text)) {
      changes.push_back({"converted", "\"" + to_utf8(text) +
                                          "\": a spreadsheet's default import reads it as " +
                                          *reading});
    }
  }
  if (route == SpreadsheetRoute::Xlsx) {
    static const std::wregex kEscape(LR"(_[xX][0-9A-Fa-f]{4}_)");
    const std::wstring wide(text.begin(), text.end());
    std::wsmatch found;
    if (text.find(u'_') != std::u16string_view::npos &&
        std::regex_search(wide, found, kEscape)) {
      changes.push_back(
          {"xlsx-escape",
           to_utf8(text.substr(static_cast<std::size_t>(found.position()), 7)) + " " +
               character_position(text, static_cast<std::size_t>(found.position())) +
               ": Excel's escape of a character, which gnumeric shows as it is (export writes "
               "it as text, for Excel and LibreOffice; export as ods to keep it everywhere)"});
    }
  }
  return changes;
}

}  // namespace velkaro::tools
