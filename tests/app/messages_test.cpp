// SPDX-License-Identifier: GPL-3.0-or-later
// The table of start-up messages: for each kind of failure, Chinese words that say what is wrong
// and what to do, as specific as the English detail that follows after an empty line.

#include <gtest/gtest.h>


#include <QSet>
#include <QTemporaryDir>
#include <filesystem>
#include <optional>
#include <utility>

#include "app/application.h"
#include "app/messages.h"
#include "tests/app/qt_support.h"

namespace velkaro::app {
namespace {

const std::filesystem::path kFolder = "/opt/velkaro";
const std::filesystem::path kDictionary = kFolder / "data" / "字库.mdb";
const std::filesystem::path kSettings = kFolder / "velkaro.ini";
// The program folder's files only; no user's folders.
const Places kPlaces(kFolder, testing::no_user_folders);
// A file of the user's whose own mode forbids reading it.
const FileLook kOwnModeRefuses{std::nullopt, FileLook::Refusal::FileMode, {}, true};

// Checks the layout shared by dictionary and settings messages: headline, file and advice on lines
// of their own, then an empty line and the detail. The advice must also hold 请, the word that
// opens a request.
void expect_layout(const StartMessage& message, const QString& headline,
                   const std::filesystem::path& file) {
  EXPECT_EQ(message.headline, headline);
  EXPECT_EQ(message.file, display_path(file));
  EXPECT_EQ(message.text(), headline + u'\n' + display_path(file) + u'\n' + message.advice +
                                QStringLiteral("\n\n") + message.detail);
  EXPECT_TRUE(message.advice.contains(u'请')) << "says what to do: " << message.advice;
}

// `message` says each of `says` in its advice, and that advice is none of those `seen` before,
// which it joins.
void expect_own_advice(const StartMessage& message, const QStringList& says,
                       QSet<QString>& seen) {
  // Looks for parts of the advice, so its wording may change around them.
  for (const QString& part : says) EXPECT_TRUE(message.advice.contains(part)) << message.advice;
  EXPECT_FALSE(seen.contains(message.advice)) << "shared with another case: " << message.advice;
  // The caller keeps `seen` over its whole loop, so each advice is compared with those of all
  // earlier cases, and two kinds of failure that share one text make the test fail.
  seen.insert(message.advice);
}

TEST(MessagesTest, EachKindOfDictionaryFailureHasItsOwnChineseAdvice) {
  const struct {
    ErrorCode code;
    QStringList says;
  } cases[] = {
      {ErrorCode::IsFolder, {QStringLiteral("是一个文件夹，不是词典文件"), QStringLiteral("改名或移走")}},
      {ErrorCode::NotRegularFile, {QStringLiteral("不是普通文件"), QStringLiteral("管道")}},
      {ErrorCode::FileUnreadable,
       {QStringLiteral("无法读取"), QStringLiteral("权限不允许"), QStringLiteral("chmod u+r")}},
      {ErrorCode::NotADatabase, {QStringLiteral("不是 Access 数据库文件"), QStringLiteral("Jet 4")}},
      {ErrorCode::UnsupportedVersion,
       {QStringLiteral("Jet 3"), QStringLiteral(".accdb"), QStringLiteral("另存为 Access 2000")}},
      {ErrorCode::Damaged, {QStringLiteral("已损坏"), QStringLiteral("完好的词典文件")}},
      {ErrorCode::TableMissing, {QStringLiteral("没有数据表“表1”")}},
      {ErrorCode::FieldMissing, {QStringLiteral("字形、形音义、拼音、例、相关典籍")}},
  };
  const Settings settings{u"x", {}, true, 2};
  QSet<QString> advice;
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.code));
    const Error error{c.code, kDictionary.string() + ": the engine's detail"};
    const StartMessage message =
        dictionary_message(kPlaces, kDictionary, error, settings, kSettings, kOwnModeRefuses);
    expect_layout(message, QStringLiteral("无法打开词典文件："), kDictionary);
    expect_own_advice(message, c.says, advice);
    EXPECT_EQ(message.detail, QString::fromStdString(error.message));
    EXPECT_FALSE(message.advice.contains(QStringLiteral("mkdir"))) << "the user's own file";
  }
  EXPECT_FALSE(advice.contains(QStringLiteral("请检查权限"))) << "a folder is no permission problem";
}

TEST(MessagesTest, EachBrokenSettingsRuleNamesTheLineTheKeyAndTheRule) {
  const struct {
    SettingsRule rule;
    QString key;
    QStringList says;  // in the Chinese advice
    QString detail;    // in the English detail
  } cases[] = {
      {SettingsRule::Small, {}, {QStringLiteral("64 KiB")}, QStringLiteral("65536 bytes")},
      {SettingsRule::Utf8, {}, {QStringLiteral("第 7 行"), QStringLiteral("UTF-8 编码保存")},
       QStringLiteral("line 7 is not valid UTF-8")},
      {SettingsRule::NoControlCharacters, {}, {QStringLiteral("第 7 行含有控制字符")},
       QStringLiteral("line 7 holds a control character")},
      {SettingsRule::LineForm, {}, {QStringLiteral("第 7 行"), QStringLiteral("“键 = 值”")},
       QStringLiteral("line 7 is neither key = value")},
      {SettingsRule::SectionClosed, {}, {QStringLiteral("第 7 行"), QStringLiteral("右方括号")},
       QStringLiteral("line 7: the section name has no closing ]")},
      {SettingsRule::KnownSection, QStringLiteral("dictionry"),
       {QStringLiteral("第 7 行的节 [dictionry] 不存在"), QStringLiteral("[dictionary] 和 [update]")},
       QStringLiteral("there is no section [dictionry]")},
      {SettingsRule::KeyInSection, QStringLiteral("password"),
       {QStringLiteral("第 7 行的 password 写在了所有节之前"),
        QStringLiteral("password 写在 [dictionary] 之下")},
       QStringLiteral("line 7: password comes before any section")},
      {SettingsRule::KnownKey, QStringLiteral("pasword"),
       {QStringLiteral("第 7 行：[dictionary] 中没有 pasword")},
       QStringLiteral("line 7: [dictionary] has no key pasword")},
      {SettingsRule::KeyOnce, QStringLiteral("password"),
       {QStringLiteral("第 7 行又设置了一次 [dictionary] password"),
        QStringLiteral("第 3 行已经设置过")},
       QStringLiteral("(first on line 3)")},
      {SettingsRule::UnquotedPlain, QStringLiteral("password"),
       {QStringLiteral("第 7 行 [dictionary] password"), QStringLiteral("写在双引号中"),
        QStringLiteral("password = \"a\\\\b\\\"c\"")},
       QStringLiteral("outside double quotes")},
      {SettingsRule::QuoteClosed, QStringLiteral("password"),
       {QStringLiteral("第 7 行 [dictionary] password"), QStringLiteral("没有结束的双引号")},
       QStringLiteral("has no closing double quote")},
      {SettingsRule::NothingAfterQuote, QStringLiteral("password"),
       {QStringLiteral("第 7 行 [dictionary] password"), QStringLiteral("结束的双引号之后还有文字")},
       QStringLiteral("text follows the closing double quote")},
      {SettingsRule::KnownEscape, QStringLiteral("password"),
       {QStringLiteral("第 7 行 [dictionary] password"), QStringLiteral("反斜杠 \\ 后面")},
       QStringLiteral("followed by neither")},
      {SettingsRule::WebPage, QStringLiteral("page"),
       {QStringLiteral("第 7 行的 [update] page 是“ftp://example.org/%20x”"),
        QStringLiteral("http:// 或 https:// 开头")},
       QStringLiteral("the update page \"ftp://example.org/%20x\" is not an http or https address")},
      {SettingsRule::SoundsTable, QStringLiteral("similar_sounds"),
       {QStringLiteral("第 7 行的 [search] similar_sounds 不是近音表：similar sounds, line 1: 7l"),
        QStringLiteral("各组之间用逗号分开")},
       QStringLiteral("[search] similar_sounds is no similar-sounds table: similar sounds, line 1")},
  };
  QSet<QString> advice;
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.rule));
    SettingsError error{c.rule, c.rule == SettingsRule::Small ? 0 : 7};
    error.section = c.rule == SettingsRule::WebPage ? u"update" : u"dictionary";
    error.key = c.key.toStdU16String();
    error.first_line = 3;
    error.page = u"ftp://example.org/%20x";
    error.table_problem = "similar sounds, line 1: 7l is no spelling";
    const StartMessage message = settings_message(kPlaces, kSettings, error);
    expect_layout(message, QStringLiteral("设置文件有误："), kSettings);
    expect_own_advice(message, c.says, advice);
    EXPECT_TRUE(message.detail.startsWith(u'"' + display_path(kSettings) + QStringLiteral("\": ")))
        << message.detail;
    EXPECT_TRUE(message.detail.contains(c.detail)) << message.detail;
  }
}

TEST(MessagesTest, ASettingsFileThatCannotBeReadSaysWhatIsInItsPlace) {
  const struct {
    ErrorCode code;
    QString says;
  } cases[] = {
      {ErrorCode::IsFolder, QStringLiteral("是一个文件夹，不是设置文件")},
      {ErrorCode::NotRegularFile, QStringLiteral("不是普通文件")},
      {ErrorCode::FileUnreadable, QStringLiteral("chmod u+r /opt/velkaro/velkaro.ini")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.code));
    SettingsError error{SettingsRule::Readable};
    error.file_error = Error{c.code, kSettings.string() + ": the system's reason"};
    const StartMessage message = settings_message(kPlaces, kSettings, error, kOwnModeRefuses);
    expect_layout(message, QStringLiteral("设置文件有误："), kSettings);
    EXPECT_TRUE(message.advice.contains(c.says)) << message.advice;
    EXPECT_EQ(message.detail, QString::fromStdString(error.file_error.message));
  }
}

// A file that cannot be read: chmod only where the file's own mode is the reason, for the
// settings file and the dictionary alike.
TEST(MessagesTest, AnUnreadableFileGetsAdviceThatFitsTheReason) {
  const struct {
    const char* name;
    FileLook look;
    QStringList says;
    QStringList never;
  } cases[] = {
      {"the user's own file's mode", {std::nullopt, FileLook::Refusal::FileMode, {}, true},
       {QStringLiteral("权限不允许"), QStringLiteral("\nchmod u+r %1")},
       {QStringLiteral("sudo")}},
      {"another user's file's mode", {std::nullopt, FileLook::Refusal::FileMode, {}, false},
       {QStringLiteral("\nsudo chmod a+r %1")}, {QStringLiteral("chmod u+r")}},
      {"a folder on the way", {std::nullopt, FileLook::Refusal::FolderMode, "/opt/locked", false},
       {QStringLiteral("文件夹 /opt/locked 不允许"), QStringLiteral("ls -ld /opt/locked"),
        QStringLiteral("不是文件本身的权限问题")},
       {QStringLiteral("chmod")}},
      {"an I/O error or a file of /proc", {std::nullopt, FileLook::Refusal::Other, {}, false},
       {QStringLiteral("输入/输出错误"), QStringLiteral("/proc")}, {QStringLiteral("chmod")}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SettingsError unreadable{SettingsRule::Readable};
    unreadable.file_error = Error{ErrorCode::FileUnreadable, kSettings.string() + ": cannot be read"};
    const Error dictionary_error{ErrorCode::FileUnreadable, kDictionary.string() + ": cannot be read"};
    const std::pair<StartMessage, std::filesystem::path> messages[] = {
        {settings_message(kPlaces, kSettings, unreadable, c.look), kSettings},
        {dictionary_message(kPlaces, kDictionary, dictionary_error, Settings{}, kSettings, c.look),
         kDictionary},
    };
    for (const auto& [message, file] : messages) {
      for (const QString& part : c.says) {
        EXPECT_TRUE(message.advice.contains(QString(part).replace(QStringLiteral("%1"), display_path(file))))
            << message.advice;
      }
      for (const QString& part : c.never) EXPECT_FALSE(message.advice.contains(part)) << message.advice;
    }
  }
}

// A link that leads nowhere is named, with where it leads and commands that work on a link
// that leads nowhere (cp would refuse to write through it).
TEST(MessagesTest, ALinkThatLeadsNowhereIsNamedWithItsTarget) {
  const FileLook dangling{std::filesystem::path("/gone/mine.mdb"), FileLook::Refusal::Other, {}, false};
  const Error missing{ErrorCode::FileMissing, kDictionary.string() + ": no such file"};
  const StartMessage dictionary =
      dictionary_message(kPlaces, kDictionary, missing, Settings{}, kSettings, dangling);
  expect_layout(dictionary, QStringLiteral("无法打开词典文件："), kDictionary);
  for (const QString& part :
       {QStringLiteral("符号链接，指向 /gone/mine.mdb，但那里没有文件"),
        QStringLiteral("\ncp --remove-destination 你的词典文件.mdb /opt/velkaro/data/字库.mdb\n"),
        QStringLiteral("\nrm /opt/velkaro/data/字库.mdb")}) {
    EXPECT_TRUE(dictionary.advice.contains(part)) << dictionary.advice;
  }
  EXPECT_FALSE(dictionary.advice.contains(QStringLiteral("找不到词典文件"))) << dictionary.advice;
  EXPECT_TRUE(dictionary.detail.contains(QStringLiteral("a symbolic link to \"/gone/mine.mdb\"")))
      << dictionary.detail;

  SettingsError link{SettingsRule::Readable};
  link.file_error = Error{ErrorCode::FileMissing, kSettings.string() + ": a symbolic link"};
  const FileLook settings_link{std::filesystem::path("/gone/velkaro.ini"), FileLook::Refusal::Other, {}, false};
  const StartMessage settings = settings_message(kPlaces, kSettings, link, settings_link);
  expect_layout(settings, QStringLiteral("设置文件有误："), kSettings);
  EXPECT_TRUE(settings.advice.contains(QStringLiteral("指向 /gone/velkaro.ini")) &&
              settings.advice.contains(QStringLiteral("cp --remove-destination 你的设置文件.ini /opt/velkaro/velkaro.ini")))
      << settings.advice;
}

TEST(MessagesTest, AShellWordIsQuotedOnlyWhenAShellWouldTakeItApart) {
  // A space, a quote, $, * and ; each lead to single quotes, while Chinese characters alone do
  // not. A single quote cannot stand inside single quotes, so it's becomes it'\''s: the quoting is
  // closed, an escaped quote is added, and the quoting is opened again.
  const struct {
    const char* path;
    const char* word;
  } cases[] = {
      {"/home/ann/.local/share/velkaro/字库.mdb", "/home/ann/.local/share/velkaro/字库.mdb"},
      {"/home/a b/x.mdb", "'/home/a b/x.mdb'"},
      {"/home/it's/x.mdb", "'/home/it'\\''s/x.mdb'"},
      {"/home/$USER/x", "'/home/$USER/x'"},
      {"/home/*/x;rm", "'/home/*/x;rm'"},
  };
  for (const auto& c : cases) {
    // The expected word is decoded as UTF-8, which the first case needs for its Chinese file name.
    EXPECT_EQ(shell_word(std::filesystem::path(c.path)), QString::fromUtf8(c.word));
  }
}

}  // namespace
}  // namespace velkaro::app
