// SPDX-License-Identifier: GPL-3.0-or-later
// velkaro-dict diff OLD NEW [--password TEXT | --password-file FILE]
//                           [--new-password TEXT | --new-password-file FILE]
// What an edition of the dictionary changed: rows added, removed, changed field by field, and
// moved in table order.
#include <memory>
#include <string>

#include "base/utf8.h"
#include "dictionary/store.h"
#include "editions/diff.h"
#include "cli/commands.h"
#include "cli/password_option.h"
#include "cli/standard_output.h"
#include "velkaro_dict_help.h"  // made from docs/velkaro-dict.md

namespace velkaro::tools {

namespace {

using dictionary::Field;
using dictionary::Store;


constexpr Field kNotes[] = {Field::Notes, Field::Examples, Field::Sources};
// The row number a spreadsheet shows for a table row of the export: the header is row 1.
std::size_t sheet_row(std::size_t row) { return row + 2; }

struct DiffArguments {
  std::string old_file;
  std::string new_file;
  PasswordOption password;
  PasswordOption new_password;
};

struct Counts {
  std::size_t added = 0;
  std::size_t removed = 0;
  std::size_t changed = 0;
  std::size_t moved = 0;
  std::size_t total() const noexcept { return added + removed + changed + moved; }
};

class DiffPrinter {
 public:
  DiffPrinter(const Store& old_store, const Store& new_store, StandardOutput& out)
      : old_(old_store), new_(new_store), out_(out) {}

  // Every change of `change`'s kind.
  Status change(const editions::RowChange& change) {
    using Kind = editions::RowChange::Kind;
    if (change.kind == Kind::Removed) return removed(change.old_row);
    if (change.kind == Kind::Added) return added(change.new_row);
    if (change.kind != Kind::Changed) ++counts_.moved;
    if (change.kind != Kind::Moved) ++counts_.changed;
    out_ << (change.kind == Kind::Moved             ? "moved"
             : change.kind == Kind::ChangedAndMoved ? "changed and moved"
                                                    : "changed")
         << " OLD row " << sheet_row(change.old_row) << ", NEW row " << sheet_row(change.new_row)
         << pair(new_, change.new_row) << '\n';
    for (const Field field : change.fields) {
      out_ << "  " << to_utf8(dictionary::field_name(field)) << ": "
           << editions::shown_change(old_.column(field).at(change.old_row),
                                     new_.column(field).at(change.new_row))
           << '\n';
    }
    return out_.checked();
  }

  Status summary() {
    out_ << "summary: " << counts_.added << " added, " << counts_.removed << " removed, "
         << counts_.changed << " changed, " << counts_.moved << " moved (OLD " << old_.row_count()
         << " rows, NEW " << new_.row_count() << " rows)\n";
    return out_.checked();
  }

  const Counts& counts() const noexcept { return counts_; }

 private:
  Status removed(std::size_t old_row) {
    ++counts_.removed;
    out_ << "removed OLD row " << sheet_row(old_row) << pair(old_, old_row) << '\n';
    return print_notes(old_, old_row);
  }

  Status added(std::size_t new_row) {
    ++counts_.added;
    out_ << "added NEW row " << sheet_row(new_row) << pair(new_, new_row) << '\n';
    return print_notes(new_, new_row);
  }

  static std::string pair(const Store& store, std::size_t row) {
    return " (字形 " + editions::shown(store.column(Field::Glyph).at(row)) + ", 拼音 " +
           editions::shown(store.column(Field::Reading).at(row)) + ")";
  }

  Status print_notes(const Store& store, std::size_t row) {
    for (const Field field : kNotes) {
      out_ << "  " << to_utf8(dictionary::field_name(field)) << ": "
           << editions::shown(store.column(field).at(row)) << '\n';
    }
    return out_.checked();
  }

  const Store& old_;
  const Store& new_;
  StandardOutput& out_;
  Counts counts_;
};

// The counts of what differs, or the trouble that kept the comparison from being made.
Result<Counts> run_diff(const DiffArguments& arguments, StandardOutput& out) {
  Result<std::u16string> old_password = arguments.password.value();
  if (!old_password) return std::move(old_password).error();
  Result<std::u16string> new_password =
      arguments.new_password.given() ? arguments.new_password.value() : old_password;
  if (!new_password) return std::move(new_password).error();
  Result<Store> old_store = Store::open_file(arguments.old_file, *old_password);
  if (!old_store) return std::move(old_store).error();
  Result<Store> new_store = Store::open_file(arguments.new_file, *new_password);
  if (!new_store) return std::move(new_store).error();

  DiffPrinter print(*old_store, *new_store, out);
  Status printed = editions::each_change(
      *old_store, *new_store, [&](const editions::RowChange& change) { return print.change(change); });
  if (printed) printed = print.summary();
  if (!printed) return std::move(printed).error();
  return print.counts();
}

}  // namespace

void add_diff_command(CLI::App& app, int& status) {
  auto arguments = std::make_shared<DiffArguments>();
  CLI::App* command = app.add_subcommand(
      "diff", "Show what NEW, an edition of the dictionary OLD, changed, row by row");
  command->add_option("OLD", arguments->old_file, "the earlier dictionary file (.mdb)")->required();
  command->add_option("NEW", arguments->new_file, "the later dictionary file (.mdb)")->required();
  arguments->password.add_to(*command, "password", "OLD's database password (none when left out)");
  arguments->new_password.add_to(*command, "new-password",
                                 "NEW's database password (OLD's when left out)");
  command->footer(kDiffHelp);
  command->callback([arguments, &status] {
    StandardOutput out;
    Result<Counts> counts = run_diff(*arguments, out);
    if (Status printed = out.finish(); !printed && counts) counts = std::move(printed).error();
    if (!counts) {
      status = report_failure(counts.error(), 2);
      return;
    }
    status = counts->total() == 0 ? 0 : 1;
  });
}

}  // namespace velkaro::tools
