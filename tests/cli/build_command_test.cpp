// SPDX-License-Identifier: GPL-3.0-or-later
// The built `velkaro-dict build`: exit statuses, messages, the files it leaves, and what
// mdbtools reads from them; and the sample dictionary of the build tree.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "jet/header.h"
#include "tests/jet/mdbtools.h"
#include "tests/jet/reader_fixture.h"
#include "tests/support/scratch_folder.h"
#include "tests/cli/velkaro_dict.h"
#include "tests/texttable/tables_read_whole.h"

namespace velkaro::tools {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::UnorderedElementsAreArray;
using ::testing::Pair;
using ::testing::StartsWith;
using velkaro::testing::CommandResult;
using velkaro::testing::ExportedRows;

namespace fs = std::filesystem;

class BuildCommandTest : public ::testing::Test {
 protected:
  fs::path source(const std::string& text) const {
    const fs::path file = folder_ / "in.tsv";
    std::ofstream(file, std::ios::binary) << text;
    return file;
  }
  static CommandResult build(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "build");
    return run_velkaro_dict(std::move(arguments));
  }
  std::vector<fs::path> files() const {
    return {fs::directory_iterator(folder_), fs::directory_iterator()};
  }

  ScratchFolder scratch_;
  const fs::path folder_ = scratch_.folder();
};

std::vector<std::uint8_t> header_page(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::vector<std::uint8_t> page(4096);
  in.read(reinterpret_cast<char*>(page.data()), static_cast<std::streamsize>(page.size()));
  return page;
}

TEST_F(BuildCommandTest, BuildsATableThatMdbtoolsReadsBack) {
  const fs::path in = source(
      "拼音\t字形\t形音义\t例\t相关典籍\n"
      "jat1\t一\t部首：一#总笔画：1\t\\N\t《康熙字典》\n"
      "\\N\t𠀀\ttab\\there\\nline\\\\end\t\"\"\"quoted\"\", comma\"\t\n");
  const fs::path out = folder_ / "字库.mdb";
  const CommandResult result =
      build({in.string(), out.string(), "--password", "fendaqor", "--format", "tsv-escaped"});
  ASSERT_EQ(result.exit_status, 0) << result.errors;
  EXPECT_EQ(result.errors, "");

  EXPECT_THAT(testing::mdb_tables(out), ElementsAre("表1"));
  EXPECT_THAT(testing::mdb_schema_columns(out, "表1"),
              ElementsAre(Pair("字形", "Text (255)"), Pair("形音义", "Memo/Hyperlink (255)"),
                          Pair("拼音", "Text (255)"), Pair("例", "Memo/Hyperlink (255)"),
                          Pair("相关典籍", "Memo/Hyperlink (255)")));
  const ExportedRows expected = {
      {"一", "部首：一#总笔画：1", "jat1", std::nullopt, "《康熙字典》"},
      {"??", "tab\there\nline\\end", std::nullopt, "\"quoted\", comma", std::nullopt}};
  EXPECT_EQ(testing::mdb_export(out, "表1"), expected);

  auto database = jet::Database::open(out, u"fendaqor");
  ASSERT_TRUE(database) << database.error().message;
  const std::vector<std::vector<jet::Cell>> exact = {
      {u"一", u"部首：一#总笔画：1", u"jat1", std::nullopt, u"《康熙字典》"},
      {u"𠀀", u"tab\there\nline\\end", std::nullopt, u"\"quoted\", comma", u""}};
  auto read = jet::testing::read_all(*database, u"表1");
  ASSERT_TRUE(read) << read.error().message;
  EXPECT_EQ(*read, exact);

  auto header = jet::HeaderPage::read(header_page(out));
  ASSERT_TRUE(header) << header.error().message;
  EXPECT_EQ(header->password, u"fendaqor");
}

TEST_F(BuildCommandTest, WithoutPasswordTheFileHasNone) {
  const fs::path out = folder_ / "out.mdb";
  ASSERT_EQ(build({source("字形\t形音义\t拼音\t例\t相关典籍\n").string(), out.string(),
                   "--allow-empty"})
                .exit_status,
            0);
  auto header = jet::HeaderPage::read(header_page(out));
  ASSERT_TRUE(header) << header.error().message;
  EXPECT_EQ(header->password, u"");
  EXPECT_TRUE(testing::mdb_export(out, "表1").empty());
}

TEST_F(BuildCommandTest, BadInputFailsWithSourceAndLineAndLeavesNoFile) {
  const fs::path in = source(
      "\"字形\"\t\"形音义\"\t\"拼音\"\t\"例\"\t\"相关典籍\"\n一\t\tjat1\t\t\n一\t\\x\tjat1\t\t\n");
  const fs::path out = folder_ / "out.mdb";
  const CommandResult result = build({in.string(), out.string()});
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.errors, "velkaro-dict: " + in.string() +
                               ": row 3: 形音义: unknown escape \\x (known: \\\\ \\t \\n \\r, and "
                               "\\N for Null)\n");
  EXPECT_EQ(result.output, "");
  EXPECT_THAT(files(), ElementsAre(in));
}

TEST_F(BuildCommandTest, AFailedBuildKeepsTheOldFile) {
  const fs::path out = folder_ / "out.mdb";
  std::ofstream(out) << "old";
  const fs::path in = source("字形\t形音义\t拼音\t例\n");
  EXPECT_EQ(build({in.string(), out.string()}).exit_status, 1);
  EXPECT_EQ(ScratchFolder::read(out), "old");
  EXPECT_EQ(files().size(), 2u);
}

// A user's files beside OUTPUT whose names look like the build's temporary files stay as they
// were, after a build that succeeds and after one that fails.
TEST_F(BuildCommandTest, AUsersFilesBesideOutputAreLeftAlone) {
  const std::vector<std::string> users = {".velkaro-settings", ".velkaro-2026.mdb",
                                          ".velkaro-abcd1234", ".velkaro-partial-0123456789abcdef"};
  for (const std::string& name : users) std::ofstream(folder_ / name) << "the user's " << name;
  const fs::path out = folder_ / "out.mdb";
  const fs::path good = folder_ / "good.tsv";
  std::ofstream(good) << "字形\t形音义\t拼音\t例\t相关典籍\n一\t\tjat1\t\t\n";
  const fs::path bad = folder_ / "bad.tsv";
  std::ofstream(bad) << "字形\t形音义\t拼音\t例\n";
  EXPECT_EQ(build({good.string(), out.string()}).exit_status, 0);
  EXPECT_EQ(build({bad.string(), out.string()}).exit_status, 1);
  for (const std::string& name : users) {
    EXPECT_EQ(ScratchFolder::read((folder_ / name).string()), "the user's " + name);
  }
  EXPECT_EQ(files().size(), users.size() + 3);
}

TEST_F(BuildCommandTest, OtherFailuresExitWithOne) {
  const fs::path in = source("字形\t形音义\t拼音\t例\t相关典籍\n一\t\tjat1\t\t\n");
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"missing source", {(folder_ / "none.tsv").string(), (folder_ / "o.mdb").string()},
       "none.tsv: no such file"},
      {"password too long", {in.string(), (folder_ / "o.mdb").string(), "--password",
                             std::string(21, 'p')},
       "o.mdb: the database password has 21 characters; at most 20 are allowed"},
      {"output folder missing", {in.string(), (folder_ / "no" / "o.mdb").string()},
       "no/o.mdb: cannot create a file in its folder"},
      {"standard output as OUTPUT", {in.string(), "-"},
       "OUTPUT -: a database is not written to standard output (a terminal or a pipe); name the "
       "file to write (./- for a file named -)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CommandResult result = build(c.arguments);
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_THAT(result.errors, HasSubstr(c.message));
    EXPECT_TRUE(result.errors.starts_with("velkaro-dict: "));
  }
  EXPECT_THAT(files(), ElementsAre(in));
}

// What is surely a mistake is refused, with no file written: a table without rows (unless
// --allow-empty says so), a control character that other programs cut a text at or drop.
TEST_F(BuildCommandTest, RefusesWhatIsSurelyAMistake) {
  struct Case {
    const char* name;
    std::string text;
    const char* message;
  };
  const Case cases[] = {
      {"only the header", "字形\t形音义\t拼音\t例\t相关典籍\n",
       ": no rows, only the header: the dictionary would be empty (give --allow-empty to build an "
       "empty one)\n"},
      {"only the header and blank lines", "字形\t形音义\t拼音\t例\t相关典籍\n\n\n",
       ": no rows, only the header"},
      {"NUL", std::string("字形\t形音义\t拼音\t例\t相关典籍\n一\tab") + '\0' + "\tjat1\t\t\n",
       ": row 2: 形音义: U+0000 at character 3: a control character, which other programs cut the "
       "text at or drop (only tab, line feed and carriage return may stand in a text)\n"},
      {"U+001F in 拼音", "字形\t形音义\t拼音\t例\t相关典籍\n一\t\tjat1\x1F\t\t\n",
       ": row 2: 拼音: U+001F at character 5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path in = source(c.text);
    const CommandResult result = build({in.string(), (folder_ / "o.mdb").string()});
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_THAT(result.errors, StartsWith("velkaro-dict: " + in.string() + c.message));
    EXPECT_THAT(files(), ElementsAre(in));
  }
}

// `-` as SOURCE is standard input, so that an export can be piped into a build.
TEST_F(BuildCommandTest, StandardInputIsASource) {
  ScratchFolder scratch;
  const std::string old_file =
      scratch.dictionary("old.mdb", {{u"一", u"C:\\new\r\n", u"jat1", std::nullopt, u""}});
  const fs::path out = folder_ / "new.mdb";
  const CommandResult piped = testing::run_command(
      {"/bin/sh", "-c", "\"$0\" export \"$1\" --format csv | \"$0\" build - \"$2\" --format csv",
       VELKARO_DICT_PROGRAM, old_file, out.string()});
  ASSERT_EQ(piped.exit_status, 0) << piped.errors;
  const CommandResult same = run_velkaro_dict({"diff", old_file, out.string()});
  EXPECT_EQ(same.exit_status, 0) << same.output;

  const CommandResult bad = testing::run_command(
      {"/bin/sh", "-c", "printf 'x\\n' | \"$0\" build - \"$1\"", VELKARO_DICT_PROGRAM,
       (folder_ / "bad.mdb").string()});
  EXPECT_EQ(bad.exit_status, 1);
  EXPECT_THAT(bad.errors, StartsWith("velkaro-dict: standard input: row 1: unknown column"));
}

// A source larger than any table that fits in a database is refused at once, and an endless
// standard input ends in a message and status 1, never an abort: at the source's limit, or
// earlier where memory runs out (here a 1 GiB address space).
TEST_F(BuildCommandTest, ASourceTooLargeForADatabaseEndsInAMessage) {
  const fs::path huge = folder_ / "huge.tsv";
  std::ofstream(huge) << "";
  fs::resize_file(huge, (std::uintmax_t{4} << 30) + 1);  // sparse: no disk taken
  const CommandResult refused = build({huge.string(), (folder_ / "huge.mdb").string()});
  EXPECT_EQ(refused.exit_status, 1);
  EXPECT_EQ(refused.errors, "velkaro-dict: " + huge.string() +
                                ": larger than 4294967296 bytes: no table that large fits in "
                                "the 2 GiB a Jet 4 file can hold\n");

  const CommandResult endless = testing::run_command(
      {"/bin/sh", "-c", "ulimit -v 1048576 && exec \"$0\" build - \"$1\" < /dev/zero",
       VELKARO_DICT_PROGRAM, (folder_ / "zero.mdb").string()});
  EXPECT_EQ(endless.exit_status, 1) << endless.errors;
  EXPECT_EQ(endless.errors, "velkaro-dict: out of memory: the command stopped before its end\n");
  EXPECT_EQ(files(), std::vector<fs::path>{huge});
}

TEST_F(BuildCommandTest, UsageErrorsExitWithTwoAndHelpDocumentsTheFormat) {
  const std::string in = source("字形\t形音义\t拼音\t例\t相关典籍\n").string();
  for (const std::vector<std::string>& arguments :
       std::vector<std::vector<std::string>>{{}, {in}, {in, "o.mdb", "extra"}, {"--colour"}}) {
    SCOPED_TRACE(arguments.size());
    EXPECT_EQ(build(arguments).exit_status, 2);
  }
  const CommandResult help = build({"--help"});
  EXPECT_EQ(help.exit_status, 0);
  for (const char* part : {"SOURCE", "OUTPUT", "--password", "字形, 形音义, 拼音, 例 and 相关典籍",
                           "\\N", "\\\\", "\\t", "255", "status 1", "A usage error", "regular file",
                           "symbolic link", "the old one's mode", "hard link"}) {
    EXPECT_THAT(help.output, HasSubstr(part));
  }
}

const std::string kHeader = "字形\t形音义\t拼音\t例\t相关典籍\n";

// The names in `folder`, hidden ones too.
std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

// A database that our reader opens: what `build` writes.
bool is_database(const fs::path& file) { return jet::Database::open(file, u"").has_value(); }

bool make_socket(const fs::path& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.native().size() >= sizeof address.sun_path) return false;
  std::strcpy(address.sun_path, path.c_str());
  const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
  const bool bound = ::bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::close(socket);
  return bound;
}

bool make_fifo(const fs::path& path) { return ::mkfifo(path.c_str(), 0644) == 0; }
bool make_folder(const fs::path& path) { return fs::create_directory(path); }

// What a test puts at a path before the build; false when this system cannot make it.
using Maker = std::function<bool(const fs::path&)>;

// A thing made at SOURCE or OUTPUT, and the start of the message that refuses it.
struct RefusedCase {
  const char* name;
  Maker make;
  const char* message;
};

TEST_F(BuildCommandTest, AnOutputThatIsNotARegularFileIsRefused) {
  const fs::path in = source(kHeader + "一\t\tjat1\t\t\n");
  const std::vector<RefusedCase> cases = {
      {"FIFO", make_fifo, "is a FIFO; only a regular file is replaced"},
      {"UNIX socket", make_socket, "is a socket; only a regular file is replaced"},
      {"folder", make_folder, "is a folder; only a regular file is replaced"},
      // A device node needs root; it stands for /dev/full but lives in the test's folder.
      {"character device",
       [](const fs::path& p) { return ::mknod(p.c_str(), S_IFCHR | 0600, makedev(1, 7)) == 0; },
       "is a character device; only a regular file is replaced"},
      {"link to a FIFO",
       [](const fs::path& p) {
         return make_fifo(p.parent_path() / "fifo") && ::symlink("fifo", p.c_str()) == 0;
       },
       "links to a FIFO ("},
      {"link to itself", [](const fs::path& p) { return ::symlink(p.c_str(), p.c_str()) == 0; },
       "more than 40 symbolic links in a row"},
  };
  for (const RefusedCase& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path folder = folder_ / c.name;
    fs::create_directory(folder);
    const fs::path out = folder / "out.mdb";
    if (!c.make(out)) {
      std::cout << "[ SKIPPED  ] " << c.name << ": cannot be made here\n";
      continue;
    }
    const std::vector<std::string> before = names_in(folder);
    const fs::file_type type = fs::symlink_status(out).type();
    const CommandResult result = build({in.string(), out.string()});
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_THAT(result.errors, StartsWith("velkaro-dict: " + out.string() + ": " + c.message));
    EXPECT_EQ(fs::symlink_status(out).type(), type);
    EXPECT_THAT(names_in(folder), UnorderedElementsAreArray(before));
  }
}

TEST_F(BuildCommandTest, ASourceThatIsNotARegularFileIsRefusedAtOnce) {
  const std::vector<RefusedCase> cases = {
      {"FIFO", make_fifo, "is a FIFO (named pipe), not a regular file"},
      {"folder", make_folder, "is a folder, not a regular file"},
  };
  for (const RefusedCase& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path in = folder_ / c.name;
    ASSERT_TRUE(c.make(in));
    const fs::path out = folder_ / "out.mdb";
    // Without a writer a FIFO would block for ever: `timeout` ends such a run with status 124.
    const CommandResult result = testing::run_command(
        {"timeout", "10", VELKARO_DICT_PROGRAM, "build", in.string(), out.string()});
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.errors, "velkaro-dict: " + in.string() + ": " + c.message + "\n");
    EXPECT_FALSE(fs::exists(fs::symlink_status(out)));
  }
}

TEST_F(BuildCommandTest, AnOutputThatIsTheSourceIsRefused) {
  const std::string table = kHeader + "一\t\tjat1\t\t\n";
  const fs::path in = source(table);
  struct Case {
    const char* name;
    fs::path output;
    Maker make;
  };
  const Maker nothing = [](const fs::path&) { return true; };
  const std::vector<Case> cases = {
      {"the same path", in, nothing},
      {"another path to it", folder_ / "." / "in.tsv", nothing},
      {"a symbolic link to it", folder_ / "link.mdb",
       [](const fs::path& p) { return ::symlink("in.tsv", p.c_str()) == 0; }},
      {"a hard link to it", folder_ / "hard.mdb",
       [&in](const fs::path& p) { return ::link(in.c_str(), p.c_str()) == 0; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(c.make(c.output));
    const std::vector<std::string> before = names_in(folder_);
    const CommandResult result = build({in.string(), c.output.string()});
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.errors, "velkaro-dict: " + c.output.string() + ": is the same file as SOURCE " +
                                 in.string() + "; write the database elsewhere\n");
    EXPECT_EQ(ScratchFolder::read(in), table);
    EXPECT_THAT(names_in(folder_), UnorderedElementsAreArray(before));
  }
}

struct Owner {
  uid_t user;
  gid_t group;
  bool operator==(const Owner&) const = default;
};

TEST_F(BuildCommandTest, AReplacedFileKeepsItsModeAndOwner) {
  const fs::path in = source(kHeader + "一\t\tjat1\t\t\n");
  const Owner own{::geteuid(), ::getegid()};
  const Owner other{12345, 23456};
  struct Case {
    const char* name;
    mode_t mode;
    std::optional<Owner> old_owner;  // the old file's, given by root; else the test's own
    std::optional<Owner> builder;    // who builds, switched to by root; else the test itself
    Owner new_owner;
  };
  const std::vector<Case> cases = {
      {"0600", 0600, {}, {}, own},
      {"read-only 0400", 0400, {}, {}, own},
      {"0640", 0640, {}, {}, own},
      {"0604", 0604, {}, {}, own},
      {"another user's file", 0640, other, {}, other},
      // The builder may not give the file away: it becomes the builder's, with the old mode.
      {"root's file, built by a user", 0644, Owner{0, 0}, other, other},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if ((c.old_owner || c.builder) && own.user != 0) {
      std::cout << "[ SKIPPED  ] " << c.name << ": needs root\n";
      continue;
    }
    const fs::path out = folder_ / "out.mdb";
    std::vector<std::string> command = {VELKARO_DICT_PROGRAM, "build", in.string(), out.string()};
    if (c.builder) {
      const std::vector<std::string> as_builder = {
          "setpriv", "--reuid=" + std::to_string(c.builder->user),
          "--regid=" + std::to_string(c.builder->group), "--clear-groups"};
      std::vector<std::string> probe = as_builder;
      probe.insert(probe.end(), {"test", "-x", VELKARO_DICT_PROGRAM, "-a", "-r", in.string()});
      if (testing::run_command(probe).exit_status != 0) {
        std::cout << "[ SKIPPED  ] " << c.name << ": the program is out of the builder's reach\n";
        continue;
      }
      ASSERT_EQ(::chown(folder_.c_str(), c.builder->user, c.builder->group), 0);
      command.insert(command.begin(), as_builder.begin(), as_builder.end());
    }
    std::ofstream(out) << "old";
    ASSERT_EQ(::chmod(out.c_str(), c.mode), 0);
    if (c.old_owner) {
      ASSERT_EQ(::chown(out.c_str(), c.old_owner->user, c.old_owner->group), 0);
    }
    struct stat old {};
    ASSERT_EQ(::stat(out.c_str(), &old), 0);
    const CommandResult result = testing::run_command(command);
    ASSERT_EQ(result.exit_status, 0) << result.errors;
    struct stat now {};
    ASSERT_EQ(::stat(out.c_str(), &now), 0);
    EXPECT_EQ(now.st_mode & 07777, c.mode);
    EXPECT_EQ((Owner{now.st_uid, now.st_gid}), c.new_owner);
    EXPECT_NE(now.st_ino, old.st_ino) << "a new file, renamed into place";
    EXPECT_TRUE(is_database(out));
    EXPECT_THAT(files(), UnorderedElementsAreArray({in, out}));
    fs::remove(out);
  }
}

TEST_F(BuildCommandTest, ASymbolicLinkIsFollowedAndStays) {
  const fs::path in = source(kHeader + "一\t\tjat1\t\t\n");
  const fs::path sub = folder_ / "sub";
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> links;  // name in folder_, what it holds
    bool file_exists;  // sub/real.mdb, before the build
  };
  const std::vector<Case> cases = {
      {"to a file", {{"link.mdb", "sub/real.mdb"}}, true},
      {"to a new name", {{"link.mdb", "sub/real.mdb"}}, false},
      {"to a link to a file", {{"link.mdb", "second.mdb"}, {"second.mdb", "sub/real.mdb"}}, true},
      {"by its absolute path", {{"link.mdb", (sub / "real.mdb").string()}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::create_directory(sub);
    const fs::path real = sub / "real.mdb";
    if (c.file_exists) {
      std::ofstream(real) << "old";
      fs::permissions(real, fs::perms(0640));
    }
    for (const auto& [name, target] : c.links) fs::create_symlink(target, folder_ / name);

    const CommandResult result = build({in.string(), (folder_ / "link.mdb").string()});
    ASSERT_EQ(result.exit_status, 0) << result.errors;
    for (const auto& [name, target] : c.links) {
      EXPECT_EQ(fs::read_symlink(folder_ / name), target) << name;
    }
    EXPECT_TRUE(is_database(real));
    if (c.file_exists) {
      EXPECT_EQ(fs::status(real).permissions(), fs::perms(0640));
    }
    EXPECT_THAT(names_in(sub), ElementsAre("real.mdb"));
    EXPECT_EQ(names_in(folder_).size(), 2 + c.links.size());
    fs::remove_all(sub);
    for (const auto& link : c.links) fs::remove(folder_ / link.first);
  }
}

TEST_F(BuildCommandTest, AnyNameTheFileSystemAllowsIsWritten) {
  const fs::path in = source(kHeader + "一\t\tjat1\t\t\n");
  std::string characters;
  for (int i = 0; i < 85; ++i) characters += "字";  // 255 bytes of UTF-8
  struct Case {
    const char* name;
    std::string file_name;
    bool allowed;
  };
  const std::vector<Case> cases = {
      {"255 bytes", std::string(251, 'a') + ".mdb", true},
      {"255 bytes of characters", characters, true},
      {"256 bytes", std::string(252, 'a') + ".mdb", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path out = folder_ / c.file_name;
    const CommandResult result = build({in.string(), out.string()});
    if (c.allowed) {
      EXPECT_EQ(result.exit_status, 0) << result.errors;
      EXPECT_TRUE(is_database(out));
      EXPECT_THAT(files(), UnorderedElementsAreArray({in, out}));
      fs::remove(out);
    } else {
      EXPECT_EQ(result.exit_status, 1);
      EXPECT_THAT(result.errors, HasSubstr(std::strerror(ENAMETOOLONG)));
      EXPECT_THAT(files(), ElementsAre(in));
    }
  }
}

// Whether process `pid` has a file open in `folder` that is its temporary file: a name there
// beginning with ".velkaro-", or an unnamed file (O_TMPFILE) made there.
bool writes_in(pid_t pid, const fs::path& folder) {
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
    const fs::path target = fs::read_symlink(entry.path(), error);
    if (error || target.parent_path() != folder) continue;
    const std::string name = target.filename().string();
    if (name.starts_with(".velkaro-") || name.ends_with(" (deleted)")) return true;
  }
  return false;
}

// A build ended while its temporary file exists, by a signal that its handler sees or by one
// none sees: the source is big enough that the build runs for a good part of a second, and the
// test waits for the temporary file to be open. Nothing is left, and OUTPUT is as it was.
TEST_F(BuildCommandTest, ABuildEndedByASignalLeavesNoTemporaryFile) {
  std::string table = kHeader;
  for (int row = 0; row < 100000; ++row) {
    table += "中\t";
    for (int i = 0; i < 20; ++i) table += "note " + std::to_string(row) + " ";
    table += "\tzhong1\t\\N\tsource\n";
  }
  const fs::path in = source(table);
  const fs::path out = folder_ / "out.mdb";
  for (const int signal_number : {SIGTERM, SIGQUIT, SIGUSR1, SIGALRM, SIGKILL}) {
    SCOPED_TRACE(strsignal(signal_number));
    std::ofstream(out) << "old";
    // It prints nothing; its standard output is a full device all the same.
    const int output = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(output, 0);
    StartedVelkaroDict started({"build", in.string(), out.string()}, output);
    ::close(output);
    ASSERT_GT(started.pid(), 0);
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!writes_in(started.pid(), folder_) && !started.has_ended() &&
           std::chrono::steady_clock::now() < give_up) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(writes_in(started.pid(), folder_))
        << "the build ended before its temporary file was seen";
    ::kill(started.pid(), signal_number);
    const StartedVelkaroDict::Ending ending = started.wait();
    EXPECT_EQ(ending.signal, signal_number);
    EXPECT_EQ(ending.errors, "");
    EXPECT_EQ(ScratchFolder::read(out), "old");
    if (signal_number == SIGKILL) {
      // Where the file system has no unnamed files, SIGKILL leaves a name: the next build of
      // the same OUTPUT removes it.
      const fs::path small = folder_ / "small.tsv";
      std::ofstream(small) << kHeader;
      EXPECT_EQ(build({small.string(), out.string(), "--allow-empty"}).exit_status, 0);
      fs::remove(small);
    }
    EXPECT_THAT(files(), UnorderedElementsAreArray({in, out}));
  }
}

// Past the file-size limit (ulimit -f) the build says "File too large" and exits 1, instead of
// ending by SIGXFSZ with no message; nothing is left and OUTPUT is as it was.
TEST_F(BuildCommandTest, ABuildPastTheFileSizeLimitSaysSo) {
  std::string table = kHeader;
  for (int row = 0; row < 2000; ++row) table += "中\t" + std::string(400, 'n') + "\tzhong1\t\t\n";
  const fs::path in = source(table);
  const fs::path out = folder_ / "out.mdb";
  std::ofstream(out) << "old";
  const CommandResult result = testing::run_command(
      {"sh", "-c", "ulimit -f 64 && exec \"$0\" build \"$1\" \"$2\"", VELKARO_DICT_PROGRAM,
       in.string(), out.string()});
  EXPECT_EQ(result.exit_status, 1) << result.errors;
  EXPECT_THAT(result.errors, HasSubstr(std::strerror(EFBIG)));
  EXPECT_THAT(files(), UnorderedElementsAreArray({in, out}));
  EXPECT_EQ(ScratchFolder::read(out), "old");
}

// The rows of the text table the sample dictionary is built from.
Result<std::vector<std::vector<jet::Cell>>> sample_table_rows() {
  return read_source_table(ScratchFolder::read(VELKARO_SAMPLE_TABLE), VELKARO_SAMPLE_TABLE, {});
}

TEST(SampleDictionaryTest, HoldsEveryRowOfItsTableWithTheDefaultPassword) {
  if (std::string_view(VELKARO_SAMPLE_DICTIONARY).empty()) {
    GTEST_SKIP() << "configured without the sample dictionary";
  }
  auto rows = sample_table_rows();
  ASSERT_TRUE(rows) << rows.error().message;
  EXPECT_GT(rows->size(), 20000u);

  const ExportedRows exported = testing::mdb_export(VELKARO_SAMPLE_DICTIONARY, "表1");
  const ExportedRows expected = testing::as_exported(*rows);
  ASSERT_EQ(exported.size(), expected.size());
  for (std::size_t r = 0; r < expected.size(); ++r) {
    ASSERT_EQ(exported[r], expected[r]) << "row " << r + 1;
  }
  // Our reader opens it with the default password and gives every value exactly.
  auto database = jet::Database::open(VELKARO_SAMPLE_DICTIONARY, u"fendaqor");
  ASSERT_TRUE(database) << database.error().message;
  auto read = jet::testing::read_all(*database, u"表1");
  ASSERT_TRUE(read) << read.error().message;
  EXPECT_TRUE(*read == *rows);
  EXPECT_FALSE(jet::Database::open(VELKARO_SAMPLE_DICTIONARY, u"Fendaqor"));
}

TEST(SampleDictionaryTest, NotesBeginWithTheRowsReading) {
  if (std::string_view(VELKARO_SAMPLE_DICTIONARY).empty()) {
    GTEST_SKIP() << "configured without the sample dictionary";
  }
  auto rows = sample_table_rows();
  ASSERT_TRUE(rows) << rows.error().message;
  // The cells in field order: 字形, 形音义, 拼音, 例, 相关典籍.
  for (std::size_t r = 0; r < rows->size(); ++r) {
    const std::vector<jet::Cell>& row = (*rows)[r];
    ASSERT_TRUE(row[1] && row[2]) << "row " << r + 1;
    ASSERT_FALSE(row[2]->empty()) << "row " << r + 1;
    ASSERT_TRUE(row[1]->starts_with(u"粤拼：" + *row[2] + u"#")) << "row " << r + 1;
  }
}

}  // namespace
}  // namespace velkaro::tools
