// SPDX-License-Identifier: GPL-3.0-or-later
// Form1 over a small dictionary in memory: its start state, focus order, geometry and fonts,
// the hidden readings list, the prompt, and the events bound to the lookups.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QInputMethodQueryEvent>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <memory>
#include <string>

#include "app/application.h"
#include "app/main_window.h"
#include "app/prompt.h"
#include "tests/app/qt_support.h"
#include "tests/app/shown_form.h"

namespace velkaro::app {
namespace {

using lookup::ListBox;
using lookup::TextBox;
using testing::close_boxes_during;
using testing::SeenBox;

// Object names of the controls whose places must survive a change of the window's size. The
// resizing test pairs entry i with before[i], so a new control goes unchecked there until its name
// is added.
const char* const kControls[] = {"Command1", "Command2", "Text1", "Text2", "Text3", "List1",
                                 "Label2",   "Label1",   "Text4", "Label3", "Text5", "Label4",
                                 "List2"};

class MainWindowTest : public ::testing::Test {
 protected:
  // The store is handed over before the window is shown. The wait for activation comes last
  // because QApplication::focusWidget() is null while no window of the program is active, and the
  // focus checks depend on it.
  void SetUp() override {
    form_ = std::make_unique<MainWindow>(std::filesystem::path("/nonexistent"));
    form_->use_store(testing::small_dictionary());
    form_->show_for_start();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form_.get()));
  }

  template <class Widget = QWidget>
  Widget* control(const char* name) const {
    auto* widget = form_->findChild<Widget*>(QString::fromLatin1(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
  }
  testing::ShownForm window() const { return testing::ShownForm(*form_); }

  // Presses Enter in `box` holding `text`; gives the prompts the lookup showed meanwhile.
  std::vector<SeenBox> enter(const char* box, const QString& text,
                             Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                             Qt::Key key = Qt::Key_Return) {
    auto* line = control<QLineEdit>(box);
    line->setText(text);
    line->setFocus();
    // The key press must run inside close_boxes_during(): a lookup without a hit opens a modal
    // prompt, and keyClick() would not return until something closed it.
    return close_boxes_during([&] { QTest::keyClick(line, key, modifiers); });
  }

  std::unique_ptr<MainWindow> form_;
};

TEST_F(MainWindowTest, StartsEmptyWithTheFocusOnCommand1) {
  for (TextBox box : {TextBox::Text1, TextBox::Text2, TextBox::Text3, TextBox::Text4,
                      TextBox::Text5}) {
    EXPECT_EQ(window().text(box), u"");
  }
  for (ListBox list : {ListBox::List1, ListBox::List2}) {
    EXPECT_EQ(window().count(list), 0);
    // The index -1 stands for no selection, and WindowOperationsKeepTextsAndSelectionsWhole
    // expects the same after a clear.
    EXPECT_EQ(window().selected_index(list), -1);
  }
  EXPECT_EQ(QApplication::focusWidget(), control("Command1"));
  EXPECT_EQ(form_->objectName(), QStringLiteral("Form1"));
  // What stands between the angle brackets is left open; the start and the end of the title are
  // fixed.
  EXPECT_TRUE(form_->windowTitle().startsWith(QStringLiteral("Velkaro<")));
  EXPECT_TRUE(form_->windowTitle().endsWith(QLatin1Char('>')));
  // actualSize() may give less than was asked for when an icon has no image that large, so
  // equality shows that 32 by 32 is really there.
  EXPECT_EQ(form_->windowIcon().actualSize(QSize(32, 32)), QSize(32, 32));
  // Measured on the central widget, since the window's own size also takes in the menu bar.
  EXPECT_EQ(form_->centralWidget()->size(), kClientSize);
}

// The focus starts on Command1 while Text1 is still empty, so a press at once gives the same
// prompt as Enter in an empty Text1.
TEST_F(MainWindowTest, Command1AtOnceAsksForACharacterAndChangesNothingElse) {
  auto* command1 = control<QPushButton>("Command1");
  const std::pair<const char*, std::function<void()>> presses[] = {
      {"mouse", [&] { QTest::mouseClick(command1, Qt::LeftButton); }},
      {"Space", [&] { QTest::keyClick(command1, Qt::Key_Space); }},
      {"Return", [&] { QTest::keyClick(command1, Qt::Key_Return); }},
  };
  for (const auto& [how, press] : presses) {
    SCOPED_TRACE(how);
    // The focus is set back before each press, so that all three start from the same state.
    command1->setFocus();
    const std::vector<SeenBox> boxes = close_boxes_during(press);
    // An ASSERT, since boxes[0] is read next and must exist.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, QStringLiteral("请输入一个汉字"));
    EXPECT_EQ(window().count(ListBox::List1), 0);
    EXPECT_EQ(window().text(TextBox::Text3), u"");
  }
}

// Starts from Command1, which has the focus after SetUp(). Eight Tabs end on Command1 again, which
// shows that the ring is closed and that the hidden List2 is not in it.
TEST_F(MainWindowTest, TabVisitsTheInputsInOrderAndComesBack) {
  const char* const order[] = {"Command2", "Text1", "Text2", "Text3", "List1",
                               "Text4",    "Text5", "Command1"};
  for (const char* expected : order) {
    // Each Tab goes to the control that has the focus now. A QPlainTextEdit such as Text3 or Text4
    // takes Tab as a typed character by default, so getting past them shows that they hand it on.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), QString::fromLatin1(expected));
  }
}

TEST_F(MainWindowTest, ControlsHaveTheirPlacesSizesAndSongFonts) {
  struct Case {
    const char* name;
    QRect geometry;
    qreal points;
    int pixels;
  };
  // Points and pixels agree at 96 dots per inch, where pixels are points * 96 / 72: 12 gives 16,
  // 14.25 gives 19 and 21.75 gives 29. At another screen resolution the pixel column would no
  // longer hold.
  const Case cases[] = {
      {"Command1", {672, 32, 89, 33}, 12, 16},   {"Command2", {672, 72, 89, 33}, 12, 16},
      {"Text1", {568, 32, 97, 33}, 21.75, 29},   {"Text2", {568, 72, 97, 33}, 18, 24},
      {"Text3", {88, 112, 697, 223}, 15, 20},    {"List1", {0, 112, 81, 410}, 21.75, 29},
      {"Label2", {8, 96, 73, 17}, 12, 16},       {"Label1", {104, 96, 73, 17}, 12, 16},
      {"Text4", {400, 360, 385, 176}, 15, 20},   {"Label3", {408, 344, 17, 17}, 12, 16},
      {"Text5", {88, 360, 305, 176}, 15, 20},    {"Label4", {96, 344, 81, 17}, 12, 16},
      {"List2", {288, 8, 81, 213}, 14.25, 19},
  };
  for (const Case& c : cases) {
    const QWidget* widget = control(c.name);
    EXPECT_EQ(widget->geometry(), c.geometry) << c.name;
    // font() holds the family that was asked for, while QFontInfo below tells which one the system
    // matched to it. The two differ here, so both are checked.
    EXPECT_EQ(widget->font().family(), QStringLiteral("宋体")) << c.name;
    EXPECT_DOUBLE_EQ(widget->font().pointSizeF(), c.points) << c.name;
    const QFontInfo shown(widget->font());
    // Latin text in a serif face with a clear l and 1, the characters in the Ming face.
    EXPECT_EQ(shown.family(), QStringLiteral("Liberation Serif")) << c.name;
    // QFontInfo names a single family, but text can fall back to another font glyph by glyph.
    // drawn_by() therefore lays out real text, once in Latin letters and once with a Chinese
    // character.
    EXPECT_TRUE(testing::drawn_by(widget->font(), QStringLiteral("l1"),
                                  QStringLiteral("Liberation Serif")))
        << c.name;
    EXPECT_TRUE(testing::drawn_by(widget->font(), QStringLiteral("音"),
                                  QStringLiteral("AR PL UMing CN")))
        << c.name;
    EXPECT_EQ(shown.pixelSize(), c.pixels) << c.name;
    EXPECT_EQ(shown.weight(), QFont::Normal) << c.name;
    EXPECT_FALSE(shown.italic()) << c.name;
  }
}

TEST_F(MainWindowTest, LabelsAccessibleNamesAndMenuAreAsGiven) {
  const std::pair<const char*, QString> labels[] = {
      {"Label1", QStringLiteral("形|音|义")}, {"Label2", QStringLiteral("待选字形")},
      {"Label3", QStringLiteral("例")},       {"Label4", QStringLiteral("相关典籍")}};
  for (const auto& [name, caption] : labels) {
    EXPECT_EQ(control<QLabel>(name)->text(), caption) << name;
  }
  const std::pair<const char*, QString> accessible[] = {
      {"Text1", QStringLiteral("字形")},     {"Text2", QStringLiteral("拼音")},
      {"List1", QStringLiteral("待选字形")}, {"Text3", QStringLiteral("形|音|义")},
      {"Text4", QStringLiteral("例")},       {"Text5", QStringLiteral("相关典籍")}};
  for (const auto& [name, accessible_name] : accessible) {
    // What a screen reader is told.
    const QAccessibleInterface* shown = QAccessible::queryAccessibleInterface(control(name));
    ASSERT_NE(shown, nullptr) << name;
    EXPECT_EQ(shown->text(QAccessible::Name), accessible_name) << name;
  }

  // 帮助 last, 编辑 just before it.
  const QList<QAction*> menus = form_->menuBar()->actions();
  ASSERT_GE(menus.size(), 2);
  EXPECT_EQ(menus.back()->text(), QStringLiteral("帮助"));
  const QAction* edit = menus[menus.size() - 2];
  EXPECT_EQ(edit->text(), QStringLiteral("编辑"));
  const QList<QAction*> edit_items = edit->menu()->actions();
  ASSERT_EQ(edit_items.size(), 2);
  EXPECT_EQ(edit_items[0], form_->export_for_editing_action());
  EXPECT_EQ(edit_items[0]->text(), QStringLiteral("导出以便编辑…"));
  EXPECT_EQ(edit_items[1], form_->use_edited_table_action());
  EXPECT_EQ(edit_items[1]->text(), QStringLiteral("使用编辑后的表…"));
  const QList<QAction*> items = menus.back()->menu()->actions();
  const QAction* expected[] = {form_->help_topics_action(), form_->about_action(),
                               form_->update_action()};
  const QString captions[] = {QStringLiteral("帮助主题"), QStringLiteral("关于"),
                              QStringLiteral("更新")};
  ASSERT_EQ(items.size(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(items[i], expected[i]);
    EXPECT_EQ(items[i]->text(), captions[i]);
    EXPECT_TRUE(items[i]->shortcut().isEmpty());
    EXPECT_TRUE(items[i]->isEnabled() && items[i]->isVisible() && !items[i]->isCheckable());
  }
}

TEST_F(MainWindowTest, ResizingOrMaximisingMovesNoControl) {
  std::vector<QRect> before;
  for (const char* name : kControls) before.push_back(control(name)->geometry());
  // One size is larger and one smaller than the area the controls take up, which reaches x = 785
  // and y = 536 with Text4 (400 + 385 and 360 + 176).
  for (const QSize size : {QSize(1200, 900), QSize(300, 200)}) {
    form_->resize(size);
    // Lets pending resize and layout events run first; without this the geometry could be read
    // before anything had a chance to move.
    QApplication::processEvents();
    for (std::size_t i = 0; i < std::size(kControls); ++i) {
      EXPECT_EQ(control(kControls[i])->geometry(), before[i]) << kControls[i];
    }
  }
  form_->showMaximized();
  QApplication::processEvents();
  for (std::size_t i = 0; i < std::size(kControls); ++i) {
    EXPECT_EQ(control(kControls[i])->geometry(), before[i]) << kControls[i];
  }
}

TEST_F(MainWindowTest, PromptIsAModalBoxWithOneOkAndNoIcon) {
  const std::vector<SeenBox> boxes = close_boxes_during([&] { show_prompt(form_.get(), QStringLiteral("无此读音")); });
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].title, QStringLiteral("提示"));
  EXPECT_EQ(boxes[0].text, QStringLiteral("无此读音"));
  EXPECT_EQ(boxes[0].icon, QMessageBox::NoIcon);
  EXPECT_EQ(boxes[0].buttons, QStringList{QStringLiteral("确定")});
  EXPECT_TRUE(boxes[0].modal);
}

// The window is the same for all four cases, so the second case for each box meets lists that are
// already filled. A count of 2 and not 4 shows that a lookup replaces the old entries.
TEST_F(MainWindowTest, EnterInAnInputBoxRunsItsLookupAndAddsNoCharacter) {
  struct Case {
    const char* box;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
  };
  // Qt gives the main Return key and the keypad's Enter different key codes, so each box is tried
  // with both.
  for (const Case& c : {Case{"Text1", Qt::Key_Return, Qt::NoModifier},
                        Case{"Text1", Qt::Key_Enter, Qt::KeypadModifier},
                        Case{"Text2", Qt::Key_Return, Qt::NoModifier},
                        Case{"Text2", Qt::Key_Enter, Qt::KeypadModifier}}) {
    SCOPED_TRACE(std::string(c.box) + (c.key == Qt::Key_Enter ? " keypad Enter" : " Return"));
    const bool glyph = std::string_view(c.box) == "Text1";
    const QString input = glyph ? QStringLiteral("音") : QStringLiteral("yin1");
    EXPECT_TRUE(enter(c.box, input, c.modifiers, c.key).empty());
    EXPECT_EQ(control<QLineEdit>(c.box)->text(), input);
    if (glyph) {
      // The character 音 has two rows in small_dictionary(). Both readings go to List2, and Text3
      // ends up with the text of the later row.
      EXPECT_EQ(window().text(TextBox::Text3), u"又读");
      EXPECT_EQ(window().count(ListBox::List2), 2);
    } else {
      // The input yin1 also finds the row stored as YIN1, so case does not count, and 阴 comes
      // second as it does in the dictionary.
      EXPECT_EQ(window().count(ListBox::List1), 2);
      EXPECT_EQ(window().item(ListBox::List1, 1), u"阴");
    }
  }
}

// The character 空 does have a row, but its second field is empty, and the lookup by Text1 then
// answers as if the character were not recorded.
TEST_F(MainWindowTest, EnterWithNoHitShowsThePromptThenSwallowsTheKey) {
  const struct {
    const char* box;
    QString input;
    QString prompt;
  } cases[] = {
      {"Text1", QString(), QStringLiteral("请输入一个汉字")},
      {"Text1", QStringLiteral("空"), QStringLiteral("未收录此汉字")},
      {"Text2", QString(), QStringLiteral("请输入拼音")},
      {"Text2", QStringLiteral("zzz"), QStringLiteral("无此读音")},
  };
  for (const auto& c : cases) {
    const std::vector<SeenBox> boxes = enter(c.box, c.input);
    ASSERT_EQ(boxes.size(), 1u) << c.box;
    EXPECT_EQ(boxes[0].text, c.prompt);
    // The box keeps what was typed, with no character added by the key, even after the prompt has
    // come and gone.
    EXPECT_EQ(control<QLineEdit>(c.box)->text(), c.input);
  }
}

TEST_F(MainWindowTest, OtherKeysTypeAndEnterBreaksLinesInDetailsBoxes) {
  auto* text2 = control<QLineEdit>("Text2");
  text2->setFocus();
  QTest::keyClicks(text2, "yin");
  EXPECT_EQ(text2->text(), QStringLiteral("yin"));
  // Typing alone starts no lookup, although yin is the beginning of readings that exist.
  EXPECT_EQ(window().count(ListBox::List1), 0);

  auto* text3 = control<QPlainTextEdit>("Text3");
  text3->setFocus();
  QTest::keyClicks(text3, "a");
  QTest::keyClick(text3, Qt::Key_Return);
  QTest::keyClicks(text3, "b");
  // A line break typed in the box is read back as a carriage return and a line feed, the form that
  // the window operations use for texts.
  EXPECT_EQ(window().text(TextBox::Text3), u"a\r\nb");
}

TEST_F(MainWindowTest, List1SelectionByUserRunsTheCandidateSelection) {
  enter("Text2", QStringLiteral("YIN1"));
  auto* list1 = control<QListWidget>("List1");
  ASSERT_EQ(list1->count(), 2);
  // Filling the list is no selection.
  EXPECT_EQ(window().count(ListBox::List2), 0);

  // Mouse events of an item view go to its viewport, and visualItemRect() gives its rectangle in
  // the viewport's coordinates.
  QTest::mouseClick(list1->viewport(), Qt::LeftButton, {},
                    list1->visualItemRect(list1->item(0)).center());
  EXPECT_EQ(window().selected_text(ListBox::List1), u"音");
  EXPECT_EQ(window().count(ListBox::List2), 2);
  // Of the two rows for 音 the first holds 说文 and the later one null, so the null has not blanked
  // the box.
  EXPECT_EQ(window().text(TextBox::Text5), u"说文");

  QTest::keyClick(list1, Qt::Key_Down);
  EXPECT_EQ(window().selected_text(ListBox::List1), u"阴");
  // The character 阴 has one row, so a fall from 2 to 1 shows that List2 was emptied before it was
  // filled again.
  EXPECT_EQ(window().count(ListBox::List2), 1);
  EXPECT_EQ(window().text(TextBox::Text5), u"尔雅");

  // A lookup that empties the list raises no selection.
  enter("Text1", QStringLiteral("阴"));
  // Row 1 of List1 was selected when this lookup cleared it. Text3 still shows the looked-up text,
  // so the clearing did not set off the handler of a candidate selection.
  EXPECT_EQ(window().count(ListBox::List1), 0);
  EXPECT_EQ(window().text(TextBox::Text3), u"水之南");
}

// Tab from the reading box to the list, as a user goes, then Down or Up: the first candidate.
TEST_F(MainWindowTest, FirstDownOrUpInTheCandidatesListSelectsTheFirstCandidate) {
  // The second round runs a new lookup, which refills List1 and leaves it without a selection, so
  // Up starts from the same state as Down did.
  for (const Qt::Key key : {Qt::Key_Down, Qt::Key_Up}) {
    enter("Text2", QStringLiteral("yin1"));
    auto* list1 = control<QListWidget>("List1");
    ASSERT_EQ(list1->count(), 2);
    // Two Tabs lead from Text2 through Text3 to List1, as in the tab order test.
    QTest::keyClick(control<QLineEdit>("Text2"), Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), list1);
    QTest::keyClick(list1, key);
    // When Tab brings the focus, a Qt item view can make its first row current without selecting
    // it. A plain Down would then go on to the second row, so the first key press needs this check
    // of its own.
    EXPECT_EQ(window().selected_text(ListBox::List1), u"音") << "key " << key;
    EXPECT_EQ(window().text(TextBox::Text5), u"说文");
    QTest::keyClick(list1, Qt::Key_Down);
    EXPECT_EQ(window().selected_text(ListBox::List1), u"阴") << "then the next";
  }
}

TEST_F(MainWindowTest, TheInputMethodStaysOutOfTheReadingBoxOnly) {
  for (const char* name : {"Text2", "Text1"}) {
    auto* box = control<QLineEdit>(name);
    box->setFocus();
    const bool reading = std::string_view(name) == "Text2";
    EXPECT_EQ(QGuiApplication::focusObject(), box);
    QInputMethodQueryEvent query(Qt::ImEnabled | Qt::ImHints);
    // Puts the question straight to the box, as Qt does on behalf of an input method.
    QCoreApplication::sendEvent(box, &query);
    EXPECT_EQ(query.value(Qt::ImEnabled).toBool(), !reading) << name;
    // The hints are a set of flags, so the one of interest is masked out and others may be set
    // beside it.
    EXPECT_EQ((query.value(Qt::ImHints).toInt() & Qt::ImhLatinOnly) != 0, reading) << name;
  }
}

TEST_F(MainWindowTest, ReadingsListStaysHiddenAfterLookups) {
  enter("Text1", QStringLiteral("音"));
  enter("Text2", QStringLiteral("yin1"));
  auto* list1 = control<QListWidget>("List1");
  list1->setFocus();
  QTest::keyClick(list1, Qt::Key_Down);
  // Makes sure that the list has entries, so that the checks below are not passed merely by an
  // empty list.
  EXPECT_GT(window().count(ListBox::List2), 0);
  EXPECT_FALSE(control("List2")->isVisible());
  // isVisible() is also false when a parent is hidden. isVisibleTo() leaves the window's own state
  // out, so this shows that List2 itself is hidden.
  EXPECT_FALSE(control("List2")->isVisibleTo(form_.get()));
}

TEST_F(MainWindowTest, WidgetsKeepTextsAndSelectionsWhole) {
  // Longer than a line edit's default limit of 32767.
  const std::u16string long_text(40000, u'音');
  window().set_text(TextBox::Text1, long_text);
  EXPECT_EQ(window().text(TextBox::Text1), long_text);

  const std::u16string notes = u"形\r\n音\u00a0义";
  window().set_text(TextBox::Text4, notes);
  EXPECT_EQ(window().text(TextBox::Text4), notes);
  EXPECT_EQ(control<QPlainTextEdit>("Text4")->document()->blockCount(), 2);

  window().append(ListBox::List1, u"甲");
  window().append(ListBox::List1, u"甲");
  control<QListWidget>("List1")->setCurrentRow(1);
  window().append(ListBox::List1, u"乙");
  EXPECT_EQ(window().count(ListBox::List1), 3);
  EXPECT_EQ(window().selected_index(ListBox::List1), 1);
  EXPECT_EQ(window().item(ListBox::List1, 2), u"乙");
  EXPECT_EQ(window().item(ListBox::List1, 3), u"");
  window().clear(ListBox::List1);
  EXPECT_EQ(window().selected_index(ListBox::List1), -1);
  EXPECT_EQ(window().selected_text(ListBox::List1), u"");
}

}  // namespace
}  // namespace velkaro::app
