// SPDX-License-Identifier: GPL-3.0-or-later
// Form2: caption, client area, frame, its three labels with their places, fonts, colour and
// texts, and that it is a window of its own.

#include <gtest/gtest.h>

#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QMenuBar>
#include <QStringList>

#include "app/about_window.h"
#include "tests/app/qt_support.h"

namespace velkaro::app {
namespace {

// Builds a fresh AboutWindow in each test and compares it with literal expectations: first the
// window itself, then its labels' places, fonts, colours and texts, and last whether the wrapped
// texts fit. Labels are reached either by object name through findChild or by the window's
// accessors, and the font test ties the two together by requiring that the label with the box
// frame is the one notice_label returns. The window is not shown in these tests; they read
// properties and measure text with font metrics.
TEST(AboutWindowTest, IsAnOrdinaryWindowOfItsOwn) {
  AboutWindow about;
  EXPECT_EQ(about.windowTitle(), QStringLiteral("关于 Velkaro"));
  EXPECT_EQ(about.size(), QSize(413, 317));
  EXPECT_EQ(about.parentWidget(), nullptr);
  EXPECT_TRUE(about.isWindow());
  EXPECT_FALSE(about.isModal());
  EXPECT_EQ(about.findChild<QMenuBar*>(), nullptr);
  const Qt::WindowFlags flags = about.windowFlags();
  EXPECT_TRUE(flags.testFlag(Qt::WindowMinimizeButtonHint));
  EXPECT_TRUE(flags.testFlag(Qt::WindowMaximizeButtonHint));
  EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
  // Qt fixes a window's size by making its minimum and maximum equal, so a difference between the
  // two is what leaves it resizable.
  EXPECT_NE(about.minimumSize(), about.maximumSize()) << "the window must be resizable";

  QStringList children;
  for (const QWidget* child : about.findChildren<QWidget*>()) children << child->objectName();
  // Sorting makes the comparison independent of the order in which the labels were created. An
  // extra child widget fails it even without a name, as it adds an empty string to the list.
  children.sort();
  EXPECT_EQ(children, (QStringList{"Label1", "Label2", "Label3"}));
}

struct LabelCase {
  const char* name;
  QRect geometry;
  QString family;
  qreal points;
  QString installed_face;  // the face that draws the characters on Debian
};

TEST(AboutWindowTest, LabelsHaveTheirPlacesAndFonts) {
  const LabelCase cases[] = {
      {"Label3", {24, 16, 241, 33}, QStringLiteral("华文新魏"), 15, QStringLiteral("AR PL UKai")},
      {"Label1", {32, 56, 217, 57}, QStringLiteral("宋体"), 12, QStringLiteral("AR PL UMing")},
      {"Label2", {16, 120, 385, 193}, QStringLiteral("宋体"), 10.5, QStringLiteral("AR PL UMing")},
  };
  AboutWindow about;
  for (const LabelCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto* label = about.findChild<QLabel*>(QString::fromLatin1(c.name));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->geometry(), c.geometry);
    const QFont font = label->font();
    EXPECT_EQ(font.family(), c.family);
    EXPECT_DOUBLE_EQ(font.pointSizeF(), c.points);
    EXPECT_EQ(font.weight(), QFont::Normal);
    EXPECT_FALSE(font.italic() || font.underline() || font.strikeOut());
    EXPECT_TRUE(testing::drawn_by(font, QStringLiteral("音"), c.installed_face));
    EXPECT_TRUE(testing::drawn_by(font, QStringLiteral("Velkaro l1"),
                                  QStringLiteral("Liberation Serif")));
    EXPECT_TRUE(label->wordWrap());
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    EXPECT_EQ(label->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(label->frameShape() == QFrame::Box, label == about.notice_label());
  }
  EXPECT_EQ(about.notice_label()->frameShadow(), QFrame::Plain);
  EXPECT_EQ(about.notice_label()->lineWidth(), 1);
}

TEST(AboutWindowTest, TitleIsPureBlueAndTheOthersKeepTheDefaultColour) {
  AboutWindow about;
  EXPECT_EQ(about.title_label()->text(), QStringLiteral("Velkaro"));
  EXPECT_EQ(about.title_label()->palette().color(QPalette::WindowText), QColor(0, 0, 255));
  // A bare QLabel supplies the default colour, so the expectation follows the palette in force and
  // not a fixed value.
  const QColor standard = QLabel().palette().color(QPalette::WindowText);
  EXPECT_EQ(about.version_label()->palette().color(QPalette::WindowText), standard);
  EXPECT_EQ(about.notice_label()->palette().color(QPalette::WindowText), standard);
}

TEST(AboutWindowTest, VersionTextIsThreeLinesJoinedByCrLf) {
  AboutWindow about;
  const QStringList lines = about.version_label()->text().split(QStringLiteral("\r\n"));
  ASSERT_EQ(lines.size(), 3);
  EXPECT_EQ(lines[0], QStringLiteral("版本：3.1"));
  // The empty middle part means that two CR LF stand in a row, leaving a blank line between the
  // version and the last line.
  EXPECT_EQ(lines[1], QString());
  EXPECT_FALSE(lines[2].trimmed().isEmpty());
  // The split removes CR LF pairs only, so a lone CR or LF would still be inside the line and is
  // looked for here.
  EXPECT_FALSE(lines[2].contains(u'\r') || lines[2].contains(u'\n'));
}

TEST(AboutWindowTest, NoticeIsFourIndentedParagraphsWithEmptyLinesBetween) {
  AboutWindow about;
  const QStringList paragraphs = about.notice_label()->text().split(QStringLiteral("\r\n\r\n"));
  ASSERT_EQ(paragraphs.size(), 4);
  for (const QString& paragraph : paragraphs) {
    SCOPED_TRACE(paragraph.toStdString());
    EXPECT_TRUE(paragraph.startsWith(QStringLiteral("    ")));
    EXPECT_NE(paragraph.at(4), u' ');
    EXPECT_FALSE(paragraph.contains(u'\r') || paragraph.contains(u'\n'));
  }
  EXPECT_EQ(paragraphs[0], QStringLiteral("    本软件所注的字词音义仅供方言研究使用，勿用之于书面表达，"
                                          "书面使用应以国家规范的普通话为标准！"));
  // The terms: the GPL for the program, the Unicode data licence for the sample.
  EXPECT_TRUE(paragraphs[1].contains(QStringLiteral("GNU 通用公共许可证第 3 版或更新版本")));
  EXPECT_TRUE(paragraphs[1].contains(QStringLiteral("Unicode")));
  EXPECT_FALSE(paragraphs[1].contains(QStringLiteral("商业")));
  // The notices the GPL asks of an interactive program: the copyright, that there is no
  // warranty, and where the licence's text is.
  for (const QString& notice : {QStringLiteral("© 2026 字音词典编辑组"), QStringLiteral("不提供任何担保"),
                                QStringLiteral("许可证全文见 gnu.org/licenses")}) {
    EXPECT_TRUE(paragraphs[1].contains(notice)) << notice.toStdString();
  }
  EXPECT_EQ(paragraphs[2],
            QStringLiteral("    本软件的字库将持续不定时更新，请留意并自行下载最新版本。"));
  EXPECT_TRUE(paragraphs[3].contains(u'@')) << "the last paragraph ends with a contact address";
}

// Every label's text, wrapped at the label's width, fits its fixed box in the faces it is drawn
// in (taller lines would cut off the notice's last paragraph).
TEST(AboutWindowTest, EveryLabelsTextFitsItsBox) {
  AboutWindow about;
  for (const QLabel* label : about.findChildren<QLabel*>()) {
    SCOPED_TRACE(label->objectName().toStdString());
    // The contents rectangle leaves out the frame: the notice label of 385 by 177 with a line
    // width of 1 has 383 by 175 for its text.
    const QRect box = label->contentsRect();
    // The height of 100000 is far more than the text needs, so the wrapped text is measured in
    // full. Its width can still exceed the box where a single word is too long to break, which is
    // why both dimensions are compared.
    const QRect needed = QFontMetrics(label->font())
                             .boundingRect(QRect(0, 0, box.width(), 100000),
                                           Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                                           label->text());
    EXPECT_LE(needed.height(), box.height());
    EXPECT_LE(needed.width(), box.width());
  }
}

}  // namespace
}  // namespace velkaro::app
