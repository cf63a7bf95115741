// SPDX-License-Identifier: GPL-3.0-or-later
// velkaro-dict's command-line conventions: --version, unknown commands and options named, an
// empty value written --opt=, --password-file, the bash completion and the manual page.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/scratch_folder.h"
#include "tests/cli/velkaro_dict.h"

namespace velkaro::tools {
namespace {

using jet::Cell;

// Every command of the tool.
const std::vector<std::string> kCommands = {"build",  "export", "lookup", "search",
                                            "verify", "diff",   "site"};

const std::vector<std::vector<Cell>> kRows = {{u"好", u"n", u"hou2", std::nullopt, u"s"}};

TEST(CommandLineTest, VersionIsTheProjectsVersion) {
  const testing::CommandResult result = run_velkaro_dict({"--version"});
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.output, std::string("velkaro-dict ") + VELKARO_VERSION + "\n");
}

TEST(CommandLineTest, UsageErrorsNameWhatIsWrong) {
  struct Case {
    std::vector<std::string> arguments;
    std::string message;
  };
  const Case cases[] = {
      {{"frobnicate"},
       "unknown command \"frobnicate\" (the commands are build, export, lookup, search, verify, "
       "diff, site)"},
      {{}, "a command is required: build, export, lookup, search, verify, diff, site"},
      {{"--colour"}, "--colour"},
      {{"export", "x.mdb", "--colour"}, "--colour"},
      {{"export", "x.mdb", "--password", "a", "--password-file", "f"}, "excludes"},
  };
  for (const Case& c : cases) {
    const testing::CommandResult result = run_velkaro_dict(c.arguments);
    EXPECT_EQ(result.exit_status, 2);
    EXPECT_NE(result.errors.find(c.message), std::string::npos) << result.errors;
    EXPECT_NE(result.errors.find("velkaro-dict --help"), std::string::npos);
  }
}

// help COMMAND prints what COMMAND --help prints; help alone what --help prints.
TEST(CommandLineTest, HelpCommandPrintsThatCommandsHelp) {
  for (const std::string& command : kCommands) {
    SCOPED_TRACE(command);
    const testing::CommandResult help = run_velkaro_dict({"help", command});
    EXPECT_EQ(help.exit_status, 0) << help.errors;
    EXPECT_EQ(help.output, run_velkaro_dict({command, "--help"}).output);
  }
  EXPECT_EQ(run_velkaro_dict({"help"}).output, run_velkaro_dict({"--help"}).output);
  // The program's help lists help COMMAND, gives the spreadsheet round trip's steps in order and
  // names the manual page; a command's help does not repeat them.
  const std::string program = run_velkaro_dict({"help"}).output;
  std::size_t at = 0;
  for (const std::string step :
       {"  help COMMAND ", "1. velkaro-dict export", "--format ods --output", "3. velkaro-dict build",
        "4. velkaro-dict verify", "5. velkaro-dict diff", "Format quoted field as",
        "man velkaro-dict"}) {
    at = program.find(step, at);
    EXPECT_NE(at, std::string::npos) << step;
  }
  EXPECT_EQ(run_velkaro_dict({"help", "diff"}).output.find("man velkaro-dict"), std::string::npos);
  const testing::CommandResult unknown = run_velkaro_dict({"help", "frobnicate"});
  EXPECT_EQ(unknown.exit_status, 2);
  EXPECT_NE(unknown.errors.find("help takes one command: build, export"), std::string::npos);
}

TEST(CommandLineTest, AnEmptyValueWrittenWithAnEqualsSignIsTheEmptyText) {
  ScratchFolder folder;
  const std::string file = folder.dictionary("d.mdb", kRows);
  // --reading= is the empty reading, and --select=-1 stays an option of its own.
  const testing::CommandResult lookup =
      run_velkaro_dict({"lookup", file, "--password=", "--reading=", "--select=-1"});
  EXPECT_EQ(lookup.exit_status, 0) << lookup.errors;
  EXPECT_EQ(lookup.output,
            R"({"Text1":"","Text2":"","Text3":"","Text4":"","Text5":"","List1":[],"List2":[],)"
            R"("prompts":["请输入拼音"]})"
            "\n");
  // After "--" an argument that looks so is left as it is.
  const testing::CommandResult after_end =
      run_velkaro_dict({"lookup", "--reading=hou2", "--", file});
  EXPECT_EQ(after_end.exit_status, 0) << after_end.errors;
}

TEST(CommandLineTest, APasswordFileGivesItsFirstLine) {
  ScratchFolder folder;
  const std::string password_file = folder.file("password", "pässwort\r\nsecond line\n");
  const testing::CommandResult built = run_velkaro_dict(
      {"build", folder.file("in.tsv", "字形\t形音义\t拼音\t例\t相关典籍\n好\tn\thou2\t\\N\ts\n"),
       folder.path("d.mdb"), "--password-file", password_file});
  ASSERT_EQ(built.exit_status, 0) << built.errors;
  const std::string file = folder.path("d.mdb");
  const std::string other = folder.dictionary("other.mdb", kRows, u"pässwort");
  const std::vector<std::vector<std::string>> uses = {
      {"export", file, "--password-file", password_file},
      {"lookup", file, "--password-file", password_file, "--glyph", "好"},
      {"verify", file, "--password-file", password_file},
      {"diff", file, other, "--password-file", password_file, "--new-password-file", password_file},
  };
  for (const std::vector<std::string>& arguments : uses) {
    SCOPED_TRACE(arguments.front());
    const testing::CommandResult result = run_velkaro_dict(arguments);
    EXPECT_EQ(result.exit_status, 0) << result.errors;
  }
  struct Bad {
    std::string file;
    std::string message;
  };
  const Bad bad[] = {
      {folder.path("none"), "--password-file: " + folder.path("none") + ": cannot open the file"},
      {folder.file("empty", ""), "--password-file: " + folder.path("empty") +
                                     ": the file is empty; its first line should hold the "
                                     "password"},
      {folder.file("long", std::string(2000, 'p')),
       "--password-file: " + folder.path("long") +
           ": the first line is longer than 1024 bytes; it should hold only the password"},
      {folder.file("latin1", "p\xE4ss\n"),
       "--password-file " + folder.path("latin1") + ": invalid UTF-8 at byte 2"},
  };
  for (const Bad& b : bad) {
    const testing::CommandResult result =
        run_velkaro_dict({"export", file, "--password-file", b.file});
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.errors, "velkaro-dict: " + b.message + "\n");
  }
  // An empty first line is the empty password.
  EXPECT_EQ(run_velkaro_dict({"export", folder.dictionary("open.mdb", kRows), "--password-file",
                              folder.file("blank", "\n")})
                .exit_status,
            0);
}

// What the bash completion offers for `words` (the last one being completed).
std::set<std::string> completions(const std::vector<std::string>& words) {
  std::string script = "source '" + std::string(VELKARO_DICT_COMPLETION) + "'; COMP_WORDS=(";
  for (const std::string& word : words) script += " '" + word + "'";
  script += "); COMP_CWORD=" + std::to_string(words.size() - 1) +
            "; _velkaro_dict; printf '%s\\n' \"${COMPREPLY[@]}\"";
  const testing::CommandResult result = testing::run_command({"bash", "-c", script});
  EXPECT_EQ(result.exit_status, 0) << result.errors;
  std::set<std::string> offered;
  std::istringstream lines(result.output);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty()) offered.insert(line);
  }
  return offered;
}

// The long options in `text` that `pattern` finds: its last group.
std::set<std::string> options_found(const std::string& text, const std::regex& pattern) {
  std::set<std::string> options;
  for (auto match = std::sregex_iterator(text.begin(), text.end(), pattern);
       match != std::sregex_iterator(); ++match) {
    options.insert((*match)[match->size() - 1]);
  }
  return options;
}

// The long options named in `text`.
std::set<std::string> long_options(const std::string& text) {
  return options_found(text, std::regex(R"((^|[^a-z-])(--[a-z][a-z-]*))"));
}

// The long options that `velkaro-dict COMMAND --help` lists: those that begin an indented line of
// its list of options, with the other names of the same option after a comma (the rules below it
// name options of other commands too).
std::set<std::string> options_in_help(const std::string& command) {
  const std::string help = run_velkaro_dict({command, "--help"}).output;
  std::set<std::string> options;
  const std::regex listed(R"((^|\n) +(-[a-z],)?(--[a-z][a-z-]*(?:,--[a-z][a-z-]*)*))");
  for (const std::string& names : options_found(help, listed)) {
    options.merge(long_options(names));
  }
  return options;
}

TEST(CommandLineTest, BashCompletionOffersEveryCommandAndOption) {
  EXPECT_EQ(completions({"velkaro-dict", ""}),
            (std::set<std::string>{"build", "export", "lookup", "search", "verify", "diff", "site",
                                   "help", "--help", "--version"}));
  EXPECT_EQ(completions({"velkaro-dict", "help", ""}),
            (std::set<std::string>(kCommands.begin(), kCommands.end())));
  EXPECT_EQ(completions({"velkaro-dict", "build", "x", "--encoding", "BIG5-"}),
            (std::set<std::string>{"BIG5-HKSCS"}));
  for (const std::string& command : kCommands) {
    SCOPED_TRACE(command);
    std::set<std::string> in_help = options_in_help(command);
    ASSERT_FALSE(in_help.empty());
    EXPECT_EQ(completions({"velkaro-dict", command, "--"}), in_help);
  }
  EXPECT_EQ(completions({"velkaro-dict", "export", "x.mdb", "--format", ""}),
            (std::set<std::string>{"jsonl", "tsv", "csv", "ods", "xlsx"}));
  EXPECT_EQ(completions({"velkaro-dict", "build", "--format", "=", "c"}),
            (std::set<std::string>{"csv"}));
  EXPECT_EQ(completions({"velkaro-dict", "build", "--encoding", "GB"}),
            (std::set<std::string>{"GB18030"}));
}

// The long options named in `text`, a manual page's source (where "-" is written "\-").
std::set<std::string> options_in_manual(std::string text) {
  for (std::size_t at; (at = text.find("\\-")) != std::string::npos;) text.erase(at, 1);
  return long_options(text);
}

TEST(CommandLineTest, TheManualPageDescribesEveryCommandAndOption) {
  const std::string page = ScratchFolder::read(VELKARO_DICT_MANUAL_PAGE);
  ASSERT_FALSE(page.empty());
  std::set<std::string> every_option = {"--help", "--version"};
  for (const std::string& command : kCommands) {
    SCOPED_TRACE(command);
    // The command's section: from its heading to the next one.
    const std::size_t start = page.find("\n.SS " + command + "\n");
    ASSERT_NE(start, std::string::npos) << "no section";
    const std::size_t end = page.find("\n.S", start + 1);
    const std::set<std::string> in_section = options_in_manual(page.substr(start, end - start));
    for (const std::string& option : options_in_help(command)) {
      every_option.insert(option);
      if (option != "--help") {
        EXPECT_TRUE(in_section.contains(option)) << option;
      }
    }
  }
  // And no option that the tool does not have.
  EXPECT_EQ(options_in_manual(page), every_option);
}

}  // namespace
}  // namespace velkaro::tools
