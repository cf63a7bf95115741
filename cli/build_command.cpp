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
#include "velkaro_dict_help.h"  // made from docs/velkaro-dict.md

namespace velkaro::tools {

namespace {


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
  build->footer(kBuildHelp);
  build->callback([arguments, &status] {
    Status result = run_build(*arguments);
    if (!result) status = report_failure(result.error(), 1);
  });
}

}  // namespace velkaro::tools
