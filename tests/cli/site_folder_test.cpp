// SPDX-License-Identifier: GPL-3.0-or-later
// velkaro-dict site, run as a program, on what it may touch: forged markers, a marker that is
// no regular file, what a user puts into the site's folder before and during a run, signals
// and killed runs, two runs at once, a "/" after the folder's name, and recordings that may not
// be published. A run is held at a known point by a stand-in for the font's cutter on the PATH,
// which waits for the test's word: the site of a dictionary with a character outside the Basic
// Multilingual Plane runs it once, when the cache folder holds no piece of its font.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xxhash.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "dictionary/dictionary_table_layout.h"
#include "jet/writer.h"
#include "tests/cli/velkaro_dict.h"

extern char** environ;

namespace velkaro::tools {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// How long a condition may take to come true: reached only by a hang.
constexpr auto kLimit = 120s;

// Polls `condition` until it holds or kLimit has passed; whether it holds.
bool eventually(const std::function<bool()>& condition) {
  const auto end = std::chrono::steady_clock::now() + kLimit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

std::string read(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void put(const fs::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary) << bytes;
}

// Everything under `top`, links not followed: each name → its bytes, a link's target, or "/"
// for a folder.
std::map<std::string, std::string> tree(const fs::path& top) {
  std::map<std::string, std::string> out;
  std::error_code error;
  for (auto entry = fs::recursive_directory_iterator(top, error);
       !error && entry != fs::recursive_directory_iterator(); entry.increment(error)) {
    const std::string name = entry->path().lexically_relative(top).string();
    if (entry->is_symlink()) {
      out[name] = "-> " + fs::read_symlink(entry->path()).string();
    } else if (entry->is_directory()) {
      out[name] = "/";
    } else if (!entry->is_regular_file()) {
      out[name] = "(not a regular file)";  // never opened: a FIFO would wait for a writer
    } else {
      out[name] = read(entry->path());
    }
  }
  return out;
}

// The hash and size the marker records a file's bytes with.
std::string marker_line(const std::string& bytes, const std::string& name) {
  const XXH128_hash_t hash = XXH3_128bits(bytes.data(), bytes.size());
  char digits[33];
  std::snprintf(digits, sizeof digits, "%016llx%016llx", static_cast<unsigned long long>(hash.high64),
                static_cast<unsigned long long>(hash.low64));
  return std::string(digits) + " " + std::to_string(bytes.size()) + " " + name + "\n";
}

// A WAV file (RIFF, 16-bit PCM, mono, 8 kHz) of `samples`, or an AU file of the same.
std::string sound_file(const std::vector<std::int16_t>& samples, bool au = false) {
  const auto little = [](std::uint32_t value, int bytes) {
    std::string out;
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
    return out;
  };
  const auto big = [](std::uint32_t value) {
    std::string out;
    for (int i = 3; i >= 0; --i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
    return out;
  };
  const auto data_size = static_cast<std::uint32_t>(samples.size() * 2);
  std::string out;
  if (au) {
    out = ".snd" + big(24) + big(data_size) + big(3) + big(8000) + big(1);
    for (const std::int16_t sample : samples) {
      out += static_cast<char>((static_cast<std::uint16_t>(sample) >> 8) & 0xFF);
      out += static_cast<char>(static_cast<std::uint16_t>(sample) & 0xFF);
    }
    return out;
  }
  out = "RIFF" + little(36 + data_size, 4) + "WAVEfmt " + little(16, 4) + little(1, 2) +
        little(1, 2) + little(8000, 4) + little(16000, 4) + little(2, 2) + little(16, 2) +
        "data" + little(data_size, 4);
  for (const std::int16_t sample : samples) out += little(static_cast<std::uint16_t>(sample), 2);
  return out;
}

// velkaro-dict started with its standard error in a file, to be read while it runs.
class SiteRun {
 public:
  SiteRun(std::vector<std::string> arguments, const fs::path& errors, const fs::path& program_folder = {})
      : errors_(errors) {
    arguments.insert(arguments.begin(), VELKARO_DICT_PROGRAM);
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
      if (!program_folder.empty() && std::strncmp(*entry, "PATH=", 5) == 0) {
        environment.push_back("PATH=" + program_folder.string() + ":" + (*entry + 5));
      } else {
        environment.emplace_back(*entry);
      }
    }
    std::vector<char*> envp;
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errors.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigfillset(&defaults);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    if (::posix_spawn(&pid_, argv[0], &actions, &attributes, argv.data(), envp.data()) != 0) {
      pid_ = -1;
    }
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
  }
  SiteRun(const SiteRun&) = delete;
  SiteRun& operator=(const SiteRun&) = delete;
  ~SiteRun() {
    if (pid_ > 0 && !status_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }

  pid_t pid() const { return pid_; }
  std::string errors() const { return read(errors_); }

  // How it ended (a wait status), once it has, within kLimit; nothing when it did not.
  std::optional<int> ending() {
    if (!status_) {
      eventually([&] {
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) status_ = status;
        return status_.has_value();
      });
    }
    return status_;
  }
  // Its exit status; -1 when a signal ended it or it did not end.
  int exit_status() {
    const std::optional<int> status = ending();
    return status && WIFEXITED(*status) ? WEXITSTATUS(*status) : -1;
  }

 private:
  fs::path errors_;
  pid_t pid_ = -1;
  std::optional<int> status_;
};

class SiteFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // SIGQUIT's default action leaves no core file of the runs.
    rlimit core{};
    ::getrlimit(RLIMIT_CORE, &core);
    core.rlim_cur = 0;
    ::setrlimit(RLIMIT_CORE, &core);
    const char* temporary = std::getenv("TMPDIR");
    std::string pattern = (fs::path(temporary != nullptr && *temporary != '\0' ? temporary : "/tmp") /
                           "velkaro-site-folder-XXXXXX")
                              .string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr) << std::strerror(errno);
    folder_ = pattern;
    fs::create_directory(folder_ / "beside");  // the site's parent: nothing else goes there
    ::setenv("XDG_CACHE_HOME", cache().c_str(), 1);
    dictionary_ = write_dictionary("plain.mdb", {{u"天", u"一", u"tian1", u"", u""}});
    rare_dictionary_ = write_dictionary("rare.mdb", {{u"天", u"𠀀", u"tian1", u"", u""}});
  }
  void TearDown() override {
    std::error_code error;
    fs::remove_all(folder_, error);
  }

  std::string write_dictionary(const std::string& name,
                               const std::vector<std::vector<jet::Cell>>& rows) const {
    const fs::path file = folder_ / name;
    const Status written =
        jet::write_database_file(file, dictionary::dictionary_table_layout(), rows, {});
    EXPECT_TRUE(written.has_value()) << (written ? "" : written.error().message);
    return file.string();
  }

  const fs::path& folder() const { return folder_; }
  fs::path beside() const { return folder_ / "beside"; }
  fs::path out() const { return beside() / "out"; }

  testing::CommandResult site(const std::string& out_argument,
                              const std::vector<std::string>& more = {}) const {
    std::vector<std::string> arguments = {"site", dictionary_, out_argument};
    arguments.insert(arguments.end(), more.begin(), more.end());
    return run_velkaro_dict(arguments);
  }
  // A site written into out(), which must succeed.
  void write_site() const {
    const testing::CommandResult written = site(out().string());
    ASSERT_EQ(written.exit_status, 0) << written.errors;
  }

  // The names beside the site that are new folders of a run (.velkaro-site-XXXXXX).
  std::vector<std::string> new_folders_beside() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(beside())) {
      const std::string name = entry.path().filename().string();
      if (name.rfind(".velkaro-site-", 0) == 0) names.push_back(name);
    }
    return names;
  }

  // The runs' cache folder (XDG_CACHE_HOME).
  fs::path cache() const { return folder_ / "cache"; }

  // A stand-in for the font's cutter: it writes its pid to `started`, waits for `go` (or for the
  // test's folder to go), then writes its output. Its folder, for the PATH.
  fs::path held_subsetter() const {
    const fs::path bin = folder_ / "bin";
    fs::create_directories(bin);
    const fs::path program = bin / "velkaro-cut-font";
    put(program, "#!/bin/sh\n"
                 "echo $$ > '" + started().string() + ".new' && mv '" + started().string() +
                     ".new' '" + started().string() + "'\n"
                 "i=0\n"
                 "while [ ! -e '" + go().string() + "' ] && [ -d '" + folder_.string() + "' ]; do\n"
                 "  i=$((i + 1)); [ $i -gt 12000 ] && exit 1\n"
                 "  sleep 0.01\n"
                 "done\n"
                 "for a in \"$@\"; do\n"
                 "  case \"$a\" in --output-file=*) printf woff2 > \"${a#--output-file=}\";; esac\n"
                 "done\n");
    fs::permissions(program, fs::perms::owner_all);
    return bin;
  }
  fs::path started() const { return folder_ / "started"; }
  fs::path go() const { return folder_ / "go"; }
  // A run of the rare dictionary's site into out(), held once its new folder is written; the
  // cache is emptied, so that the piece is cut.
  std::unique_ptr<SiteRun> held_run() const {
    fs::remove_all(cache());
    const fs::path bin = held_subsetter();
    auto run = std::make_unique<SiteRun>(std::vector<std::string>{"site", rare_dictionary_, out().string()},
                                     folder_ / "errors", bin);
    EXPECT_TRUE(eventually([&] { return fs::exists(started()); })) << run->errors();
    return run;
  }
  pid_t subsetter_pid() const { return static_cast<pid_t>(std::stol(read(started()))); }

  std::string dictionary_;
  std::string rare_dictionary_;

 private:
  fs::path folder_;
};

TEST_F(SiteFolderTest, AForgedMarkerIsRefusedAndNothingItNamesIsTouched) {
  struct Case {
    std::string name;
    std::string line;  // appended to the marker of a site written before
    std::string message;
  };
  const std::string mine = "mine\n";
  const std::string victim = (folder() / "victim").string();
  const std::vector<Case> cases = {
      {"a name out of the folder", marker_line(mine, "../victim"), "\"../victim\" names no file"},
      {"out through a folder of the site", marker_line(mine, "data/../../../victim"),
       "a part \"..\""},
      {"an absolute path", marker_line(mine, victim), "an absolute path"},
      {"a part \".\"", marker_line(mine, "./index.html"), "a part \".\""},
      {"an empty part", marker_line(mine, "data//x"), "an empty part"},
      {"a carriage return", marker_line(mine, "victim\r"), "a line break"},
      {"a NUL", marker_line(mine, std::string("vic\0tim", 7)), "a NUL"},
      {"through a link the folder holds", marker_line(mine, "link/victim"),
       "link (a symbolic link), which velkaro-dict site did not write"},
      {"no hash", "../victim\n", "not \"HASH SIZE NAME\""},
      {"a line without its end", "../victim", "not complete"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(out());
    write_site();
    put(victim, mine);
    if (c.name == "through a link the folder holds") fs::create_directory_symlink(folder(), out() / "link");
    put(out() / ".velkaro-site", read(out() / ".velkaro-site") + c.line);
    const auto before = tree(beside());

    const testing::CommandResult outcome = site(out().string());
    EXPECT_EQ(outcome.exit_status, 1);
    EXPECT_NE(outcome.errors.find(c.message), std::string::npos) << outcome.errors;
    EXPECT_EQ(read(victim), mine);
    EXPECT_EQ(tree(beside()), before) << "nothing is changed or left beside it";
  }

  // The marker of an earlier velkaro-dict, which recorded no file's content, proves nothing.
  fs::remove_all(out());
  write_site();
  put(out() / ".velkaro-site", "velkaro-dict site\nindex.html\n../victim\n");
  const auto before = tree(beside());
  const testing::CommandResult outcome = site(out().string());
  EXPECT_EQ(outcome.exit_status, 1);
  EXPECT_NE(outcome.errors.find("earlier velkaro-dict site"), std::string::npos) << outcome.errors;
  EXPECT_EQ(read(victim), mine);
  EXPECT_EQ(tree(beside()), before);
}

TEST_F(SiteFolderTest, AMarkerThatIsNoRegularFileIsRefusedAtOnce) {
  struct Case {
    std::string name;
    std::function<void(const fs::path&)> make;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"a FIFO", [](const fs::path& marker) { ASSERT_EQ(::mkfifo(marker.c_str(), 0600), 0); },
       ".velkaro-site is a FIFO, not a marker file"},
      {"a folder", [](const fs::path& marker) { fs::create_directory(marker); },
       ".velkaro-site is a folder, not a marker file"},
      {"a link to a real marker",
       [&](const fs::path& marker) {
         fs::rename(out() / ".velkaro-site", folder() / "marker");
         fs::create_symlink(folder() / "marker", marker);
       },
       ".velkaro-site is a symbolic link"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(out());
    write_site();
    if (c.name != "a link to a real marker") fs::remove(out() / ".velkaro-site");
    c.make(out() / ".velkaro-site");
    const auto before = tree(beside());
    SiteRun run({"site", dictionary_, out().string()}, folder() / "errors");
    EXPECT_EQ(run.exit_status(), 1) << "it ends, and refuses";
    EXPECT_NE(run.errors().find(c.message), std::string::npos) << run.errors();
    EXPECT_EQ(tree(beside()), before);
  }
}

TEST_F(SiteFolderTest, WhatAUserPutIntoTheFolderIsRefusedAndKept) {
  struct Case {
    std::string name;
    std::function<void()> change;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"a file of the user's", [&] { put(out() / "notes.txt", "mine"); },
       "holds notes.txt, which velkaro-dict site did not write"},
      {"a file in a folder of the site", [&] { put(out() / "icons" / "mine.png", "mine"); },
       "holds icons/mine.png, which velkaro-dict site did not write"},
      {"an empty folder of the user's", [&] { fs::create_directory(out() / "mine"); },
       "holds mine (a folder), which velkaro-dict site did not write"},
      {"a file of the site changed, its size kept",
       [&] {
         std::string page = read(out() / "index.html");
         page[0] = page[0] == 'x' ? 'y' : 'x';
         put(out() / "index.html", page);
       },
       "holds index.html, which is not the file velkaro-dict site wrote (changed since)"},
      {"a file of the site replaced by a link",
       [&] {
         put(folder() / "page.html", read(out() / "index.html"));
         fs::remove(out() / "index.html");
         fs::create_symlink(folder() / "page.html", out() / "index.html");
       },
       "holds index.html, which is not the file velkaro-dict site wrote (a symbolic link now)"},
      {"a folder of the site replaced by a link to it elsewhere",
       [&] {
         fs::rename(out() / "icons", folder() / "icons");
         fs::create_directory_symlink(folder() / "icons", out() / "icons");
       },
       "holds icons (a symbolic link), which velkaro-dict site did not write"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(out());
    write_site();
    c.change();
    const auto before = tree(beside());
    const testing::CommandResult outcome = site(out().string());
    EXPECT_EQ(outcome.exit_status, 1);
    EXPECT_NE(outcome.errors.find(c.message), std::string::npos) << outcome.errors;
    EXPECT_EQ(tree(beside()), before);
  }
}

TEST_F(SiteFolderTest, AFileAddedWhileTheSiteIsWrittenIsKeptAndNamed) {
  struct Case {
    bool site_before;
    std::string message;
  };
  for (const Case& c : {Case{false, "holds no site written by velkaro-dict site"},
                        Case{true, "holds notes.txt, which velkaro-dict site did not write"}}) {
    SCOPED_TRACE(c.site_before ? "over a site written before" : "into a folder that was absent");
    fs::remove_all(out());
    fs::remove(started());
    fs::remove(go());
    if (c.site_before) write_site();
    const std::unique_ptr<SiteRun> run = held_run();
    fs::create_directories(out());
    put(out() / "notes.txt", "mine");
    const auto before = tree(out());
    put(go(), "");
    EXPECT_EQ(run->exit_status(), 1) << run->errors();
    EXPECT_NE(run->errors().find(c.message), std::string::npos) << run->errors();
    EXPECT_NE(run->errors().find("(found as the new site was to take its place)"), std::string::npos)
        << run->errors();
    EXPECT_EQ(tree(out()), before) << "the folder as the user left it";
    EXPECT_TRUE(new_folders_beside().empty());
  }
}

TEST_F(SiteFolderTest, ASignalRemovesTheNewFolderAndWhatWritesIntoIt) {
  write_site();
  const auto before = tree(beside());
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGUSR1, SIGUSR2,
                                  SIGALRM, SIGXCPU, SIGPROF, SIGVTALRM}) {
    SCOPED_TRACE(strsignal(signal_number));
    fs::remove(started());
    const std::unique_ptr<SiteRun> run = held_run();
    ASSERT_EQ(new_folders_beside().size(), 1u);
    const pid_t subsetter = subsetter_pid();
    ASSERT_EQ(::kill(run->pid(), signal_number), 0);
    const std::optional<int> ending = run->ending();
    ASSERT_TRUE(ending) << "it ends";
    EXPECT_TRUE(WIFSIGNALED(*ending) && WTERMSIG(*ending) == signal_number) << run->errors();
    ASSERT_TRUE(eventually([&] { return ::kill(subsetter, 0) != 0 && errno == ESRCH; }))
        << "the program writing into the new folder is ended too";
    EXPECT_EQ(tree(beside()), before) << "the site as it was, and nothing beside it";
  }
}

TEST_F(SiteFolderTest, TheNextRunRemovesWhatAKilledRunLeftAndNothingElse) {
  write_site();
  const std::unique_ptr<SiteRun> killed = held_run();
  const std::vector<std::string> left = new_folders_beside();
  ASSERT_EQ(left.size(), 1u);
  const pid_t subsetter = subsetter_pid();
  ::kill(killed->pid(), SIGKILL);
  killed->ending();
  ::kill(subsetter, SIGKILL);
  ASSERT_TRUE(eventually([&] { return ::kill(subsetter, 0) != 0 && errno == ESRCH; }));

  // Beside it, of the same name shape: a folder of the user's, a site a run replaced but did
  // not finish removing, with a file of the user's in it, and a file of the user's.
  const fs::path users = beside() / ".velkaro-site-mine00";
  fs::create_directory(users);
  put(users / "notes.txt", "mine");
  const fs::path replaced = beside() / ".velkaro-site-old000";
  fs::copy(out(), replaced, fs::copy_options::recursive);
  put(replaced / "data" / "kept.txt", "mine");
  put(beside() / ".velkaro-site-file00", "mine");
  const auto out_before = tree(out());

  const testing::CommandResult next = site(out().string());
  EXPECT_EQ(next.exit_status, 0) << next.errors;
  EXPECT_FALSE(fs::exists(beside() / left.front()));
  EXPECT_NE(next.errors.find("removed " + (beside() / left.front()).string()), std::string::npos)
      << next.errors;
  EXPECT_EQ(tree(users), (std::map<std::string, std::string>{{"notes.txt", "mine"}}));
  EXPECT_NE(next.errors.find(users.string() + ": left as it is"), std::string::npos) << next.errors;
  EXPECT_EQ(tree(replaced),
            (std::map<std::string, std::string>{{"data", "/"}, {"data/kept.txt", "mine"}}));
  EXPECT_NE(next.errors.find("data/kept.txt, which velkaro-dict site did not write"),
            std::string::npos)
      << next.errors;
  EXPECT_EQ(read(beside() / ".velkaro-site-file00"), "mine");
  EXPECT_EQ(tree(out()), out_before) << "the same site written again";
}

TEST_F(SiteFolderTest, TwoRunsOnOneFolderOneAfterTheOther) {
  // The lock a run holds, held here: both runs wait for it, then for each other.
  const int lock = ::open(beside().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(lock, 0);
  ASSERT_EQ(::flock(lock, LOCK_EX), 0);
  SiteRun first({"site", dictionary_, out().string()}, folder() / "first");
  SiteRun second({"site", dictionary_, out().string() + "/"}, folder() / "second");
  for (SiteRun* run : {&first, &second}) {
    EXPECT_TRUE(eventually([&] {
      return run->errors().find("waiting for another velkaro-dict site") != std::string::npos;
    })) << run->errors();
  }
  ::close(lock);
  EXPECT_EQ(first.exit_status(), 0) << first.errors();
  EXPECT_EQ(second.exit_status(), 0) << second.errors();
  EXPECT_TRUE(new_folders_beside().empty());
  std::set<std::string> listed;
  std::istringstream marker(read(out() / ".velkaro-site"));
  std::string line;
  std::getline(marker, line);
  while (std::getline(marker, line)) listed.insert(line.substr(line.find(' ', 33) + 1));
  std::set<std::string> on_disk;
  for (const auto& [name, bytes] : tree(out())) {
    if (bytes != "/" && name != ".velkaro-site") on_disk.insert(name);
  }
  EXPECT_EQ(on_disk, listed) << "one complete site";
}

TEST_F(SiteFolderTest, AFolderGivenWithASlashAtTheEndIsThatFolder) {
  for (const std::string end : {"/", "//"}) {
    SCOPED_TRACE(end);
    const testing::CommandResult outcome = site(out().string() + end);
    EXPECT_EQ(outcome.exit_status, 0) << outcome.errors;
    EXPECT_TRUE(fs::is_regular_file(out() / "index.html"));
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(beside())) names.push_back(entry.path().filename());
    EXPECT_EQ(names, std::vector<std::string>{"out"});
  }
  for (const std::string name : {"/.", "/.."}) {
    const testing::CommandResult outcome = site(out().string() + name);
    EXPECT_EQ(outcome.exit_status, 1);
    EXPECT_NE(outcome.errors.find("give the folder by its own name"), std::string::npos)
        << outcome.errors;
  }
}

TEST_F(SiteFolderTest, OnlyRecordingsThatDecodeAsWavAndLieInTheFolderArePublished) {
  const fs::path sound = folder() / "sound";
  fs::create_directories(sound);
  const std::string recording = sound_file({0, 1000, -1000, 0});
  put(sound / "jat6.wav", recording);
  fs::create_symlink("jat6.wav", sound / "jat7.wav");  // a link within the folder
  const std::string secret = sound_file({0, 2000, -2000, 0});
  put(folder() / "secret.wav", secret);
  fs::create_symlink(folder() / "secret.wav", sound / "sing1.wav");
  fs::create_symlink("../secret.wav", sound / "sing2.wav");
  put(sound / "text.wav", "not a recording\n");
  put(sound / "au.wav", sound_file({0, 3000, -3000, 0}, true));
  put(sound / "none.wav", sound_file({}));
  const std::string readings_dictionary = write_dictionary(
      "readings.mdb", {{u"日", u"", u"jat6", u"", u""}, {u"一", u"", u"jat7", u"", u""},
                       {u"升", u"", u"sing1", u"", u""}, {u"声", u"", u"sing2", u"", u""},
                       {u"字", u"", u"text", u"", u""}, {u"音", u"", u"au", u"", u""},
                       {u"无", u"", u"none", u"", u""}});

  const testing::CommandResult outcome = run_velkaro_dict(
      {"site", readings_dictionary, out().string(), "--sound", sound.string()});
  ASSERT_EQ(outcome.exit_status, 0) << outcome.errors;
  struct Left {
    std::string file;
    std::string reason;
  };
  for (const Left& left : {Left{"sing1.wav", "is a symbolic link that leads out of the recordings folder"},
                           Left{"sing2.wav", "is a symbolic link that leads out of the recordings folder"},
                           Left{"text.wav", "cannot be decoded"},
                           Left{"au.wav", "is not a WAV file but AU"},
                           Left{"none.wav", "holds no sound (no samples)"}}) {
    EXPECT_NE(outcome.errors.find((sound / left.file).string() + " is left out: it " + left.reason),
              std::string::npos)
        << left.file << ": " << outcome.errors;
  }
  std::vector<std::string> published;
  for (const auto& [name, bytes] : tree(out())) {
    if (name.rfind("sound/", 0) == 0) published.push_back(bytes);
    EXPECT_EQ(bytes.find(secret), std::string::npos) << name;
  }
  EXPECT_EQ(published, std::vector<std::string>{recording}) << "jat6 and jat7 share one file";
  EXPECT_NE(outcome.output.find("1 recordings"), std::string::npos) << outcome.output;
}

}  // namespace
}  // namespace velkaro::tools
