// SPDX-License-Identifier: GPL-3.0-or-later
// The find window over the small dictionary, driven as a reader drives it: opened from the menu
// 查找, a query typed, a hit picked with Enter or a double click (Form1 then shows what the glyph
// lookup shows for that character typed into Text1), a recording played, and favourites and
// recent lookups kept in the user's data folder across a restart.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/find_window.h"
#include "app/main_window.h"
#include "base/utf8.h"
#include "lookup/search.h"
#include "tests/app/qt_support.h"
#include "tests/app/shown_form.h"

namespace velkaro::app {
namespace {

namespace fs = std::filesystem;
using lookup::ListBox;
using lookup::TextBox;
using testing::close_boxes_during;
using testing::SeenBox;

class RecordingPlayer final : public audio::Player {
 public:
  void play(const fs::path& file) override { played.push_back(file); }
  std::vector<fs::path> played;
};

std::string content(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// What Form1 shows: its boxes and lists, as the lookups left them.
struct Shown {
  std::vector<std::u16string> texts;
  std::vector<std::vector<std::u16string>> lists;
  bool operator==(const Shown&) const = default;
};

void PrintTo(const Shown& shown, std::ostream* out) {
  for (const std::u16string& text : shown.texts) *out << '[' << to_utf8(text) << ']';
  for (const auto& items : shown.lists) {
    *out << " {";
    for (const std::u16string& item : items) *out << to_utf8(item) << ' ';
    *out << '}';
  }
}

Shown shown_by(MainWindow& form) {
  const testing::ShownForm window(form);
  Shown shown;
  for (TextBox box : {TextBox::Text1, TextBox::Text2, TextBox::Text3, TextBox::Text4,
                      TextBox::Text5}) {
    shown.texts.push_back(window.text(box));
  }
  for (ListBox list : {ListBox::List1, ListBox::List2}) {
    std::vector<std::u16string>& items = shown.lists.emplace_back();
    for (int i = 0; i < window.count(list); ++i) items.push_back(window.item(list, i));
  }
  return shown;
}

class FindWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(program_.isValid() && data_home_.isValid());
    fs::create_directory(program_folder() / "sound");
    std::ofstream(program_folder() / "sound" / "yin1.wav") << "RIFF";
    start();
  }

  fs::path program_folder() const { return to_path(program_.path()); }
  // $XDG_DATA_HOME/velkaro of the test's own user.
  fs::path own_folder() const { return to_path(data_home_.path()) / "velkaro"; }

  // Form1 started afresh (as after a restart), with the find window opened from its menu.
  void start() {
    find_ = nullptr;
    form_.reset();
    auto recorder = std::make_unique<RecordingPlayer>();
    player_ = recorder.get();
    form_ = std::make_unique<MainWindow>(
        program_folder(), std::move(recorder),
        testing::environment_of({{"XDG_DATA_HOME", data_home_.path().toStdString()}}));
    form_->use_store(testing::small_dictionary());
    form_->show_for_start();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form_.get()));
    form_->find_action()->trigger();
    find_ = form_->find_window();
    ASSERT_NE(find_, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(find_));
    box_ = find_->findChild<QLineEdit*>(QStringLiteral("FindBox"));
    list_ = find_->findChild<QTableView*>(QStringLiteral("FoundList"));
    ASSERT_NE(box_, nullptr);
    ASSERT_NE(list_, nullptr);
  }

  // Empties the box and types `text` into it key by key, as a reader or an input method does;
  // returns once its hits are shown.
  void type(const QString& text) {
    box_->clear();
    for (const QChar character : text) {
      QTest::sendKeyEvent(QTest::Click, box_, Qt::Key_unknown, QString(character), {});
    }
    ASSERT_EQ(box_->text(), text);
    settle();
  }
  // Waits for the hits of the box's text (the search runs on a thread of its own).
  void settle() {
    ASSERT_TRUE(QTest::qWaitFor([this] { return !find_->searching(); }, 30'000));
  }

  int column(const QString& heading) const {
    for (int c = 0; c < list_->model()->columnCount(); ++c) {
      if (list_->model()->headerData(c, Qt::Horizontal).toString() == heading) return c;
    }
    ADD_FAILURE() << "no column " << heading;
    return 0;
  }
  QString cell(int row, const QString& heading) const {
    return list_->model()->index(row, column(heading)).data().toString();
  }
  int rows() const { return list_->model()->rowCount(); }
  // The rows of the list: character, reading, notes, kind.
  std::vector<std::vector<QString>> listed() const {
    std::vector<std::vector<QString>> found;
    for (int row = 0; row < rows(); ++row) {
      found.push_back({cell(row, QStringLiteral("字形")), cell(row, QStringLiteral("拼音")),
                       cell(row, QStringLiteral("形音义")), cell(row, QStringLiteral("匹配"))});
    }
    return found;
  }
  void click(int row, const QString& heading, bool twice = false) {
    const QModelIndex index = list_->model()->index(row, column(heading));
    list_->scrollTo(index);
    const QPoint centre = list_->visualRect(index).center();
    QTest::mouseClick(list_->viewport(), Qt::LeftButton, {}, centre);
    // A double click is a click, then the second press as a double click, as the window
    // system sends them.
    if (twice) QTest::mouseDClick(list_->viewport(), Qt::LeftButton, {}, centre);
  }

  QTemporaryDir program_;
  QTemporaryDir data_home_;
  std::unique_ptr<MainWindow> form_;
  RecordingPlayer* player_ = nullptr;
  FindWindow* find_ = nullptr;
  QLineEdit* box_ = nullptr;
  QTableView* list_ = nullptr;
};

TEST_F(FindWindowTest, TheMenu查找OpensItBefore帮助WithCtrlF) {
  const QList<QAction*> menus = form_->menuBar()->actions();
  ASSERT_GE(menus.size(), 2);
  EXPECT_EQ(menus.front()->text(), QStringLiteral("查找"));
  EXPECT_EQ(menus.back()->text(), QStringLiteral("帮助"));
  const QList<QAction*> items = menus.front()->menu()->actions();
  ASSERT_EQ(items.size(), 1);
  EXPECT_EQ(items[0], form_->find_action());
  EXPECT_EQ(items[0]->text(), QStringLiteral("查找…"));
  EXPECT_EQ(items[0]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F));

  EXPECT_EQ(find_->windowTitle(), QStringLiteral("查找"));
  EXPECT_EQ(QApplication::focusWidget(), box_);
  find_->close();
  form_->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form_.get()));
  auto* text1 = form_->findChild<QLineEdit*>(QStringLiteral("Text1"));
  text1->setFocus();
  QTest::keyClick(text1, Qt::Key_F, Qt::ControlModifier);
  EXPECT_TRUE(find_->isVisible()) << "Ctrl+F opens the same window again";
  EXPECT_EQ(form_->find_window(), find_);
  EXPECT_TRUE(text1->text().isEmpty()) << "Ctrl+F types nothing";
}

TEST_F(FindWindowTest, TheListShowsTheSearchsHitsAsTheReaderTypes) {
  const dictionary::Store store = testing::small_dictionary();
  for (const QString& query : {QStringLiteral("yin"), QStringLiteral("Yin1"), QStringLiteral("音阴"),
                              QStringLiteral("南"), QStringLiteral("y?n*"),
                              QStringLiteral("nothing")}) {
    type(query);
    std::vector<std::vector<QString>> expected;
    for (const lookup::HitGroup& group :
         lookup::search(store, {query.toStdU16String(), {}}, lookup::SimilarSounds::standard())) {
      for (const lookup::Hit& hit : group.hits) {
        expected.push_back({QStringView(hit.glyph).toString(), QStringView(hit.reading).toString(),
                            QStringView(hit.notes_first_line).toString(),
                            QStringView(lookup::match_label(hit.kind)).toString()});
      }
    }
    EXPECT_EQ(listed(), expected) << query;
    EXPECT_EQ(list_->currentIndex().row(), expected.empty() ? -1 : 0) << query;
  }
  type(QStringLiteral("ngin"));
  EXPECT_EQ(listed(), (std::vector<std::vector<QString>>{
                          {QStringLiteral("音"), QStringLiteral("in1"), QStringLiteral("又读"),
                           QStringLiteral("近音")}}));
}

TEST_F(FindWindowTest, EnterOrADoubleClickShowsTheCharacterInForm1AsTypedIntoText1) {
  // The same characters typed into Text1 of another Form1, with Enter.
  MainWindow typed(program_folder(), std::make_unique<RecordingPlayer>(),
                   testing::no_user_folders);
  typed.use_store(testing::small_dictionary());
  typed.show_for_start();
  auto* text1 = typed.findChild<QLineEdit*>(QStringLiteral("Text1"));
  const auto typed_in_text1 = [&](const QString& glyph) {
    text1->setText(glyph);
    std::vector<SeenBox> boxes = close_boxes_during([&] { QTest::keyClick(text1, Qt::Key_Return); });
    return std::pair(shown_by(typed), boxes.size());
  };

  type(QStringLiteral("yin1"));
  ASSERT_EQ(cell(0, QStringLiteral("字形")), QStringLiteral("音"));
  QTest::keyClick(box_, Qt::Key_Return);
  EXPECT_EQ(shown_by(*form_), typed_in_text1(QStringLiteral("音")).first);
  EXPECT_EQ(testing::ShownForm(*form_).text(TextBox::Text1), u"音");
  EXPECT_EQ(box_->text(), QStringLiteral("yin1")) << "the box keeps the query";

  ASSERT_EQ(cell(1, QStringLiteral("字形")), QStringLiteral("阴"));
  click(1, QStringLiteral("形音义"), true);
  EXPECT_EQ(shown_by(*form_), typed_in_text1(QStringLiteral("阴")).first);

  // Down in the box goes to the next hit, and Enter in the list picks it too.
  type(QStringLiteral("yin"));
  QTest::keyClick(box_, Qt::Key_Down);
  EXPECT_EQ(list_->currentIndex().row(), 1);
  type(QStringLiteral("yin1"));
  QTest::keyClick(box_, Qt::Key_Down);
  QTest::keyClick(list_, Qt::Key_Return);
  EXPECT_EQ(testing::ShownForm(*form_).text(TextBox::Text1), u"阴");

  // 空's notes are empty: the glyph lookup takes none of its rows and says so, as in Form1.
  type(QStringLiteral("kong1"));
  ASSERT_EQ(cell(0, QStringLiteral("字形")), QStringLiteral("空"));
  const std::vector<SeenBox> boxes = close_boxes_during([&] { QTest::keyClick(box_, Qt::Key_Return); });
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, QStringLiteral("未收录此汉字"));
  EXPECT_EQ(shown_by(*form_), typed_in_text1(QStringLiteral("空")).first);
}

TEST_F(FindWindowTest, EnterTypedBeforeTheHitsComePicksAmongThem) {
  box_->clear();
  QTest::sendKeyEvent(QTest::Click, box_, Qt::Key_unknown, QStringLiteral("阴"), {});
  QTest::keyClick(box_, Qt::Key_Return);
  settle();
  EXPECT_EQ(testing::ShownForm(*form_).text(TextBox::Text1), u"阴");

  // A key typed after Enter makes another query, and the Enter is dropped.
  testing::ShownForm(*form_).set_text(TextBox::Text1, u"");
  QTest::sendKeyEvent(QTest::Click, box_, Qt::Key_unknown, QStringLiteral("x"), {});
  QTest::keyClick(box_, Qt::Key_Return);
  QTest::sendKeyEvent(QTest::Click, box_, Qt::Key_unknown, QStringLiteral("y"), {});
  settle();
  EXPECT_EQ(testing::ShownForm(*form_).text(TextBox::Text1), u"");
}

TEST_F(FindWindowTest, AHitWhoseReadingHasARecordingHasAPlayButton) {
  const QString play = QStringLiteral("读音");
  const auto has_button = [&](int row) {
    return list_->model()->index(row, column(play)).data(Qt::AccessibleTextRole).toString() ==
           QStringLiteral("播放");
  };
  type(QStringLiteral("yin"));
  ASSERT_EQ(rows(), 2);
  EXPECT_TRUE(has_button(0));
  EXPECT_TRUE(has_button(1)) << "YIN1 is yin1.wav, as the playback finds it";
  click(1, play);
  EXPECT_EQ(player_->played, std::vector<fs::path>{program_folder() / "sound" / "yin1.wav"});

  type(QStringLiteral("in1"));
  ASSERT_EQ(cell(0, QStringLiteral("拼音")), QStringLiteral("in1"));
  EXPECT_FALSE(has_button(0)) << "no in1.wav";
  click(0, play);
  EXPECT_EQ(player_->played.size(), 1u) << "no button, nothing played";
  EXPECT_EQ(testing::ShownForm(*form_).text(TextBox::Text1), u"") << "Form1 is left alone";

  // The user's own recording comes first, and a recording added shows its button.
  fs::create_directories(own_folder() / "sound");
  std::ofstream(own_folder() / "sound" / "in1.wav") << "RIFF";
  std::ofstream(own_folder() / "sound" / "yin1.wav") << "RIFF";
  type(QStringLiteral("in1"));
  EXPECT_TRUE(has_button(0));
  type(QStringLiteral("yin"));
  list_->setCurrentIndex(list_->model()->index(0, 0));
  find_->findChild<QPushButton*>(QStringLiteral("PlayButton"))->click();
  EXPECT_EQ(player_->played.back(), own_folder() / "sound" / "yin1.wav");
}

TEST_F(FindWindowTest, FavouritesAndRecentLookupsAreKeptAcrossARestart) {
  EXPECT_EQ(rows(), 0) << "nothing kept yet";
  type(QStringLiteral("阴"));
  QTest::keyClick(box_, Qt::Key_Return);
  type(QStringLiteral("音"));
  QTest::keyClick(box_, Qt::Key_D, Qt::ControlModifier);
  EXPECT_EQ(cell(0, QStringLiteral("★")), QStringLiteral("★"));
  type(QStringLiteral("空"));
  click(0, QStringLiteral("★"));
  click(0, QStringLiteral("★"));  // and taken back
  type(QStringLiteral("yin"));
  list_->setCurrentIndex(list_->model()->index(1, 0));
  find_->findChild<QPushButton*>(QStringLiteral("FavouriteButton"))->click();  // 阴

  EXPECT_EQ(content(own_folder() / "recent.txt"), "阴\n");
  EXPECT_EQ(content(own_folder() / "favourites.txt"), "音\n阴\n");
  const std::vector<std::vector<QString>> kept = {
      {QStringLiteral("音"), {}, {}, QStringLiteral("收藏")},
      {QStringLiteral("阴"), {}, {}, QStringLiteral("收藏")}};
  type(QString());
  EXPECT_EQ(listed(), kept);

  start();
  EXPECT_EQ(listed(), kept) << "after a restart";
  EXPECT_EQ(cell(0, QStringLiteral("★")), QStringLiteral("★"));

  // Cleared with the buttons, once the reader has said yes.
  QTimer yes;
  yes.setInterval(10);
  QObject::connect(&yes, &QTimer::timeout, [] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      box->button(QMessageBox::Yes)->click();
    }
  });
  yes.start();
  find_->findChild<QPushButton*>(QStringLiteral("ClearFavouritesButton"))->click();
  EXPECT_EQ(listed(), (std::vector<std::vector<QString>>{
                          {QStringLiteral("阴"), {}, {}, QStringLiteral("最近")}}));
  find_->findChild<QPushButton*>(QStringLiteral("ClearRecentButton"))->click();
  EXPECT_EQ(rows(), 0);
  EXPECT_EQ(content(own_folder() / "recent.txt"), "");
  EXPECT_EQ(content(own_folder() / "favourites.txt"), "");
}

TEST_F(FindWindowTest, AListFileThatCannotBeReadIsNamedAndLeftAlone) {
  fs::create_directories(own_folder());
  const std::string gbk = "\xD2\xF4\n";  // 音 in GBK, not UTF-8
  std::ofstream(own_folder() / "favourites.txt", std::ios::binary) << gbk;
  start();
  auto* status = find_->findChild<QLabel*>(QStringLiteral("FindStatus"));
  ASSERT_NE(status, nullptr);
  EXPECT_TRUE(status->text().contains(display_path(own_folder() / "favourites.txt")))
      << status->text();
  type(QStringLiteral("音"));
  QTest::keyClick(box_, Qt::Key_D, Qt::ControlModifier);
  EXPECT_TRUE(status->text().contains(QStringLiteral("收藏没有记下"))) << status->text();
  EXPECT_EQ(content(own_folder() / "favourites.txt"), gbk);
}

TEST_F(FindWindowTest, TheRadicalTableNarrowsTheHitsToARadical) {
  // 水 is radical 85; the small dictionary has no character under it but 阴's notes hold 水.
  auto* table = find_->findChild<QTableWidget*>(QStringLiteral("RadicalTable"));
  ASSERT_NE(table, nullptr);
  QTableWidgetItem* water = nullptr;
  int radicals = 0;
  for (int row = 0; row < table->rowCount(); ++row) {
    for (int c = 0; c < table->columnCount(); ++c) {
      QTableWidgetItem* item = table->item(row, c);
      if (item == nullptr || !item->flags().testFlag(Qt::ItemIsSelectable)) continue;
      ++radicals;
      if (item->text() == QStringLiteral("水")) water = item;
    }
  }
  EXPECT_EQ(radicals, 214);
  ASSERT_NE(water, nullptr);
  emit table->itemClicked(water);
  settle();
  EXPECT_EQ(find_->radical(), 85);
  EXPECT_EQ(rows(), 0);
  type(QStringLiteral("水"));
  EXPECT_EQ(rows(), 0) << "阴 is not under 水";
  find_->choose_radical(180);  // 音
  type(QString());
  settle();
  ASSERT_EQ(rows(), 2);
  EXPECT_EQ(cell(0, QStringLiteral("匹配")), QStringLiteral("部首"));
  find_->choose_radical(std::nullopt);
  EXPECT_EQ(rows(), 0);
}

}  // namespace
}  // namespace velkaro::app
