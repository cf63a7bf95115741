// SPDX-License-Identifier: GPL-3.0-or-later
// velkaro-dict verify FILE [--password TEXT | --password-file FILE] [--sound DIR]
//                          [--format text|jsonl]
// Reads a dictionary as the program does and reports, one line a problem, what keeps a row from
// being found or shown as an editor meant, and with --sound what is wrong in the recordings.
#include <algorithm>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_set>

#include "audio/recordings.h"
#include "audio/sound_file.h"
#include "base/utf8.h"
#include "dictionary/store.h"
#include "tools/velkaro-dict/commands.h"
#include "tools/velkaro-dict/json.h"
#include "tools/velkaro-dict/password_option.h"
#include "tools/velkaro-dict/source_table.h"
#include "tools/velkaro-dict/spreadsheet_changes.h"
#include "tools/velkaro-dict/standard_output.h"

namespace velkaro::tools {

namespace {

namespace fs = std::filesystem;
using dictionary::Field;
using dictionary::FieldValue;
using dictionary::Store;

// Reads the store once from first row to last, tests the row's glyph, notes, reading, control
// characters and spreadsheet hazards, then looks for an earlier identical row. With a sound folder
// it goes on to the recordings, judged against the set of files that the row pass found readings
// for, so the rows must come first. Findings go straight to the output and are only counted; a
// failed Status means that printing failed and ends the run. The counts return to the command's
// callback, which turns them into the exit status.
constexpr const char* kVerifyHelp =
    R"(Reads FILE as the program reads its dictionary and prints one line a problem,
rows numbered as a spreadsheet numbers the lines of an export (the header is
row 1, the first record row 2):
  - 字形 or 拼音 Null or empty: the lookups cannot find the row;
  - 形音义 Null or empty: the glyph lookup never shows the row;
  - a row the same as an earlier one in every field;
  - a 字形 that is not exactly one character, or has a blank at either end;
  - a 拼音 with a blank at either end, or that cannot name a recording file
    (it holds / \ or a NUL, or is . or ..);
  - a text holding U+0000 or another control character but tab, line feed and
    carriage return, which other programs cut the text at or drop (and which
    build refuses).
Also, as warnings that leave the exit status as it is (unless --strict), each
value that a spreadsheet is known to change on its way through an export to
CSV: longer than 32,767 characters, a carriage return, a tab.
With --sound DIR (the program's sound folder), as the playback finds recordings
(DIR/<拼音>.wav, else the same name in another letter case):
  - a 拼音 without a recording (once, at its first row);
  - a .wav file that no 拼音 plays;
  - a .wav file that cannot be decoded, holds no sound, or is not WAV.
Then a summary line. --format jsonl prints one JSON object a problem instead
({"row":N,"sheet_row":N+1,"field":...,"problem":...,"message":...}, "row"
counted from 1 in table order; "file" for a recording; "warning":true for
what a spreadsheet would change) and no summary.
Exit status: 0 no problem, 1 problems found (with --strict, also warnings),
2 the check could not be made
(the file cannot be read, DIR is no folder, standard output cannot be written)
or a usage error.)";

// Filled by the command-line parser and read by run_verify. An empty sound means that no folder
// was given, which leaves out the recording checks altogether.
struct VerifyArguments {
  std::string file;
  PasswordOption password;
  std::string sound;
  std::string format = "text";
  bool strict = false;
};

// Unicode's White_Space characters (all of them in the Basic Multilingual Plane).
constexpr bool is_blank(char16_t unit) noexcept {
  // Works on one UTF-16 unit. That is enough because none of these characters needs a surrogate
  // pair, and a surrogate falls in none of the ranges.
  return (unit >= 0x09 && unit <= 0x0D) || unit == 0x20 || unit == 0x85 || unit == 0xA0 ||
         unit == 0x1680 || (unit >= 0x2000 && unit <= 0x200A) || unit == 0x2028 || unit == 0x2029 ||
         unit == 0x202F || unit == 0x205F || unit == 0x3000;
}

// "begins with a blank (U+3000)", "ends with ...", or nothing.
std::optional<std::string> blank_at_an_end(std::u16string_view text) {
  // front() and back() need a non-empty text, so callers rule out the empty one first. A text
  // blank at both ends is described by its beginning only.
  if (is_blank(text.front())) return "begins with a blank (" + code_unit_name(text.front()) + ")";
  if (is_blank(text.back())) return "ends with a blank (" + code_unit_name(text.back()) + ")";
  return std::nullopt;
}

// The JSON text of a message or a path, which are UTF-8 (the folder's name is checked).
std::string json_utf8(const std::string& text) { return json_string(from_utf8(text).value()); }

// Prints problems as lines for a person or as JSON Lines, checking the output after each.
class Reporter {
 public:
  // Keeps a reference to the output, which must outlive the reporter. The two counters stay apart
  // so that the caller can decide whether warnings matter.
  Reporter(StandardOutput& out, bool jsonl) : out_(out), jsonl_(jsonl) {}

  std::size_t count() const noexcept { return count_; }
  std::size_t warnings() const noexcept { return warnings_; }

  // A problem of table row `row` (from 1).
  Status row(std::size_t row, std::u16string_view field, std::string_view problem,
             const std::string& message, std::optional<std::size_t> same_as = std::nullopt) {
    // Counted before printing, so the count includes a problem whose line could not be written.
    ++count_;
    return print_row(row, field, problem, message, same_as, false);
  }

  // A value that a spreadsheet would change, in table row `row` (from 1).
  Status warning(std::size_t row, std::u16string_view field, std::string_view kind,
                 const std::string& message) {
    ++warnings_;
    // The kind gets a prefix, which keeps these codes apart from those of real problems in the
    // JSON.
    return print_row(row, field, "spreadsheet-" + std::string(kind),
                     to_utf8(field) + ": a spreadsheet would change it: " + message, std::nullopt,
                     true);
  }

  Status recording(const fs::path& file, std::string_view problem, const std::string& message) {
    ++count_;
    if (!jsonl_) {
      out_ << file.string() << ": " << message << '\n';
    } else {
      // The problem code goes between the quotes unescaped, so callers must pass plain words
      // without quotes or backslashes. Path and message may hold anything and are escaped.
      out_ << "{\"file\":" << json_utf8(file.string()) << ",\"problem\":\"" << problem
           << "\",\"message\":" << json_utf8(message) << "}\n";
    }
    return out_.checked();
  }

 private:
  // Expects the table row counted from 1 and adds one for the header: the store's index 0 arrives
  // as row 1 and is printed as "row 2", or as "row":1 with "sheet_row":2. same_as uses the table
  // numbering too, and appears only in the JSON.
  Status print_row(std::size_t row, std::u16string_view field, std::string_view problem,
                   const std::string& message, std::optional<std::size_t> same_as, bool warning) {
    if (!jsonl_) {
      out_ << "row " << row + 1 << ": " << message << '\n';
      return out_.checked();
    }
    out_ << "{\"row\":" << row << ",\"sheet_row\":" << row + 1;
    // A problem of the whole row, such as a duplicate, passes an empty field name and so gets no
    // "field" key.
    if (!field.empty()) out_ << ",\"field\":" << json_string(field);
    out_ << ",\"problem\":\"" << problem << '"';
    if (same_as) out_ << ",\"same_as\":" << *same_as;
    if (warning) out_ << ",\"warning\":true";
    out_ << ",\"message\":" << json_utf8(message) << "}\n";
    return out_.checked();
  }

  StandardOutput& out_;
  bool jsonl_;
  std::size_t count_ = 0;
  std::size_t warnings_ = 0;
};

// Rows the same in every field, Null equal to Null only.
struct SameRow {
  // Equality and hash take row indexes and look the values up here, so the set holds no copies of
  // rows. The store must outlive the set and keep its rows unchanged.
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
      // Multiplication binds tighter than ^, so the earlier fields are scaled before the next is
      // mixed in, and order counts: field hashes 5 then 7 give 5000015 ^ 7 = 5000008, while 7 then
      // 5 give 7000016. Overflow simply wraps. Values that same_value calls equal must have equal
      // hash_value, or duplicates would be missed.
      hash = hash * 1000003u ^ dictionary::hash_value(store->column(field).at(row));
    }
    return hash;
  }
};

class Verifier {
 public:
  Verifier(const Store& store, Reporter& report, const std::optional<audio::RecordingFolder>& sound)
      : store_(store),
        report_(report),
        sound_(sound),
        seen_rows_(store.row_count(), RowHash{&store}, SameRow{&store}) {}

  Status check_rows() {
    for (std::size_t row = 0; row < store_.row_count(); ++row) {
      // A row with problems still yields success here; only a failed print stops the loop.
      if (Status checked = check_row(row); !checked) return checked;
    }
    return Done{};
  }

  // Every .wav file of the folder: played by some reading, and decodable as WAV.
  Status check_recordings() {
    // Dereferences the optional, so this may be called only when a folder was given.
    for (const fs::path& file : sound_->recordings()) {
      // Compares paths as recording_of returned them. An unused file is still decoded below, so
      // one file can bring two problems.
      if (!played_.contains(file)) {
        Status reported =
            report_.recording(file, "unused-recording", "no 拼音 plays this recording");
        if (!reported) return reported;
      }
      if (Status s = check_playable(file); !s) return s;
    }
    return Done{};
  }

 private:
  FieldValue value(Field field, std::size_t row) const { return store_.column(field).at(row); }

  Status check_row(std::size_t index) {
    const std::size_t row = index + 1;
    Status reported = Done{};
    const auto report = [&](Field field, std::string_view problem, const std::string& message) {
      if (reported) reported = report_.row(row, dictionary::field_name(field), problem, message);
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
      if (Status refused = refuse_control_characters(text); !refused) {
        report(field, "control-character",
               to_utf8(dictionary::field_name(field)) + " holds " + refused.error().message +
                   "; build refuses it");
      }
      for (const SpreadsheetChange& change :
           spreadsheet_changes(text, SpreadsheetRoute::CsvAsText, false)) {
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

  Status check_playable(const fs::path& file) {
    const Result<audio::SoundFile> sound = audio::SoundFile::open(file);
    if (!sound) {
      return report_.recording(file, "unplayable", "cannot be decoded: " + sound.error().message);
    }
    const SF_INFO& info = sound->info();
    if (info.frames == 0)
      return report_.recording(file, "unplayable", "holds no sound (no samples)");
    if (!sound->is_wav()) {
      return report_.recording(file, "not-wav",
                               "is not a WAV file but " + sound->format_name() +
                                   ": the program plays it, other players may not");
    }
    return Done{};
  }

  const Store& store_;
  Reporter& report_;
  const std::optional<audio::RecordingFolder>& sound_;
  // Indexes of the first row of each distinct content seen so far.
  std::unordered_set<std::size_t, RowHash, SameRow> seen_rows_;
  std::unordered_set<std::u16string> readings_;  // readings whose recording was looked for
  std::set<fs::path> played_;                    // recordings some reading plays
};

// The problems found, or the trouble that kept the check from being made.
Result<std::size_t> run_verify(const VerifyArguments& arguments, StandardOutput& out) {
  Result<std::u16string> password = arguments.password.value();
  if (!password) return std::move(password).error();
  std::optional<audio::RecordingFolder> sound;
  if (!arguments.sound.empty()) {
    std::error_code error;
    // The overload with an error code does not throw; a path that cannot be examined gives false
    // and ends in the same message as a missing one.
    if (!fs::is_directory(arguments.sound, error)) {
      return Error{ErrorCode::FileMissing, arguments.sound + ": no such folder"};
    }
    // json_utf8 unwraps its conversion without a test, so a folder name that would fail there is
    // turned away before anything is printed.
    if (!from_utf8(arguments.sound)) {
      return Error{ErrorCode::InvalidInput, "--sound: the folder's name is not UTF-8"};
    }
    sound.emplace(arguments.sound);
  }
  Result<Store> store = Store::open_file(arguments.file, *password);
  if (!store) return std::move(store).error();

  Reporter report(out, arguments.format == "jsonl");
  Verifier verifier(*store, report, sound);
  if (Status checked = verifier.check_rows(); !checked) return std::move(checked).error();
  if (sound) {
    // A failure here, as in check_rows, comes from the output and is passed on in place of a
    // count.
    if (Status checked = verifier.check_recordings(); !checked) return std::move(checked).error();
  }
  if (arguments.format != "jsonl") {
    // Written without checking the output; the caller's finish() is what reveals a failure.
    out << arguments.file << ": "
        << (report.count() == 0
                ? std::string("no problems")
                : std::to_string(report.count()) + (report.count() == 1 ? " problem" : " problems"))
        << " in " << store->row_count() << (store->row_count() == 1 ? " row" : " rows");
    if (sound) out << " and " << sound->recordings().size() << " recordings";
    if (report.warnings() > 0) {
      out << "; " << report.warnings()
          << (report.warnings() == 1 ? " value" : " values") << " that a spreadsheet would change";
    }
    out << '\n';
  }
  // With 2 problems and 3 warnings this gives 5 under --strict and 2 otherwise. The caller only
  // asks whether it is zero.
  return report.count() + (arguments.strict ? report.warnings() : 0);
}

}  // namespace

void add_verify_command(CLI::App& app, int& status) {
  // The options write into this object and the callback reads it after this function has returned,
  // so it lives in a shared pointer that the callback copies. status is held by reference and must
  // outlive the parsing.
  auto arguments = std::make_shared<VerifyArguments>();
  CLI::App* command =
      app.add_subcommand("verify",
                         "Check a dictionary file for rows the lookups cannot find or "
                         "show, and its recordings");
  command->add_option("FILE", arguments->file, "the dictionary file (.mdb)")->required();
  arguments->password.add_to(*command, "password", "the database password (none when left out)");
  command->add_option("--sound", arguments->sound,
                      "the recordings folder to check against the readings");
  // The parser rejects other values, so run_verify need only compare with "jsonl" and take the
  // rest as text.
  command->add_option("--format", arguments->format, "text (the default) or jsonl")
      ->check(CLI::IsMember({"text", "jsonl"}));
  command->add_flag("--strict", arguments->strict,
                    "count what a spreadsheet would change as problems (exit status 1)");
  command->footer(kVerifyHelp);
  command->callback([arguments, &status] {
    StandardOutput out;
    Result<std::size_t> problems = run_verify(*arguments, out);
    // finish() runs even after a failed check, but its error replaces only a successful result:
    // the first trouble is the one reported.
    if (Status printed = out.finish(); !printed && problems) problems = std::move(printed).error();
    if (!problems) {
      status = report_failure(problems.error(), 2);
      return;
    }
    // The count itself is not returned, since an exit status commonly keeps only eight bits and
    // 256 problems would read as 0.
    status = *problems == 0 ? 0 : 1;
  });
}

}  // namespace velkaro::tools
