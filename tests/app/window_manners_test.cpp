// SPDX-License-Identifier: GPL-3.0-or-later
// How the windows meet a window manager, the keyboard and assistive technology: the prompt is
// wide enough for its title, Esc closes the About window and the help viewer, the About window
// is a window, and the hidden readings list offers nothing to see or act on.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "app/about_window.h"
#include "app/help_viewer.h"
#include "app/main_window.h"
#include "app/prompt.h"
#include "tests/app/qt_support.h"

namespace velkaro::app {
namespace {

// The path is compiled in through a macro; only the Esc test opens the file.
const std::filesystem::path kHelpFile = VELKARO_HELP_CHM;

TEST(PromptTest, IsWideEnoughForItsTitleAndKeepsOneOkAndNoIcon) {
  MainWindow form(std::filesystem::path("/nonexistent"));
  form.use_store(testing::small_dictionary());
  form.show_for_start();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  // The title in the box's own font, with nothing beside it, for scale.
  const int bare_title = QFontMetrics(QApplication::font()).horizontalAdvance(kPromptTitle);
  for (const char16_t* text : {u"请输入一个汉字", u"未收录此汉字", u"请输入拼音", u"无此读音"}) {
    const std::vector<testing::SeenBox> boxes =
        testing::close_boxes_during(
            [&] { show_prompt(&form, QStringView(text).toString()); });
    ASSERT_EQ(boxes.size(), 1u);
    const testing::SeenBox& box = boxes[0];
    SCOPED_TRACE(box.text);
    EXPECT_EQ(box.title, kPromptTitle);
    EXPECT_EQ(box.text, QString::fromUtf16(text));
    EXPECT_EQ(box.icon, QMessageBox::NoIcon);
    EXPECT_EQ(box.buttons, QStringList{QStringLiteral("确定")});
    EXPECT_GE(box.width, prompt_minimum_width());
    EXPECT_GE(box.width, bare_title + kTitleBarAllowance);
  }
}

TEST(EscapeTest, ClosesTheAboutWindowAndTheHelpViewer) {
  AboutWindow about;
  HelpViewer viewer;
  // Each entry shows its window in its own way, as the viewer needs a file to open, and returns it
  // for the common steps below.
  const std::pair<const char*, std::function<QWidget*()>> windows[] = {
      {"About window",
       [&]() -> QWidget* {
         about.show();
         return &about;
       }},
      {"help viewer",
       [&]() -> QWidget* {
         // EXPECT and not ASSERT: a fatal assertion returns without a value, which a lambda
         // returning QWidget* cannot do.
         EXPECT_TRUE(viewer.show_help(kHelpFile));
         return &viewer;
       }},
  };
  for (const auto& [name, show] : windows) {
    SCOPED_TRACE(name);
    QWidget* window = show();
    window->activateWindow();
    // The focus widget is looked up only once the window is active; before that it could be null
    // or belong to another window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QWidget* focus = QApplication::focusWidget();
    // The key goes to the child with the focus, as a typed one would, so a child that swallows Esc
    // fails the test. Without a focus widget the window gets it directly.
    QTest::keyClick(focus != nullptr ? focus : window, Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());
  }
}

TEST(AccessibilityTest, AboutWindowIsAWindow) {
  AboutWindow about;
  about.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&about));
  // Qt keeps ownership of the interface; it must not be deleted here.
  QAccessibleInterface* shown = QAccessible::queryAccessibleInterface(&about);
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->role(), QAccessible::Window);
  EXPECT_EQ(shown->text(QAccessible::Name), kAboutCaption);
  EXPECT_EQ(shown->childCount(), 3) << "the three labels";
}

// Every interface below `root`, depth first.
void walk(QAccessibleInterface* root, const std::function<void(QAccessibleInterface*)>& visit) {
  visit(root);
  for (int i = 0; i < root->childCount(); ++i) {
    if (QAccessibleInterface* child = root->child(i)) walk(child, visit);
  }
}

// An object counts as within itself, and null is within nothing. An accessible node without a
// QObject of its own, such as a list item, therefore gives false.
bool is_within(const QObject* object, const QWidget* ancestor) {
  for (; object != nullptr; object = object->parent()) {
    if (object == ancestor) return true;
  }
  return false;
}

TEST(AccessibilityTest, HiddenReadingsListShowsNoItemAndOffersNoAction) {
  MainWindow form(std::filesystem::path("/nonexistent"));
  form.use_store(testing::small_dictionary());
  form.show_for_start();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  auto* list2 = form.findChild<QListWidget*>(QStringLiteral("List2"));
  auto* text1 = form.findChild<QLineEdit*>(QStringLiteral("Text1"));
  ASSERT_NE(list2, nullptr);
  ASSERT_NE(text1, nullptr);
  text1->setText(QStringLiteral("音"));
  QTest::keyClick(text1, Qt::Key_Return);
  ASSERT_EQ(list2->count(), 2) << "the glyph lookup collects yin1 and in1";
  // A current row gives the list an item it could expose, which makes the checks below stricter
  // than with no selection.
  list2->setCurrentRow(0);

  // The viewport is a widget of its own with its own accessible interface, so hiding the list
  // alone would not cover it.
  for (QWidget* part : {static_cast<QWidget*>(list2), list2->viewport()}) {
    SCOPED_TRACE(part->metaObject()->className());
    QAccessibleInterface* shown = QAccessible::queryAccessibleInterface(part);
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->state().invisible);
    EXPECT_TRUE(shown->state().offscreen);
    EXPECT_FALSE(shown->state().focusable);
    EXPECT_EQ(shown->childCount(), 0);
    // Item views hand out their cells through the table interface, a second way to the items
    // besides the children.
    EXPECT_EQ(shown->tableInterface(), nullptr);
    EXPECT_TRUE(shown->actionInterface() == nullptr ||
                shown->actionInterface()->actionNames().isEmpty());
  }
  EXPECT_EQ(QAccessible::queryAccessibleInterface(list2)->role(), QAccessible::List);

  // From the window down, as a screen reader walks it: no item of List2 is reached, and
  // nothing of List2 is shown or can be acted on.
  int reached = 0;
  walk(QAccessible::queryAccessibleInterface(&form), [&](QAccessibleInterface* node) {
    ++reached;
    // Items have no QObject for is_within to follow, so they are recognized by their texts, the
    // two readings the lookup collected.
    for (const QAccessible::Text text : {QAccessible::Name, QAccessible::Value}) {
      EXPECT_NE(node->text(text), QStringLiteral("yin1"));
      EXPECT_NE(node->text(text), QStringLiteral("in1"));
    }
    // Leaves only this visit; the walk goes on to the node's children.
    if (!is_within(node->object(), list2)) return;
    EXPECT_TRUE(node->state().invisible);
    EXPECT_TRUE(node->actionInterface() == nullptr ||
                node->actionInterface()->actionNames().isEmpty());
  });
  // Without a lower bound, a walk that stopped at the root would pass every check above.
  EXPECT_GT(reached, 13) << "the walk reaches the window's controls";
}

}  // namespace
}  // namespace velkaro::app
