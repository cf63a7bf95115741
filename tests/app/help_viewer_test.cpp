// SPDX-License-Identifier: GPL-3.0-or-later
// The built help file and our viewer on it: the default topic, links, history, and files that
// are missing or damaged.

#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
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
#include "tests/app/help_fixtures.h"
#include "tests/app/qt_support.h"

namespace velkaro::app {
namespace {

// Checks the help file at three levels: read directly through ChmFile, its system records parsed
// from hand-made bytes, and the viewer window driven as a user would. Opening and reading give
// either a value or an error, and success is asserted before the value is used. The viewer tests
// call show_help first and then work on the browser it has filled. One test compiles its own help
// file and watches a folder and the desktop's URL handlers to see that nothing outside is touched.
// The last tests hand over missing, cut or altered files, a folder and a FIFO, and expect an error
// and no window.
const std::filesystem::path kHelpFile = VELKARO_HELP_CHM;
const QString kDefaultTitle = QStringLiteral("欢迎使用 Velkaro");

// Parses the page as rich text instead of searching for the tag, so entities are decoded as in the
// browser. A page without a title gives an empty string.
QString title_of(const QByteArray& page) {
  QTextDocument document;
  document.setHtml(QString::fromUtf8(page));
  return document.metaInformation(QTextDocument::DocumentTitle);
}

TEST(HelpFileTest, OpensWithChmlibAtItsDefaultTopic) {
  Result<ChmFile> file = ChmFile::open(kHelpFile);
  ASSERT_TRUE(file) << file.error().message;
  // Topic names are absolute within the file, so the result can be handed straight to read().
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
    // Pages link back to each other, so a path may be queued many times. Dropping it here once it
    // has been seen is what ends the loop.
    if (seen.contains(path)) continue;
    seen.insert(path);
    Result<QByteArray> object = file->read(path);
    // Every path taken from the queue is read, so a link to an object that is not in the file
    // stops the test here.
    ASSERT_TRUE(object) << object.error().message;
    // Other objects, such as style sheets, only have to be readable; they have no title and no
    // links to follow.
    if (!path.endsWith(QStringLiteral(".html"))) continue;
    EXPECT_FALSE(title_of(*object).isEmpty()) << path.toStdString();
    // The pattern needs at least one character before a '#', so links within the same page are
    // skipped and a link to a part of another page is cut to that page.
    for (const auto& match : link.globalMatch(QString::fromUtf8(*object))) {
      // Links are relative to the page that holds them: "c.html" found in "/a/b.html" becomes
      // "/a/c.html".
      pending << help_page_url(path).resolved(QUrl(match.captured(1))).path();
    }
  }
  EXPECT_GE(seen.size(), 7) << "the contents page links every topic";
}

// A /#SYSTEM object: the 4-byte version, then records of code, length and data.
QByteArray system_object(std::initializer_list<std::pair<int, QByteArray>> records,
                         qsizetype cut_to = -1) {
  // The length is given because the literal holds NUL bytes, at which a plain conversion from a C
  // string would stop.
  QByteArray bytes("\x03\0\0\0", 4);
  for (const auto& [code, data] : records) {
    // Code and length are each written as two bytes, the low one first: a length of 11 becomes 0b
    // 00, and 300 would become 2c 01.
    for (const qsizetype value : {qsizetype{code}, data.size()}) {
      bytes.append(static_cast<char>(value & 0xff)).append(static_cast<char>(value >> 8));
    }
    bytes.append(data);
  }
  // `cut_to` counts from the start of the object, version included; a negative value keeps it
  // whole.
  return cut_to < 0 ? bytes : bytes.left(cut_to);
}

TEST(HelpFileTest, DefaultTopicIsReadFromTheSystemRecords) {
  // Ten characters and the closing NUL, which the count of 11 takes in.
  const QByteArray topic("index.html\0", 11);
  struct Case {
    const char* name;
    QByteArray system;
    std::optional<QString> expected;
  };
  // The cuts are sums of parts. 4 + 4 + 5 keeps the version, the record header and "index", while
  // the header still announces 11 bytes. 4 + 5 + 2 keeps the version, the whole record of "x" (4 +
  // 1) and half of the next header. Both must give no topic instead of a shortened name or a read
  // past the end.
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
    // A relative name gains a leading slash and an absolute one is kept; nullopt stands for every
    // object without a usable topic.
    EXPECT_EQ(default_topic_in_system(c.system), c.expected);
  }
}

TEST(HelpViewerTest, ShowsTheDefaultTopicFollowsLinksAndGoesBackAndForward) {
  HelpViewer viewer;
  // Checked before anything is shown: the attribute belongs to the window from its construction,
  // so an open viewer does not count as a window that keeps the program running.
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
  // This is the first link on the start page, so a change in the order of its links changes what
  // is expected here.
  EXPECT_EQ(browser->source(), help_page_url(QStringLiteral("/glyph.html")));
  EXPECT_EQ(browser->documentTitle(), QStringLiteral("按字查询"));
  EXPECT_TRUE(browser->toPlainText().contains(QStringLiteral("字形查询")));

  auto* back = viewer.findChild<QAction*>(QStringLiteral("back"));
  auto* forward = viewer.findChild<QAction*>(QStringLiteral("forward"));
  ASSERT_NE(back, nullptr);
  ASSERT_NE(forward, nullptr);
  // One link followed gives one page to go back to and none ahead; going back turns the second
  // around.
  EXPECT_TRUE(back->isEnabled());
  EXPECT_FALSE(forward->isEnabled());
  back->trigger();
  EXPECT_EQ(browser->documentTitle(), kDefaultTitle);
  EXPECT_TRUE(forward->isEnabled());
  forward->trigger();
  EXPECT_EQ(browser->documentTitle(), QStringLiteral("按字查询"));
}

TEST(HelpViewerTest, GivesEmptyValuesForWhatIsNotInTheHelpFile) {
  HelpViewer viewer;
  ASSERT_TRUE(viewer.show_help(kHelpFile));
  ChmBrowser* browser = viewer.browser();
  const QVariant style = browser->loadResource(QTextDocument::StyleSheetResource,
                                               help_page_url(QStringLiteral("/style.css")));
  // A name that is in the help file does give content, so the empty answers below come from the
  // names and not from a loader that gives nothing at all.
  EXPECT_FALSE(style.toByteArray().isEmpty());
  // Valid values, never invalid ones: for those Qt would read the name from the file system.
  for (const char* url : {"file:///etc/hostname", "chm:/nonexistent.html", "/index.html",
                          "qrc:/icons/velkaro-32.png", "https://velkaro.org/"}) {
    SCOPED_TRACE(url);
    const QUrl name(QString::fromLatin1(url));
    // Among the names is the bare path of a page that does exist in the help file; without the chm
    // scheme it is answered as empty too.
    const QVariant page = browser->loadResource(QTextDocument::HtmlResource, name);
    // An invalid variant would also convert to an empty byte array, so only the type tells the two
    // apart.
    EXPECT_EQ(page.typeId(), QMetaType::QByteArray);
    EXPECT_TRUE(page.toByteArray().isEmpty());
    const QImage image = browser->loadResource(QTextDocument::ImageResource, name).value<QImage>();
    EXPECT_TRUE(image.size() == QSize(1, 1)) << "a transparent pixel, never a null image";
    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);
  }
}

// Records what reaches the desktop's URL handlers.
class UrlRecorder final : public QObject {
  Q_OBJECT
 public:
  // QDesktopServices calls the handler by its name, "open", with the address as argument, so the
  // method must be invokable and keep this name and parameter.
  Q_INVOKABLE void open(const QUrl& url) { opened << url; }
  QList<QUrl> opened;
};

// Names of the files of `folder` opened or read since `watch` began (inotify).
QStringList files_touched(int watch) {
  QStringList touched;
  // Aligned for inotify_event, since the bytes are read in place as such records.
  alignas(inotify_event) char buffer[4096];
  // The descriptor is non-blocking: once the queue is empty read() returns -1 and the loop ends,
  // where a blocking one would wait.
  for (ssize_t got; (got = ::read(watch, buffer, sizeof buffer)) > 0;) {
    for (char* at = buffer; at < buffer + got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(at);
      // An event on the folder itself carries no name and is listed as ".".
      touched << (event->len > 0 ? QString::fromLocal8Bit(event->name) : QStringLiteral("."));
      // Records differ in size; `len` includes the padding after the name, so this lands on the
      // next record.
      at += sizeof(inotify_event) + event->len;
    }
  }
  return touched;
}

// Writes `bytes` to `path`.
void write_file(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path;
  // The bytes are flushed when `file` goes out of scope, so the file is complete once the function
  // returns.
  file.write(bytes);
}

TEST(HelpViewerTest, NeverReadsWhatAPageNamesOutsideTheHelpFile) {
  // A folder of files that the help file's page names, in every way a page can name them.
  QTemporaryDir outside;
  // Compiling and reading the help file happen in this second folder, so they cause no events in
  // the watched one.
  QTemporaryDir project;
  ASSERT_TRUE(outside.isValid() && project.isValid());
  const QString here = outside.path();
  QImage red(8, 8, QImage::Format_RGB32);
  red.fill(Qt::red);
  ASSERT_TRUE(red.save(here + QStringLiteral("/picture.png")));
  ASSERT_TRUE(red.save(here + QStringLiteral("/broken.png")));
  write_file(here + QStringLiteral("/style.css"), "p { color: red }");
  write_file(here + QStringLiteral("/page.html"), "<html><title>Outside</title></html>");
  // Climbs further than any page path is deep: for "/tmp/x" it gives four times "../" and then
  // "tmp/x". Steps above the root stay at the root, so the spare ones do no harm.
  const QString climb = QStringLiteral("../").repeated(here.count(u'/') + 2) + here.mid(1);
  // %1 is the absolute path of the outside folder and %2 the climbing one. The body ends with
  // seven links, and the keyboard loop further down relies on that number.
  const QString page = QStringLiteral(
      "<html><head><title>Sandbox</title>"
      "<link rel=\"stylesheet\" type=\"text/css\" href=\"%1/style.css\"></head><body>"
      "<p>inside</p><img src=\"broken.png\">"
      "<img src=\"%1/picture.png\"><img src=\"file://%1/picture.png\">"
      "<img src=\"%2/picture.png\"><img src=\"picture.png\"><img src=\"./picture.png\">"
      "<img src=\"qrc:/icons/velkaro-32.png\"><img src=\":/icons/velkaro-32.png\">"
      "<img src=\"http://127.0.0.1:9/picture.png\">"
      "<table background=\"%1/picture.png\"><tr><td>cell</td></tr></table>"
      "<p style=\"background-image: url(%1/picture.png)\">background</p>"
      "<p><a href=\"%1/page.html\">absolute</a> <a href=\"file://%1/page.html\">file</a> "
      "<a href=\"%2/page.html\">climbing</a> <a href=\"page.html\">relative</a> "
      "<a href=\"qrc:/icons/velkaro-32.png\">qrc</a> <a href=\"http://127.0.0.1:9/\">web</a> "
      "<a href=\"mailto:editor@velkaro.org\">mail</a></p></body></html>")
                           .arg(here, climb);
  write_file(project.filePath(QStringLiteral("index.html")), page.toUtf8());
  // Only these two files go into the help file, so the other names on the page can be found
  // nowhere but outside it.
  write_file(project.filePath(QStringLiteral("sandbox.hhp")),
             "[OPTIONS]\nCompiled file=sandbox.chm\nDefault topic=index.html\n\n[FILES]\n"
             "index.html\nbroken.png\n");
  // A picture in the help file that is no picture: never replaced by the file of that name.
  write_file(project.filePath(QStringLiteral("broken.png")), "not a picture");
  QProcess chmcmd;
  chmcmd.setWorkingDirectory(project.path());
  // --no-html-scan: the compiler must not take the named files into the help file.
  chmcmd.start(QStringLiteral(VELKARO_CHMCMD),
               {QStringLiteral("--no-html-scan"), QStringLiteral("sandbox.hhp")});
  // False both when the compiler could not be started and when it took longer than 30 seconds.
  ASSERT_TRUE(chmcmd.waitForFinished(30000));
  ASSERT_EQ(chmcmd.exitCode(), 0) << chmcmd.readAllStandardError().toStdString();

  UrlRecorder desktop;
  const QStringList schemes{QStringLiteral("http"), QStringLiteral("https"),
                            QStringLiteral("file"), QStringLiteral("qrc"),
                            QStringLiteral("mailto")};
  // Besides recording, the handlers keep a followed link from starting a real program on the
  // machine that runs the test.
  for (const QString& scheme : schemes) QDesktopServices::setUrlHandler(scheme, &desktop, "open");
  const QString working_folder = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(here)) << "bare names would be read from here";
  // The watch starts after the outside files are written and before the viewer exists, so what it
  // reports comes from the viewer's part of the test.
  const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(inotify_add_watch(watch, QFile::encodeName(here).constData(), IN_OPEN | IN_ACCESS), 0);

  HelpViewer viewer;
  const Status shown = viewer.show_help(to_path(project.filePath(QStringLiteral("sandbox.chm"))));
  ASSERT_TRUE(shown) << shown.error().message;
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&viewer));
  ChmBrowser* browser = viewer.browser();
  // Kept as the reference: each attempt to leave must end on this address.
  const QUrl home = browser->source();
  ASSERT_TRUE(browser->toPlainText().contains(QStringLiteral("inside")));
  // Draws the page, so that anything fetched only for painting reaches the watch as well.
  viewer.grab();

  // Every link, followed from the keyboard, and every outside name set as the source.
  browser->setFocus();
  // One round for each link on the page. As the page is never left, each Tab moves on from the
  // link before.
  for (int link = 0; link < 7; ++link) {
    QTest::keyClick(browser->viewport(), Qt::Key_Tab);
    QTest::keyClick(browser->viewport(), Qt::Key_Return);
    EXPECT_EQ(browser->source().toString(), home.toString()) << "link " << link;
  }
  for (const QString& name : {here + QStringLiteral("/page.html"),
                              QStringLiteral("file://") + here + QStringLiteral("/page.html"),
                              climb + QStringLiteral("/page.html"), QStringLiteral("page.html"),
                              QStringLiteral("http://127.0.0.1:9/")}) {
    // Goes past the links and asks for the outside names directly, as an absolute path, a file
    // address, a climbing path, a bare name and a web address.
    browser->setSource(QUrl(name));
    EXPECT_EQ(browser->source().toString(), home.toString()) << name;
  }
  // Work still queued by the attempts is done, and the page drawn once more, before the watch is
  // read.
  QCoreApplication::processEvents();
  viewer.grab();

  EXPECT_EQ(browser->documentTitle(), QStringLiteral("Sandbox"));
  // Reading empties the queue, so the names are taken once and kept for the message.
  const QStringList touched = files_touched(watch);
  EXPECT_TRUE(touched.isEmpty()) << touched.join(u' ');
  EXPECT_TRUE(desktop.opened.isEmpty());
  const QImage icon = browser->document()
                          ->resource(QTextDocument::ImageResource,
                                     QUrl(QStringLiteral("qrc:/icons/velkaro-32.png")))
                          .value<QImage>();
  EXPECT_TRUE(icon.size() == QSize(1, 1)) << "the program's own resources are not the help file's";

  ::close(watch);
  // The working folder belongs to the whole process, and the current one is deleted with `outside`
  // at the end of the test.
  QDir::setCurrent(working_folder);
  // The handlers point at `desktop`, so they are taken back before it goes out of scope.
  for (const QString& scheme : schemes) QDesktopServices::unsetUrlHandler(scheme);
}

TEST(HelpViewerTest, MissingOrDamagedFilesFailWithTheirNameAndShowNothing) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  QFile built(display_path(kHelpFile));
  ASSERT_TRUE(built.open(QIODevice::ReadOnly));
  const QByteArray help = built.readAll();

  // SIGFPE in the program, before the help file was read in a process of its own.
  const QByteArray no_window = testing::help_without_a_window(help);
  ASSERT_FALSE(no_window.isNull());

  struct Case {
    const char* name;
    QByteArray content;  // null: no file at all
  };
  const Case cases[] = {
      {"missing", QByteArray()},
      {"chm_open divides by zero", no_window},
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

TEST(HelpViewerTest, RefusesAFolderOrAFifoAsTheHelpFileWithoutBlocking) {
  QTemporaryDir folder;
  const std::filesystem::path help = to_path(folder.path()) / "help.chm";
  std::filesystem::create_directory(help);
  HelpViewer viewer;
  Status shown = viewer.show_help(help);
  ASSERT_FALSE(shown);
  EXPECT_EQ(shown.error().code, ErrorCode::IsFolder);
  // The FIFO takes over the same path, so the folder has to go first.
  std::filesystem::remove(help);

  testing::make_fifo(help);
  // Opening a FIFO for reading normally waits until someone opens it for writing, so the viewer
  // has to turn it down without such a wait. The result replaces the one from the folder, and the
  // checks below speak of the FIFO alone.
  EXPECT_TRUE(testing::returns_without_a_writer(help, [&] { shown = viewer.show_help(help); }))
      << "F1 waited for a writer of the FIFO help.chm";
  ASSERT_FALSE(shown);
  EXPECT_EQ(shown.error().code, ErrorCode::NotRegularFile);
  EXPECT_NE(shown.error().message.find(help.string()), std::string::npos) << shown.error().message;
  EXPECT_FALSE(viewer.isVisible());
}

}  // namespace
}  // namespace velkaro::app

#include "help_viewer_test.moc"
