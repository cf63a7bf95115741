// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up on small program folders: a file that cannot be used is named in a message box that
// says in Chinese what is wrong and what to do, then the English detail, never the password, and
// no window is left; good files give the empty window.

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

#include "dictionary/dictionary_table_layout.h"
#include "app/application.h"
#include "app/messages.h"
#include "program_files/settings.h"
#include "app/startup.h"
#include "jet/writer.h"
#include "tests/app/qt_support.h"
#include "tests/app/shown_form.h"

namespace velkaro::app {
namespace {

using testing::close_boxes_during;
using testing::SeenBox;

// The main window is recognised by its object name. A window that exists but is hidden does not
// count.
bool any_main_window_visible() {
  for (const QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->objectName() == QStringLiteral("Form1") && widget->isVisible()) return true;
  }
  return false;
}

// What one start-up left behind: its result and the message boxes shown on the way. A test that
// uses the window keeps its Outcome alive meanwhile.
struct Outcome {
  Result<Started> started;
  std::vector<SeenBox> boxes;
};

// Starts on `folder`, with the user's folders that `environment` names (none by default).
Outcome start_in(const std::filesystem::path& folder,
                 const Environment& environment = testing::no_user_folders) {
  // The result is produced inside the callback, so an optional holds its place until then.
  std::optional<Result<Started>> started;
  // Opening and starting both run inside the watcher, because a modal box with nobody to close it
  // would stop the test.
  std::vector<SeenBox> boxes = close_boxes_during(
      [&] { started.emplace(start(begin_opening(folder, environment))); });
  return Outcome{std::move(*started), std::move(boxes)};
}

// program_folder/data/字库.mdb with one row, protected by `password`.
void write_dictionary(const std::filesystem::path& program_folder, const std::u16string& password) {
  const jet::TableLayout table = dictionary::dictionary_table_layout();
  const std::vector<std::vector<jet::Cell>> rows = {{u"音", u"声也", u"yin1", u"乡音", u"说文"}};
  std::filesystem::create_directories(program_folder / "data");
  const Status written = jet::write_database_file(dictionary::dictionary_path(program_folder),
                                                  table, rows, {password});
  ASSERT_TRUE(written) << written.error().message;
}

void write_settings(const std::filesystem::path& program_folder, const std::string& contents) {
  std::ofstream(settings_path(program_folder), std::ios::binary) << contents;
}

// program_folder/data/字库.mdb as the writer makes it for `table` (one row, password richtig7),
// then changed by `change`.
void write_changed_dictionary(const std::filesystem::path& program_folder,
                              const jet::TableLayout& table,
                              const std::function<void(std::vector<std::uint8_t>&)>& change) {
  const std::vector<jet::Cell> row(table.columns.size(), jet::Cell(u"音"));
  Result<std::vector<std::uint8_t>> bytes = jet::write_database(table, {row}, {u"richtig7"});
  ASSERT_TRUE(bytes) << bytes.error().message;
  change(*bytes);
  std::filesystem::create_directories(program_folder / "data");
  std::ofstream(dictionary::dictionary_path(program_folder), std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes->data()), static_cast<std::streamsize>(bytes->size()));
}

jet::TableLayout dictionary_without(std::u16string_view field) {
  jet::TableLayout table = dictionary::dictionary_table_layout();
  std::erase_if(table.columns, [field](const jet::ColumnLayout& column) { return column.name == field; });
  return table;
}

// Each kind of dictionary file that does not open, as the reader reports it today, and the words
// of the Chinese advice that say what is wrong and what to do.
TEST(StartupTest, OpenFailureSaysInChineseWhatIsWrongButNeverThePassword) {
  const auto unchanged = [](std::vector<std::uint8_t>&) {};
  // Every file but one is written with the password of velkaro.ini, richtig7.
  const struct {
    const char* name;
    std::function<void(const std::filesystem::path&)> make;  // the program folder's files
    ErrorCode code;
    QStringList advice;
  } cases[] = {
      {"missing file", [](const std::filesystem::path&) {}, ErrorCode::FileMissing,
       {QStringLiteral("找不到词典文件"), QStringLiteral("mkdir -p ")}},
      {"folder",
       [](const std::filesystem::path& folder) {
         std::filesystem::create_directories(dictionary::dictionary_path(folder));
       },
       ErrorCode::IsFolder, {QStringLiteral("这里是一个文件夹，不是词典文件")}},
      {"FIFO",
       [](const std::filesystem::path& folder) {
         std::filesystem::create_directories(folder / "data");
         ASSERT_EQ(::mkfifo(dictionary::dictionary_path(folder).c_str(), 0600), 0);
       },
       ErrorCode::NotRegularFile, {QStringLiteral("这不是普通文件")}},
      {"not a Jet file",
       [](const std::filesystem::path& folder) {
         std::filesystem::create_directories(folder / "data");
         std::ofstream(dictionary::dictionary_path(folder)) << std::string(8192, 'x');
       },
       ErrorCode::NotADatabase, {QStringLiteral("不是 Access 数据库文件")}},
      {"Jet 3",
       [](const std::filesystem::path& folder) {
         write_changed_dictionary(folder, dictionary::dictionary_table_layout(),
                                  [](std::vector<std::uint8_t>& bytes) { bytes[0x14] = 0; });
       },
       ErrorCode::UnsupportedVersion, {QStringLiteral("Jet 3"), QStringLiteral("另存为")}},
      {"damaged",
       [](const std::filesystem::path& folder) {
         write_changed_dictionary(folder, dictionary::dictionary_table_layout(),
                                  [](std::vector<std::uint8_t>& bytes) { bytes.resize(bytes.size() - 100); });
       },
       ErrorCode::Damaged, {QStringLiteral("已损坏"), QStringLiteral("完好的词典文件")}},
      {"wrong password", [](const std::filesystem::path& folder) { write_dictionary(folder, u"anders3"); },
       ErrorCode::WrongPassword, {QStringLiteral("密码不正确"), QStringLiteral("第 2 行")}},
      {"no 表1",
       [&](const std::filesystem::path& folder) {
         jet::TableLayout table = dictionary::dictionary_table_layout();
         table.name = u"表2";
         write_changed_dictionary(folder, table, unchanged);
       },
       ErrorCode::TableMissing, {QStringLiteral("没有数据表“表1”")}},
      {"no field 例",
       [&](const std::filesystem::path& folder) {
         write_changed_dictionary(folder, dictionary_without(u"例"), unchanged);
       },
       ErrorCode::FieldMissing, {QStringLiteral("缺少必需的字段"), QStringLiteral("相关典籍")}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir directory;
    const std::filesystem::path folder = to_path(directory.path());
    c.make(folder);
    write_settings(folder, "[dictionary]\npassword = richtig7\n");

    const Outcome failure = start_in(folder);
    ASSERT_FALSE(failure.started);
    EXPECT_EQ(failure.started.error().code, c.code) << failure.started.error().message;
    ASSERT_EQ(failure.boxes.size(), 1u);
    const SeenBox& box = failure.boxes[0];
    EXPECT_EQ(box.icon, QMessageBox::Critical);
    const QString file = directory.path() + QStringLiteral("/data/字库.mdb");
    EXPECT_TRUE(box.text.startsWith(QStringLiteral("无法打开词典文件：\n") + file + u'\n')) << box.text;
    for (const QString& part : c.advice) EXPECT_TRUE(box.text.contains(part)) << box.text;
    EXPECT_TRUE(box.text.contains(QStringLiteral("\n\n") +
                                  QString::fromStdString(failure.started.error().message)))
        << "the English detail after an empty line: " << box.text;
    EXPECT_EQ(box.buttons, QStringList{QStringLiteral("确定")});
    const QString shown = box.title + box.text;
    EXPECT_FALSE(shown.contains(QStringLiteral("anders3")) || shown.contains(QStringLiteral("richtig7")))
        << shown;
    EXPECT_FALSE(any_main_window_visible());
  }
}

TEST(StartupTest, WrongPasswordPointsOnlyAtASettingsFileThatExists) {
  const struct {
    const char* name;
    std::optional<std::string> settings;  // nullopt: no velkaro.ini
    QStringList says;
    QStringList never;
  } cases[] = {
      {"no settings file", std::nullopt,
       {QStringLiteral("没有设置文件"), QStringLiteral("默认密码"),
        QStringLiteral("新建你自己的设置文件 %1/velkaro.ini"),
        QStringLiteral("printf '[dictionary]\\npassword = \"%s\"\\n' '词典文件的密码' > %1/velkaro.ini"),
        QStringLiteral("there is no")},
       {QStringLiteral("第")}},
      {"no password in it", "[update]\npage = https://velkaro.org/download/\n",
       {QStringLiteral("velkaro.ini 中没有 password"), QStringLiteral("默认密码"),
        QStringLiteral("sets none")},
       {QStringLiteral("新建")}},
      {"password on line 3", "; mine\n[dictionary]\npassword = falsch9\n",
       {QStringLiteral("velkaro.ini 第 3 行"), QStringLiteral("line 3")},
       {QStringLiteral("默认密码"), QStringLiteral("新建")}},
      {"empty password", "[dictionary]\npassword =\n",
       {QStringLiteral("第 2 行的 password 是空的"), QStringLiteral("none was given")},
       {QStringLiteral("默认密码")}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir directory;
    const std::filesystem::path folder = to_path(directory.path());
    write_dictionary(folder, u"richtig7");
    if (c.settings) write_settings(folder, *c.settings);

    const Outcome failure = start_in(folder);
    ASSERT_FALSE(failure.started);
    EXPECT_EQ(failure.started.error().code, ErrorCode::WrongPassword);
    ASSERT_EQ(failure.boxes.size(), 1u);
    const QString& text = failure.boxes[0].text;
    for (const QString& part : c.says) {
      EXPECT_TRUE(text.contains(part.contains(u'%') ? part.arg(directory.path()) : part)) << text;
    }
    for (const QString& part : c.never) EXPECT_FALSE(text.contains(part)) << text;
    EXPECT_FALSE(text.contains(QStringLiteral("falsch9")) || text.contains(QStringLiteral("fendaqor")))
        << text;
    EXPECT_EQ(std::filesystem::exists(settings_path(folder)), c.settings.has_value())
        << "start-up writes no settings file";
  }
}

TEST(StartupTest, OpensWithThePasswordFromTheSettingsAndShowsTheEmptyWindow) {
  QTemporaryDir directory;
  const std::filesystem::path folder = to_path(directory.path());
  write_dictionary(folder, u"eigenes");
  write_settings(folder, "[dictionary]\npassword = eigenes\n");

  Outcome outcome = start_in(folder);
  ASSERT_TRUE(outcome.started) << outcome.started.error().message;
  EXPECT_TRUE(outcome.boxes.empty());
  MainWindow& window = *outcome.started->window;
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  EXPECT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("Command1"));
  EXPECT_EQ(testing::ShownForm(window).text(lookup::TextBox::Text3), u"");
  EXPECT_EQ(QString::fromStdU16String(outcome.started->settings.update_page),
            QStringLiteral("https://velkaro.org/download/"));

  // The store is bound: the glyph lookup finds the one row.
  testing::ShownForm(window).set_text(lookup::TextBox::Text1, u"音");
  window.findChild<QPushButton*>(QStringLiteral("Command1"))->click();
  EXPECT_EQ(testing::ShownForm(window).text(lookup::TextBox::Text3), u"声也");
}

TEST(StartupTest, MalformedSettingsFileIsNamedBeforeTheDictionaryIsOpened) {
  QTemporaryDir folder;
  // No dictionary is written here. A start that opened the dictionary first would report a missing
  // file, so the error code below shows the order. The second line has no "=", which makes it
  // malformed.
  write_settings(to_path(folder.path()), "[dictionary]\ngeheim\n");
  const Outcome failure = start_in(to_path(folder.path()));
  ASSERT_FALSE(failure.started);
  EXPECT_EQ(failure.started.error().code, ErrorCode::InvalidInput);
  ASSERT_EQ(failure.boxes.size(), 1u);
  const SeenBox& box = failure.boxes[0];
  // The box starts with a heading, then the path on a line of its own, then the advice beginning
  // with the faulty line's number.
  EXPECT_TRUE(box.text.startsWith(QStringLiteral("设置文件有误：\n") + folder.path() +
                                  QStringLiteral("/velkaro.ini\n第 2 行")))
      << box.text;
  EXPECT_TRUE(box.text.contains(QStringLiteral("velkaro.ini\": line 2"))) << box.text;
  EXPECT_FALSE(box.text.contains(QStringLiteral("geheim"))) << box.text;
  EXPECT_FALSE(any_main_window_visible());
}

TEST(StartupTest, SettingsFileThatIsAFifoIsRefusedWithoutWaiting) {
  QTemporaryDir folder;
  const std::filesystem::path program_folder = to_path(folder.path());
  // The dictionary would open without a settings file, so only the FIFO can stop this start.
  write_dictionary(program_folder, u"fendaqor");
  testing::make_fifo(settings_path(program_folder));
  std::optional<Outcome> failure;
  // The whole start runs under the helper, message box included. Even if it had waited, the
  // helper's writer frees it, so failure is expected to be filled when the lines below read it.
  EXPECT_TRUE(testing::returns_without_a_writer(settings_path(program_folder),
                                                [&] { failure.emplace(start_in(program_folder)); }));
  ASSERT_FALSE(failure->started);
  // The file's own error code comes through here, whereas a settings file with a malformed line
  // gives InvalidInput.
  EXPECT_EQ(failure->started.error().code, ErrorCode::NotRegularFile);
  ASSERT_EQ(failure->boxes.size(), 1u);
  EXPECT_TRUE(failure->boxes[0].text.contains(folder.path() + QStringLiteral("/velkaro.ini")));
  EXPECT_FALSE(any_main_window_visible());
}

// The user's own files (under HOME, as the XDG defaults put them) come before the program
// folder's, and every message names the file that was read, a link by where it leads, with the
// command that puts the user's own file first where the file is not theirs.
TEST(StartupTest, TheUsersOwnFilesComeFirstAndMessagesNameTheFileRead) {
  namespace fs = std::filesystem;
  const auto damaged = [](const fs::path& program_folder) {
    write_changed_dictionary(program_folder, dictionary::dictionary_table_layout(),
                             [](std::vector<std::uint8_t>& bytes) { bytes.resize(bytes.size() - 100); });
  };
  // %h stands for HOME, %p for the program folder.
  const struct {
    const char* name;
    std::function<void(const fs::path& program, const fs::path& data, const fs::path& config)> make;
    std::optional<std::u16string> opens;  // the notes of 音 in the dictionary opened
    QString names;                        // else: the file the message names
    QStringList says;
  } cases[] = {
      {"the user's dictionary and settings",
       [](const fs::path& program, const fs::path& data, const fs::path& config) {
         write_dictionary(program, u"fendaqor");
         write_dictionary(data.parent_path(), u"mine7");
         fs::rename(data.parent_path() / "data" / u8"字库.mdb", data / u8"字库.mdb");
         std::ofstream(config / "velkaro.ini") << "[dictionary]\npassword = mine7\n";
       },
       u"声也", {}, {}},
      {"a user with none of their own", [](const fs::path& program, const fs::path&, const fs::path&) {
         write_dictionary(program, u"fendaqor");
       }, u"声也", {}, {}},
      {"the user's dictionary damaged",
       [&](const fs::path& program, const fs::path& data, const fs::path&) {
         write_dictionary(program, u"fendaqor");
         damaged(data.parent_path());
         fs::rename(data.parent_path() / "data" / u8"字库.mdb", data / u8"字库.mdb");
       },
       std::nullopt, QStringLiteral("%h/.local/share/velkaro/字库.mdb"), {QStringLiteral("已损坏")}},
      {"the program's dictionary damaged",
       [&](const fs::path& program, const fs::path&, const fs::path&) { damaged(program); },
       std::nullopt, QStringLiteral("%p/data/字库.mdb"),
       {QStringLiteral("mkdir -p %h/.local/share/velkaro && cp 你的词典文件.mdb "
                       "%h/.local/share/velkaro/字库.mdb")}},
      {"no dictionary anywhere", [](const fs::path&, const fs::path&, const fs::path&) {},
       std::nullopt, QStringLiteral("%h/.local/share/velkaro/字库.mdb"),
       {QStringLiteral("  %h/.local/share/velkaro/字库.mdb\n  %p/data/字库.mdb\n"),
        QStringLiteral("mkdir -p %h/.local/share/velkaro && cp")}},
      {"the program's settings, a link into etc/, broken",
       [](const fs::path& program, const fs::path&, const fs::path&) {
         write_dictionary(program, u"fendaqor");
         fs::create_directories(program / "etc");
         std::ofstream(program / "etc" / "velkaro.ini") << "[dictionary]\nwhat\n";
         fs::create_symlink(program / "etc" / "velkaro.ini", settings_path(program));
       },
       std::nullopt, QStringLiteral("%p/etc/velkaro.ini"),
       {QStringLiteral("第 2 行"), QStringLiteral("新建你自己的设置文件 %h/.config/velkaro/velkaro.ini")}},
      {"the program's settings without the password",
       [](const fs::path& program, const fs::path&, const fs::path&) {
         write_dictionary(program, u"other8");
         std::ofstream(settings_path(program)) << "[update]\n";
       },
       std::nullopt, QStringLiteral("%p/data/字库.mdb"),
       {QStringLiteral("设置文件 %p/velkaro.ini 中没有 password"),
        QStringLiteral("新建你自己的设置文件 %h/.config/velkaro/velkaro.ini")}},
      {"the user's settings unreadable",
       [](const fs::path& program, const fs::path&, const fs::path& config) {
         write_dictionary(program, u"fendaqor");
         fs::create_directory(config / "velkaro.ini");
       },
       std::nullopt, QStringLiteral("%h/.config/velkaro/velkaro.ini"),
       {QStringLiteral("这里是一个文件夹，不是设置文件")}},
      {"the user's settings, a link that leads nowhere",
       [](const fs::path& program, const fs::path&, const fs::path& config) {
         write_dictionary(program, u"fendaqor");
         std::ofstream(settings_path(program)) << "[dictionary]\npassword = fendaqor\n";
         fs::create_symlink(config.parent_path().parent_path() / "gone.ini", config / "velkaro.ini");
       },
       std::nullopt, QStringLiteral("%h/.config/velkaro/velkaro.ini"),
       {QStringLiteral("符号链接，指向 %h/gone.ini，但那里没有文件"),
        QStringLiteral("cp --remove-destination 你的设置文件.ini %h/.config/velkaro/velkaro.ini")}},
      {"the user's dictionary, a link that leads nowhere",
       [](const fs::path& program, const fs::path& data, const fs::path&) {
         write_dictionary(program, u"fendaqor");
         fs::create_symlink("../../../gone.mdb", data / u8"字库.mdb");
       },
       std::nullopt, QStringLiteral("%h/.local/share/velkaro/字库.mdb"),
       {QStringLiteral("符号链接，指向 %h/.local/share/velkaro/../../../gone.mdb"),
        QStringLiteral("cp --remove-destination 你的词典文件.mdb %h/.local/share/velkaro/字库.mdb")}},
      {"the user's dictionary, the machine's settings, a wrong password",
       [](const fs::path& program, const fs::path& data, const fs::path&) {
         write_dictionary(program, u"fendaqor");
         std::ofstream(settings_path(program)) << "[dictionary]\npassword = fendaqor\n";
         write_dictionary(data.parent_path(), u"mine7");
         fs::rename(data.parent_path() / "data" / u8"字库.mdb", data / u8"字库.mdb");
       },
       std::nullopt, QStringLiteral("%h/.local/share/velkaro/字库.mdb"),
       {QStringLiteral("请把它的密码写在你自己的设置文件 %h/.config/velkaro/velkaro.ini 中"),
        QStringLiteral("\nmkdir -p %h/.config/velkaro && cp %p/velkaro.ini %h/.config/velkaro/velkaro.ini\n"),
        QStringLiteral("其次（需要管理员权限）：数据库密码不正确：设置文件 %p/velkaro.ini 第 2 行")}},
      {"the user's dictionary gone, their settings with its password",
       [](const fs::path& program, const fs::path&, const fs::path& config) {
         write_dictionary(program, u"fendaqor");
         std::ofstream(config / "velkaro.ini") << "[dictionary]\npassword = mine7\n";
       },
       std::nullopt, QStringLiteral("%p/data/字库.mdb"),
       {QStringLiteral("你自己的词典文件 %h/.local/share/velkaro/字库.mdb 不在了"),
        QStringLiteral("\nmkdir -p %h/.local/share/velkaro && cp 你的词典文件.mdb %h/.local/share/velkaro/字库.mdb"),
        QStringLiteral("请删除 %h/.config/velkaro/velkaro.ini 第 2 行，程序就用默认密码")}},
      {"the user's dictionary gone, and the machine has settings",
       [](const fs::path& program, const fs::path&, const fs::path& config) {
         write_dictionary(program, u"fendaqor");
         std::ofstream(settings_path(program)) << "[dictionary]\npassword = fendaqor\n";
         std::ofstream(config / "velkaro.ini") << "[dictionary]\npassword = mine7\n";
       },
       std::nullopt, QStringLiteral("%p/data/字库.mdb"),
       {QStringLiteral("你自己的词典文件 %h/.local/share/velkaro/字库.mdb 不在了"),
        QStringLiteral("程序就改用 %p/velkaro.ini 中的设置和密码：\nrm %h/.config/velkaro/velkaro.ini")}},
      {"a password cut at an unquoted ;",
       [](const fs::path& program, const fs::path& data, const fs::path& config) {
         write_dictionary(program, u"fendaqor");
         write_dictionary(data.parent_path(), u"ab;cd");
         fs::rename(data.parent_path() / "data" / u8"字库.mdb", data / u8"字库.mdb");
         std::ofstream(config / "velkaro.ini") << "[dictionary]\npassword = ab;cd\n";
       },
       std::nullopt, QStringLiteral("%h/.local/share/velkaro/字库.mdb"),
       {QStringLiteral("第 2 行的值没有写在双引号中"), QStringLiteral("密码只读到 ; 之前"),
        QStringLiteral("password = \"abc;def\"")}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir directory;
    const fs::path root = to_path(directory.path());
    const fs::path program = root / "program";
    const fs::path home = root / "home";
    const fs::path data = home / ".local/share/velkaro";
    const fs::path config = home / ".config/velkaro";
    fs::create_directories(program);
    fs::create_directories(data);
    fs::create_directories(config);
    c.make(program, data, config);
    const auto fill = [&](QString text) {
      return text.replace(QStringLiteral("%h"), display_path(home))
          .replace(QStringLiteral("%p"), display_path(program));
    };

    Outcome outcome = start_in(program, testing::environment_of({{"HOME", home.string()}}));
    if (c.opens) {
      ASSERT_TRUE(outcome.started) << outcome.started.error().message;
      testing::ShownForm window(*outcome.started->window);
      window.set_text(lookup::TextBox::Text1, u"音");
      outcome.started->window->findChild<QPushButton*>(QStringLiteral("Command1"))->click();
      EXPECT_EQ(window.text(lookup::TextBox::Text3), *c.opens);
      continue;
    }
    ASSERT_FALSE(outcome.started);
    ASSERT_EQ(outcome.boxes.size(), 1u);
    const QString& text = outcome.boxes[0].text;
    EXPECT_EQ(text.section(u'\n', 1, 1), fill(c.names)) << text;
    for (const QString& part : c.says) EXPECT_TRUE(text.contains(fill(part))) << text;
  }
}

// The commands a message gives for the user's dictionary that is a link leading nowhere work
// as given: the first puts the user's dictionary in the link's place, and it then opens.
TEST(StartupTest, TheCommandGivenForALinkThatLeadsNowhereWorks) {
  namespace fs = std::filesystem;
  QTemporaryDir directory;
  const fs::path root = to_path(directory.path());
  const fs::path home = root / "home";
  const fs::path data = home / ".local/share/velkaro";
  fs::create_directories(root / "program");
  fs::create_directories(data);
  write_dictionary(root / "program", u"fendaqor");
  write_dictionary(root / "mine", u"fendaqor");
  fs::create_symlink(root / "gone.mdb", data / u8"字库.mdb");
  const Environment environment = testing::environment_of({{"HOME", home.string()}});

  const Outcome failure = start_in(root / "program", environment);
  ASSERT_FALSE(failure.started);
  ASSERT_EQ(failure.boxes.size(), 1u);
  QString command;
  for (const QString& line : failure.boxes[0].text.split(u'\n')) {
    if (line.startsWith(QStringLiteral("cp --remove-destination "))) command = line;
  }
  ASSERT_FALSE(command.isEmpty()) << failure.boxes[0].text;
  command.replace(QStringLiteral("你的词典文件.mdb"),
                  shell_word(dictionary::dictionary_path(root / "mine")));
  QProcess shell;
  shell.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command});
  ASSERT_TRUE(shell.waitForFinished(30'000));
  ASSERT_EQ(shell.exitCode(), 0) << command << ": " << shell.readAllStandardError().toStdString();

  Outcome opened = start_in(root / "program", environment);
  ASSERT_TRUE(opened.started) << opened.started.error().message;
  EXPECT_FALSE(fs::is_symlink(data / u8"字库.mdb"));
}

TEST(StartupTest, XdgFoldersThatAreSetAndAbsoluteComeBeforeTheHomeDefaults) {
  namespace fs = std::filesystem;
  QTemporaryDir directory;
  const fs::path root = to_path(directory.path());
  fs::create_directories(root / "program");
  // Creates the missing folders on the way and puts the file into data/ below the user's folder;
  // the rename then moves it up one level to where start-up looks.
  write_dictionary(root / "home/.local/share/velkaro", u"fendaqor");
  fs::rename(root / "home/.local/share/velkaro/data" / u8"字库.mdb",
             root / "home/.local/share/velkaro" / u8"字库.mdb");
  fs::create_directories(root / "config/velkaro");
  // Deliberately not the dictionary's password. A wrong password makes one message name both
  // files, the settings and the dictionary, so a single failure shows where each was found.
  std::ofstream(root / "config/velkaro/velkaro.ini") << "[dictionary]\npassword = from-xdg\n";
  // XDG_CONFIG_HOME is absolute and must win over HOME/.config. XDG_DATA_HOME is relative, so the
  // dictionary must still be found through HOME.
  const Outcome outcome =
      start_in(root / "program", testing::environment_of({{"HOME", (root / "home").string()},
                                                          {"XDG_CONFIG_HOME", (root / "config").string()},
                                                          {"XDG_DATA_HOME", "relative/ignored"}}));
  ASSERT_FALSE(outcome.started);
  ASSERT_EQ(outcome.boxes.size(), 1u);
  const QString& text = outcome.boxes[0].text;
  EXPECT_TRUE(text.contains(directory.path() + QStringLiteral("/config/velkaro/velkaro.ini 第 2 行")))
      << text;
  EXPECT_EQ(text.section(u'\n', 1, 1),
            directory.path() + QStringLiteral("/home/.local/share/velkaro/字库.mdb"))
      << "a relative XDG_DATA_HOME counts as unset: " << text;
}

}  // namespace
}  // namespace velkaro::app
