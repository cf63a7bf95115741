// SPDX-License-Identifier: GPL-3.0-or-later
// The window operations on widgets in one batch: every read during a lookup gives what the
// in-memory window holds at that step, the widgets change once, when the batch closes, and a
// prompt shows the window as it is at that moment.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "app/widget_window.h"
#include "lookup/lookups.h"
#include "lookup/memory_window.h"
#include "tests/app/qt_support.h"

namespace velkaro::app {
namespace {

using lookup::ListBox;
using lookup::MemoryWindow;
using lookup::TextBox;
using lookup::WindowOperations;

// everything_read and the box test walk these two arrays, so a box or list left out of them is
// compared nowhere.
constexpr std::array<TextBox, 5> kBoxes = {TextBox::Text1, TextBox::Text2, TextBox::Text3,
                                           TextBox::Text4, TextBox::Text5};
constexpr std::array<ListBox, 2> kLists = {ListBox::List1, ListBox::List2};

// Form1's kinds of widgets, without the window around them.
struct Widgets {
  Widgets() {
    // form owns the boxes and lists through the parent pointer, so nothing here deletes them. The
    // body runs after the member initializers, when form already exists.
    for (QPlainTextEdit*& box : details) box = new QPlainTextEdit(&form);
    for (QListWidget*& list : lists) list = new QListWidget(&form);
  }
  // Filled by position: details[0] to details[2] stand for Text3 to Text5, and lists[0] and
  // lists[1] for List1 and List2.
  FormControls controls() {
    return {&form, text1, text2, details[0], details[1], details[2], lists[0], lists[1]};
  }
  // Must stay declared before text1 and text2: members are initialized in declaration order, and
  // both take &form as their parent.
  QWidget form;
  QLineEdit* text1 = new QLineEdit(&form);
  QLineEdit* text2 = new QLineEdit(&form);
  std::array<QPlainTextEdit*, 3> details{};
  std::array<QListWidget*, 2> lists{};
};

// std::to_string gives only ASCII digits and perhaps a minus sign, so widening char by char is
// exact: 137 becomes u"137".
std::u16string number(int value) {
  const std::string digits = std::to_string(value);
  return {digits.begin(), digits.end()};
}

// Everything the operations can read of a window.
std::vector<std::u16string> everything_read(const WindowOperations& window) {
  std::vector<std::u16string> seen;
  for (TextBox box : kBoxes) seen.push_back(window.text(box));
  for (ListBox list : kLists) {
    seen.push_back(u"count " + number(window.count(list)));
    seen.push_back(u"selected " + number(window.selected_index(list)) + u" " +
                   window.selected_text(list));
    for (int i = 0; i < window.count(list); ++i) seen.push_back(window.item(list, i));
  }
  return seen;
}

// Does each operation to the widgets in a batch and to a memory window, then reads everything
// back from both; counts the steps at which they differ.
class TwinWindow final : public WindowOperations {
 public:
  TwinWindow(WidgetWindow& widgets, MemoryWindow& memory) : widgets_(widgets), memory_(memory) {}

  std::u16string text(TextBox box) const override { return widgets_.text(box); }
  void set_text(TextBox box, std::u16string_view text) override {
    widgets_.set_text(box, text);
    memory_.set_text(box, text);
    compare();
  }
  void clear(ListBox list) override {
    widgets_.clear(list);
    memory_.clear(list);
    compare();
  }
  void append(ListBox list, std::u16string_view item) override {
    widgets_.append(list, item);
    memory_.append(list, item);
    compare();
  }
  int count(ListBox list) const override { return widgets_.count(list); }
  std::u16string selected_text(ListBox list) const override {
    return widgets_.selected_text(list);
  }
  int selected_index(ListBox list) const override { return widgets_.selected_index(list); }
  std::u16string item(ListBox list, int index) const override {
    return widgets_.item(list, index);
  }
  // Passed to both windows but neither compared nor counted as a step.
  void prompt(std::u16string_view text) override {
    widgets_.prompt(text);
    memory_.prompt(text);
  }

  int steps = 0;
  int differing_steps = 0;

 private:
  // Counts instead of failing on the spot, so one early difference that persists shows up as a
  // number in a single expectation, not as a message for each later step.
  void compare() {
    ++steps;
    if (everything_read(widgets_) != everything_read(memory_)) ++differing_steps;
  }
  // Both windows are borrowed and must outlive the twin.
  WidgetWindow& widgets_;
  MemoryWindow& memory_;
};

// 400 rows, 150 of them 音: notes with line breaks, examples on every third hit only, sources
// Null on every fifth; every row's reading is YIN1 or another.
dictionary::Store many_hits() {
  std::array<dictionary::Column, dictionary::kFieldCount> columns;
  const auto add = [&columns](dictionary::Field field, dictionary::FieldValue value) {
    // The field's enum value is the column index. The loop below appends one value to each of the
    // five columns in every pass, so that entry n of each belongs to row n.
    columns[static_cast<std::size_t>(field)].append(value);
  };
  for (int row = 0; row < 400; ++row) {
    // Three rows of every eight: 400 / 8 * 3 = 150. Row 9 is a hit (9 % 8 = 1) with examples,
    // reading jam9 and sources; row 10 is a hit without examples, with reading YIN1 and Null
    // sources.
    const bool hit = row % 8 < 3;
    const std::u16string n = number(row);
    const std::u16string glyph = hit ? u"音" : u"阴";
    const std::u16string notes = u"从言含一#第" + n + u"行#声也";
    // Missing examples are an empty string while missing sources are Null, so a lookup meets both
    // kinds of absence.
    const std::u16string examples = row % 3 == 0 ? u"乡音" + n : u"";
    const std::u16string sources = u"说文#" + n;
    const std::u16string reading = row % 2 == 0 ? u"YIN1" : u"jam" + n;
    add(dictionary::Field::Glyph, dictionary::FieldValue(glyph));
    add(dictionary::Field::Notes, dictionary::FieldValue(notes));
    add(dictionary::Field::Reading, dictionary::FieldValue(reading));
    add(dictionary::Field::Examples, dictionary::FieldValue(examples));
    add(dictionary::Field::Sources, row % 5 == 0 ? dictionary::FieldValue::null()
                                                 : dictionary::FieldValue(sources));
  }
  return dictionary::Store(std::move(columns));
}

// Earlier results in both windows, with the second candidate selected.
void show_earlier_results(Widgets& widgets, WindowOperations& window, MemoryWindow& memory) {
  for (WindowOperations* each : {&window, static_cast<WindowOperations*>(&memory)}) {
    each->set_text(TextBox::Text1, u"音");
    each->set_text(TextBox::Text2, u"yin1");
    each->set_text(TextBox::Text3, u"旧\r\n注");
    each->append(ListBox::List1, u"阴");
    each->append(ListBox::List1, u"音");
    each->append(ListBox::List2, u"jam1");
  }
  widgets.lists[0]->setCurrentRow(1);
  // A fatal assertion here leaves only this helper; the calling test runs on.
  ASSERT_TRUE(memory.select(ListBox::List1, 1));
}

TEST(WidgetWindowBatchTest, EveryReadDuringManyHitLookupsIsWhatTheMemoryWindowHolds) {
  const struct {
    const char* name;
    void (*run)(dictionary::Store&, WindowOperations&);
  } operations[] = {
      {"glyph lookup", lookup::glyph_lookup},
      {"candidate selection", lookup::select_candidate},
      {"reading lookup", lookup::reading_lookup},
  };
  // One store serves all three operations, while widgets and windows are made anew for each.
  dictionary::Store store = many_hits();
  for (const auto& operation : operations) {
    SCOPED_TRACE(operation.name);
    Widgets widgets;
    WidgetWindow window(widgets.controls());
    MemoryWindow memory;
    show_earlier_results(widgets, window, memory);

    std::vector<std::unique_ptr<QSignalSpy>> changes;
    for (QPlainTextEdit* box : widgets.details) {
      // The spies are attached after the earlier results are in place, so the counts start at 0
      // for the operation itself.
      changes.push_back(std::make_unique<QSignalSpy>(box, &QPlainTextEdit::textChanged));
    }
    // The model emits rowsInserted once per insertion, however many rows it covers; a list filled
    // item by item would give one signal per item.
    for (QListWidget* list : widgets.lists) {
      changes.push_back(
          std::make_unique<QSignalSpy>(list->model(), &QAbstractItemModel::rowsInserted));
    }
    {
      TwinWindow twin(window, memory);
      // The batch closes in its destructor at the end of this block. The expectations inside the
      // block therefore see the widgets still untouched, those after it see them written.
      const WidgetWindow::Batch batch(window);
      operation.run(store, twin);
      // Zero differences prove little if few states were compared. The store has 150 rows with 音
      // and 200 with YIN1, enough to take each operation past this bound.
      EXPECT_GT(twin.steps, 150);
      EXPECT_EQ(twin.differing_steps, 0) << "of " << twin.steps << " steps";
      for (const auto& spy : changes) EXPECT_EQ(spy->count(), 0) << "a widget changed in the batch";
    }
    EXPECT_EQ(everything_read(window), everything_read(memory)) << "after the batch";
    // At most one and not exactly one, since an operation need not change every widget.
    for (const auto& spy : changes) EXPECT_LE(spy->count(), 1) << "a widget changed twice";
  }
}

TEST(WidgetWindowBatchTest, BoxesGiveBackInABatchWhatTheirWidgetsGiveBack) {
  // Characters that a text widget may alter: line breaks in several orders, the separators U+2028
  // and U+2029, the noncharacters U+FDD0 and U+FDD1, a no-break space. No expected result is
  // spelled out; the test asks only that batch and widget agree.
  const std::u16string texts[] = {
      u"",          u"a\r\nb",          u"a\nb",   u"a\rb",           u"a\r\r\nb\n\r",
      u"a\u2029b",  u"a\uFDD0b\uFDD1c", u"a\u2028b", u"x\u00A0y\tz",  u"\r\n",
      u"tail\n",    u"\xD800 lone",     u"#音#",   u"\u0000nul",
  };
  for (TextBox box : kBoxes) {
    for (const std::u16string& text : texts) {
      SCOPED_TRACE(static_cast<int>(box));
      Widgets widgets;
      WidgetWindow window(widgets.controls());
      std::u16string in_batch;
      {
        const WidgetWindow::Batch batch(window);
        window.set_text(box, text);
        // Read while the batch is open, so the answer comes before the widget has been given the
        // text.
        in_batch = window.text(box);
      }
      EXPECT_EQ(window.text(box), in_batch);
      // The detour over another text makes the next set_text a real change outside a batch, so the
      // direct path is checked against the batch too.
      window.set_text(box, u"other");
      window.set_text(box, text);
      EXPECT_EQ(window.text(box), in_batch);
    }
  }
}

class MainWindowBatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    form_ = std::make_unique<MainWindow>(std::filesystem::path("/nonexistent"));
    form_->use_store(testing::small_dictionary());
    form_->show_for_start();
  }
  template <class Widget>
  Widget* control(const char* name) const {
    // The name is the widget's objectName, and Widget must be its class or a base of it; otherwise
    // findChild gives null.
    return form_->findChild<Widget*>(QString::fromLatin1(name));
  }
  void enter(const char* box, const QString& text) {
    auto* line = control<QLineEdit>(box);
    line->setText(text);
    line->setFocus();
    // The key is delivered synchronously: the lookup, and a prompt if it opens one, is over when
    // this returns, so callers can check the results at once.
    QTest::keyClick(line, Qt::Key_Return);
  }
  std::unique_ptr<MainWindow> form_;
};

TEST_F(MainWindowBatchTest, EachLookupChangesEachWidgetOnce) {
  // The spies count on through the whole test. Text3 reaches 3 with one change each for the glyph
  // lookup, the reading lookup and the selection.
  QSignalSpy text3(control<QPlainTextEdit>("Text3"), &QPlainTextEdit::textChanged);
  QSignalSpy list1(control<QListWidget>("List1")->model(), &QAbstractItemModel::rowsInserted);
  QSignalSpy list2(control<QListWidget>("List2")->model(), &QAbstractItemModel::rowsInserted);

  enter("Text1", QStringLiteral("音"));  // two hits
  EXPECT_EQ(text3.count(), 1);
  EXPECT_EQ(list2.count(), 1);
  EXPECT_EQ(form_->window_operations().count(ListBox::List2), 2);

  enter("Text2", QStringLiteral("yin1"));  // two candidates
  EXPECT_EQ(list1.count(), 1);
  EXPECT_EQ(form_->window_operations().count(ListBox::List1), 2);

  control<QListWidget>("List1")->setCurrentRow(0);  // 音, two rows
  EXPECT_EQ(text3.count(), 3);
  EXPECT_EQ(list2.count(), 2);
  EXPECT_EQ(form_->window_operations().text(TextBox::Text3), u"又读");
}

TEST_F(MainWindowBatchTest, APromptShowsTheWindowAsTheLookupHasLeftIt) {
  enter("Text1", QStringLiteral("音"));
  ASSERT_EQ(form_->window_operations().text(TextBox::Text3), u"又读");

  // Neither start value can come from an emptied window, so a prompt that never appears fails both
  // expectations at the end.
  QString text3_shown = QStringLiteral("not seen");
  int list2_shown = -1;
  QTimer watcher;
  watcher.setInterval(10);
  // The prompt blocks enter() in its own event loop, where this timer still fires. It polls until
  // the box is visible.
  QObject::connect(&watcher, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr || !box->isVisible()) return;
    // Read from the widgets themselves and before the click, because the click ends the prompt and
    // lets the lookup go on.
    text3_shown = control<QPlainTextEdit>("Text3")->toPlainText();
    list2_shown = control<QListWidget>("List2")->count();
    box->buttons().front()->click();
  });
  watcher.start();
  // Text3 held 又读 until now, so an empty box at the prompt shows that the pending changes had
  // reached the widgets by then.
  enter("Text1", QStringLiteral("空"));  // not found: the boxes are emptied, then the prompt
  EXPECT_EQ(text3_shown, QString());
  EXPECT_EQ(list2_shown, 0);
}

}  // namespace
}  // namespace velkaro::app
