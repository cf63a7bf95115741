// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/velkaro-dict/spreadsheet_changes.h"

#include <algorithm>

#include "base/utf8.h"
#include "tools/velkaro-dict/source_table.h"

namespace velkaro::tools {

namespace {

// The position of code unit `at` in characters, from 1 (a surrogate pair counts once).
std::string character_position(std::u16string_view text, std::size_t at) {
  // The count of characters ahead of `at`, plus one: a tab at unit 2, after a single surrogate
  // pair, is at character 2.
  return "at character " + std::to_string(characters_before(text, at) + 1);
}

bool is_ascii_letter_or_digit(char16_t unit) {
  return (unit >= u'0' && unit <= u'9') || (unit >= u'a' && unit <= u'z') ||
         (unit >= u'A' && unit <= u'Z');
}

// Whether a spreadsheet reads an unquoted cell holding `text` as a formula or a number.
bool reads_as_formula(std::u16string_view text) {
  // A single unit, such as "=" or "-" alone, never counts. The test also keeps front() and text[1]
  // below within the text.
  if (text.size() < 2) return false;
  switch (text.front()) {
    case u'=':
    case u'@': return true;
    case u'+':
    // A sign needs something like an operand right after it: "-5", "+A1" and "-(x" count, while "-
    // item" and "--" do not.
    case u'-': return is_ascii_letter_or_digit(text[1]) || text[1] == u'.' || text[1] == u'(';
    default: return false;
  }
}

}  // namespace

std::vector<SpreadsheetChange> spreadsheet_changes(std::u16string_view text, TextFormat format,
                                                   bool control_characters) {
  std::vector<SpreadsheetChange> changes;
  // Most texts hold nothing a spreadsheet changes: one pass tells.
  const bool has_control = std::any_of(text.begin(), text.end(), [](char16_t unit) {
    // Tab and carriage return count here, so that a CSV text holding one goes on to the checks
    // below.
    return unit < 0x20 && unit != u'\n';
  });
  if (!has_control && text.size() <= kSpreadsheetCellUnits &&
      (format != TextFormat::Tsv || !reads_as_formula(text))) {
    return changes;
  }
  // Counted in UTF-16 code units, so a surrogate pair takes two: 32767 units pass and 32768 are
  // reported.
  if (text.size() > kSpreadsheetCellUnits) {
    changes.push_back({"too-long", std::to_string(text.size()) +
                                       " UTF-16 code units: a spreadsheet cell holds at most " +
                                       std::to_string(kSpreadsheetCellUnits) +
                                       " (xlsx; 65535 in ods) and cuts the rest"});
  }
  // TSV writes a carriage return and a tab as escapes, which a spreadsheet leaves alone.
  const bool raw_breaks = format == TextFormat::Csv;
  // Only the first carriage return is named, however many follow. In TSV the position found is
  // ignored.
  if (const std::size_t at = text.find(u'\r'); raw_breaks && at != std::u16string_view::npos) {
    changes.push_back({"carriage-return", "a carriage return " + character_position(text, at) +
                                              ": a spreadsheet turns CR and CR LF into a line "
                                              "feed"});
  }
  if (const std::size_t at = text.find(u'\t'); raw_breaks && at != std::u16string_view::npos) {
    changes.push_back(
        {"tab", "a tab " + character_position(text, at) + ": a spreadsheet drops it in ods"});
  }
  // This search passes over tab, line feed and carriage return, so nothing reported above is
  // reported again here.
  if (const std::optional<std::size_t> at = control_character_at(text);
      control_characters && at) {
    changes.push_back({"control-character", code_unit_name(text[*at]) + " " +
                                                character_position(text, *at) +
                                                ": a spreadsheet drops it"});
  }
  // The first unit is then one of = @ + -, so the one-unit substr in the message is a whole
  // character.
  if (format == TextFormat::Tsv && reads_as_formula(text)) {
    changes.push_back(
        {"formula", "begins with " + to_utf8(text.substr(0, 1)) +
                        ": a spreadsheet takes an unquoted cell like it for a "
                        "formula or a number (export as CSV, whose texts are quoted)"});
  }
  // Can still be empty: in TSV, "a", a tab and "b" get past the early return but match no check.
  return changes;
}

}  // namespace velkaro::tools
