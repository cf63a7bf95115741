// SPDX-License-Identifier: GPL-3.0-or-later
#include "editions/editing.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <system_error>
#include <utility>

#include "base/utf8.h"
#include "editions/build.h"
#include "editions/diff.h"
#include "editions/verify.h"
#include "texttable/workbook_writer.h"
#include "texttable/byte_source.h"
#include "texttable/table_text.h"

namespace velkaro::editions {

namespace {

namespace fs = std::filesystem;
using dictionary::Field;
using dictionary::Store;

// Refused cells named in the message, before "and N more".
constexpr std::size_t kCellsNamed = 10;

std::size_t field_column(Field field) {
  return static_cast<std::size_t>(
      std::find(dictionary::kAllFields.begin(), dictionary::kAllFields.end(), field) -
      dictionary::kAllFields.begin());
}

// The row as a spreadsheet numbers a table row (from 0) of the workbook: the header is row 1.
std::size_t sheet_row(std::size_t row) { return row + 2; }

// The problems of the new edition as lines; rows come counted from 1.
class CollectedProblems final : public ProblemSink {
 public:
  explicit CollectedProblems(std::vector<EditionLine>& lines) : lines_(lines) {}

  Status row(std::size_t row, std::u16string_view field, std::string_view /*problem*/,
             const std::string& message, std::optional<std::size_t> /*same_as*/) override {
    lines_.push_back({EditionLine::Kind::Problem, row + 1, std::nullopt, field_named(field),
                      message});
    return Done{};
  }
  Status warning(std::size_t row, std::u16string_view field, std::string_view /*kind*/,
                 const std::string& message) override {
    lines_.push_back({EditionLine::Kind::Warning, row + 1, std::nullopt, field_named(field),
                      "a spreadsheet would change it on its way through CSV: " + message});
    return Done{};
  }
  Status recording(const fs::path& /*file*/, std::string_view /*problem*/,
                   const std::string& /*message*/) override {
    return Done{};  // no sound folder is given
  }

 private:
  static std::optional<Field> field_named(std::u16string_view name) {
    for (const Field field : dictionary::kAllFields) {
      if (dictionary::field_name(field) == name) return field;
    }
    return std::nullopt;
  }
  std::vector<EditionLine>& lines_;
};

std::string key_of(const Store& store, std::size_t row) {
  return "字形 " + shown(store.column(Field::Glyph).at(row)) + ", 拼音 " +
         shown(store.column(Field::Reading).at(row));
}

// A name in `folder` for the new edition, made as an empty file of its own.
Result<fs::path> make_temporary_file(const fs::path& folder) {
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) {
    return Error{ErrorCode::WriteFailed, folder.string() + ": cannot make the folder: " + error.message()};
  }
  std::string name = (folder / "字库.new-XXXXXX.mdb").string();
  const int descriptor = ::mkstemps(name.data(), 4);
  if (descriptor < 0) {
    return Error{ErrorCode::WriteFailed,
                 folder.string() + ": cannot make a file for the new edition: " +
                     std::strerror(errno)};
  }
  ::close(descriptor);
  return fs::path(name);
}

// 字库-YYYYMMDD-HHMMSS.mdb beside `own_dictionary`, with -2, -3, ... when that is taken.
fs::path backup_name(const fs::path& own_dictionary, std::chrono::system_clock::time_point now) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&seconds, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  const std::string stem = own_dictionary.stem().string() + "-" + stamp;
  fs::path candidate = own_dictionary.parent_path() / (stem + ".mdb");
  std::error_code error;
  for (int n = 2; fs::exists(fs::symlink_status(candidate, error)); ++n) {
    candidate = own_dictionary.parent_path() / (stem + "-" + std::to_string(n) + ".mdb");
  }
  return candidate;
}

}  // namespace

std::string column_letter(Field field) {
  return std::string(1, static_cast<char>('A' + field_column(field)));
}

Status write_editing_workbook(const Store& store, texttable::WorkbookFormat format,
                              const fs::path& target) {
  std::vector<std::u16string> names;
  for (const Field field : dictionary::kAllFields) {
    names.emplace_back(dictionary::field_name(field));
  }
  texttable::WorkbookWriter writer(format, u"表1", names);
  std::vector<std::string> refused;
  std::size_t refused_count = 0;
  for (std::size_t row = 0; row < store.row_count(); ++row) {
    for (std::size_t c = 0; c < dictionary::kAllFields.size(); ++c) {
      const dictionary::FieldValue value = store.column(dictionary::kAllFields[c]).at(row);
      const Status written =
          writer.cell(c, tools::csv_cell_text(!value.is_null(), value.to_u16string()));
      if (written) continue;
      if (++refused_count <= kCellsNamed) {
        refused.push_back(texttable::cell_name(c, sheet_row(row)) + " (" +
                          to_utf8(names[c]) + "): " + written.error().message);
      }
    }
    writer.end_row();
  }
  if (refused_count > 0) {
    std::string message = target.string() + ": " + std::to_string(refused_count) +
                          (refused_count == 1 ? " text" : " texts") + " that an " +
                          std::string(texttable::workbook_format_name(format)) +
                          " workbook cannot hold; nothing was written:";
    for (const std::string& cell : refused) message += "\n" + cell;
    if (refused_count > kCellsNamed) {
      message += "\nand " + std::to_string(refused_count - kCellsNamed) + " more";
    }
    return Error{ErrorCode::InvalidInput, message};
  }
  return writer.write(target);
}

Result<NewEdition> NewEdition::build(const fs::path& source, const Store& in_use,
                                     std::u16string password, const fs::path& own_dictionary,
                                     const EditionProgress& progress) {
  const auto tell = [&](Stage stage, std::size_t rows) {
    if (progress) progress(stage, rows);
  };
  auto bytes = tools::FileBytes::open(source.string(), tools::max_source_bytes(""));
  if (!bytes) return std::move(bytes).error();
  Result<fs::path> file = make_temporary_file(own_dictionary.parent_path());
  if (!file) return std::move(file).error();
  NewEdition edition(std::move(*file), own_dictionary);

  BuildOptions options;
  options.source.format = tools::text_format_of(source);
  options.password = std::move(password);
  options.progress = [&](std::size_t rows) { tell(Stage::Building, rows); };
  if (Status built = build_edition(*bytes, source.string(), options, edition.file_); !built) {
    return std::move(built).error();
  }
  Result<Store> built = Store::open_file(edition.file_, options.password);
  if (!built) return std::move(built).error();
  edition.row_count_ = built->row_count();

  tell(Stage::Checking, built->row_count());
  CollectedProblems problems(edition.lines_);
  Verifier verifier(*built, problems, std::nullopt);
  if (Status checked = verifier.check_rows(); !checked) return std::move(checked).error();

  tell(Stage::Comparing, built->row_count());
  using Kind = EditionLine::Kind;
  const auto row_of = [](std::size_t row) {
    return row == kNoRow ? std::nullopt : std::optional<std::size_t>(sheet_row(row));
  };
  Status compared = each_change(in_use, *built, [&](const RowChange& change) -> Status {
    const std::optional<std::size_t> old_row = row_of(change.old_row);
    const std::optional<std::size_t> new_row = row_of(change.new_row);
    switch (change.kind) {
      case RowChange::Kind::Removed:
        edition.lines_.push_back({Kind::Removed, new_row, old_row, std::nullopt,
                                  key_of(in_use, change.old_row)});
        break;
      case RowChange::Kind::Added:
        edition.lines_.push_back({Kind::Added, new_row, old_row, std::nullopt,
                                  key_of(*built, change.new_row)});
        break;
      case RowChange::Kind::Moved:
      case RowChange::Kind::ChangedAndMoved:
        edition.lines_.push_back({Kind::Moved, new_row, old_row, std::nullopt,
                                  key_of(*built, change.new_row)});
        break;
      case RowChange::Kind::Changed:
        break;
    }
    for (const Field field : change.fields) {
      edition.lines_.push_back({Kind::Changed, new_row, old_row, field,
                                shown_change(in_use.column(field).at(change.old_row),
                                             built->column(field).at(change.new_row))});
    }
    return Done{};
  });
  if (!compared) return std::move(compared).error();
  return edition;
}

NewEdition::NewEdition(NewEdition&& other) noexcept
    : file_(std::exchange(other.file_, {})),
      own_dictionary_(std::move(other.own_dictionary_)),
      row_count_(other.row_count_),
      lines_(std::move(other.lines_)) {}

NewEdition& NewEdition::operator=(NewEdition&& other) noexcept {
  if (this != &other) {
    discard();
    file_ = std::exchange(other.file_, {});
    own_dictionary_ = std::move(other.own_dictionary_);
    row_count_ = other.row_count_;
    lines_ = std::move(other.lines_);
  }
  return *this;
}

NewEdition::~NewEdition() { discard(); }

void NewEdition::discard() noexcept {
  if (file_.empty()) return;
  std::error_code ignored;
  fs::remove(file_, ignored);
  file_.clear();
}

std::size_t NewEdition::count(EditionLine::Kind kind) const {
  return static_cast<std::size_t>(std::count_if(
      lines_.begin(), lines_.end(), [kind](const EditionLine& line) { return line.kind == kind; }));
}

Result<std::optional<fs::path>> NewEdition::take(std::chrono::system_clock::time_point now) {
  if (file_.empty()) {
    return Error{ErrorCode::InvalidInput, "the new edition has been taken or dropped already"};
  }
  std::error_code error;
  std::optional<fs::path> backup;
  if (fs::exists(fs::symlink_status(own_dictionary_, error))) {
    // The dictionary in use stays at its name until the new edition replaces it in one step.
    backup = backup_name(own_dictionary_, now);
    fs::create_hard_link(own_dictionary_, *backup, error);
    if (error) {
      error.clear();
      fs::copy_file(own_dictionary_, *backup, error);
    }
    if (error) {
      return Error{ErrorCode::WriteFailed, backup->string() + ": cannot keep the dictionary in use " +
                                           "there: " + error.message() + "; nothing was changed"};
    }
  }
  fs::rename(file_, own_dictionary_, error);
  if (error) {
    std::error_code ignored;
    if (backup) fs::remove(*backup, ignored);
    return Error{ErrorCode::WriteFailed, own_dictionary_.string() +
                                             ": cannot put the new edition there: " +
                                             error.message() + "; nothing was changed"};
  }
  file_.clear();
  return backup;
}

}  // namespace velkaro::editions
