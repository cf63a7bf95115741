// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Form1, the main window: two input boxes and their buttons, the candidates list, three details
// boxes with their headings, the hidden readings list, and the menus 查找, 编辑 and 帮助.

#include <QMainWindow>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "app/form_widgets.h"
#include "program_files/places.h"
#include "audio/reading_playback.h"
#include "base/result.h"
#include "dictionary/store.h"
#include "lookup/lookups.h"
#include "lookup/similar_sounds.h"

class QAction;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace velkaro::app {

class FindWindow;
class ReadingsList;

// The client area, under the menu bar, in device-independent pixels.
inline constexpr QSize kClientSize{790, 541};

class MainWindow final : public QMainWindow {
 public:
  // Builds the window and all its controls, empty; the events are not bound yet. The files the
  // window reads lie below `program_folder`, and the user's own places are those `environment`
  // names (program_files/places.h); `player` plays the recordings of List2's readings and of the find
  // window's.
  MainWindow(std::filesystem::path program_folder, std::unique_ptr<audio::Player> player,
             const Environment& environment = process_environment);
  // The same with the program's player of recordings, loaded from the sound module when the
  // first recording is played (LazyPlayer).
  explicit MainWindow(std::filesystem::path program_folder);
  ~MainWindow() override;

  // Binds the controls' events to the lookups over `store`, which the window keeps; a later
  // call replaces the store.
  void use_store(dictionary::Store store);
  // The similar sounds the find window's search folds (the settings'); the standard table until
  // then. Takes effect for a find window opened later.
  void use_similar_sounds(lookup::SimilarSounds sounds);

  // Shows the window with the focus on Command1.
  void show_for_start();

  // The item 查找… of the menu 查找, which opens the find window once a store is bound.
  QAction* find_action() const noexcept { return find_; }
  // The find window, once 查找… has opened it; else null.
  FindWindow* find_window() const noexcept { return find_window_; }

  // The items of the menu 帮助, for the Help actions to connect to.
  QAction* help_topics_action() const noexcept { return help_topics_; }
  QAction* about_action() const noexcept { return about_; }
  QAction* update_action() const noexcept { return update_; }
  // The items of the menu 编辑, for the editor's actions (app/edit_menu.h).
  QAction* export_for_editing_action() const noexcept { return export_for_editing_; }
  QAction* use_edited_table_action() const noexcept { return use_edited_table_; }

 private:
  FormControls build_controls();
  void build_menu();
  // Copies the user's input into the state, folds the outcome of `lookup` with that input into
  // it, and draws what it changed.
  void run(lookup::Lookup lookup);
  void run_candidate_selection();
  void play_selected_reading();
  void open_find_window();
  // `glyph` typed into Text1 and looked up as the user does it, with Command1.
  void look_up_typed_glyph(const QString& glyph);

  QPushButton* command1_ = nullptr;
  QPushButton* command2_ = nullptr;
  QLineEdit* text1_ = nullptr;
  QLineEdit* text2_ = nullptr;
  QListWidget* list1_ = nullptr;
  ReadingsList* list2_ = nullptr;
  QAction* find_ = nullptr;
  QAction* help_topics_ = nullptr;
  QAction* about_ = nullptr;
  QAction* update_ = nullptr;
  QAction* export_for_editing_ = nullptr;
  QAction* use_edited_table_ = nullptr;
  // Where the recordings are looked for, the user's own folder first (program_files/places.h).
  std::vector<std::filesystem::path> sound_folders_;
  // Where the find window keeps the recent lookups and favourites; none without a home.
  std::optional<std::filesystem::path> own_data_folder_;
  lookup::WindowState state_;
  FormWidgets widgets_;
  std::unique_ptr<audio::Player> player_;  // the media player: no widget, only its role
  std::optional<dictionary::Store> store_;
  lookup::SimilarSounds similar_sounds_ = lookup::SimilarSounds::standard();
  FindWindow* find_window_ = nullptr;  // owned by this window
};

}  // namespace velkaro::app
