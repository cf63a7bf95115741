// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The find window (title 查找): one box searched as the reader types (lookup/search.h), the hits
// in a list (character, reading, first line of the notes, how it matched), a radical table to
// browse, a play button for each hit whose reading has a recording, and, while the box is empty,
// the reader's favourites (★) and recent lookups (reader_lists/). Picking a hit (Enter or a
// double click) hands its character to the main window, which looks it up as the reader would.

#include <QStringList>
#include <QWidget>
#include <filesystem>
#include <cstdint>
#include <functional>
#include <future>
#include <optional>
#include <vector>

#include "audio/reading_playback.h"
#include "dictionary/store.h"
#include "lookup/search.h"
#include "lookup/similar_sounds.h"
#include "reader_lists/reader_lists.h"

class QLabel;
class QLineEdit;
class QModelIndex;
class QPushButton;
class QSpinBox;
class QTableView;
class QTableWidget;
class QToolButton;

namespace velkaro::app {

class FoundRows;

class FindWindow final : public QWidget {
 public:
  // Looks up a picked character in the main window.
  using LookUpGlyph = std::function<void(const QString& glyph)>;

  // A window of `owner` (closed with it) over `store`, which must outlive it or be replaced
  // through use_store(). The recordings are looked for in `sound_folders` (the playback's
  // folders) and played by `player`; the recent lookups and favourites are kept in
  // `lists_folder` (none: for this run only).
  FindWindow(QWidget* owner, const dictionary::Store& store,
             std::vector<std::filesystem::path> sound_folders, audio::Player& player,
             std::optional<std::filesystem::path> lists_folder, LookUpGlyph look_up_glyph,
             const lookup::SimilarSounds& sounds = lookup::SimilarSounds::standard());
  ~FindWindow() override;

  // Searches `store` from now on; the hits shown are searched again.
  void use_store(const dictionary::Store& store);
  // Returns once no search reads the store, which may then change or go (before use_store).
  void wait_for_search();
  // Whether the hits of the box's text are still to come.
  bool searching() const noexcept;

  // Shows the window (again), raised, with the focus in the box and its text selected.
  void show_for_search();

  // The radical the hits are narrowed to, or none.
  std::optional<int> radical() const noexcept { return radical_; }
  // Narrows the hits to the characters of `radical` (1–214), or ends that with none.
  void choose_radical(std::optional<int> radical);

  // The reader's lists as kept now.
  const reader_lists::ReaderLists& reader_lists() const noexcept { return lists_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void build();
  QTableWidget* build_radical_table();
  // Searches for the box's text and the chosen radical, or shows the kept lists.
  void search_again();
  void start_waiting_search();
  // The hits of the query numbered `number` have come.
  void searched(std::uint64_t number, std::vector<lookup::HitGroup> groups);
  void select_first_row();
  // Enter: picks the current hit, or the current one of the hits to come.
  void pick_current();
  void pick(const QModelIndex& index);
  void play(int row);
  void toggle_favourite(int row);
  void clear_recent();
  void clear_favourites();
  // Asks the reader `question`, with 是 and 否.
  bool reader_agrees(const QString& question);
  // Draws the lists after a change (the stars of the hits, or the kept lists) and tells
  // `failure` with the reason when `kept` is an error.
  void show_lists_changed(const Status& kept, const QString& failure);
  int current_row() const;
  // Shows `status` (the number of hits, or what could not be kept and why).
  void tell(const QString& status);
  void tell_failure(const QString& what, const Status& status);

  const dictionary::Store* store_;
  const lookup::SimilarSounds& sounds_;
  std::vector<std::filesystem::path> sound_folders_;
  audio::Player& player_;
  LookUpGlyph look_up_glyph_;
  reader_lists::ReaderLists lists_;
  std::optional<int> radical_;
  // The query of the box and radical, numbered at each change; one waiting for the search that
  // runs.
  std::uint64_t query_number_ = 0;
  std::optional<lookup::Query> waiting_query_;
  bool searching_ = false;
  bool pick_when_searched_ = false;
  std::future<void> search_;
  QStringList lasting_problems_;  // the lists that could not be read, shown under every status

  QLineEdit* box_ = nullptr;
  QToolButton* radicals_button_ = nullptr;
  QWidget* radical_bar_ = nullptr;
  QLabel* radical_label_ = nullptr;
  QSpinBox* remaining_strokes_ = nullptr;
  QTableView* list_ = nullptr;
  QTableWidget* radical_table_ = nullptr;
  QLabel* status_ = nullptr;
  QPushButton* play_button_ = nullptr;
  QPushButton* favourite_button_ = nullptr;
  FoundRows* rows_ = nullptr;
};

}  // namespace velkaro::app
