// SPDX-License-Identifier: GPL-3.0-or-later
// Times a program's window by the X server's own events: the map of its first top-level window
// (with --title, the first of that title: a notice shown before it does not count) and the
// damage its drawing causes (the DAMAGE extension), never by polling. Keys are sent with
// XTEST. Prints one JSON object on stdout; the times are milliseconds.
//
//   paint_probe start [--title TITLE] PROGRAM [ARG...]
//       {"map": ms, "paint": ms, "libraries": n}: from the start of PROGRAM to the map of its
//       window and to the first damage of it, and the shared libraries it has mapped by then.
//   paint_probe lookup [--title TITLE] [--tabs N] [--text TEXT]... [--returns K] PROGRAM [ARG...]
//       {"paint": ms, "returns": [ms, ...]}: once the window is quiet, N Tabs and TEXT are typed,
//       then Return is pressed K times; each figure is from the press to the last damage before
//       the window falls quiet. Each further --text replaces the one before (by BackSpace) and
//       is looked up K times in turn, its figures following. Damage inside the area that changes while idle (a blinking text
//       cursor) does not count. A second window (a message box) is an error.
//   paint_probe find --text TEXT PROGRAM [ARG...]
//       {"paint": ms, "keys": [ms, ...]}: once the main window (titled "Velkaro<") is quiet,
//       Ctrl+F opens a further window (the find window); then each character of TEXT is typed
//       into it (a backspace, U+0008, as the key BackSpace), and each figure is from the key's press to the last damage of that window before
//       it falls quiet.
//
// Exit status: 0 on success, 1 when the program or the display failed, 2 for usage errors.

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <signal.h>
#include <spawn.h>
#include <sys/select.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

double ms_between(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

// Windows vanish and input-only windows take no damage; such refusals are expected.
int ignore_x_error(Display*, XErrorEvent*) { return 0; }

struct Box {
  int left = 0, top = 0, right = 0, bottom = 0;  // right and bottom exclusive
  bool empty() const { return right <= left || bottom <= top; }
  bool contains(const Box& other) const {
    return !empty() && other.left >= left && other.top >= top && other.right <= right &&
           other.bottom <= bottom;
  }
  void unite(const Box& other) {
    if (empty()) {
      *this = other;
      return;
    }
    left = std::min(left, other.left);
    top = std::min(top, other.top);
    right = std::max(right, other.right);
    bottom = std::max(bottom, other.bottom);
  }
};

class Probe {
 public:
  Probe() : display_(open_display()) {
    int error_base = 0, major = 0, minor = 0;
    if (!XDamageQueryExtension(display_, &damage_event_base_, &error_base)) {
      throw std::runtime_error("the X server has no DAMAGE extension");
    }
    if (!XTestQueryExtension(display_, &error_base, &error_base, &major, &minor)) {
      throw std::runtime_error("the X server has no XTEST extension");
    }
    XSetErrorHandler(ignore_x_error);
    XSelectInput(display_, DefaultRootWindow(display_), SubstructureNotifyMask);
    XSync(display_, False);
  }
  ~Probe() {
    if (child_ > 0) {
      kill(child_, SIGTERM);
      waitpid(child_, nullptr, 0);
    }
    XCloseDisplay(display_);
  }

  // Only a window of this title is timed; any window when it is empty.
  void time_window_titled(std::string title) { title_ = std::move(title); }

  void spawn(char** argv) {
    started_ = Clock::now();
    if (posix_spawnp(&child_, argv[0], nullptr, nullptr, argv, environ) != 0) {
      child_ = 0;
      throw std::runtime_error(std::string("cannot start ") + argv[0]);
    }
  }

  // Waits for the first top-level window to be mapped and then drawn.
  void wait_for_first_paint() {
    while (!painted_) {
      if (!next_event(Clock::now() + 30s)) throw std::runtime_error("no window was painted");
    }
  }

  // Handles events until none of the window's damage (outside `ignored`) has come for `quiet`;
  // gives the time of the last one, if any came. With `expect_damage` the quiet period begins
  // only with the first damage, however long that takes.
  std::optional<Clock::time_point> wait_until_quiet(std::chrono::milliseconds quiet,
                                                    const Box& ignored = {},
                                                    bool expect_damage = false) {
    std::optional<Clock::time_point> last;
    const Clock::time_point limit = Clock::now() + 60s;
    Clock::time_point deadline = expect_damage ? limit : Clock::now() + quiet;
    for (;;) {
      const std::size_t seen = damages_.size();
      if (!next_event(deadline)) {
        if (!last && expect_damage) throw std::runtime_error("nothing was repainted");
        return last;
      }
      for (std::size_t i = seen; i < damages_.size(); ++i) {
        if (ignored.contains(damages_[i].area)) continue;
        last = damages_[i].at;
        deadline = *last + quiet;
      }
      if (Clock::now() > limit) throw std::runtime_error("the window never fell quiet");
    }
  }

  // The area damaged while nothing is asked of the window, over `period`.
  Box idle_area(std::chrono::milliseconds period) {
    const std::size_t seen = damages_.size();
    const Clock::time_point end = Clock::now() + period;
    while (Clock::now() < end) next_event(end);
    Box area;
    for (std::size_t i = seen; i < damages_.size(); ++i) area.unite(damages_[i].area);
    return area;
  }

  void press(KeySym keysym) { press_code(keycode_for(keysym)); }

  void press_code(KeyCode code) {
    XTestFakeKeyEvent(display_, code, True, CurrentTime);
    XTestFakeKeyEvent(display_, code, False, CurrentTime);
    XFlush(display_);
  }

  void press_with_control(KeySym keysym) {
    const KeyCode control = keycode_for(XK_Control_L);
    XTestFakeKeyEvent(display_, control, True, CurrentTime);
    press(keysym);
    XTestFakeKeyEvent(display_, control, False, CurrentTime);
    XFlush(display_);
  }

  // Waits for a top-level window titled `title` (the first one, or one mapped later, such as the
  // window shown once a notice of a long open has gone) and for it to fall quiet; from then on
  // only its damage counts.
  void watch_window_titled(std::string_view title) {
    const Clock::time_point limit = Clock::now() + 60s;
    for (std::size_t seen = 0;; ++seen) {
      while (seen == mapped_windows_.size()) {
        if (!next_event(limit)) throw std::runtime_error("no window of that title was mapped");
      }
      if (title_of(mapped_windows_[seen]).starts_with(title)) {
        watched_ = mapped_windows_[seen];
        wait_until_quiet(300ms);
        return;
      }
    }
  }

  // Waits for a top-level window mapped after now; from then on only its damage counts.
  void watch_next_window() {
    const std::size_t seen = mapped_windows_.size();
    while (mapped_windows_.size() == seen) {
      if (!next_event(Clock::now() + 30s)) throw std::runtime_error("no further window was mapped");
    }
    watched_ = mapped_windows_.back();
  }

  void type(std::u32string_view text) {
    for (char32_t character : text) {
      press_code(key_for(character));
      std::this_thread::sleep_for(20ms);
    }
  }

  // The key that types `character`, given to a free key code when no key has it.
  KeyCode key_for(char32_t character) {
    if (character == U'\b') return keycode_for(XK_BackSpace);
    // Latin-1 keysyms equal their code points; all others are 0x01000000 + the code point.
    return keycode_for(character < 0x100 ? character : 0x01000000 | character);
  }

  Clock::time_point started() const { return started_; }
  Clock::time_point mapped() const { return mapped_; }
  Clock::time_point first_paint() const { return first_paint_; }
  std::size_t libraries_at_first_paint() const { return libraries_at_paint_; }
  bool second_window_mapped() const { return second_window_mapped_; }

 private:
  // A busy server now and then refuses a connection; it is asked again for a few seconds.
  static Display* open_display() {
    for (int attempt = 0; attempt < 50; ++attempt) {
      if (Display* display = XOpenDisplay(nullptr)) return display;
      std::this_thread::sleep_for(100ms);
    }
    throw std::runtime_error(std::string("cannot open the X display ($DISPLAY): ") +
                             std::strerror(errno));
  }

  // Shared libraries the program has mapped.
  std::size_t library_count() const {
    std::ifstream maps("/proc/" + std::to_string(child_) + "/maps");
    std::set<std::string> libraries;
    for (std::string line; std::getline(maps, line);) {
      const std::size_t path = line.find('/');
      if (path == std::string::npos) continue;
      const std::string file = line.substr(path);
      const std::size_t so = file.find(".so");
      if (so != std::string::npos && (so + 3 == file.size() || file[so + 3] == '.')) {
        libraries.insert(file);
      }
    }
    return libraries.size();
  }

  struct Damage {
    Clock::time_point at;
    Box area;
  };

  // Handles one event, waiting until `deadline` for it; false when none came.
  bool next_event(Clock::time_point deadline) {
    while (XPending(display_) == 0) {
      const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline -
                                                                              Clock::now());
      if (left.count() <= 0) return false;
      timeval timeout{static_cast<time_t>(left.count() / 1'000'000),
                      static_cast<suseconds_t>(left.count() % 1'000'000)};
      fd_set readable;
      FD_ZERO(&readable);
      FD_SET(ConnectionNumber(display_), &readable);
      select(ConnectionNumber(display_) + 1, &readable, nullptr, nullptr, &timeout);
      int status = 0;
      if (child_ > 0 && waitpid(child_, &status, WNOHANG) == child_) {
        child_ = 0;
        throw std::runtime_error("the program ended");
      }
    }
    XEvent event;
    XNextEvent(display_, &event);
    const Clock::time_point now = Clock::now();
    if (event.type == CreateNotify) {
      // Damage is watched from the window's creation, so no drawing after its map is missed.
      XDamageCreate(display_, event.xcreatewindow.window, XDamageReportRawRectangles);
    } else if (event.type == MapNotify && !event.xmap.override_redirect) {
      mapped_windows_.push_back(event.xmap.window);
      if (window_ == None) {
        // A window whose title is set after its map is taken when its title comes.
        XSelectInput(display_, event.xmap.window, PropertyChangeMask);
        if (is_timed(event.xmap.window)) {
          window_ = event.xmap.window;
          watched_ = window_;
          mapped_ = now;
        }
      } else if (event.xmap.window != window_) {
        second_window_mapped_ = true;
      }
    } else if (event.type == PropertyNotify && window_ == None && is_timed(event.xproperty.window)) {
      window_ = event.xproperty.window;
      watched_ = window_;
      mapped_ = now;
    } else if (event.type == damage_event_base_ + XDamageNotify) {
      const auto& damage = reinterpret_cast<const XDamageNotifyEvent&>(event);
      if (damage.drawable == watched_ && watched_ != None) {
        if (!painted_) {
          painted_ = true;
          first_paint_ = now;
          libraries_at_paint_ = library_count();
        }
        damages_.push_back({now, Box{damage.area.x, damage.area.y,
                                     damage.area.x + damage.area.width,
                                     damage.area.y + damage.area.height}});
      }
    }
    return true;
  }

  bool is_timed(Window window) const { return title_.empty() || title_of(window) == title_; }

  // The window's title: _NET_WM_NAME (UTF-8), else WM_NAME.
  std::string title_of(Window window) const {
    std::string title;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display_, window, XInternAtom(display_, "_NET_WM_NAME", False), 0,
                           4096, False, XInternAtom(display_, "UTF8_STRING", False), &type,
                           &format, &count, &after, &data) == Success &&
        data != nullptr && format == 8) {
      title.assign(reinterpret_cast<const char*>(data), count);
    }
    if (data != nullptr) XFree(data);
    XTextProperty name{};
    if (title.empty() && XGetWMName(display_, window, &name) != 0 && name.value != nullptr) {
      char** list = nullptr;
      int items = 0;
      if (Xutf8TextPropertyToTextList(display_, &name, &list, &items) == Success && items > 0) {
        title = list[0];
      }
      if (list != nullptr) XFreeStringList(list);
      XFree(name.value);
    }
    return title;
  }

  // The key that types `keysym`; a free key code is given that keysym when no key has it.
  KeyCode keycode_for(KeySym keysym) {
    if (const KeyCode code = XKeysymToKeycode(display_, keysym); code != 0) return code;
    int low = 0, high = 0, per_code = 0;
    XDisplayKeycodes(display_, &low, &high);
    KeySym* map = XGetKeyboardMapping(display_, static_cast<KeyCode>(low), high - low + 1,
                                      &per_code);
    KeyCode free_code = 0;
    for (int code = high; code >= low && free_code == 0; --code) {
      const KeySym* syms = map + (code - low) * per_code;
      if (std::all_of(syms, syms + per_code, [](KeySym s) { return s == NoSymbol; })) {
        free_code = static_cast<KeyCode>(code);
      }
    }
    XFree(map);
    if (free_code == 0) throw std::runtime_error("no free key code to type with");
    KeySym both[2] = {keysym, keysym};
    XChangeKeyboardMapping(display_, free_code, 2, both, 1);
    XSync(display_, False);
    // The program reads the new keyboard map when told of the change; give it that time.
    std::this_thread::sleep_for(200ms);
    return free_code;
  }

  Display* display_;
  int damage_event_base_ = 0;
  pid_t child_ = 0;
  Window window_ = None;
  std::vector<Window> mapped_windows_;  // every top-level window mapped, in turn
  Window watched_ = None;  // the window whose damage counts
  std::string title_;
  bool painted_ = false;
  bool second_window_mapped_ = false;
  std::size_t libraries_at_paint_ = 0;
  Clock::time_point started_, mapped_, first_paint_;
  std::vector<Damage> damages_;
};

std::u32string utf32(std::string_view utf8) {
  std::u32string out;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto byte = static_cast<unsigned char>(utf8[i]);
    const int length = byte < 0x80 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
    char32_t point = length == 1 ? byte : byte & (0x3F >> (length - 1));
    for (int k = 1; k < length && i + k < utf8.size(); ++k) {
      point = point << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    }
    out += point;
    i += static_cast<std::size_t>(length);
  }
  return out;
}

int usage() {
  std::fprintf(stderr,
               "usage: paint_probe start [--title TITLE] PROGRAM [ARG...]\n"
               "       paint_probe lookup [--title TITLE] [--tabs N] [--text TEXT]... "
               "[--returns K] PROGRAM [ARG...]\n"
               "       paint_probe find --text TEXT PROGRAM [ARG...]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return usage();
  const std::string_view mode = argv[1];
  int tabs = 0, returns = 1;
  std::vector<std::string> texts;
  std::string title;
  int at = 2;
  while (at + 1 < argc && std::string_view(argv[at]).starts_with("--")) {
    const std::string_view option = argv[at];
    if (option == "--title") {
      title = argv[at + 1];
    } else if (option == "--tabs") {
      tabs = std::atoi(argv[at + 1]);
    } else if (option == "--text") {
      texts.emplace_back(argv[at + 1]);
    } else if (option == "--returns") {
      returns = std::atoi(argv[at + 1]);
    } else {
      return usage();
    }
    at += 2;
  }
  if (at >= argc || (mode != "start" && mode != "lookup" && mode != "find")) return usage();
  if (mode == "find" && texts.size() != 1) return usage();

  try {
    Probe probe;
    probe.time_window_titled(title);
    probe.spawn(argv + at);
    probe.wait_for_first_paint();
    const double paint = ms_between(probe.started(), probe.first_paint());
    if (mode == "start") {
      std::printf("{\"map\": %.3f, \"paint\": %.3f, \"libraries\": %zu}\n",
                  ms_between(probe.started(), probe.mapped()), paint, probe.libraries_at_first_paint());
      return 0;
    }

    probe.wait_until_quiet(300ms);
    if (mode == "find") {
      probe.watch_window_titled("Velkaro<");
      probe.press_with_control(XK_f);
      probe.watch_next_window();
      probe.wait_until_quiet(300ms);
      // The text cursor moves with each key: the whole line of the box it blinks in is left
      // out (the typed text and the box's own buttons with it), so the figures end with the
      // last drawing of the hits below it.
      Box idle = probe.idle_area(1100ms);
      if (idle.empty()) throw std::runtime_error("no text cursor blinks in the second window");
      idle.left = 0;
      idle.right = std::numeric_limits<int>::max();
      // Every key is found (or made) before the first is pressed, so no figure holds that.
      std::vector<KeyCode> keys;
      for (char32_t character : utf32(texts.front())) keys.push_back(probe.key_for(character));
      std::string figures;
      for (const KeyCode key : keys) {
        const Clock::time_point pressed = Clock::now();
        probe.press_code(key);
        const std::optional<Clock::time_point> last = probe.wait_until_quiet(600ms, idle, true);
        figures += (figures.empty() ? "" : ", ") + std::to_string(ms_between(pressed, *last));
      }
      std::printf("{\"paint\": %.3f, \"keys\": [%s]}\n", paint, figures.c_str());
      return 0;
    }
    for (int i = 0; i < tabs; ++i) probe.press(XK_Tab);
    if (texts.empty()) texts.emplace_back();
    std::string figures;
    std::size_t typed = 0;
    for (const std::string& text : texts) {
      for (; typed > 0; --typed) probe.press(XK_BackSpace);
      const std::u32string characters = utf32(text);
      probe.type(characters);
      typed = characters.size();
      probe.wait_until_quiet(200ms);
      // A blinking cursor toggles every half second: two toggles show where it is.
      const Box idle = probe.idle_area(1100ms);
      for (int i = 0; i < returns; ++i) {
        const Clock::time_point pressed = Clock::now();
        probe.press(XK_Return);
        const std::optional<Clock::time_point> last = probe.wait_until_quiet(600ms, idle, true);
        if (probe.second_window_mapped()) {
          throw std::runtime_error("the lookup showed a message box");
        }
        figures += (figures.empty() ? "" : ", ") + std::to_string(ms_between(pressed, *last));
      }
    }
    std::printf("{\"paint\": %.3f, \"returns\": [%s]}\n", paint, figures.c_str());
    return 0;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "paint_probe: %s\n", error.what());
    return 1;
  }
}
