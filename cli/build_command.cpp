// SPDX-License-Identifier: GPL-3.0-or-later
// velkaro-dict build SOURCE OUTPUT.mdb [--password TEXT | --password-file FILE]
//                    [--format tsv|tsv-escaped|tsv-literal|csv] [--encoding NAME] [--allow-empty]
#include <unistd.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "editions/build.h"
#include "texttable/byte_source.h"
#include "cli/commands.h"
#include "texttable/encoding.h"
#include "cli/password_option.h"
#include "texttable/source_table.h"

namespace velkaro::tools {

namespace {

constexpr const char* kFormatHelp = R"help(SOURCE is a regular file holding a text table, or - for standard input (kept
in memory as it is read), TSV or CSV (by --format, else .csv is CSV and any other
name TSV), in UTF-8 unless --encoding names another, or a workbook (.ods,
.xlsx, known by its bytes whatever its name): its first worksheet, read as CSV
(\N is Null); a cell that is not a text (a number, a date, a formula that a
spreadsheet made of a text) is refused by its name, B14, with what to do.
A text table:
  - the first line names the columns: the five fields 字形 形音义 拼音 例 相关典籍,
    each once, in any order (形音義 and 相關典籍, as Big5 spells them, stand for
    形音义 and 相关典籍);
  - then one row a record, in the order the rows are to be stored, with one cell
    per column, separated by a tab (TSV) or a comma (CSV); records end in LF or
    CR LF; blank lines at the end are skipped, a blank line between rows is an
    error;
  - \N as the whole cell is Null, an empty cell is the empty text;
  - TSV as export writes it (its header's names quoted): inside a cell, \\ is
    a backslash, \t a tab, \n a line feed, \r a carriage return; any other
    backslash is an error. A TSV that a spreadsheet saved knows no escapes:
    one in UTF-16 is read literally (as CSV, with tabs), and in any other a
    cell is read as the one reading it has and refused when it would read
    differently with escapes and without (C:\new). --format tsv-escaped or
    tsv-literal says which the file is;
  - CSV: a cell of two or more backslashes and an N loses one backslash (a text
    that is \N is written \\N); nothing else is escaped;
  - a cell that begins with " is quoted, as spreadsheets write it: "" inside is
    one ", and separators and line breaks inside belong to the text;
  - 字形 and 拼音 hold at most 255 UTF-16 code units; a text must not begin
    with U+FEFF (a byte-order mark at the very start of the file is skipped)
    nor hold U+0000 or another control character but tab, line feed and
    carriage return;
  - a table without rows is refused unless --allow-empty.
--encoding: GB18030 (covers GBK and GB2312), Big5, BIG5-HKSCS (Big5 with the
Hong Kong characters), UTF-16 (with its byte-order mark), UTF-16LE, UTF-16BE,
or any other name iconv knows; UTF-8 is the default. A file that is not UTF-8
is refused, naming the encoding it most likely has. GB18030 reads both codes of
the characters that LibreOffice and glibc code differently (U+9FB4 to U+9FBB,
U+FE10 to U+FE19, U+1E3F). With an encoding but UTF-8 and UTF-16 (GB18030 too,
which reads a file saved as Windows-936), a ? beside a Chinese character (or a
字形 of ?) is refused: a spreadsheet writes ? for each character its encoding
lacks (Windows-936 and Big5 lack thousands); save the table as UTF-8 CSV or as
a workbook instead.
OUTPUT becomes a Jet 4 (Access 2000) database with table 表1: 字形 and 拼音 as
TEXT, 形音义, 例 and 相关典籍 as MEMO. OUTPUT is a new name or a regular file
(- is refused: a database is not written to standard output);
an existing one is replaced only when the whole new file is on disk, and keeps
its mode (and its owner and group where you may set them). A symbolic link is
followed: the file it names is replaced, and the link stays. An OUTPUT that is
anything else (a folder, a FIFO, a device, a socket), or that is SOURCE itself
(also through a link or a hard link), is refused. SOURCE is read twice: checked
first, with nothing written, then written (a SOURCE that changes meanwhile is
refused, and nothing is written); a table that would make the database
larger than the 2 GiB a Jet 4 file can hold is refused before anything is
written, and so is a SOURCE of more than 4 GiB (8 GiB in UTF-16), which no
such table needs.
--password sets the database password (at most 20 characters); --password-file
reads it from the first line of a file.
On bad input the tool names "SOURCE: row R" (rows as a spreadsheet numbers
them, the header row 1, and "(line L)" beside when the row begins on another
line) and the reason, exits with status 1, and writes no file. Usage errors
exit with status 2.)help";

// The name that stands for standard input as SOURCE.
constexpr std::string_view kStandardStream = "-";

struct BuildArguments {
  std::string source;
  std::string output;
  PasswordOption password;
  std::string format;    // empty: by SOURCE's extension
  std::string encoding;  // empty: UTF-8
  bool allow_empty = false;
};

Status run_build(const BuildArguments& arguments) {
  if (arguments.output == kStandardStream) {
    return Error{ErrorCode::InvalidInput,
                 "OUTPUT -: a database is not written to standard output (a terminal or a "
                 "pipe); name the file to write (./- for a file named -)"};
  }
  const bool from_standard_input = arguments.source == kStandardStream;
  const std::string source_name = from_standard_input ? "standard input" : arguments.source;
  const std::uint64_t limit = max_source_bytes(arguments.encoding);
  std::optional<KeptStream> stream;
  std::optional<FileBytes> file;
  ByteSource* bytes = nullptr;
  if (from_standard_input) {
    bytes = &stream.emplace(STDIN_FILENO, source_name, limit);
  } else {
    auto opened = FileBytes::open(arguments.source, limit);
    if (!opened) return std::move(opened).error();
    // A failure to examine OUTPUT is left to the writer, which examines the same name.
    if (opened->is_same_file(arguments.output)) {
      return Error{ErrorCode::InvalidInput, arguments.output + ": is the same file as SOURCE " +
                                                arguments.source +
                                                "; write the database elsewhere"};
    }
    bytes = &file.emplace(std::move(*opened));
  }
  auto password = arguments.password.value();
  if (!password) return std::move(password).error();

  SourceOptions source;
  if (arguments.format.empty()) {
    source.format = text_format_of(arguments.source);
  } else if (arguments.format == "csv") {
    source.format = TextFormat::Csv;
  } else {
    source.format = TextFormat::Tsv;
    if (arguments.format == "tsv-escaped") source.escapes = TsvEscapes::Escaped;
    if (arguments.format == "tsv-literal") source.escapes = TsvEscapes::Literal;
  }
  source.encoding = arguments.encoding;
  editions::BuildOptions options;
  options.source = source;
  options.allow_empty = arguments.allow_empty;
  options.empty_advice = "give --allow-empty to build an empty one";
  options.password = std::move(*password);
  return editions::build_edition(*bytes, source_name, options, arguments.output);
}

}  // namespace

void add_build_command(CLI::App& app, int& status) {
  auto arguments = std::make_shared<BuildArguments>();
  CLI::App* build = app.add_subcommand("build", "Build a dictionary file from a text table or a workbook");
  build
      ->add_option("SOURCE", arguments->source,
                   "the text table (.tsv or .csv) or workbook (.ods, .xlsx); - for standard input")
      ->required();
  build->add_option("OUTPUT", arguments->output, "the database to write (.mdb)")->required();
  arguments->password.add_to(*build, "password", "database password of the new file");
  build->add_option("--format", arguments->format,
                    "tsv, tsv-escaped, tsv-literal or csv (else by SOURCE's extension)")
      ->check(CLI::IsMember({"tsv", "tsv-escaped", "tsv-literal", "csv"}));
  build->add_option("--encoding", arguments->encoding, "SOURCE's encoding (UTF-8 by default)")
      ->check([](const std::string& name) {
        return is_known_encoding(name) ? std::string() : "unknown encoding " + name;
      });
  build->add_flag("--allow-empty", arguments->allow_empty,
                  "build from a table without rows (refused otherwise, as a likely mistake)");
  build->footer(kFormatHelp);
  build->callback([arguments, &status] {
    Status result = run_build(*arguments);
    if (!result) status = report_failure(result.error(), 1);
  });
}

}  // namespace velkaro::tools
