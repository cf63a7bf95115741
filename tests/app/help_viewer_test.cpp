// The built help file and our viewer on it: the default topic, links, history, and files that
// are missing or damaged.

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QToolBar>
#include <initializer_list>
#include <optional>
#include <utility>

#include "app/application.h"
#include "app/help_viewer.h"

namespace velkaro::app {
namespace {

const std::filesystem::path kHelpFile = VELKARO_HELP_CHM;
const QString kDefaultTitle = QStringLiteral("欢迎使用 Velkaro");

QString title_of(const QByteArray& page) {
  QTextDocument document;
  document.setHtml(QString::fromUtf8(page));
  return document.metaInformation(QTextDocument::DocumentTitle);
}

TEST(HelpFileTest, OpensWithChmlibAtItsDefaultTopic) {
  Result<ChmFile> file = ChmFile::open(kHelpFile);
  ASSERT_TRUE(file) << file.error().message;
  EXPECT_EQ(file->default_topic(), QStringLiteral("/index.html"));
  Result<QByteArray> page = file->read(file->default_topic());
  ASSERT_TRUE(page) << page.error().message;
  EXPECT_EQ(title_of(*page), kDefaultTitle);
}

TEST(HelpFileTest, EveryLinkReachesATitledPageInTheFile) {
  Result<ChmFile> file = ChmFile::open(kHelpFile);
  ASSERT_TRUE(file);
  const QRegularExpression link(QStringLiteral(R"(href="([^"#]+))"));
  QSet<QString> seen;
  QStringList pending{file->default_topic()};
  while (!pending.isEmpty()) {
    const QString path = pending.takeFirst();
    if (seen.contains(path)) continue;
    seen.insert(path);
    Result<QByteArray> object = file->read(path);
    ASSERT_TRUE(object) << object.error().message;
    if (!path.endsWith(QStringLiteral(".html"))) continue;
    EXPECT_FALSE(title_of(*object).isEmpty()) << path.toStdString();
    for (const auto& match : link.globalMatch(QString::fromUtf8(*object))) {
      pending << help_page_url(path).resolved(QUrl(match.captured(1))).path();
    }
  }
  EXPECT_GE(seen.size(), 7) << "the contents page links every topic";
}

// A /#SYSTEM object: the 4-byte version, then records of code, length and data.
QByteArray system_object(std::initializer_list<std::pair<int, QByteArray>> records,
                         qsizetype cut_to = -1) {
  QByteArray bytes("\x03\0\0\0", 4);
  for (const auto& [code, data] : records) {
    for (const qsizetype value : {qsizetype{code}, data.size()}) {
      bytes.append(static_cast<char>(value & 0xff)).append(static_cast<char>(value >> 8));
    }
    bytes.append(data);
  }
  return cut_to < 0 ? bytes : bytes.left(cut_to);
}

TEST(HelpFileTest, DefaultTopicIsReadFromTheSystemRecords) {
  const QByteArray topic("index.html\0", 11);
  struct Case {
    const char* name;
    QByteArray system;
    std::optional<QString> expected;
  };
  const Case cases[] = {
      {"after other records", system_object({{9, "chmcmd"}, {2, topic}, {3, "title"}}),
       QStringLiteral("/index.html")},
      {"already absolute", system_object({{2, QByteArray("/a/b.html\0", 10)}}),
       QStringLiteral("/a/b.html")},
      {"without a NUL", system_object({{2, "topics/x.htm"}}), QStringLiteral("/topics/x.htm")},
      {"UTF-8 name", system_object({{2, QStringLiteral("首页.html").toUtf8()}}),
       QStringLiteral("/首页.html")},
      {"no topic record", system_object({{3, "title"}}), std::nullopt},
      {"empty topic", system_object({{2, QByteArray("\0", 1)}}), std::nullopt},
      {"topic cut short", system_object({{2, topic}}, 4 + 4 + 5), std::nullopt},
      {"record header cut short", system_object({{9, "x"}, {2, topic}}, 4 + 5 + 2), std::nullopt},
      {"version only", system_object({}), std::nullopt},
      {"nothing", QByteArray(), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(default_topic_in_system(c.system), c.expected);
  }
}

TEST(HelpViewerTest, ShowsTheDefaultTopicFollowsLinksAndGoesBackAndForward) {
  HelpViewer viewer;
  EXPECT_FALSE(viewer.testAttribute(Qt::WA_QuitOnClose));
  const Status shown = viewer.show_help(kHelpFile);
  ASSERT_TRUE(shown) << shown.error().message;
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&viewer));
  ChmBrowser* browser = viewer.browser();
  EXPECT_EQ(browser->documentTitle(), kDefaultTitle);
  EXPECT_TRUE(viewer.windowTitle().startsWith(kDefaultTitle));

  // Tab moves to the first link of the page, Enter follows it.
  browser->setFocus();
  QTest::keyClick(browser->viewport(), Qt::Key_Tab);
  QTest::keyClick(browser->viewport(), Qt::Key_Return);
  EXPECT_EQ(browser->source(), help_page_url(QStringLiteral("/glyph.html")));
  EXPECT_EQ(browser->documentTitle(), QStringLiteral("按字查询"));
  EXPECT_TRUE(browser->toPlainText().contains(QStringLiteral("字形查询")));

  auto* back = viewer.findChild<QAction*>(QStringLiteral("back"));
  auto* forward = viewer.findChild<QAction*>(QStringLiteral("forward"));
  ASSERT_NE(back, nullptr);
  ASSERT_NE(forward, nullptr);
  EXPECT_TRUE(back->isEnabled());
  EXPECT_FALSE(forward->isEnabled());
  back->trigger();
  EXPECT_EQ(browser->documentTitle(), kDefaultTitle);
  EXPECT_TRUE(forward->isEnabled());
  forward->trigger();
  EXPECT_EQ(browser->documentTitle(), QStringLiteral("按字查询"));
}

TEST(HelpViewerTest, LoadsNothingFromOutsideTheHelpFile) {
  HelpViewer viewer;
  ASSERT_TRUE(viewer.show_help(kHelpFile));
  ChmBrowser* browser = viewer.browser();
  EXPECT_TRUE(browser->loadResource(QTextDocument::StyleSheetResource,
                                    help_page_url(QStringLiteral("/style.css")))
                  .isValid());
  for (const char* url : {"file:///etc/hostname", "chm:/nonexistent.html", "/index.html",
                          "https://velkaro.org/"}) {
    SCOPED_TRACE(url);
    EXPECT_FALSE(browser->loadResource(QTextDocument::HtmlResource, QUrl(QString::fromLatin1(url)))
                     .isValid());
  }
}

TEST(HelpViewerTest, MissingOrDamagedFilesFailWithTheirNameAndShowNothing) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  QFile built(display_path(kHelpFile));
  ASSERT_TRUE(built.open(QIODevice::ReadOnly));
  const QByteArray help = built.readAll();

  struct Case {
    const char* name;
    QByteArray content;  // null: no file at all
  };
  const Case cases[] = {
      {"missing", QByteArray()},
      {"empty", QByteArray("")},
      {"not a help file", QByteArray("<html>no</html>")},
      {"header only", help.left(0x60)},
      {"first half", help.left(help.size() / 2)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::filesystem::path path = to_path(folder.path()) / (std::string(c.name) + ".chm");
    if (!c.content.isNull()) {
      QFile file(display_path(path));
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write(c.content);
    }
    HelpViewer viewer;
    const Status shown = viewer.show_help(path);
    ASSERT_FALSE(shown);
    EXPECT_NE(shown.error().message.find(path.string()), std::string::npos)
        << shown.error().message;
    EXPECT_FALSE(viewer.isVisible());
  }
}

}  // namespace
}  // namespace velkaro::app
