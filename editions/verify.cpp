// SPDX-License-Identifier: GPL-3.0-or-later
#include "editions/verify.h"

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <system_error>
#include <unordered_set>

#include "base/utf8.h"
#include "base/json.h"
#include "texttable/source_table.h"
#include "texttable/spreadsheet_changes.h"

namespace velkaro::editions {

namespace {

namespace fs = std::filesystem;
using dictionary::Field;
using dictionary::FieldValue;
using dictionary::Store;
using tools::json_string;
using tools::SpreadsheetChange;

// Unicode's White_Space characters (all of them in the Basic Multilingual Plane).
constexpr bool is_white_space(char16_t unit) noexcept {
  return (unit >= 0x09 && unit <= 0x0D) || unit == 0x20 || unit == 0x85 || unit == 0xA0 ||
         unit == 0x1680 || (unit >= 0x2000 && unit <= 0x200A) || unit == 0x2028 || unit == 0x2029 ||
         unit == 0x202F || unit == 0x205F || unit == 0x3000;
}

// "begins with a blank (U+3000)", "ends with ...", or nothing.
std::optional<std::string> blank_at_an_end(std::u16string_view text) {
  if (is_white_space(text.front())) return "begins with a blank (" + code_unit_name(text.front()) + ")";
  if (is_white_space(text.back())) return "ends with a blank (" + code_unit_name(text.back()) + ")";
  return std::nullopt;
}


// Rows the same in every field, Null equal to Null only.
struct SameRow {
  const Store* store;
  bool operator()(std::size_t a, std::size_t b) const noexcept {
    return std::all_of(
        dictionary::kAllFields.begin(), dictionary::kAllFields.end(), [&](Field field) {
          return dictionary::same_value(store->column(field).at(a), store->column(field).at(b));
        });
  }
};
struct RowHash {
  const Store* store;
  std::size_t operator()(std::size_t row) const noexcept {
    std::size_t hash = 0;
    for (const Field field : dictionary::kAllFields) {
      hash = hash * 1000003u ^ dictionary::hash_value(store->column(field).at(row));
    }
    return hash;
  }
};

}  // namespace

struct Verifier::State {
  State(const Store& store, ProblemSink& report, const std::optional<audio::RecordingFolder>& sound)
      : store_(store),
        report_(report),
        sound_(sound),
        seen_rows_(store.row_count(), RowHash{&store}, SameRow{&store}) {}

  Status check_rows() {
    for (std::size_t row = 0; row < store_.row_count(); ++row) {
      if (Status checked = check_row(row); !checked) return checked;
    }
    return Done{};
  }

  // Every .wav file of the folder: played by some reading, and decodable as WAV.
  Status check_recordings(const std::function<Status(const fs::path&)>& check_playable) {
    for (const fs::path& file : sound_->recordings()) {
      if (!played_.contains(file)) {
        Status reported =
            report_.recording(file, "unused-recording", "no 拼音 plays this recording");
        if (!reported) return reported;
      }
      if (Status s = check_playable(file); !s) return s;
    }
    return Done{};
  }

  FieldValue value(Field field, std::size_t row) const { return store_.column(field).at(row); }

  Status check_row(std::size_t index) {
    const std::size_t row = index + 1;
    Status reported = Done{};
    const auto report = [&](Field field, std::string_view problem, const std::string& message) {
      if (reported) reported = report_.row(row, dictionary::field_name(field), problem, message, std::nullopt);
    };

    const FieldValue glyph = value(Field::Glyph, index);
    const std::u16string glyph_text = glyph.to_u16string();
    if (glyph.is_null()) {
      report(Field::Glyph, "null",
             "字形 is Null: no lookup finds this row, and the reading lookup lists no candidate "
             "for it");
    } else if (glyph_text.empty()) {
      report(Field::Glyph, "empty",
             "字形 is empty: the glyph lookup never finds this row, and the reading lookup lists "
             "an empty candidate for it");
    } else if (const std::optional<std::string> blank = blank_at_an_end(glyph_text)) {
      report(Field::Glyph, "blank-at-end",
             "字形 " + json_string(glyph_text) + " " + *blank +
                 ": the glyph lookup finds this row only when the blank is typed too");
    } else {
      if (const std::optional<char16_t> unpaired = lone_surrogate(glyph_text)) {
        report(Field::Glyph, "not-one-character",
               "字形 " + json_string(glyph_text) + " holds an unpaired surrogate (" +
                   code_unit_name(*unpaired) + "), which is no character");
      } else if (const std::size_t characters = characters_before(glyph_text, glyph_text.size()); characters != 1) {
        report(Field::Glyph, "not-one-character",
               "字形 " + json_string(glyph_text) + " has " + std::to_string(characters) +
                   " characters: the glyph lookup finds this row only when all of them are "
                   "typed");
      }
    }

    const FieldValue notes = value(Field::Notes, index);
    if (!dictionary::is_non_empty(notes)) {
      report(Field::Notes, "never-shown",
             std::string("形音义 is ") + (notes.is_null() ? "Null" : "empty") +
                 ": the glyph lookup never shows this row (the candidate selection still does)");
    }

    const FieldValue reading = value(Field::Reading, index);
    const std::u16string reading_text = reading.to_u16string();
    if (reading.is_null()) {
      report(Field::Reading, "null",
             "拼音 is Null: the reading lookup never finds this row, and the glyph lookup lists "
             "an empty reading for it");
    } else if (reading_text.empty()) {
      report(Field::Reading, "empty", "拼音 is empty: the reading lookup never finds this row");
    } else {
      if (const std::optional<std::string> blank = blank_at_an_end(reading_text)) {
        report(Field::Reading, "blank-at-end",
               "拼音 " + json_string(reading_text) + " " + *blank +
                   ": the reading lookup finds this row only when the blank is typed too");
      }
      const Result<fs::path> name = audio::recording_file_name(reading_text);
      if (!name) {
        report(Field::Reading, "no-file-name",
               "拼音 " + json_string(reading_text) +
                   " cannot name a recording file: " + name.error().message);
      } else if (sound_ && readings_.insert(reading_text).second) {
        const std::optional<fs::path> recording = sound_->recording_of(reading_text);
        if (recording) {
          played_.insert(*recording);
        } else {
          report(Field::Reading, "no-recording",
                 "拼音 " + json_string(reading_text) + " has no recording: no " +
                     (sound_->path() / *name).string() +
                     " in any letter case (said once, at the first row with this reading)");
        }
      }
    }

    for (const Field field : dictionary::kAllFields) {
      const FieldValue cell = value(field, index);
      if (cell.is_null() || !reported) continue;
      const std::u16string text = cell.to_u16string();
      if (Status refused = tools::refuse_control_characters(text); !refused) {
        report(field, "control-character",
               to_utf8(dictionary::field_name(field)) + " holds " + refused.error().message +
                   "; build refuses it");
      }
      for (const SpreadsheetChange& change :
           tools::spreadsheet_changes(text, tools::SpreadsheetRoute::CsvAsText, false)) {
        if (reported) {
          reported = report_.warning(row, dictionary::field_name(field), change.kind,
                                     change.message);
        }
      }
    }

    const auto [first, added] = seen_rows_.insert(index);
    if (!added && reported) {
      reported = report_.row(row, u"", "duplicate",
                             "the same as row " + std::to_string(*first + 2) +
                                 " in every field: the lookups list it once more",
                             *first + 1);
    }
    return reported;
  }


  const Store& store_;
  ProblemSink& report_;
  const std::optional<audio::RecordingFolder>& sound_;
  std::unordered_set<std::size_t, RowHash, SameRow> seen_rows_;
  std::unordered_set<std::u16string> readings_;  // readings whose recording was looked for
  std::set<fs::path> played_;                    // recordings some reading plays
};

Verifier::Verifier(const Store& store, ProblemSink& sink,
                   const std::optional<audio::RecordingFolder>& sound)
    : state_(std::make_unique<State>(store, sink, sound)) {}
Verifier::~Verifier() = default;

Status Verifier::check_rows() { return state_->check_rows(); }
Status Verifier::check_recordings(const std::function<Status(const fs::path&)>& check_playable) {
  return state_->check_recordings(check_playable);
}

}  // namespace velkaro::editions
