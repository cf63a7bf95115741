// SPDX-License-Identifier: GPL-3.0-or-later
// The menu 编辑 and the dialog 使用编辑后的表, headless: the dictionary exported for editing, an
// edited workbook shown as its changes, taken (the window then uses the new edition, the old one
// kept as a backup) or cancelled (nothing written), and a table that does not build.
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <memory>
#include <vector>

#include "app/dialog_editor_tools.h"
#include "app/edit_menu.h"
#include "app/edition_dialog.h"
#include "app/main_window.h"
#include "lookup/window_state.h"
#include "tests/app/shown_form.h"
#include "tests/support/scratch_folder.h"
#include "texttable/workbook_writer.h"

namespace velkaro::app {
namespace {

namespace fs = std::filesystem;
using jet::Cell;
using Rows = std::vector<std::vector<Cell>>;

// A generous limit that only a hang reaches.
constexpr int kHang = 60'000;

// Cells in the order of kAllFields: 字形, 形音义, 拼音, 例, 相关典籍.
std::vector<Cell> row(std::u16string glyph, std::u16string reading, std::u16string notes) {
  return {std::move(glyph), std::move(notes), std::move(reading), u"", u""};
}

const Rows kInUse = {row(u"音", u"yam1", u"声音"), row(u"天", u"tin1", u"天空")};

class EditionDialogTest : public ::testing::Test {
 protected:
  EditionDialogTest()
      : in_use_(scratch_.dictionary("in_use.mdb", kInUse, u"pw")),
        own_(scratch_.folder() / "data" / "velkaro" / "字库.mdb") {
    fs::create_directories(own_.parent_path());
  }

  // `rows` as an edited xlsx workbook.
  fs::path edited(const Rows& rows) const {
    std::vector<std::u16string> names;
    for (const dictionary::Field field : dictionary::kAllFields) {
      names.emplace_back(dictionary::field_name(field));
    }
    texttable::WorkbookWriter writer(texttable::WorkbookFormat::Xlsx, u"表1", names);
    for (const std::vector<Cell>& cells : rows) {
      for (std::size_t c = 0; c < cells.size(); ++c) EXPECT_TRUE(writer.cell(c, *cells[c]));
      writer.end_row();
    }
    const fs::path file = scratch_.folder() / "edited.xlsx";
    EXPECT_TRUE(writer.write(file));
    return file;
  }

  // Waits until `dialog` has built, then gives its lines as text, "kind|row|column|what".
  static std::vector<QString> lines_of(EditionDialog& dialog) {
    EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog.building(); }, kHang));
    auto* use = dialog.findChild<QPushButton*>(QStringLiteral("use"));
    auto* messages = dialog.findChild<QPlainTextEdit*>(QStringLiteral("messages"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return use->isEnabled() || !messages->isHidden(); }, kHang));
    std::vector<QString> lines;
    const QAbstractItemModel* model =
        dialog.findChild<QTableView*>(QStringLiteral("lines"))->model();
    for (int r = 0; model && r < model->rowCount(); ++r) {
      QStringList cells;
      for (int c = 0; c < model->columnCount(); ++c) cells << model->index(r, c).data().toString();
      lines.push_back(cells.join(QLatin1Char('|')));
    }
    return lines;
  }

  tools::ScratchFolder scratch_;
  std::string in_use_;
  fs::path own_;
};

TEST_F(EditionDialogTest, ChangesAreShownAndTakingMakesThemTheUsersDictionary) {
  const fs::path table = edited({row(u"音", u"jam1", u"声音"), row(u"天", u"tin1", u"天\u00A0空"),
                                 row(u"地", u"dei6", u"大地")});
  EditionDialog dialog(nullptr, table, in_use_, u"pw", own_);
  dialog.show();
  const std::vector<QString> expected = {
      QStringLiteral("修改|第 2 行|C 拼音|\"yam1\" → \"jam1\""),
      QStringLiteral("修改|第 3 行|B 形音义|\"天空\" → \"天\u00A0空\" at character 2 [OLD nothing; "
                     "NEW U+00A0 no-break space]"),
      QStringLiteral("新增|第 4 行||字形 \"地\", 拼音 \"dei6\"")};
  EXPECT_EQ(lines_of(dialog), expected);
  EXPECT_TRUE(dialog.findChild<QLabel*>(QStringLiteral("summary"))->text().contains(
      QStringLiteral("新增 1 行")));
  // Nothing but the new edition's file of its own is written before the editor says so.
  EXPECT_EQ(tools::names_in(own_.parent_path()).size(), 1u);
  EXPECT_FALSE(fs::exists(own_));

  QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("use")), Qt::LeftButton);
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_FALSE(dialog.backup());  // the user had no dictionary of their own
  Result<dictionary::Store> own = dictionary::Store::open_file(own_, u"pw");
  ASSERT_TRUE(own);
  EXPECT_EQ(own->row_count(), 3u);
  EXPECT_EQ(tools::names_in(own_.parent_path()), std::vector<fs::path>{"字库.mdb"});
}

TEST_F(EditionDialogTest, CancelledOrFailedNothingIsWritten) {
  scratch_.dictionary("data/velkaro/字库.mdb", kInUse, u"pw");
  const std::vector<fs::path> before = tools::names_in(own_.parent_path());
  {
    EditionDialog dialog(nullptr, edited({row(u"音", u"jam1", u"声音")}), own_, u"pw", own_);
    dialog.show();
    EXPECT_EQ(lines_of(dialog).size(), 2u);  // 拼音 changed, 天 removed
    QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("cancel")), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
  }
  EXPECT_EQ(tools::names_in(own_.parent_path()), before);

  const std::string bad = scratch_.file("edited.csv", "字形,拼音\n音,jam1\n");
  EditionDialog failed(nullptr, bad, own_, u"pw", own_);
  failed.show();
  EXPECT_TRUE(lines_of(failed).empty());
  EXPECT_FALSE(failed.findChild<QPushButton*>(QStringLiteral("use"))->isEnabled());
  EXPECT_TRUE(failed.findChild<QPlainTextEdit*>(QStringLiteral("messages"))
                  ->toPlainText()
                  .contains(QStringLiteral("edited.csv")));
  EXPECT_EQ(tools::names_in(own_.parent_path()), before);
}

TEST_F(EditionDialogTest, TheWindowUsesTheNewEditionAndTheOldOneIsKeptBesideIt) {
  const std::string own = scratch_.dictionary("data/velkaro/字库.mdb", kInUse, u"pw");
  MainWindow window(scratch_.folder() / "program");
  Result<dictionary::Store> store = dictionary::Store::open_file(own, u"pw");
  ASSERT_TRUE(store);
  window.use_store(std::move(*store));
  DialogEditorTools tools;
  EditMenu menu(window, tools, own, u"pw", own_);

  // Exported for editing, then edited: 音's reading corrected.
  const fs::path exported = scratch_.folder() / "for-editing.ods";
  ASSERT_TRUE(menu.export_to(exported, texttable::WorkbookFormat::Ods));
  const fs::path table = edited({row(u"音", u"jam1", u"声音"), kInUse[1]});

  // The dialog is modal: it is answered once it shows its changes.
  QTimer::singleShot(0, [&] {
    auto* dialog = dynamic_cast<EditionDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(lines_of(*dialog).size(), 1u);
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("use")), Qt::LeftButton);
  });
  ASSERT_TRUE(menu.use_table(table));
  EXPECT_EQ(menu.dictionary_file(), own_);
  const std::vector<fs::path> files = tools::names_in(own_.parent_path());
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[1], fs::path("字库.mdb"));
  EXPECT_TRUE(files[0].string().starts_with("字库-")) << files[0];

  testing::ShownForm operations(window);
  operations.set_text(lookup::TextBox::Text2, u"jam1");
  QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("Command2")), Qt::LeftButton);
  EXPECT_EQ(operations.count(lookup::ListBox::List1), 1);
  EXPECT_EQ(operations.item(lookup::ListBox::List1, 0), u"音");
}

}  // namespace
}  // namespace velkaro::app
