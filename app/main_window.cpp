// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/main_window.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRect>
#include <QStyle>
#include <QStyledItemDelegate>
#include <functional>
#include <limits>
#include <string_view>
#include <utility>

#include "app/application.h"
#include "app/find_window.h"
#include "app/fonts.h"
#include "app/lazy_player.h"
#include "program_files/places.h"
#include "app/prompt.h"
#include "app/readings_list.h"
#include "audio/reading_playback.h"
#include "lookup/fold.h"
#include "lookup/window_state.h"

namespace velkaro::app {
namespace {

// Runs an action for Return and keypad Enter in an input box and swallows the key only once
// the action has returned; every other key reaches the box as usual.
class EnterKeyFilter final : public QObject {
 public:
  EnterKeyFilter(QObject* box, std::function<void()> action)
      : QObject(box), action_(std::move(action)) {
    box->installEventFilter(this);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
    action_();
    return true;
  }

 private:
  std::function<void()> action_;
};

// Down or Up in a list where nothing is selected yet selects its first item: the list's current
// row is then already the first, which Down would pass over.
class FirstKeySelectsFirstItem final : public QObject {
 public:
  explicit FirstKeySelectsFirstItem(QListWidget* list) : QObject(list), list_(list) {
    list->installEventFilter(this);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    if ((key != Qt::Key_Down && key != Qt::Key_Up) || list_->count() == 0 ||
        !list_->selectedItems().isEmpty()) {
      return false;
    }
    list_->setCurrentRow(0);
    return true;
  }

 private:
  QListWidget* list_;
};

// Places and sizes in device-independent pixels (96 dpi); Qt scales them on dense screens.
template <class Control>
Control* place(Control* control, std::string_view name, QRect geometry, qreal points) {
  control->setObjectName(QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())));
  control->setGeometry(geometry);
  control->setFont(song_font(points));
  return control;
}

// The reading box takes romanised Latin text: it tells the input method so, and keeps the method
// out (fcitx5's Chinese engines compose "ngaa6" whatever the hints say, and Enter would only
// commit it), so letters and Enter reach the box as typed, also while the method is on.
class ReadingBox final : public QLineEdit {
 public:
  using QLineEdit::QLineEdit;

  QVariant inputMethodQuery(Qt::InputMethodQuery query) const override {
    if (query == Qt::ImEnabled) return false;
    if (query == Qt::ImHints) {
      return static_cast<int>(Qt::ImhLatinOnly | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    }
    return QLineEdit::inputMethodQuery(query);
  }
};

template <class Box = QLineEdit>
QLineEdit* input_box(QWidget* parent, std::string_view name, QRect geometry, qreal points,
                     const QString& accessible_name) {
  auto* box = place(new Box(parent), name, geometry, points);
  box->setMaxLength(std::numeric_limits<int>::max());
  box->setAccessibleName(accessible_name);
  return box;
}

QPlainTextEdit* details_box(QWidget* parent, std::string_view name, QRect geometry,
                            const QString& accessible_name) {
  auto* box = place(new QPlainTextEdit(parent), name, geometry, kNotesPoints);
  box->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  box->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  box->setTabChangesFocus(true);
  box->setAccessibleName(accessible_name);
  return box;
}

// Gives every row the height of a row in the list's own face, so that a character drawn from
// a fallback face with taller lines (CJK Extension B and beyond) makes no row taller.
class UniformRowDelegate final : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    QStyleOptionViewItem reference = option;
    initStyleOption(&reference, index);
    reference.text = kReferenceCharacter;
    const QStyle* style = option.widget != nullptr ? option.widget->style() : QApplication::style();
    size.setHeight(
        style->sizeFromContents(QStyle::CT_ItemViewItem, &reference, QSize(), option.widget)
            .height());
    return size;
  }

 private:
  // A character of the list's own face (the Song face's first stand-in).
  static inline const QString kReferenceCharacter = QStringLiteral("音");
};

template <class List>
List* list_box(QWidget* parent, std::string_view name, QRect geometry, qreal points,
               const QString& accessible_name) {
  auto* list = place(new List(parent), name, geometry, points);
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  list->setSortingEnabled(false);
  list->setItemDelegate(new UniformRowDelegate(list));
  // Rows of one height, like a list box's: the list is laid out without measuring every item.
  list->setUniformItemSizes(true);
  list->setAccessibleName(accessible_name);
  return list;
}

QLabel* heading(QWidget* parent, std::string_view name, QRect geometry, const QString& caption) {
  auto* label = place(new QLabel(caption, parent), name, geometry, 12);
  label->setTextFormat(Qt::PlainText);
  return label;
}

QPushButton* button(QWidget* parent, std::string_view name, QRect geometry,
                    const QString& caption) {
  auto* command = place(new QPushButton(caption, parent), name, geometry, 12);
  // Not the window's default button; a focused button still takes Enter, as Space.
  command->setAutoDefault(true);
  return command;
}

}  // namespace

MainWindow::MainWindow(std::filesystem::path program_folder)
    : MainWindow(std::move(program_folder), std::make_unique<LazyPlayer>()) {}

MainWindow::MainWindow(std::filesystem::path program_folder, std::unique_ptr<audio::Player> player,
                       const Environment& environment)
    : widgets_(build_controls()), player_(std::move(player)) {
  const Places places(std::move(program_folder), environment);
  sound_folders_ = places.sound_folders();
  own_data_folder_ = places.own_data_folder();
  // A prompt shows the window as the operation has left it so far.
  state_.set_prompt_handler([this](std::u16string_view text) {
    widgets_.draw(state_, state_.take_changes());
    show_prompt(this, QStringView(text).toString());
  });
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(kMainWindowCaption);
  build_menu();
  resize(kClientSize.width(), kClientSize.height() + menuBar()->sizeHint().height());
}

// The find window goes first: its search may still read the store.
MainWindow::~MainWindow() { delete find_window_; }

FormControls MainWindow::build_controls() {
  auto* client = new QWidget(this);
  client->setObjectName(QStringLiteral("client"));
  setCentralWidget(client);

  command1_ = button(client, "Command1", {672, 32, 89, 33}, QStringLiteral("字形查询"));
  command2_ = button(client, "Command2", {672, 72, 89, 33}, QStringLiteral("拼音查询"));
  using lookup::box_name;
  using lookup::list_name;
  using lookup::ListBox;
  using lookup::TextBox;
  text1_ = input_box(client, box_name(TextBox::Text1), {568, 32, 97, 33}, 21.75,
                     QStringLiteral("字形"));
  text2_ = input_box<ReadingBox>(client, box_name(TextBox::Text2), {568, 72, 97, 33}, 18,
                                 QStringLiteral("拼音"));
  auto* text3 = details_box(client, box_name(TextBox::Text3), {88, 112, 697, 223},
                            QStringLiteral("形|音|义"));
  list1_ = list_box<QListWidget>(client, list_name(ListBox::List1), {0, 112, 81, 410}, 21.75,
                                 QStringLiteral("待选字形"));
  new FirstKeySelectsFirstItem(list1_);
  heading(client, "Label2", {8, 96, 73, 17}, QStringLiteral("待选字形"));
  heading(client, "Label1", {104, 96, 73, 17}, QStringLiteral("形|音|义"));
  auto* text4 =
      details_box(client, box_name(TextBox::Text4), {400, 360, 385, 176}, QStringLiteral("例"));
  heading(client, "Label3", {408, 344, 17, 17}, QStringLiteral("例"));
  auto* text5 = details_box(client, box_name(TextBox::Text5), {88, 360, 305, 176},
                            QStringLiteral("相关典籍"));
  heading(client, "Label4", {96, 344, 81, 17}, QStringLiteral("相关典籍"));
  list2_ = list_box<ReadingsList>(client, list_name(ListBox::List2), {288, 8, 81, 213}, 14.25,
                                  QStringLiteral("读音"));
  // The readings list is only a store for the lookups; nothing ever shows it.
  list2_->setVisible(false);

  QWidget* focus_order[] = {command1_, command2_, text1_, text2_, text3, list1_, text4, text5};
  for (std::size_t i = 1; i < std::size(focus_order); ++i) {
    setTabOrder(focus_order[i - 1], focus_order[i]);
  }
  return FormControls{text1_, text2_, text3, text4, text5, list1_, list2_};
}

void MainWindow::build_menu() {
  QMenu* find = menuBar()->addMenu(QStringLiteral("查找"));
  find->setObjectName(QStringLiteral("查找"));
  find_ = find->addAction(QStringLiteral("查找…"));
  find_->setObjectName(QStringLiteral("查找…"));
  find_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
  find_->setMenuRole(QAction::NoRole);

  // 编辑: for the dictionary's editors (app/edit_menu.h).
  QMenu* edit = menuBar()->addMenu(QStringLiteral("编辑"));
  edit->setObjectName(QStringLiteral("编辑"));
  for (QAction** action : {&export_for_editing_, &use_edited_table_}) {
    const QString caption = action == &export_for_editing_ ? QStringLiteral("导出以便编辑…")
                                                           : QStringLiteral("使用编辑后的表…");
    *action = edit->addAction(caption);
    (*action)->setObjectName(caption);
    (*action)->setMenuRole(QAction::NoRole);
  }
  QMenu* help = menuBar()->addMenu(QStringLiteral("帮助"));
  help->setObjectName(QStringLiteral("帮助"));
  const auto item = [help](const QString& caption) {
    QAction* action = help->addAction(caption);
    action->setObjectName(caption);
    action->setMenuRole(QAction::NoRole);
    return action;
  };
  help_topics_ = item(QStringLiteral("帮助主题"));
  about_ = item(QStringLiteral("关于"));
  update_ = item(QStringLiteral("更新"));
}

void MainWindow::use_store(dictionary::Store store) {
  const bool bound = store_.has_value();
  if (find_window_ != nullptr) find_window_->wait_for_search();
  store_.emplace(std::move(store));
  if (find_window_ != nullptr) find_window_->use_store(*store_);
  if (bound) return;
  connect(find_, &QAction::triggered, this, &MainWindow::open_find_window);
  connect(command1_, &QPushButton::clicked, this, [this] { run(lookup::Lookup::Glyph); });
  connect(command2_, &QPushButton::clicked, this, [this] { run(lookup::Lookup::Reading); });
  new EnterKeyFilter(text1_, [this] { run(lookup::Lookup::Glyph); });
  new EnterKeyFilter(text2_, [this] { run(lookup::Lookup::Reading); });
  connect(list1_, &QListWidget::itemSelectionChanged, this, &MainWindow::run_candidate_selection);
  connect(list2_, &QListWidget::itemSelectionChanged, this, &MainWindow::play_selected_reading);
}

void MainWindow::show_for_start() {
  show();
  activateWindow();
  command1_->setFocus(Qt::OtherFocusReason);
}

// Each lookup's changes reach the widgets at once, when it ends or shows a prompt.
void MainWindow::run(lookup::Lookup lookup) {
  widgets_.copy_input_into(state_);
  lookup::fold(lookup::look_up(lookup, *store_, state_), state_);
  widgets_.draw(state_, state_.take_changes());
}

void MainWindow::run_candidate_selection() {
  // A click that leaves nothing selected (Ctrl+click on the selected item) is no selection.
  if (list1_->selectedItems().isEmpty()) return;
  run(lookup::Lookup::Candidate);
}

void MainWindow::play_selected_reading() {
  widgets_.copy_input_into(state_);
  constexpr lookup::ListBox kReadings = lookup::ListBox::List2;
  const int index = state_.selected_index(kReadings);
  if (index < 0) return;
  audio::play_reading(sound_folders_, state_.item(kReadings, index), *player_);
}

void MainWindow::use_similar_sounds(lookup::SimilarSounds sounds) {
  similar_sounds_ = std::move(sounds);
}

void MainWindow::open_find_window() {
  if (find_window_ == nullptr) {
    find_window_ = new FindWindow(this, *store_, sound_folders_, *player_, own_data_folder_,
                                  [this](const QString& glyph) { look_up_typed_glyph(glyph); },
                                  similar_sounds_);
  }
  find_window_->show_for_search();
}

void MainWindow::look_up_typed_glyph(const QString& glyph) {
  text1_->setText(glyph);
  command1_->click();
}

}  // namespace velkaro::app
