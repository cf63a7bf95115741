// SPDX-License-Identifier: GPL-3.0-or-later
// velkaro-dict export FILE [--password TEXT | --password-file FILE] [--table NAME]
//                          [--format jsonl|tsv|csv|ods|xlsx] [--output FILE]
#include <algorithm>
#include <array>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "base/utf8.h"
#include "dictionary/dictionary_table.h"
#include "jet/database.h"
#include "texttable/workbook.h"
#include "texttable/workbook_writer.h"
#include "cli/commands.h"
#include "texttable/export_format.h"
#include "cli/password_option.h"
#include "texttable/spreadsheet_changes.h"
#include "cli/standard_output.h"
#include "texttable/table_text.h"
#include "velkaro_dict_help.h"  // made from docs/velkaro-dict.md

namespace velkaro::tools {

namespace {


struct ExportArguments {
  std::string file;
  PasswordOption password;
  std::string table;
  std::string format = "jsonl";
  std::string output;
  bool strict = false;
};

// Names on standard error each value that a spreadsheet would change on `route`.
class SpreadsheetWarnings {
 public:
  SpreadsheetWarnings(const std::string& label, SpreadsheetRoute route)
      : label_(label), route_(route) {}

  // The text of row `row` (from 0, the header not counted) and column `column` (from 0).
  void check(std::size_t row, std::size_t column, std::u16string_view name,
             std::u16string_view text) {
    for (const SpreadsheetChange& change : spreadsheet_changes(text, route_)) {
      ++count_;
      converted_ += change.kind == "converted";
      std::cerr << "velkaro-dict: " << label_ << ": " << texttable::cell_name(column, row + 2)
                << " (row " << row + 2 << ", " << to_utf8(name) << "): " << change.message
                << '\n';
    }
  }

  // The summary, when there is something to sum up; with `strict`, the failure they make.
  Status finish(bool strict) const {
    if (count_ == 0) return Done{};
    std::string summary = label_ + ": " + std::to_string(count_) +
                          (count_ == 1 ? " value" : " values") +
                          " that a spreadsheet would change (named above); the export itself "
                          "keeps them";
    if (converted_ > 0) summary += "; " + std::string(kTextImportAdvice);
    if (strict) return Error{ErrorCode::InvalidInput, summary + " (--strict)"};
    std::cerr << "velkaro-dict: " << summary << '\n';
    return Done{};
  }

 private:
  const std::string& label_;
  SpreadsheetRoute route_;
  std::size_t count_ = 0;
  std::size_t converted_ = 0;  // of them, read as values by the default import
};

// Writes `columns` of every row of `table` as a workbook to `output`; each text a workbook cannot
// hold is named on standard error, and then nothing is written.
Status write_workbook(const jet::Table& table, const std::vector<const jet::ColumnDefinition*>& columns,
                      texttable::WorkbookFormat format, const std::string& label,
                      std::u16string_view sheet, const std::string& output, bool strict) {
  SpreadsheetWarnings warnings(label, format == texttable::WorkbookFormat::Ods
                                          ? SpreadsheetRoute::Ods
                                          : SpreadsheetRoute::Xlsx);
  std::vector<std::u16string> names;
  for (const jet::ColumnDefinition* column : columns) names.push_back(column->name);
  texttable::WorkbookWriter writer(format, sheet, names);
  std::size_t refused = 0;
  std::u16string text;
  for (std::size_t index = 0; index < table.row_count(); ++index) {
    Result<jet::TableRow> row = table.row(index);
    if (!row) return std::move(row).error();
    for (std::size_t c = 0; c < columns.size(); ++c) {
      text.clear();
      Result<bool> present = row->append_text(*columns[c], text);
      if (!present) return std::move(present).error();
      if (Status written = writer.cell(c, csv_cell_text(*present, text)); !written) {
        ++refused;
        std::cerr << "velkaro-dict: " << label << ": " << texttable::cell_name(c, index + 2)
                  << " (row " << index + 2 << ", " << to_utf8(columns[c]->name)
                  << "): " << written.error().message << '\n';
      } else if (*present) {
        warnings.check(index, c, columns[c]->name, text);
      }
    }
    writer.end_row();
  }
  if (refused > 0) {
    return Error{ErrorCode::InvalidInput,
                 label + ": " + std::to_string(refused) +
                     (refused == 1 ? " text" : " texts") + " that an " +
                     std::string(texttable::workbook_format_name(format)) +
                     " workbook cannot hold (named above); nothing was written"};
  }
  if (Status written = writer.write(output); !written) return written;
  return warnings.finish(strict);
}

// Prints `columns` of every row of `table`; stops at the first damaged value. `label` names
// the file in messages.
Status print_rows(const jet::Table& table, const std::vector<const jet::ColumnDefinition*>& columns,
                  ExportFormat format, const std::string& label, bool strict,
                  StandardOutput& out) {
  const bool text_table = format != ExportFormat::Jsonl;
  SpreadsheetWarnings warnings(label, format == ExportFormat::Csv ? SpreadsheetRoute::Csv
                                                                  : SpreadsheetRoute::Tsv);
  std::vector<std::u16string> names;
  for (const jet::ColumnDefinition* column : columns) names.push_back(column->name);
  RowWriter writer(format, std::move(names));
  if (Status begun = writer.begin(out.text()); !begun) {
    return Error{begun.error().code, label + ": " + begun.error().message};
  }
  std::u16string text;
  for (std::size_t index = 0; index < table.row_count(); ++index) {
    Result<jet::TableRow> row = table.row(index);
    if (!row) return std::move(row).error();
    writer.begin_row(out.text());
    for (std::size_t c = 0; c < columns.size(); ++c) {
      text.clear();
      Result<bool> present = row->append_text(*columns[c], text);
      if (!present) return std::move(present).error();
      if (Status written = writer.cell(out.text(), c, *present, text); !written) {
        return Error{written.error().code, label + ": row " + std::to_string(index + 2) + ", " +
                                               written.error().message};
      }
      if (*present && text_table) warnings.check(index, c, columns[c]->name, text);
    }
    writer.end_row(out.text());
    if (Status checked = out.checked(); !checked) return checked;
  }
  return warnings.finish(strict);
}

// The rows as the arguments ask: a workbook to --output, else text to standard output.
Status write_rows(const jet::Table& table, const std::vector<const jet::ColumnDefinition*>& columns,
                  std::u16string_view sheet, const std::string& file,
                  const ExportArguments& arguments, StandardOutput& out) {
  if (arguments.format == "ods" || arguments.format == "xlsx") {
    return write_workbook(table, columns,
                          arguments.format == "ods" ? texttable::WorkbookFormat::Ods
                                                    : texttable::WorkbookFormat::Xlsx,
                          file, sheet, arguments.output, arguments.strict);
  }
  return print_rows(table, columns, *export_format_named(arguments.format), file,
                    arguments.strict, out);
}

// Table 表1's five fields, found as the store finds them, in column order.
Status export_dictionary(const std::string& file, std::u16string_view password,
                         const ExportArguments& arguments, StandardOutput& out) {
  Result<dictionary::DictionaryTable> dictionary =
      dictionary::open_dictionary_table(file, password);
  if (!dictionary) return std::move(dictionary).error();
  std::array<std::size_t, dictionary::kFieldCount> indexes = dictionary->columns;
  std::sort(indexes.begin(), indexes.end());
  std::vector<const jet::ColumnDefinition*> columns;
  for (const std::size_t index : indexes) columns.push_back(&dictionary->table.columns()[index]);
  return write_rows(dictionary->table, columns, u"表1", file, arguments, out);
}

// Every TEXT and MEMO column of the table, in column order.
Status export_table(const std::string& file, std::u16string_view password,
                    std::u16string_view name, const ExportArguments& arguments,
                    StandardOutput& out) {
  Result<jet::Database> database = jet::Database::open(file, password);
  if (!database) return std::move(database).error();
  Result<jet::Table> table = database->table(name);
  if (!table) return std::move(table).error();
  std::vector<const jet::ColumnDefinition*> columns;
  for (const jet::ColumnDefinition& column : table->columns()) {
    if (column.is_text()) columns.push_back(&column);
  }
  return write_rows(*table, columns, name, file, arguments, out);
}

Status run_export(const ExportArguments& arguments, StandardOutput& out) {
  Result<std::u16string> password = arguments.password.value();
  if (!password) return std::move(password).error();
  const bool workbook = arguments.format == "ods" || arguments.format == "xlsx";
  if (workbook && arguments.output.empty()) {
    return Error{ErrorCode::InvalidInput, "--format " + arguments.format +
                                              " writes a workbook: name it with --output FILE"};
  }
  if (!workbook && !arguments.output.empty()) {
    return Error{ErrorCode::InvalidInput,
                 "--output is for the workbooks (--format ods or xlsx); " + arguments.format +
                     " goes to standard output"};
  }
  if (arguments.table.empty()) return export_dictionary(arguments.file, *password, arguments, out);
  Result<std::u16string> table = from_utf8(arguments.table);
  if (!table) return Error{ErrorCode::InvalidInput, "--table: " + table.error().message};
  return export_table(arguments.file, *password, *table, arguments, out);
}

}  // namespace

void add_export_command(CLI::App& app, int& status) {
  auto arguments = std::make_shared<ExportArguments>();
  CLI::App* command = app.add_subcommand(
      "export", "Print a table of a Jet 4 database as JSON Lines, TSV or CSV, or write it as a workbook (ods, xlsx)");
  command->add_option("FILE", arguments->file, "the database (.mdb)")->required();
  arguments->password.add_to(*command, "password", "the database password");
  command->add_option("--table", arguments->table, "the table to export instead of 表1's fields");
  command->add_option("--format", arguments->format, "jsonl (the default), tsv, csv, ods or xlsx")
      ->check(CLI::IsMember({"jsonl", "tsv", "csv", "ods", "xlsx"}));
  command->add_option("--output", arguments->output,
                      "the workbook to write (--format ods or xlsx); replaced only when whole");
  command->add_flag("--strict", arguments->strict,
                    "exit with status 1 when a spreadsheet would change a value (tsv, csv)");
  command->footer(kExportHelp);
  command->callback([arguments, &status] {
    StandardOutput out;
    const Status result = out.finish(run_export(*arguments, out));
    if (!result) status = report_failure(result.error(), 1);
  });
}

}  // namespace velkaro::tools
