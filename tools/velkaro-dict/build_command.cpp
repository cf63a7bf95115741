// velkaro-dict build SOURCE.tsv OUTPUT.mdb [--password TEXT]
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

#include "dictionary/dictionary_table.h"
#include "dictionary/jet/utf8.h"
#include "dictionary/jet/writer.h"
#include "tools/velkaro-dict/commands.h"
#include "tools/velkaro-dict/source_table.h"

namespace velkaro::tools {

namespace {

constexpr const char* kFormatHelp = R"(SOURCE is a UTF-8 text table:
  - the first line names the columns, separated by tabs: the five fields
    字形 形音义 拼音 例 相关典籍, each once, in any order;
  - then one row a line, in the order the rows are to be stored, with one cell
    per column, separated by a tab; lines end in LF or CR LF;
  - \N as the whole cell is Null, an empty cell is the empty text;
  - inside a cell, \\ is a backslash, \t a tab, \n a line feed, \r a carriage
    return; any other backslash is an error;
  - 字形 and 拼音 hold at most 255 UTF-16 code units; a text must not begin
    with U+FEFF (a byte-order mark at the very start of the file is skipped).
OUTPUT becomes a Jet 4 (Access 2000) database with table 表1: 字形 and 拼音 as
TEXT, 形音义, 例 and 相关典籍 as MEMO. An existing OUTPUT is replaced only when
the whole file has been written.
--password sets the database password (at most 20 characters).
On bad input the tool names SOURCE:LINE and the reason, exits with status 1,
and writes no file. Usage errors exit with status 2.)";

struct BuildArguments {
  std::string source;
  std::string output;
  std::string password;
};

Result<std::string> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return Error{ErrorCode::FileUnreadable, path + ": cannot open the file"};
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return Error{ErrorCode::FileUnreadable, path + ": cannot read the file"};
  return std::move(text).str();
}

Status run_build(const BuildArguments& arguments) {
  auto text = read_file(arguments.source);
  if (!text) return std::move(text).error();
  auto rows = parse_source_table(*text, arguments.source);
  if (!rows) return std::move(rows).error();

  jet::WriteOptions options;
  auto password = jet::from_utf8(arguments.password);
  if (!password) {
    return Error{ErrorCode::InvalidInput, "--password: " + password.error().message};
  }
  options.password = std::move(*password);
  Status written = jet::write_database_file(arguments.output,
                                            dictionary::dictionary_table_spec(), *rows, options);
  if (!written && written.error().code != ErrorCode::WriteFailed) {
    return Error{written.error().code, arguments.output + ": " + written.error().message};
  }
  return written;
}

}  // namespace

void add_build_command(CLI::App& app, int& status) {
  auto arguments = std::make_shared<BuildArguments>();
  CLI::App* build = app.add_subcommand("build", "Build a dictionary file from a text table.");
  build->add_option("SOURCE", arguments->source, "the text table (.tsv)")->required();
  build->add_option("OUTPUT", arguments->output, "the database to write (.mdb)")->required();
  build->add_option("--password", arguments->password, "database password of the new file");
  build->footer(kFormatHelp);
  build->callback([arguments, &status] {
    Status result = run_build(*arguments);
    if (!result) {
      std::cerr << "velkaro-dict: " << result.error().message << '\n';
      status = 1;
    }
  });
}

}  // namespace velkaro::tools
