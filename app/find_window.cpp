// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/find_window.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <utility>

#include "app/fonts.h"
#include "audio/recordings.h"
#include "lookup/search.h"

namespace velkaro::app {
namespace {

namespace fs = std::filesystem;

QString text_of(std::u16string_view text) { return QStringView(text).toString(); }

enum Column : int { kStar, kGlyph, kReading, kNotes, kKind, kPlay, kColumnCount };

constexpr std::array<const char16_t*, kColumnCount> kHeadings = {u"★", u"字形", u"拼音",
                                                                 u"形音义", u"匹配", u"读音"};

// The row's recording exists: the play column shows a button.
constexpr int kHasRecordingRole = Qt::UserRole + 1;

}  // namespace

// The rows the list shows: the hits of a search, group after group, or the kept lists (the
// favourites, then the recent lookups that are not among them). Texts are made only for the
// rows drawn.
class FoundRows final : public QAbstractTableModel {
 public:
  FoundRows(const reader_lists::ReaderLists& lists, QObject* parent)
      : QAbstractTableModel(parent), lists_(lists) {}

  void show_hits(std::vector<lookup::HitGroup> groups, std::vector<fs::path> sound_folders) {
    beginResetModel();
    groups_ = std::move(groups);
    kept_.clear();
    ends_.clear();
    std::size_t end = 0;
    for (const lookup::HitGroup& group : groups_) ends_.push_back(end += group.hits.size());
    use_recordings(std::move(sound_folders));
    endResetModel();
  }

  void show_kept() {
    beginResetModel();
    groups_.clear();
    ends_.clear();
    kept_.clear();
    for (const std::u16string& glyph : lists_.favourites().entries()) {
      kept_.push_back({glyph, u"收藏"});
    }
    for (const std::u16string& glyph : lists_.recent().entries()) {
      if (!lists_.favourites().contains(glyph)) kept_.push_back({glyph, u"最近"});
    }
    recordings_.clear();
    endResetModel();
  }

  bool shows_hits() const noexcept { return kept_.empty() && !groups_.empty(); }
  std::size_t hit_count() const noexcept { return ends_.empty() ? 0 : ends_.back(); }

  std::u16string_view glyph(int row) const {
    if (const lookup::Hit* found = hit(row)) return found->glyph;
    return kept_[static_cast<std::size_t>(row)].glyph;
  }
  // The reading of a hit; none for a kept entry.
  std::optional<std::u16string_view> reading(int row) const {
    if (const lookup::Hit* found = hit(row)) return found->reading;
    return std::nullopt;
  }
  bool has_recording(int row) const {
    const std::optional<std::u16string_view> spoken = reading(row);
    if (!spoken || spoken->empty()) return false;
    return std::any_of(recordings_.begin(), recordings_.end(),
                       [&](const audio::RecordingFolder& folder) {
                         return folder.recording_of(*spoken).has_value();
                       });
  }

  // A favourite added or removed: the stars are drawn again.
  void favourites_changed() {
    if (rowCount() > 0) emit dataChanged(index(0, kStar), index(rowCount() - 1, kStar));
  }

  int rowCount(const QModelIndex& parent = {}) const override {
    if (parent.isValid()) return 0;
    return static_cast<int>(kept_.empty() ? hit_count() : kept_.size());
  }
  int columnCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : kColumnCount;
  }

  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid()) return {};
    const int row = index.row();
    if (role == kHasRecordingRole) return index.column() == kPlay && has_recording(row);
    if (role == Qt::ToolTipRole && index.column() == kStar) {
      return QStringLiteral("收藏或取消收藏（Ctrl+D）");
    }
    if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole) return {};
    const lookup::Hit* found = hit(row);
    switch (index.column()) {
      case kStar: return lists_.favourites().contains(glyph(row)) ? QStringLiteral("★")
                                                                  : QStringLiteral("☆");
      case kGlyph: return text_of(glyph(row));
      case kReading: return found ? text_of(found->reading) : QString();
      case kNotes: return found ? text_of(found->notes_first_line) : QString();
      case kKind:
        return found ? text_of(lookup::match_label(found->kind))
                     : text_of(kept_[static_cast<std::size_t>(row)].kind);
      case kPlay:
        if (role == Qt::AccessibleTextRole) {
          return has_recording(row) ? QStringLiteral("播放") : QString();
        }
        return {};
      default: return {};
    }
  }

  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= kColumnCount) {
      return {};
    }
    return QString::fromUtf16(kHeadings[static_cast<std::size_t>(section)]);
  }

 private:
  struct Kept {
    std::u16string glyph;
    std::u16string_view kind;
  };

  const lookup::Hit* hit(int row) const {
    if (!kept_.empty() || row < 0) return nullptr;
    const auto at = static_cast<std::size_t>(row);
    std::size_t begin = 0;
    for (std::size_t group = 0; group < groups_.size(); ++group) {
      if (at < ends_[group]) return &groups_[group].hits[at - begin];
      begin = ends_[group];
    }
    return nullptr;
  }

  // The recordings folders, listed anew for each search (their listing is read at the first
  // row drawn), so that a recording added meanwhile shows its button.
  void use_recordings(std::vector<fs::path> folders) {
    recordings_.clear();
    for (fs::path& folder : folders) recordings_.emplace_back(std::move(folder));
  }

  const reader_lists::ReaderLists& lists_;
  std::vector<lookup::HitGroup> groups_;
  std::vector<std::size_t> ends_;  // the rows up to the end of each group
  std::vector<Kept> kept_;
  std::vector<audio::RecordingFolder> recordings_;
};

namespace {

// The play column: a button for each row whose reading has a recording; a click plays it.
class PlayButtonDelegate final : public QStyledItemDelegate {
 public:
  PlayButtonDelegate(std::function<void(int row)> play, QObject* parent)
      : QStyledItemDelegate(parent), play_(std::move(play)) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    QStyledItemDelegate::paint(painter, option, index);
    if (!index.data(kHasRecordingRole).toBool()) return;
    QStyleOptionButton button;
    button.rect = option.rect.adjusted(2, 1, -2, -1);
    button.text = QStringLiteral("▶");
    button.state = QStyle::State_Enabled | QStyle::State_Raised;
    const QWidget* widget = option.widget;
    QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_PushButton, &button, painter, widget);
  }

  bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override {
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton &&
        option.rect.contains(static_cast<QMouseEvent*>(event)->position().toPoint()) &&
        index.data(kHasRecordingRole).toBool()) {
      play_(index.row());
      return true;
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
  }

 private:
  std::function<void(int row)> play_;
};

// Enter picks the current hit; Up, Down, Page Up and Page Down in the box move through the list.
class FindBoxKeys final : public QObject {
 public:
  FindBoxKeys(QLineEdit* box, QTableView* list, std::function<void()> pick)
      : QObject(box), list_(list), pick_(std::move(pick)) {
    box->installEventFilter(this);
    list->installEventFilter(this);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    switch (key->key()) {
      case Qt::Key_Return:
      case Qt::Key_Enter:
        pick_();
        return true;
      case Qt::Key_Up:
      case Qt::Key_Down:
      case Qt::Key_PageUp:
      case Qt::Key_PageDown:
        if (watched == list_) return false;
        QApplication::sendEvent(list_, key);
        return true;
      default:
        return false;
    }
  }

 private:
  QTableView* list_;
  std::function<void()> pick_;
};

// The Kangxi dictionary orders its radicals by their strokes: the first radical of 1, 2, … 17
// strokes.
constexpr std::array<int, 17> kFirstRadicalOfStrokes = {1,   7,   30,  61,  95,  118,
                                                        147, 167, 176, 187, 195, 201,
                                                        205, 209, 211, 212, 214};

int strokes_of_radical(int radical) {
  const auto after = std::upper_bound(kFirstRadicalOfStrokes.begin(),
                                      kFirstRadicalOfStrokes.end(), radical);
  return static_cast<int>(after - kFirstRadicalOfStrokes.begin());
}

// The character that stands for `radical` (1–214): the Kangxi radical U+2F00… in its unified
// form, as NFKC gives it.
QString radical_character(int radical) {
  const char32_t kangxi = 0x2F00 + static_cast<char32_t>(radical - 1);
  return QString::fromUcs4(&kangxi, 1).normalized(QString::NormalizationForm_KC);
}

constexpr int kRadicalRole = Qt::UserRole + 2;
constexpr int kRadicalColumns = 10;
constexpr int kAnyRemainingStrokes = -1;

}  // namespace

FindWindow::FindWindow(QWidget* owner, const dictionary::Store& store,
                       std::vector<fs::path> sound_folders, audio::Player& player,
                       std::optional<fs::path> lists_folder, LookUpGlyph look_up_glyph,
                       const lookup::SimilarSounds& sounds)
    : QWidget(owner, Qt::Window),
      store_(&store),
      sounds_(sounds),
      sound_folders_(std::move(sound_folders)),
      player_(player),
      look_up_glyph_(std::move(look_up_glyph)),
      lists_(std::move(lists_folder)) {
  setObjectName(QStringLiteral("FindWindow"));
  setWindowTitle(QStringLiteral("查找"));
  setFont(song_font(12));
  for (const Error& problem : lists_.problems()) {
    lasting_problems_ << QStringLiteral("读不出所记的列表，这次不会改写它：") +
                             QString::fromStdString(problem.message);
  }
  build();
}

void FindWindow::build() {
  box_ = new QLineEdit(this);
  box_->setObjectName(QStringLiteral("FindBox"));
  box_->setFont(song_font(15));
  box_->setClearButtonEnabled(true);
  box_->setPlaceholderText(QStringLiteral("字、读音（可不带声调，? 与 * 通配）或释义中的词"));
  box_->setAccessibleName(QStringLiteral("查找"));

  radicals_button_ = new QToolButton(this);
  radicals_button_->setObjectName(QStringLiteral("RadicalsButton"));
  radicals_button_->setText(QStringLiteral("部首表"));
  radicals_button_->setCheckable(true);

  radical_label_ = new QLabel(this);
  radical_label_->setObjectName(QStringLiteral("RadicalLabel"));
  remaining_strokes_ = new QSpinBox(this);
  remaining_strokes_->setObjectName(QStringLiteral("RemainingStrokes"));
  remaining_strokes_->setRange(kAnyRemainingStrokes, 64);
  remaining_strokes_->setValue(kAnyRemainingStrokes);
  remaining_strokes_->setSpecialValueText(QStringLiteral("余笔不限"));
  remaining_strokes_->setPrefix(QStringLiteral("余笔 "));
  remaining_strokes_->setAccessibleName(QStringLiteral("部首外笔画"));
  auto* end_radical = new QToolButton(this);
  end_radical->setText(QStringLiteral("不限部首"));
  radical_bar_ = new QWidget(this);
  auto* radical_row = new QHBoxLayout(radical_bar_);
  radical_row->setContentsMargins(0, 0, 0, 0);
  radical_row->addWidget(radical_label_);
  radical_row->addWidget(remaining_strokes_);
  radical_row->addWidget(end_radical);
  radical_row->addStretch();
  radical_bar_->setVisible(false);

  rows_ = new FoundRows(lists_, this);
  list_ = new QTableView(this);
  list_->setObjectName(QStringLiteral("FoundList"));
  list_->setModel(rows_);
  list_->setSelectionBehavior(QAbstractItemView::SelectRows);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list_->setShowGrid(false);
  list_->setWordWrap(false);
  list_->setTabKeyNavigation(false);
  list_->setAccessibleName(QStringLiteral("查找结果"));
  // The notes' face and size, whose glyphs the main window draws ahead (GlyphCacheWarmer), so
  // that hits show without rasterising their characters first.
  list_->setFont(song_font(kNotesPoints));
  list_->verticalHeader()->setVisible(false);
  // Rows of one height: a list of a million hits is laid out without measuring one.
  list_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  list_->verticalHeader()->setDefaultSectionSize(QFontMetrics(list_->font()).height() + 6);
  QHeaderView* columns = list_->horizontalHeader();
  columns->setSectionResizeMode(QHeaderView::Fixed);
  columns->setSectionResizeMode(kNotes, QHeaderView::Stretch);
  columns->resizeSection(kStar, 28);
  columns->resizeSection(kGlyph, 48);
  columns->resizeSection(kReading, 96);
  columns->resizeSection(kKind, 96);
  columns->resizeSection(kPlay, 44);
  list_->setItemDelegateForColumn(kPlay,
                                  new PlayButtonDelegate([this](int row) { play(row); }, list_));

  radical_table_ = build_radical_table();
  radical_table_->setVisible(false);

  status_ = new QLabel(this);
  status_->setObjectName(QStringLiteral("FindStatus"));
  status_->setTextFormat(Qt::PlainText);
  status_->setWordWrap(true);
  play_button_ = new QPushButton(QStringLiteral("▶ 播放"), this);
  play_button_->setObjectName(QStringLiteral("PlayButton"));
  favourite_button_ = new QPushButton(QStringLiteral("★ 收藏"), this);
  favourite_button_->setObjectName(QStringLiteral("FavouriteButton"));
  favourite_button_->setToolTip(QStringLiteral("收藏或取消收藏所选的字（Ctrl+D）"));
  auto* clear_recent_button = new QPushButton(QStringLiteral("清除最近"), this);
  clear_recent_button->setObjectName(QStringLiteral("ClearRecentButton"));
  auto* clear_favourites_button = new QPushButton(QStringLiteral("清除收藏"), this);
  clear_favourites_button->setObjectName(QStringLiteral("ClearFavouritesButton"));
  for (QPushButton* button :
       {play_button_, favourite_button_, clear_recent_button, clear_favourites_button}) {
    button->setAutoDefault(false);
  }

  auto* top = new QHBoxLayout;
  top->addWidget(box_, 1);
  top->addWidget(radicals_button_);
  auto* middle = new QHBoxLayout;
  middle->addWidget(list_, 1);
  middle->addWidget(radical_table_);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(status_, 1);
  bottom->addWidget(play_button_);
  bottom->addWidget(favourite_button_);
  bottom->addWidget(clear_recent_button);
  bottom->addWidget(clear_favourites_button);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(radical_bar_);
  layout->addLayout(middle, 1);
  layout->addLayout(bottom);
  resize(900, 520);

  connect(box_, &QLineEdit::textChanged, this, [this] { search_again(); });
  new FindBoxKeys(box_, list_, [this] { pick_current(); });
  connect(list_, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
    if (index.column() != kPlay && index.column() != kStar) pick(index);
  });
  connect(list_, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
    if (index.column() == kStar) toggle_favourite(index.row());
  });
  connect(radicals_button_, &QToolButton::toggled, radical_table_, &QWidget::setVisible);
  connect(radical_table_, &QTableWidget::itemClicked, this, [this](QTableWidgetItem* item) {
    const QVariant radical = item->data(kRadicalRole);
    if (radical.isValid()) choose_radical(radical.toInt());
  });
  connect(remaining_strokes_, &QSpinBox::valueChanged, this, [this] { search_again(); });
  connect(end_radical, &QToolButton::clicked, this, [this] { choose_radical(std::nullopt); });
  connect(play_button_, &QPushButton::clicked, this, [this] { play(current_row()); });
  connect(favourite_button_, &QPushButton::clicked, this,
          [this] { toggle_favourite(current_row()); });
  connect(clear_recent_button, &QPushButton::clicked, this, &FindWindow::clear_recent);
  connect(clear_favourites_button, &QPushButton::clicked, this, &FindWindow::clear_favourites);
  auto* favourite_key = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_D), this);
  favourite_key->setContext(Qt::WidgetWithChildrenShortcut);
  connect(favourite_key, &QShortcut::activated, this, [this] { toggle_favourite(current_row()); });
  connect(list_->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
    play_button_->setEnabled(rows_->has_recording(current_row()));
    favourite_button_->setEnabled(current_row() >= 0);
  });
}

// The 214 radicals, stroke count after stroke count, each count led by its heading ("3画").
QTableWidget* FindWindow::build_radical_table() {
  auto* table = new QTableWidget(this);
  table->setObjectName(QStringLiteral("RadicalTable"));
  table->setAccessibleName(QStringLiteral("部首表"));
  table->setColumnCount(kRadicalColumns);
  table->horizontalHeader()->setVisible(false);
  table->verticalHeader()->setVisible(false);
  table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table->setSelectionMode(QAbstractItemView::SingleSelection);
  table->setShowGrid(false);
  table->setFont(song_font(14.25));
  const int side = QFontMetrics(table->font()).height() + 8;
  table->horizontalHeader()->setDefaultSectionSize(side + 8);
  table->verticalHeader()->setDefaultSectionSize(side);
  table->horizontalHeader()->setMinimumSectionSize(side);

  int cell = 0;
  int heading_strokes = 0;
  const auto put = [&](QTableWidgetItem* item) {
    if (cell / kRadicalColumns >= table->rowCount()) table->setRowCount(cell / kRadicalColumns + 1);
    table->setItem(cell / kRadicalColumns, cell % kRadicalColumns, item);
    ++cell;
  };
  for (int radical = 1; radical <= 214; ++radical) {
    const int strokes = strokes_of_radical(radical);
    if (strokes != heading_strokes) {
      heading_strokes = strokes;
      auto* heading = new QTableWidgetItem(QStringLiteral("%1画").arg(strokes));
      heading->setFlags(Qt::ItemIsEnabled);
      heading->setForeground(palette().color(QPalette::PlaceholderText));
      heading->setFont(song_font(9));
      put(heading);
    }
    auto* item = new QTableWidgetItem(radical_character(radical));
    item->setData(kRadicalRole, radical);
    item->setTextAlignment(Qt::AlignCenter);
    item->setToolTip(QStringLiteral("部首 %1").arg(radical));
    put(item);
  }
  table->setFixedWidth(kRadicalColumns * table->horizontalHeader()->defaultSectionSize() +
                       table->style()->pixelMetric(QStyle::PM_ScrollBarExtent) +
                       2 * table->frameWidth());
  return table;
}

FindWindow::~FindWindow() { wait_for_search(); }

void FindWindow::use_store(const dictionary::Store& store) {
  wait_for_search();
  store_ = &store;
  search_again();
}

void FindWindow::wait_for_search() {
  if (search_.valid()) search_.wait();
}

void FindWindow::show_for_search() {
  show();
  raise();
  activateWindow();
  box_->setFocus(Qt::OtherFocusReason);
  box_->selectAll();
}

void FindWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Recordings added while the window was closed show their buttons.
  search_again();
}

void FindWindow::choose_radical(std::optional<int> radical) {
  radical_ = radical;
  radical_bar_->setVisible(radical.has_value());
  if (radical) {
    radical_label_->setText(
        QStringLiteral("部首：%1（%2）").arg(radical_character(*radical)).arg(*radical));
  }
  {
    const QSignalBlocker one_search(remaining_strokes_);
    remaining_strokes_->setValue(kAnyRemainingStrokes);
  }
  search_again();
}

void FindWindow::search_again() {
  lookup::Query query{box_->text().toStdU16String(), {}};
  if (radical_) {
    query.strokes.radical = radical_;
    if (remaining_strokes_->value() != kAnyRemainingStrokes) {
      query.strokes.remaining_strokes = remaining_strokes_->value();
    }
  }
  ++query_number_;
  pick_when_searched_ = false;
  if (lookup::forgiving_form(query.text).empty() && query.strokes.empty()) {
    waiting_query_.reset();
    rows_->show_kept();
    tell(rows_->rowCount() == 0 ? QStringLiteral("收藏的字和最近查过的字会列在这里")
                                : QStringLiteral("收藏和最近查过的字"));
    select_first_row();
    return;
  }
  waiting_query_ = std::move(query);
  if (!searching_) start_waiting_search();
}

// The search runs on a thread of its own over the const store, so that the box takes every key
// at once however long a search takes; a query typed meanwhile waits for it, and only the
// latest one's hits are shown.
void FindWindow::start_waiting_search() {
  searching_ = true;
  search_ = std::async(std::launch::async, [this, query = std::move(*waiting_query_),
                                            number = query_number_, store = store_] {
    auto groups = std::make_shared<std::vector<lookup::HitGroup>>(
        lookup::search(*store, query, sounds_));
    QMetaObject::invokeMethod(
        this, [this, number, groups] { searched(number, std::move(*groups)); },
        Qt::QueuedConnection);
  });
  waiting_query_.reset();
}

void FindWindow::searched(std::uint64_t number, std::vector<lookup::HitGroup> groups) {
  searching_ = false;
  if (number == query_number_) {
    rows_->show_hits(std::move(groups), sound_folders_);
    tell(rows_->hit_count() == 0 ? QStringLiteral("没有找到")
                                 : QStringLiteral("找到 %1 条").arg(rows_->hit_count()));
    select_first_row();
    if (pick_when_searched_) {
      pick_when_searched_ = false;
      pick(list_->currentIndex());
    }
  }
  if (waiting_query_) start_waiting_search();
}

bool FindWindow::searching() const noexcept { return searching_ || waiting_query_.has_value(); }

void FindWindow::pick_current() {
  // Enter typed before the hits of the box's text are shown picks among them once they are.
  if (searching()) {
    pick_when_searched_ = true;
    return;
  }
  pick(list_->currentIndex());
}

void FindWindow::select_first_row() {
  if (rows_->rowCount() > 0) {
    list_->setCurrentIndex(rows_->index(0, kGlyph));
  } else {
    play_button_->setEnabled(false);
    favourite_button_->setEnabled(false);
  }
}

int FindWindow::current_row() const {
  const QModelIndex current = list_->currentIndex();
  return current.isValid() ? current.row() : -1;
}

void FindWindow::pick(const QModelIndex& index) {
  if (!index.isValid()) return;
  const QString glyph = text_of(rows_->glyph(index.row()));
  const Status kept = lists_.add_recent(glyph.toStdU16String());
  look_up_glyph_(glyph);
  if (!kept) {
    tell_failure(QStringLiteral("最近查过的字没有记下"), kept);
  } else if (!rows_->shows_hits()) {
    search_again();
  }
}

void FindWindow::play(int row) {
  if (row < 0) return;
  if (const std::optional<std::u16string_view> reading = rows_->reading(row)) {
    audio::play_reading(sound_folders_, *reading, player_);
  }
}

void FindWindow::toggle_favourite(int row) {
  if (row < 0) return;
  const std::u16string glyph(rows_->glyph(row));
  show_lists_changed(lists_.toggle_favourite(glyph), QStringLiteral("收藏没有记下"));
}

void FindWindow::clear_recent() {
  if (!reader_agrees(QStringLiteral("清除最近查过的字？"))) return;
  show_lists_changed(lists_.clear_recent(), QStringLiteral("最近查过的字没有清除"));
}

void FindWindow::clear_favourites() {
  if (!reader_agrees(QStringLiteral("清除所有收藏？"))) return;
  show_lists_changed(lists_.clear_favourites(), QStringLiteral("收藏没有清除"));
}

bool FindWindow::reader_agrees(const QString& question) {
  return QMessageBox::question(this, QStringLiteral("查找"), question) == QMessageBox::Yes;
}

void FindWindow::show_lists_changed(const Status& kept, const QString& failure) {
  if (rows_->shows_hits()) {
    rows_->favourites_changed();
  } else {
    search_again();
  }
  if (!kept) tell_failure(failure, kept);
}

void FindWindow::tell(const QString& status) {
  status_->setText(lasting_problems_.isEmpty()
                       ? status
                       : status + QLatin1Char('\n') + lasting_problems_.join(QLatin1Char('\n')));
}

void FindWindow::tell_failure(const QString& what, const Status& status) {
  tell(what + QStringLiteral("：") + QString::fromStdString(status.error().message));
}

}  // namespace velkaro::app
