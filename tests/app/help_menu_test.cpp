// SPDX-License-Identifier: GPL-3.0-or-later
// The menu 帮助 of Form1: F1 before and after 帮助主题, the one About window, 更新, help files
// that cannot be shown, and when the program ends. The help viewer and the web browser are
// recording fakes, except where the real viewer opens the built or a damaged help file.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "app/about_window.h"
#include "app/application.h"
#include "app/help_menu.h"
#include "app/help_viewer.h"
#include "app/main_window.h"
#include "tests/app/help_fixtures.h"
#include "tests/app/qt_support.h"
#include "tests/app/shown_form.h"

namespace velkaro::app {
namespace {

class RecordingHelpDisplay final : public HelpDisplay {
 public:
  void show_help(const std::filesystem::path& help_file, Refusal) override {
    shown.push_back(help_file);
  }
  std::vector<std::filesystem::path> shown;
};

class RecordingUrlOpener final : public UrlOpener {
 public:
  // The address is recorded before the answer is given, so a failed launch still shows up in
  // `opened`.
  bool open_url(const QUrl& url) override {
    opened.push_back(url);
    return launcher_installed;
  }
  std::vector<QUrl> opened;
  bool launcher_installed = true;
};

const std::filesystem::path kProgramFolder = "/opt/velkaro";
const QUrl kUpdatePage(QStringLiteral("https://velkaro.org/download/"));

// Top-level windows on screen, ours and any the program might have opened.
QWidgetList visible_windows() {
  QWidgetList shown;
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (window->isVisible()) shown << window;
  }
  return shown;
}

class HelpMenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    form_ = std::make_unique<MainWindow>(kProgramFolder);
    form_->use_store(testing::small_dictionary());
    menu_ = std::make_unique<HelpMenu>(kProgramFolder, kUpdatePage, help_, browser_);
    menu_->connect_menu(form_.get(), form_->help_topics_action(), form_->about_action(),
                        form_->update_action());
    form_->show_for_start();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form_.get()));
  }
  void TearDown() override {
    // The menu goes first, while the window and the actions it was connected to still exist. The
    // fakes outlive both, since members are destroyed only after TearDown.
    menu_.reset();
    form_.reset();
  }

  // F1 typed in `widget`, and whatever it leads to handled.
  static void press_f1(QWidget* widget) {
    // The key may only queue work, so the events are run before the caller looks at the fakes.
    QTest::keyClick(widget, Qt::Key_F1);
    QCoreApplication::processEvents();
  }

  AboutWindow* open_about() {
    form_->about_action()->trigger();
    AboutWindow* about = menu_->about_window();
    // EXPECT and not ASSERT: a fatal check needs a function that returns void, and this one
    // returns the window.
    EXPECT_NE(about, nullptr);
    EXPECT_TRUE(QTest::qWaitForWindowExposed(about));
    return about;
  }

  RecordingHelpDisplay help_;
  RecordingUrlOpener browser_;
  std::unique_ptr<MainWindow> form_;
  std::unique_ptr<HelpMenu> menu_;
};

TEST_F(HelpMenuTest, F1BeforeHelpTopicsOpensNothingInAnyWindow) {
  AboutWindow* about = open_about();
  press_f1(QApplication::focusWidget());
  press_f1(form_.get());
  press_f1(about);
  EXPECT_TRUE(help_.shown.empty());
  // The menu has no help file until 帮助主题 is chosen, and while it has none F1 leads to nothing.
  EXPECT_TRUE(menu_->help_file().empty());
}

TEST_F(HelpMenuTest, HelpTopicsNamesTheHelpFileAndQueuesOneF1) {
  form_->help_topics_action()->trigger();
  EXPECT_EQ(menu_->help_file(), kProgramFolder / "data" / "help.chm");
  EXPECT_TRUE(help_.shown.empty()) << "the F1 is handled after the menu item has returned";

  QCoreApplication::processEvents();
  ASSERT_EQ(help_.shown.size(), 1u);
  EXPECT_EQ(help_.shown.front(), kProgramFolder / "data" / "help.chm");
  // A second round of events shows that handling the first F1 did not queue another.
  QCoreApplication::processEvents();
  EXPECT_EQ(help_.shown.size(), 1u);
}

TEST_F(HelpMenuTest, F1AfterHelpTopicsOpensTheHelpFromTheMainAndTheAboutWindow) {
  AboutWindow* about = open_about();
  // Opening the About window may have taken the focus, so the main window is made active again
  // before its menu item is used.
  form_->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form_.get()));
  form_->help_topics_action()->trigger();
  QCoreApplication::processEvents();
  ASSERT_EQ(help_.shown.size(), 1u);

  const std::vector<QWidget*> windows{QApplication::focusWidget(), form_.get(), about};
  for (QWidget* window : windows) press_f1(window);
  // One call came from the menu item and three from the key presses, so four in all.
  EXPECT_EQ(help_.shown.size(), 1 + windows.size()) << "one viewer call per F1";
  for (const auto& shown : help_.shown) EXPECT_EQ(shown, kProgramFolder / "data" / "help.chm");

  QTest::keyClick(about, Qt::Key_F1, Qt::ShiftModifier);
  EXPECT_EQ(help_.shown.size(), 1 + windows.size()) << "only F1 itself opens the help";
}

TEST_F(HelpMenuTest, AboutTwiceShowsTheSameOneWindow) {
  AboutWindow* first = open_about();
  // The pointer is used again after close(), so closing must hide the window and not delete it.
  first->close();
  AboutWindow* again = open_about();
  form_->about_action()->trigger();
  EXPECT_EQ(menu_->about_window(), first);
  EXPECT_EQ(again, first);
  int abouts = 0;
  // Only windows on screen are counted, so a second About window left open beside the first would
  // make this 2.
  for (QWidget* window : visible_windows()) abouts += dynamic_cast<AboutWindow*>(window) != nullptr ? 1 : 0;
  EXPECT_EQ(abouts, 1);
  // With no parent and no modal window, the main window can be used and closed on its own while
  // About is open.
  EXPECT_EQ(first->parentWidget(), nullptr);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_TRUE(form_->isEnabled());
}

struct UpdateCase {
  const char* name;
  QString address;
  // Expected both as the success of update_page and as the number of browser calls, 1 or 0.
  bool opened;
};

TEST_F(HelpMenuTest, UpdateHandsOnlyHttpAndHttpsAddressesToTheBrowser) {
  const UpdateCase cases[] = {
      {"https", QStringLiteral("https://velkaro.org/download/"), true},
      {"http with query", QStringLiteral("http://example.org/velkaro?v=3.1&lang=zh"), true},
      {"upper-case scheme", QStringLiteral("HTTPS://example.org/"), true},
      {"local file", QStringLiteral("file:///etc/passwd"), false},
      {"script", QStringLiteral("javascript:alert(1)"), false},
      {"other scheme", QStringLiteral("ftp://example.org/velkaro"), false},
      {"no host", QStringLiteral("https:///download"), false},
      {"command line", QStringLiteral("; rm -rf ~"), false},
      {"empty", QString(), false},
  };
  for (const UpdateCase& c : cases) {
    SCOPED_TRACE(c.name);
    // New fakes and a new menu for each case keep the count at 0 or 1 and leave the fixture's own
    // menu out of it.
    RecordingUrlOpener browser;
    RecordingHelpDisplay help;
    // QUrl turns the scheme to lower case, so the upper-case address is compared as https.
    const QUrl address(c.address);
    HelpMenu menu(kProgramFolder, address, help, browser);
    const Status status = menu.update_page();
    EXPECT_EQ(status.has_value(), c.opened);
    ASSERT_EQ(browser.opened.size(), c.opened ? 1u : 0u);
    if (c.opened) {
      EXPECT_EQ(browser.opened.front(), address);
    } else {
      EXPECT_NE(status.error().message.find("http"), std::string::npos);
    }
  }
}

TEST_F(HelpMenuTest, UpdateFromTheMenuShowsNothingAndLeavesTheWindowAsItWas) {
  auto* text1 = form_->findChild<QLineEdit*>(QStringLiteral("Text1"));
  ASSERT_NE(text1, nullptr);
  text1->setText(QStringLiteral("音"));
  const QWidgetList before = visible_windows();
  browser_.launcher_installed = false;
  const auto boxes = testing::close_boxes_during([&] {
    form_->update_action()->trigger();
    QCoreApplication::processEvents();  // whatever the item left to be handled
  });
  EXPECT_TRUE(boxes.empty());
  ASSERT_EQ(browser_.opened.size(), 1u);
  EXPECT_EQ(browser_.opened.front(), kUpdatePage);
  EXPECT_EQ(visible_windows(), before);
  EXPECT_EQ(text1->text(), QStringLiteral("音"));
  EXPECT_EQ(menu_->update_page().error().code, ErrorCode::NoUrlHandler);
}

// The glyph lookup of 音 in `form`, answered while the help is read or refused: the notes of
// its last row stay.
void expect_lookup_answered(MainWindow& form) {
  testing::ShownForm(form).set_text(lookup::TextBox::Text1, u"音");
  form.findChild<QPushButton*>(QStringLiteral("Command1"))->click();
  EXPECT_EQ(testing::ShownForm(form).text(lookup::TextBox::Text3), u"又读");
}

constexpr int kGenerousMilliseconds = 30'000;

TEST(HelpMenuViewerTest, AHelpFileThatCannotBeShownIsNamedInAWindowOfItsOwn) {
  QFile built(QStringLiteral(VELKARO_HELP_CHM));
  ASSERT_TRUE(built.open(QIODevice::ReadOnly));
  const QByteArray help = built.readAll();
  struct Case {
    const char* name;
    QByteArray content;  // null: no file at all
    const char* reason;  // in the window, after the file's name
  };
  const Case cases[] = {
      {"missing", QByteArray(), "no such file"},
      {"not a help file", QByteArray("not a compiled help file"), "cannot open it"},
      {"the help library ends on SIGFPE", testing::help_without_a_window(help),
       "failed on it: Floating point exception"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::filesystem::path program_folder = to_path(folder.path());
    if (!c.content.isNull()) {
      std::filesystem::create_directories(program_folder / "data");
      QFile damaged(display_path(help_file_path(program_folder)));
      ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
      damaged.write(c.content);
    }
    RecordingUrlOpener browser;
    ViewerHelpDisplay display;
    MainWindow form(program_folder);
    form.use_store(testing::small_dictionary());
    HelpMenu menu(program_folder, kUpdatePage, display, browser);
    menu.connect_menu(&form, form.help_topics_action(), form.about_action(),
                      form.update_action());
    form.show_for_start();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));

    const auto boxes = testing::close_boxes_during([&] {
      form.help_topics_action()->trigger();
      QCoreApplication::processEvents();  // the queued F1
      expect_lookup_answered(form);
      EXPECT_TRUE(QTest::qWaitFor(
          [&] { return menu.refusal_window() && menu.refusal_window()->isVisible(); },
          kGenerousMilliseconds));
    });
    EXPECT_TRUE(boxes.empty()) << "a modal box";
    QMessageBox* refusal = menu.refusal_window();
    ASSERT_NE(refusal, nullptr);
    EXPECT_EQ(refusal->windowModality(), Qt::NonModal);
    EXPECT_EQ(refusal->parentWidget(), nullptr);
    const QString file = display_path(help_file_path(program_folder));
    EXPECT_TRUE(refusal->text().startsWith(QStringLiteral("无法显示帮助文件：\n") + file + u'\n'))
        << refusal->text();
    EXPECT_TRUE(refusal->text().contains(QString::fromLatin1(c.reason))) << refusal->text();
    EXPECT_TRUE(display.viewer() == nullptr || !display.viewer()->isVisible());
    expect_lookup_answered(form);

    // F1 again: the same one window, with what the file is now.
    QTest::keyClick(&form, Qt::Key_F1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !display.reading(); }, kGenerousMilliseconds));
    QCoreApplication::processEvents();
    EXPECT_EQ(menu.refusal_window(), refusal);
    int refusals = 0;
    for (QWidget* window : visible_windows()) refusals += window == refusal ? 1 : 0;
    EXPECT_EQ(refusals, 1);
  }
}

// A help file that chmlib reads for ever: the window answers during the reading, the program's
// end stops it, and at the reader's limit the file is refused with the reason.
TEST(HelpMenuViewerTest, AHelpFileTheLibrarySpinsOnHoldsNeitherTheWindowNorTheEnd) {
  QFile built(QStringLiteral(VELKARO_HELP_CHM));
  ASSERT_TRUE(built.open(QIODevice::ReadOnly));
  const QByteArray spinning = testing::help_whose_listing_loops(built.readAll());
  ASSERT_FALSE(spinning.isNull());
  QTemporaryDir folder;
  const std::filesystem::path help = to_path(folder.path()) / "help.chm";
  QFile file(display_path(help));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(spinning);
  file.close();

  MainWindow form(to_path(folder.path()));
  form.use_store(testing::small_dictionary());
  form.show_for_start();
  auto display = std::make_unique<ViewerHelpDisplay>();
  bool refused = false;
  display->show_help(help, [&](const Error&) { refused = true; });
  EXPECT_TRUE(display->reading());
  expect_lookup_answered(form);
  QCoreApplication::processEvents();
  EXPECT_TRUE(display->reading()) << "the help library gave up early";

  // The program's end stops the reading rather than waiting the reader's limit out.
  const auto began = std::chrono::steady_clock::now();
  display.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(5));
  QCoreApplication::processEvents();
  EXPECT_FALSE(refused);

  // Left to its limit (10 s), the reading ends in the window that says why.
  RecordingUrlOpener browser;
  ViewerHelpDisplay viewer;
  HelpMenu menu(to_path(folder.path()), kUpdatePage, viewer, browser);
  menu.connect_menu(&form, form.help_topics_action(), form.about_action(), form.update_action());
  std::filesystem::create_directories(to_path(folder.path()) / "data");
  std::filesystem::rename(help, help_file_path(to_path(folder.path())));
  menu.help_topics();
  QCoreApplication::processEvents();  // the queued F1
  ASSERT_TRUE(viewer.reading());
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return menu.refusal_window() && menu.refusal_window()->isVisible(); },
      kGenerousMilliseconds));
  const QString text = menu.refusal_window()->text();
  EXPECT_TRUE(text.contains(display_path(help_file_path(to_path(folder.path()))))) << text;
  EXPECT_TRUE(text.contains(QStringLiteral("did not finish reading it"))) << text;
}

// The program runs its event loop until the last window that keeps it alive has closed.
class EndingTest : public HelpMenuTest {
 protected:
  // Tells the two ways a run can stop apart: `ended` stays true when the loop returned by itself
  // and turns false when the timer had to stop it.
  struct Run {
    std::size_t steps_taken;  // a step is taken only while the program runs
    bool ended;               // by itself, within a second of the last step
  };
  // Runs the event loop and takes `steps` one by one, 50 ms apart.
  static Run run_program(const std::vector<std::function<void()>>& steps) {
    Run run{0, true};
    int idle_ticks = 0;
    QTimer ticker;
    ticker.setInterval(50);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
      // With two steps, ticks 1 and 2 take them and the 20 ticks after that, 20 x 50 ms = 1 s, are
      // the time allowed for ending. The count goes up before the step runs, so a step that ends
      // the program is still counted.
      if (run.steps_taken < steps.size()) {
        steps[run.steps_taken++]();
      } else if (++idle_ticks == 20) {
        run.ended = false;
        QCoreApplication::quit();
      }
    });
    ticker.start();
    QApplication::exec();
    return run;
  }
};

TEST_F(EndingTest, ClosingTheMainWindowLeavesTheAboutWindowOpenUntilItIsClosedToo) {
  AboutWindow* about = open_about();
  bool about_open_after_main = false;
  const Run run = run_program({
      [&] { form_->close(); },
      [&] {
        // Reached only if the loop survived the closing of the main window, which is why
        // steps_taken is checked as well as this flag.
        about_open_after_main = about->isVisible();
        about->close();
      },
  });
  EXPECT_EQ(run.steps_taken, 2u) << "the program ended with the About window open";
  EXPECT_TRUE(about_open_after_main);
  EXPECT_TRUE(run.ended) << "the program went on after its last window closed";
}

TEST_F(EndingTest, TheHelpViewerDoesNotKeepTheProgramRunning) {
  ViewerHelpDisplay help;
  help.show_help(VELKARO_HELP_CHM, [](const Error& why) { ADD_FAILURE() << why.message; });
  ASSERT_TRUE(QTest::qWaitFor([&] { return help.viewer() && help.viewer()->isVisible(); },
                              kGenerousMilliseconds));
  bool viewer_open = false;
  const Run run = run_program({[&] {
    viewer_open = help.viewer()->isVisible();
    form_->close();
  }});
  EXPECT_TRUE(viewer_open);
  EXPECT_TRUE(run.ended) << "the help viewer kept the program running";
}

TEST_F(EndingTest, TheWindowThatRefusesTheHelpDoesNotKeepTheProgramRunning) {
  QTemporaryDir folder;
  ViewerHelpDisplay help;
  HelpMenu menu(to_path(folder.path()), kUpdatePage, help, browser_);
  menu.help_topics();
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return menu.refusal_window() && menu.refusal_window()->isVisible(); },
      kGenerousMilliseconds));
  const Run run = run_program({[&] { form_->close(); }});
  EXPECT_TRUE(run.ended) << "the window that refused the help kept the program running";
}

}  // namespace
}  // namespace velkaro::app
