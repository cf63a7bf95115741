// SPDX-License-Identifier: GPL-3.0-or-later
// velkaro-dict verify FILE [--password TEXT | --password-file FILE] [--sound DIR]
//                          [--format text|jsonl]
// Reads a dictionary as the program does and reports, one line a problem, what keeps a row from
// being found or shown as an editor meant, and with --sound what is wrong in the recordings.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "audio/recordings.h"
#include "audio/sound_file.h"
#include "base/utf8.h"
#include "dictionary/store.h"
#include "editions/verify.h"
#include "cli/commands.h"
#include "base/json.h"
#include "cli/password_option.h"
#include "cli/standard_output.h"
#include "velkaro_dict_help.h"  // made from docs/velkaro-dict.md

namespace velkaro::tools {

namespace {

namespace fs = std::filesystem;
using dictionary::Store;


struct VerifyArguments {
  std::string file;
  PasswordOption password;
  std::string sound;
  std::string format = "text";
  bool strict = false;
};

// The JSON text of a message or a path, which are UTF-8 (the folder's name is checked).
std::string json_utf8(const std::string& text) { return json_string(from_utf8(text).value()); }


// Prints problems as lines for a person or as JSON Lines, checking the output after each.
class Reporter final : public editions::ProblemSink {
 public:
  Reporter(StandardOutput& out, bool jsonl) : out_(out), jsonl_(jsonl) {}

  std::size_t count() const noexcept { return count_; }
  std::size_t warnings() const noexcept { return warnings_; }

  // A problem of table row `row` (from 1).
  Status row(std::size_t row, std::u16string_view field, std::string_view problem,
             const std::string& message, std::optional<std::size_t> same_as) override {
    ++count_;
    return print_row(row, field, problem, message, same_as, false);
  }

  // A value that a spreadsheet would change, in table row `row` (from 1).
  Status warning(std::size_t row, std::u16string_view field, std::string_view kind,
                 const std::string& message) override {
    ++warnings_;
    return print_row(row, field, "spreadsheet-" + std::string(kind),
                     to_utf8(field) + ": a spreadsheet would change it: " + message, std::nullopt,
                     true);
  }

  Status recording(const fs::path& file, std::string_view problem,
                   const std::string& message) override {
    ++count_;
    if (!jsonl_) {
      out_ << file.string() << ": " << message << '\n';
    } else {
      out_ << "{\"file\":" << json_utf8(file.string()) << ",\"problem\":\"" << problem
           << "\",\"message\":" << json_utf8(message) << "}\n";
    }
    return out_.checked();
  }

 private:
  Status print_row(std::size_t row, std::u16string_view field, std::string_view problem,
                   const std::string& message, std::optional<std::size_t> same_as, bool warning) {
    if (!jsonl_) {
      out_ << "row " << row + 1 << ": " << message << '\n';
      return out_.checked();
    }
    out_ << "{\"row\":" << row << ",\"sheet_row\":" << row + 1;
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

// Whether `file` decodes as a WAV recording with sound in it; else its problem, told `report`.
Status check_playable(const fs::path& file, Reporter& report) {
  const Result<audio::SoundFile> sound = audio::SoundFile::open(file);
  if (!sound) {
    return report.recording(file, "unplayable", "cannot be decoded: " + sound.error().message);
  }
  const SF_INFO& info = sound->info();
  if (info.frames == 0) return report.recording(file, "unplayable", "holds no sound (no samples)");
  if (!sound->is_wav()) {
    return report.recording(file, "not-wav",
                            "is not a WAV file but " + sound->format_name() +
                                ": the program plays it, other players may not");
  }
  return Done{};
}

// The problems found, or the trouble that kept the check from being made.
Result<std::size_t> run_verify(const VerifyArguments& arguments, StandardOutput& out) {
  Result<std::u16string> password = arguments.password.value();
  if (!password) return std::move(password).error();
  std::optional<audio::RecordingFolder> sound;
  if (!arguments.sound.empty()) {
    std::error_code error;
    if (!fs::is_directory(arguments.sound, error)) {
      return Error{ErrorCode::FileMissing, arguments.sound + ": no such folder"};
    }
    if (!from_utf8(arguments.sound)) {
      return Error{ErrorCode::InvalidInput, "--sound: the folder's name is not UTF-8"};
    }
    sound.emplace(arguments.sound);
  }
  Result<Store> store = Store::open_file(arguments.file, *password);
  if (!store) return std::move(store).error();

  Reporter report(out, arguments.format == "jsonl");
  editions::Verifier verifier(*store, report, sound);
  if (Status checked = verifier.check_rows(); !checked) return std::move(checked).error();
  if (sound) {
    Status checked = verifier.check_recordings(
        [&report](const fs::path& file) { return check_playable(file, report); });
    if (!checked) return std::move(checked).error();
  }
  if (arguments.format != "jsonl") {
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
  return report.count() + (arguments.strict ? report.warnings() : 0);
}

}  // namespace

void add_verify_command(CLI::App& app, int& status) {
  auto arguments = std::make_shared<VerifyArguments>();
  CLI::App* command =
      app.add_subcommand("verify",
                         "Check a dictionary file for rows the lookups cannot find or "
                         "show, and its recordings");
  command->add_option("FILE", arguments->file, "the dictionary file (.mdb)")->required();
  arguments->password.add_to(*command, "password", "the database password (none when left out)");
  command->add_option("--sound", arguments->sound,
                      "the recordings folder to check against the readings");
  command->add_option("--format", arguments->format, "text (the default) or jsonl")
      ->check(CLI::IsMember({"text", "jsonl"}));
  command->add_flag("--strict", arguments->strict,
                    "count what a spreadsheet would change as problems (exit status 1)");
  command->footer(kVerifyHelp);
  command->callback([arguments, &status] {
    StandardOutput out;
    Result<std::size_t> problems = run_verify(*arguments, out);
    if (Status printed = out.finish(); !printed && problems) problems = std::move(printed).error();
    if (!problems) {
      status = report_failure(problems.error(), 2);
      return;
    }
    status = *problems == 0 ? 0 : 1;
  });
}

}  // namespace velkaro::tools
