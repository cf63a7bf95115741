// velkaro-dict export FILE [--password TEXT] [--table NAME]
#include <algorithm>
#include <array>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "base/utf8.h"
#include "dictionary/dictionary_table.h"
#include "dictionary/jet/reader.h"
#include "tools/velkaro-dict/commands.h"
#include "tools/velkaro-dict/json.h"
#include "tools/velkaro-dict/standard_output.h"

namespace velkaro::tools {

namespace {

constexpr const char* kExportHelp = R"(Prints one JSON object a line for every row, in table order.
Without --table: the five fields of table 表1, found as the program finds them.
With --table: every TEXT and MEMO column of that table.
Keys are in the table's column order. Null is null; a text is a JSON string (a lone
surrogate as \uXXXX).
On failure: "velkaro-dict: FILE: reason" on stderr and exit status 1; so too when
standard output cannot be written ("velkaro-dict: cannot write to standard
output: reason"), and the printing stops there.)";

struct ExportArguments {
  std::string file;
  std::string password;
  std::string table;
};

void append_member(std::string& out, bool first, std::u16string_view key, const bool present,
                   std::u16string_view text) {
  out += first ? '{' : ',';
  append_json_string(out, key);
  out += ':';
  if (present) {
    append_json_string(out, text);
  } else {
    out += "null";
  }
}

// Prints `columns` of every row of `table`; stops at the first damaged value.
Status print_rows(const jet::Table& table, const std::vector<const jet::ColumnInfo*>& columns,
                  StandardOutput& out) {
  std::u16string text;
  for (std::size_t index = 0; index < table.row_count(); ++index) {
    Result<jet::TableRow> row = table.row(index);
    if (!row) return std::move(row).error();
    bool first = true;
    for (const jet::ColumnInfo* column : columns) {
      text.clear();
      Result<bool> present = row->append_text(*column, text);
      if (!present) return std::move(present).error();
      append_member(out.text(), first, column->name, *present, text);
      first = false;
    }
    out.text() += first ? "{}" : "}";
    if (Status written = out.end_line(); !written) return written;
  }
  return Done{};
}

// Table 表1's five fields, found as the store finds them, in column order.
Status export_dictionary(const std::string& file, std::u16string_view password,
                         StandardOutput& out) {
  Result<dictionary::DictionaryTable> dictionary =
      dictionary::open_dictionary_table(file, password);
  if (!dictionary) return std::move(dictionary).error();
  std::array<std::size_t, dictionary::kFieldCount> indexes = dictionary->columns;
  std::sort(indexes.begin(), indexes.end());
  std::vector<const jet::ColumnInfo*> columns;
  for (const std::size_t index : indexes) columns.push_back(&dictionary->table.columns()[index]);
  return print_rows(dictionary->table, columns, out);
}

// Every TEXT and MEMO column of the table, in column order.
Status export_table(const std::string& file, std::u16string_view password,
                    std::u16string_view name, StandardOutput& out) {
  Result<jet::Database> database = jet::Database::open(file, password);
  if (!database) return std::move(database).error();
  Result<jet::Table> table = database->table(name);
  if (!table) return std::move(table).error();
  std::vector<const jet::ColumnInfo*> columns;
  for (const jet::ColumnInfo& column : table->columns()) {
    if (column.is_text()) columns.push_back(&column);
  }
  return print_rows(*table, columns, out);
}

Status run_export(const ExportArguments& arguments, StandardOutput& out) {
  Result<std::u16string> password = from_utf8(arguments.password);
  if (!password) {
    return Error{ErrorCode::InvalidInput, "--password: " + password.error().message};
  }
  if (arguments.table.empty()) return export_dictionary(arguments.file, *password, out);
  Result<std::u16string> table = from_utf8(arguments.table);
  if (!table) return Error{ErrorCode::InvalidInput, "--table: " + table.error().message};
  return export_table(arguments.file, *password, *table, out);
}

}  // namespace

void add_export_command(CLI::App& app, int& status) {
  auto arguments = std::make_shared<ExportArguments>();
  CLI::App* command =
      app.add_subcommand("export", "Print a table of a Jet 4 database as JSON Lines.");
  command->add_option("FILE", arguments->file, "the database (.mdb)")->required();
  command->add_option("--password", arguments->password, "the database password");
  command->add_option("--table", arguments->table, "the table to export instead of 表1's fields");
  command->footer(kExportHelp);
  command->callback([arguments, &status] {
    StandardOutput out;
    const Status result = out.finish(run_export(*arguments, out));
    if (!result) {
      std::cerr << "velkaro-dict: " << result.error().message << '\n';
      status = 1;
    }
  });
}

}  // namespace velkaro::tools
