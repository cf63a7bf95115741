// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Our own viewer of compiled HTML help (.chm) files: chmlib reads the file in a process of its
// own (program_files/help_file.h), on a thread of its own, and a text browser shows its pages, follows
// their links and keeps the back/forward history.

#include <QByteArray>
#include <QMainWindow>
#include <QString>
#include <QTextBrowser>
#include <filesystem>
#include <memory>
#include <optional>
#include <stop_token>
#include <thread>

#include "program_files/help_file.h"
#include "app/help_menu.h"
#include "base/result.h"

namespace velkaro::app {

// An open .chm file.
class ChmFile {
 public:
  // Reads `path` whole (read_help_file) and its default topic from /#SYSTEM; fails when the
  // file is missing or not a regular file (a FIFO, a folder: refused without blocking;
  // RegularFile's codes), is no compiled help file that chmlib reads whole or names no default
  // topic (HelpFileDamaged), or does not hold that topic (HelpPageMissing). Needs no
  // QApplication and may run on any thread; stops early (FileUnreadable) once `stop` is
  // requested.
  static Result<ChmFile> open(const std::filesystem::path& path, std::stop_token stop = {});

  // Whether the file holds an object at `object_path`, an absolute path inside the file such
  // as "/index.html".
  bool holds(const QString& object_path);
  // The object at `object_path`: HelpPageMissing when there is none.
  Result<QByteArray> read(const QString& object_path);

  // The absolute path of the page that the file opens at.
  const QString& default_topic() const noexcept { return default_topic_; }

 private:
  ChmFile(HelpObjects objects, std::filesystem::path path);

  HelpObjects objects_;
  std::filesystem::path path_;
  QString default_topic_;
};

// The default topic that a /#SYSTEM object records, as an absolute object path; none when the
// object records none or is cut short.
std::optional<QString> default_topic_in_system(const QByteArray& system);

// The URL of the page at `object_path` inside the open help file.
QUrl help_page_url(const QString& object_path);

// A text browser over the pages of one help file. It loads only from that file, whatever a
// page names (file: and qrc: names, absolute or relative paths, web addresses): an image from
// elsewhere is an empty (transparent) pixel, a style sheet empty, and a link to anything but a
// page of the file goes nowhere. Nothing is read from the file system or the network.
class ChmBrowser final : public QTextBrowser {
 public:
  explicit ChmBrowser(QWidget* parent = nullptr);

  // Takes `file` and shows its default topic, with a fresh history.
  void show_file(ChmFile file);

  QVariant loadResource(int type, const QUrl& name) override;

 protected:
  void doSetSource(const QUrl& name, QTextDocument::ResourceType type) override;

 private:
  std::optional<ChmFile> file_;
};

// The help window: the browser under a tool bar with 后退, 前进 and 目录 (the default topic).
// It never keeps the program running once the program's other windows have closed.
class HelpViewer final : public QMainWindow {
 public:
  HelpViewer();

  // Opens `path` at its default topic and shows the window in front. When the file cannot be
  // opened nothing is shown and the window keeps what it had. Waits for the reading.
  Status show_help(const std::filesystem::path& path);
  // Shows `file` at its default topic, the window in front.
  void show_file(ChmFile file);

  ChmBrowser* browser() const noexcept { return browser_; }

 private:
  ChmBrowser* browser_;
};

// Our own help viewer, one window, created on first use. The file is read on a thread of its
// own; its end, with the viewer shown or the refusal told, comes through the window's event
// loop.
class ViewerHelpDisplay final : public HelpDisplay {
 public:
  ViewerHelpDisplay();
  // Stops a reading under way (within one read of the disk) and waits for its thread.
  ~ViewerHelpDisplay() override;
  void show_help(const std::filesystem::path& help_file, Refusal refused) override;
  HelpViewer* viewer() const noexcept { return viewer_.get(); }
  // Whether a reading has begun and its end has not yet come through the event loop.
  bool reading() const noexcept { return reading_; }

 private:
  void take(Result<ChmFile> file, const Refusal& refused);

  std::unique_ptr<HelpViewer> viewer_;
  QObject arrivals_;  // where a reading's end is posted, on the window's thread
  bool reading_ = false;
  std::jthread reader_;
};

}  // namespace velkaro::app
