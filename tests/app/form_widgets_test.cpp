// SPDX-License-Identifier: GPL-3.0-or-later
// Form1's widgets as a face of the window state: at every step of a lookup, widgets that drew
// the state give back what the state holds; the real window changes each widget once per
// lookup and shows a prompt with the window as the lookup has left it; and the program shows
// what `velkaro-dict lookup` prints for the same dictionary file.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <QWidget>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/form_widgets.h"
#include "app/main_window.h"
#include "dictionary/dictionary_table_layout.h"
#include "lookup/fold.h"
#include "lookup/window_state.h"
#include "tests/app/qt_support.h"
#include "tests/app/shown_form.h"
#include "tests/support/command.h"

namespace velkaro::app {
namespace {

using lookup::ListBox;
using lookup::TextBox;
using lookup::WindowState;

// Compares the window state with the widgets that draw it, at three levels. Bare widgets are drawn
// through FormWidgets, either once per text or after every write that DrawnAtEveryStep passes on,
// and are read back in the form in which the state holds its contents. The MainWindow fixture
// drives the real window with keys and selections, counting widget signals and looking at the
// window while a prompt is open. The last test writes the rows that also fill the in-memory store
// to a file and compares the window with the command-line tool's JSON.
constexpr std::array<TextBox, 5> kBoxes = {TextBox::Text1, TextBox::Text2, TextBox::Text3,
                                           TextBox::Text4, TextBox::Text5};
constexpr std::array<ListBox, 2> kLists = {ListBox::List1, ListBox::List2};
// Serve in the last test both as the widgets' object names and as the keys of the tool's JSON.
constexpr std::array<const char*, 5> kBoxNames = {"Text1", "Text2", "Text3", "Text4", "Text5"};

// What a widget gives back: a line box its text; a multi-line box every character as held, each
// paragraph break as CR LF.
std::u16string widget_text(const QWidget& widget) {
  if (const auto* line = qobject_cast<const QLineEdit*>(&widget)) return line->text().toStdU16String();
  QString raw = qobject_cast<const QPlainTextEdit*>(&widget)->document()->toRawText();
  raw.replace(QChar::ParagraphSeparator, QStringLiteral("\r\n"));
  return raw.toStdU16String();
}

std::vector<std::u16string> widget_items(const QListWidget& list) {
  std::vector<std::u16string> items;
  for (int row = 0; row < list.count(); ++row) items.push_back(list.item(row)->text().toStdU16String());
  return items;
}

// Reads the selected items and not currentRow, because in Qt a row can be current without being
// selected. The -1 for no selection matches WindowState::selected_index.
int widget_selection(const QListWidget& list) {
  const QList<QListWidgetItem*> selected = list.selectedItems();
  return selected.isEmpty() ? -1 : list.row(selected.front());
}

// Form1's kinds of widgets, without the window around them.
struct Widgets {
  Widgets() {
    for (QPlainTextEdit*& box : details) box = new QPlainTextEdit(&form);
    for (QListWidget*& list : lists) list = new QListWidget(&form);
  }
  FormControls controls() {
    return {text1, text2, details[0], details[1], details[2], lists[0], lists[1]};
  }
  const QWidget& box(TextBox b) const {
    switch (b) {
      case TextBox::Text1: return *text1;
      case TextBox::Text2: return *text2;
      // The three multi-line boxes follow the two line boxes, so Text3, with value 2, is
      // details[0] and Text5, with value 4, is details[2].
      default: return *details[static_cast<std::size_t>(b) - 2];
    }
  }
  // Must stay the first member: the initializers of text1 and text2 pass its address as parent. As
  // the parent it also deletes the child widgets, so the raw pointers below need no delete.
  QWidget form;
  QLineEdit* text1 = new QLineEdit(&form);
  QLineEdit* text2 = new QLineEdit(&form);
  std::array<QPlainTextEdit*, 3> details{};
  std::array<QListWidget*, 2> lists{};
};

// Widening char by char is enough because to_string gives ASCII digits and, for no selection, the
// minus sign of -1.
std::u16string number(int value) {
  const std::string digits = std::to_string(value);
  return {digits.begin(), digits.end()};
}

// Everything a face shows of the window: the state's, or what the widgets give back.
std::vector<std::u16string> shown_by(const WindowState& state) {
  std::vector<std::u16string> seen;
  for (TextBox box : kBoxes) seen.push_back(state.text(box));
  for (ListBox list : kLists) {
    // This entry also marks where a list starts. Without it, an item moved from the end of List1
    // to the front of List2 would give the same sequence.
    seen.push_back(u"selected " + number(state.selected_index(list)));
    for (const std::u16string& item : state.items(list)) seen.push_back(item);
  }
  return seen;
}

// Must push its entries in the same order as the overload for the state, since the two results are
// compared as whole vectors.
std::vector<std::u16string> shown_by(const Widgets& widgets) {
  std::vector<std::u16string> seen;
  for (TextBox box : kBoxes) seen.push_back(widget_text(widgets.box(box)));
  for (const QListWidget* list : widgets.lists) {
    seen.push_back(u"selected " + number(widget_selection(*list)));
    for (const std::u16string& item : widget_items(*list)) seen.push_back(item);
  }
  return seen;
}

// Folds an outcome into the state one step at a time and draws it into the widgets after every
// change; counts the steps at which what the widgets give back is not what the state holds.
class DrawnAtEveryStep {
 public:
  // Holds references, so the state and the widgets must outlive it. Reads are answered from the
  // state, which means a lookup runs the same whatever the widgets show.
  DrawnAtEveryStep(WindowState& state, Widgets& widgets)
      : state_(state), widgets_(widgets), face_(widgets.controls()) {}

  void fold(const lookup::Outcome& outcome) {
    for (const lookup::Step& step : lookup::steps(outcome)) {
      state_.apply(step);
      if (step.kind != lookup::Step::Kind::Prompt) draw_and_compare();
    }
  }

  int steps = 0;
  int differing_steps = 0;

 private:
  void draw_and_compare() {
    // Called after every single write, so the changes taken here name just the box or list that
    // was written. The comparison still covers the whole window, and a draw that disturbs some
    // other widget is counted as well.
    face_.draw(state_, state_.take_changes());
    ++steps;
    if (shown_by(widgets_) != shown_by(state_)) ++differing_steps;
  }
  WindowState& state_;
  Widgets& widgets_;
  FormWidgets face_;
};

// Notes, examples and sources with a CR LF, a lone LF and a lone CR, and "#" runs.
std::u16string with_line_breaks(std::u16string_view head, int row) {
  // For row 3 and the head 乡音 this gives "乡音\r\n第3行\n声也\r末##尾". The row number makes the texts of
  // different rows differ, so a mix-up between rows shows in a comparison.
  return std::u16string(head) + u"\r\n第" + number(row) + u"行\n声也\r末##尾";
}

// 400 rows, 150 of them 音: examples on every third hit only, sources Null on every fifth; every
// row's reading is YIN1 or another.
std::vector<std::vector<jet::Cell>> many_hit_rows() {
  std::vector<std::vector<jet::Cell>> rows;
  for (int row = 0; row < 400; ++row) {
    // Picks three rows in each block of eight (0, 1, 2, 8, 9, 10 and so on); 400 rows make 50
    // blocks and thus 150 hits.
    const bool hit = row % 8 < 3;
    // The position of a cell decides its column, both in many_hits and in the database file, so
    // the order here must follow the dictionary's fields.
    rows.push_back({hit ? u"音" : u"阴", with_line_breaks(u"从言含一", row),
                    row % 2 == 0 ? u"YIN1" : u"jam" + number(row),
                    row % 3 == 0 ? jet::Cell(with_line_breaks(u"乡音", row)) : jet::Cell(u""),
                    row % 5 == 0 ? jet::Cell() : jet::Cell(with_line_breaks(u"说文", row))});
  }
  return rows;
}

dictionary::Store many_hits() {
  std::array<dictionary::Column, dictionary::kFieldCount> columns;
  for (const std::vector<jet::Cell>& row : many_hit_rows()) {
    for (std::size_t field = 0; field < row.size(); ++field) {
      // A cell without a value becomes a null field, while a cell holding u"" becomes an empty
      // text, so the lookups meet both.
      columns[field].append(row[field] ? dictionary::FieldValue(*row[field])
                                       : dictionary::FieldValue::null());
    }
  }
  return dictionary::Store(std::move(columns));
}

// Earlier results in the state and the widgets, with the second candidate selected.
void show_earlier_results(WindowState& state, Widgets& widgets) {
  state.set_text(TextBox::Text1, u"音");
  state.set_text(TextBox::Text2, u"yin1");
  state.set_text(TextBox::Text3, u"旧\n注");
  state.append(ListBox::List1, u"阴");
  state.append(ListBox::List1, u"音");
  state.append(ListBox::List2, u"jam1");
  // Has to follow the appends, since index 1 is refused until List1 holds two items. A failed
  // ASSERT here leaves this helper but not the test that called it.
  ASSERT_TRUE(state.take_selection(ListBox::List1, 1));
  // Taking the changes also resets the flags, so the first step of a following DrawnAtEveryStep
  // draws its own write and not these earlier ones.
  FormWidgets(widgets.controls()).draw(state, state.take_changes());
}

TEST(FormWidgetsTest, AtEveryStepOfManyHitLookupsTheWidgetsGiveBackWhatTheStateHolds) {
  const struct {
    const char* name;
    lookup::Lookup lookup;
  } operations[] = {
      {"glyph lookup", lookup::Lookup::Glyph},
      {"candidate selection", lookup::Lookup::Candidate},
      {"reading lookup", lookup::Lookup::Reading},
  };
  dictionary::Store store = many_hits();
  for (const auto& operation : operations) {
    SCOPED_TRACE(operation.name);
    Widgets widgets;
    WindowState state;
    show_earlier_results(state, widgets);
    DrawnAtEveryStep drawn(state, widgets);
    drawn.fold(lookup::look_up(operation.lookup, store, state));
    EXPECT_GT(drawn.steps, 150);
    EXPECT_EQ(drawn.differing_steps, 0) << "of " << drawn.steps << " steps";
  }
}

TEST(FormWidgetsTest, BoxesDrawnFromTheStateGiveBackWhatItHolds) {
  const std::u16string texts[] = {
      u"",          u"a\r\nb",          u"a\nb",     u"a\rb",          u"a\r\r\nb\n\r",
      u"a\u2029b",  u"a\uFDD0b\uFDD1c", u"a\u2028b", u"x\u00A0y\tz",   u"\r\n",
      u"tail\n",    u"\xD800 lone",     u"#音#",     u"\u0000nul",
  };
  for (TextBox box : kBoxes) {
    for (const std::u16string& text : texts) {
      SCOPED_TRACE(static_cast<int>(box));
      // New widgets and a new state for each text, so a result cannot depend on what was drawn
      // before it.
      Widgets widgets;
      FormWidgets face(widgets.controls());
      WindowState state;
      state.set_text(box, text);
      face.draw(state, state.take_changes());
      // Expects what the state holds and not the text put in, since a multi-line box changes its
      // breaks: there "a\r\r\nb\n\r" is held as "a\r\n\r\nb\r\n\r\n", while a line box keeps it
      // unchanged.
      EXPECT_EQ(widget_text(widgets.box(box)), state.text(box));
    }
  }
}

class MainWindowDrawingTest : public ::testing::Test {
 protected:
  // The store is handed to the window directly and before it is shown, so the tests work on the
  // small dictionary and not on one read from the folder.
  void SetUp() override {
    form_ = std::make_unique<MainWindow>(std::filesystem::path("/nonexistent"));
    form_->use_store(testing::small_dictionary());
    form_->show_for_start();
  }
  template <class Widget>
  Widget* control(const char* name) const {
    return form_->findChild<Widget*>(QString::fromLatin1(name));
  }
  // Replaces whatever an earlier lookup left in the box, then presses Return, the key that starts
  // the lookup.
  void enter(const char* box, const QString& text) {
    auto* line = control<QLineEdit>(box);
    line->setText(text);
    line->setFocus();
    QTest::keyClick(line, Qt::Key_Return);
  }
  std::unique_ptr<MainWindow> form_;
};

TEST_F(MainWindowDrawingTest, EachLookupChangesEachWidgetOnce) {
  QSignalSpy text3(control<QPlainTextEdit>("Text3"), &QPlainTextEdit::textChanged);
  QSignalSpy list1(control<QListWidget>("List1")->model(), &QAbstractItemModel::rowsInserted);
  QSignalSpy list2(control<QListWidget>("List2")->model(), &QAbstractItemModel::rowsInserted);

  enter("Text1", QStringLiteral("音"));  // two hits
  EXPECT_EQ(text3.count(), 1);
  EXPECT_EQ(list2.count(), 1);
  EXPECT_EQ(testing::ShownForm(*form_).count(ListBox::List2), 2);

  enter("Text2", QStringLiteral("yin1"));  // two candidates
  EXPECT_EQ(list1.count(), 1);
  EXPECT_EQ(testing::ShownForm(*form_).count(ListBox::List1), 2);

  control<QListWidget>("List1")->setCurrentRow(0);  // 音, two rows
  EXPECT_EQ(text3.count(), 3);
  EXPECT_EQ(list2.count(), 2);
  EXPECT_EQ(testing::ShownForm(*form_).text(TextBox::Text3), u"又读");
}

TEST_F(MainWindowDrawingTest, APromptShowsTheWindowAsTheLookupHasLeftIt) {
  enter("Text1", QStringLiteral("音"));
  ASSERT_EQ(testing::ShownForm(*form_).text(TextBox::Text3), u"又读");

  QString text3_shown = QStringLiteral("not seen");
  int list2_shown = -1;
  QTimer watcher;
  watcher.setInterval(10);
  QObject::connect(&watcher, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr || !box->isVisible()) return;
    text3_shown = control<QPlainTextEdit>("Text3")->toPlainText();
    list2_shown = control<QListWidget>("List2")->count();
    box->buttons().front()->click();
  });
  watcher.start();
  enter("Text1", QStringLiteral("空"));  // not found: the boxes are emptied, then the prompt
  EXPECT_EQ(text3_shown, QString());
  EXPECT_EQ(list2_shown, 0);
}

// The program on a dictionary file, and `velkaro-dict lookup` on the same file: every box and
// list the program shows is what the tool prints.
TEST(ProgramAndToolTest, ShowTheSameWindowForTheSameFile) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const std::filesystem::path file = to_path(folder.path()) / "many.mdb";
  const Status written = jet::write_database_file(file, dictionary::dictionary_table_layout(),
                                                  many_hit_rows(), {});
  ASSERT_TRUE(written) << written.error().message;
  Result<dictionary::Store> store = dictionary::Store::open_file(file, u"");
  ASSERT_TRUE(store) << store.error().message;

  MainWindow form(std::filesystem::path("/nonexistent"));
  form.use_store(std::move(*store));
  form.show_for_start();
  const auto control = [&form](const char* name) {
    return form.findChild<QWidget*>(QString::fromLatin1(name));
  };
  const struct {
    const char* name;
    std::vector<std::string> query;
    std::function<void()> in_program;
  } cases[] = {
      {"glyph", {"--glyph", "音"},
       [&] {
         qobject_cast<QLineEdit*>(control("Text1"))->setText(QStringLiteral("音"));
         QTest::keyClick(control("Text1"), Qt::Key_Return);
       }},
      {"reading, then the second candidate", {"--reading", "yin1", "--select", "1"},
       [&] {
         qobject_cast<QLineEdit*>(control("Text2"))->setText(QStringLiteral("yin1"));
         QTest::keyClick(control("Text2"), Qt::Key_Return);
         qobject_cast<QListWidget*>(control("List1"))->setCurrentRow(1);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.in_program();
    std::vector<std::string> command = {VELKARO_DICT, "lookup", file.string()};
    command.insert(command.end(), c.query.begin(), c.query.end());
    const velkaro::testing::CommandResult printed = velkaro::testing::run_command(command);
    ASSERT_EQ(printed.exit_status, 0) << printed.errors;
    const QJsonObject tool = QJsonDocument::fromJson(QByteArray::fromStdString(printed.output)).object();
    for (std::size_t box = 0; box < kBoxNames.size(); ++box) {
      const char* name = kBoxNames[box];
      EXPECT_EQ(widget_text(*control(name)), tool.value(QLatin1String(name)).toString().toStdU16String())
          << name;
    }
    for (const char* name : {"List1", "List2"}) {
      std::vector<std::u16string> printed_items;
      for (const QJsonValue item : tool.value(QLatin1String(name)).toArray()) {
        printed_items.push_back(item.toString().toStdU16String());
      }
      EXPECT_EQ(widget_items(*qobject_cast<QListWidget*>(control(name))), printed_items) << name;
    }
  }
}

}  // namespace
}  // namespace velkaro::app
