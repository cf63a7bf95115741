// velkaro-dict build SOURCE OUTPUT.mdb [--password TEXT | --password-file FILE]
//                    [--format tsv|csv] [--encoding NAME]
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

#include "dictionary/dictionary_table.h"
#include "dictionary/jet/writer.h"
#include "tools/velkaro-dict/commands.h"
#include "tools/velkaro-dict/encoding.h"
#include "tools/velkaro-dict/password_option.h"
#include "tools/velkaro-dict/source_table.h"

namespace velkaro::tools {

namespace {

constexpr const char* kFormatHelp = R"(SOURCE is a text table, TSV or CSV (by --format, else .csv is CSV and any
other name TSV), in UTF-8 unless --encoding names another:
  - the first line names the columns: the five fields 字形 形音义 拼音 例 相关典籍,
    each once, in any order;
  - then one row a record, in the order the rows are to be stored, with one cell
    per column, separated by a tab (TSV) or a comma (CSV); records end in LF or
    CR LF; blank lines at the end are skipped;
  - \N as the whole cell is Null, an empty cell is the empty text;
  - TSV: inside a cell, \\ is a backslash, \t a tab, \n a line feed, \r a
    carriage return; any other backslash is an error;
  - CSV: a cell of two or more backslashes and an N loses one backslash (a text
    that is \N is written \\N); nothing else is escaped;
  - a cell that begins with " is quoted, as spreadsheets write it: "" inside is
    one ", and separators and line breaks inside belong to the text;
  - 字形 and 拼音 hold at most 255 UTF-16 code units; a text must not begin
    with U+FEFF (a byte-order mark at the very start of the file is skipped).
--encoding: GB18030 (covers GBK and GB2312), Big5, UTF-16 (with its byte-order
mark), UTF-16LE, UTF-16BE, or any other name iconv knows; UTF-8 is the default.
A file that is not UTF-8 is refused, naming the encoding it most likely has.
OUTPUT becomes a Jet 4 (Access 2000) database with table 表1: 字形 and 拼音 as
TEXT, 形音义, 例 and 相关典籍 as MEMO. An existing OUTPUT is replaced only when
the whole file has been written.
--password sets the database password (at most 20 characters); --password-file
reads it from the first line of a file.
On bad input the tool names SOURCE:LINE and the reason, exits with status 1,
and writes no file. Usage errors exit with status 2.)";

struct BuildArguments {
  std::string source;
  std::string output;
  PasswordOption password;
  std::string format;    // empty: by SOURCE's extension
  std::string encoding;  // empty: UTF-8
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
  SourceOptions source;
  source.format = arguments.format.empty() ? text_format_of(arguments.source)
                                           : *text_format_named(arguments.format);
  source.encoding = arguments.encoding;
  auto rows = read_source_table(*text, arguments.source, source);
  if (!rows) return std::move(rows).error();
  std::string().swap(*text);

  jet::WriteOptions options;
  auto password = arguments.password.value();
  if (!password) return std::move(password).error();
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
  build->add_option("SOURCE", arguments->source, "the text table (.tsv or .csv)")->required();
  build->add_option("OUTPUT", arguments->output, "the database to write (.mdb)")->required();
  arguments->password.add_to(*build, "password", "database password of the new file");
  build->add_option("--format", arguments->format, "tsv or csv (else by SOURCE's extension)")
      ->check(CLI::IsMember({"tsv", "csv"}));
  build->add_option("--encoding", arguments->encoding, "SOURCE's encoding (UTF-8 by default)")
      ->check([](const std::string& name) {
        return is_known_encoding(name) ? std::string() : "unknown encoding " + name;
      });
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
