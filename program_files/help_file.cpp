// SPDX-License-Identifier: GPL-3.0-or-later
#include "program_files/help_file.h"

#include <chm_lib.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "base/regular_file.h"

namespace velkaro::app {

namespace {

// A help file that chmlib has not read whole by then is taken to make it loop.
constexpr std::chrono::seconds kReadingTimeLimit{10};
// All the objects of a help file, decompressed: far beyond any real one.
constexpr std::size_t kMaxObjectsSize = std::size_t{256} << 20;
// The child's exit statuses.
constexpr int kChildDone = 0;
constexpr int kChildNotAHelpFile = 2;
constexpr int kChildObjectUnreadable = 3;
// Ends the child's stream: a name length no name has.
constexpr std::uint32_t kEndOfObjects = 0xFFFF'FFFF;
// The help file is read in pieces of this size, a stop looked for between them.
constexpr std::size_t kReadPiece = std::size_t{1} << 20;

std::string lower_ascii(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  });
  return lower;
}

Error damaged(const std::string& label, const std::string& why) {
  return Error{ErrorCode::HelpFileDamaged, label + ": not a readable compiled help file (" + why + ")"};
}

// ---- the child: chmlib over the file, every object written to `out` -------------------------
// Record: a 4-byte name length, the name, an 8-byte length, the bytes (little-endian as the
// machine is: both ends are this program).

bool write_all(int out, const void* data, std::size_t size) {
  const auto* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t done = ::write(out, bytes, size);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) return false;
    bytes += done;
    size -= static_cast<std::size_t>(done);
  }
  return true;
}

struct ChildReading {
  int out;
  bool failed = false;
  std::vector<unsigned char> buffer;
};

int write_object(chmFile* handle, chmUnitInfo* unit, void* context) {
  auto& reading = *static_cast<ChildReading*>(context);
  if (unit->length > kMaxHelpObjectSize) {
    reading.failed = true;
    return CHM_ENUMERATOR_FAILURE;
  }
  reading.buffer.resize(static_cast<std::size_t>(unit->length));
  const auto length = static_cast<LONGINT64>(unit->length);
  if (length > 0 && chm_retrieve_object(handle, unit, reading.buffer.data(), 0, length) != length) {
    reading.failed = true;
    return CHM_ENUMERATOR_FAILURE;
  }
  const auto name_size = static_cast<std::uint32_t>(std::strlen(unit->path));
  const std::uint64_t size = unit->length;
  if (!write_all(reading.out, &name_size, sizeof name_size) ||
      !write_all(reading.out, unit->path, name_size) || !write_all(reading.out, &size, sizeof size) ||
      !write_all(reading.out, reading.buffer.data(), reading.buffer.size())) {
    reading.failed = true;
    return CHM_ENUMERATOR_FAILURE;
  }
  return CHM_ENUMERATOR_CONTINUE;
}

[[noreturn]] void read_in_child(int file, int out) {
  const std::string name = "/proc/self/fd/" + std::to_string(file);
  chmFile* handle = chm_open(name.c_str());
  if (handle == nullptr) ::_exit(kChildNotAHelpFile);
  ChildReading reading{out, false, {}};
  chm_enumerate(handle,
                CHM_ENUMERATE_NORMAL | CHM_ENUMERATE_SPECIAL | CHM_ENUMERATE_META |
                    CHM_ENUMERATE_FILES,
                write_object, &reading);
  chm_close(handle);
  if (reading.failed || !write_all(out, &kEndOfObjects, sizeof kEndOfObjects)) {
    ::_exit(kChildObjectUnreadable);
  }
  ::_exit(kChildDone);
}

// ---- the parent ---------------------------------------------------------------------------

// Closes a descriptor when it goes.
class Descriptor {
 public:
  explicit Descriptor(int number = -1) noexcept : number_(number) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() { reset(); }
  int get() const noexcept { return number_; }
  void reset() noexcept {
    if (number_ >= 0) ::close(number_);
    number_ = -1;
  }

 private:
  int number_;
};

// Readable once `stop` is requested.
class StopSignal {
 public:
  explicit StopSignal(std::stop_token stop)
      : event_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)), on_stop_(std::move(stop), [this] {
          const std::uint64_t one = 1;
          (void)!::write(event_.get(), &one, sizeof one);
        }) {}
  int descriptor() const noexcept { return event_.get(); }

 private:
  Descriptor event_;
  std::stop_callback<std::function<void()>> on_stop_;
};

enum class Received { Whole, CutOff, Stopped };

// What the child sent until it closed its end, the time limit, the size limit or a stop.
Received receive(int in, std::string& stream, std::stop_token stop) {
  // Without an eventfd (none left), a stop is seen only at the limit.
  const StopSignal stopped(stop);
  const nfds_t watched = stopped.descriptor() < 0 ? 1 : 2;
  const auto deadline = std::chrono::steady_clock::now() + kReadingTimeLimit;
  char piece[64 * 1024];
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return Received::CutOff;
    pollfd ready[] = {{in, POLLIN, 0}, {stopped.descriptor(), POLLIN, 0}};
    const int polled = ::poll(ready, watched, static_cast<int>(left.count()));
    if (polled < 0 && errno == EINTR) continue;
    if (polled <= 0) return Received::CutOff;
    if (watched == 2 && ready[1].revents != 0) return Received::Stopped;
    const ssize_t got = ::read(in, piece, sizeof piece);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return Received::Whole;  // the child's end closed (or failed: the status tells)
    if (stream.size() + static_cast<std::size_t>(got) > kMaxObjectsSize) return Received::CutOff;
    stream.append(piece, static_cast<std::size_t>(got));
  }
}

Error stopped_reading(const std::string& label) {
  return Error{ErrorCode::FileUnreadable, label + ": cannot be read: the reading was stopped"};
}

// The objects of a whole stream that ends with kEndOfObjects; nothing when it is cut short.
std::optional<HelpObjects> parse_stream(std::string_view stream) {
  HelpObjects objects;
  const auto take = [&stream](void* into, std::size_t size) {
    if (stream.size() < size) return false;
    std::memcpy(into, stream.data(), size);
    stream.remove_prefix(size);
    return true;
  };
  for (;;) {
    std::uint32_t name_size = 0;
    if (!take(&name_size, sizeof name_size)) return std::nullopt;
    if (name_size == kEndOfObjects) {
      if (!stream.empty()) return std::nullopt;
      return objects;
    }
    if (stream.size() < name_size) return std::nullopt;
    std::string name(stream.substr(0, name_size));
    stream.remove_prefix(name_size);
    std::uint64_t size = 0;
    if (!take(&size, sizeof size) || stream.size() < size) return std::nullopt;
    objects.add(std::move(name), std::string(stream.substr(0, static_cast<std::size_t>(size))));
    stream.remove_prefix(static_cast<std::size_t>(size));
  }
}

}  // namespace

const std::string* HelpObjects::find(std::string_view path) const {
  const auto found = objects_.find(lower_ascii(path));
  return found == objects_.end() ? nullptr : &found->second;
}

void HelpObjects::add(std::string path, std::string bytes) {
  objects_.insert_or_assign(lower_ascii(path), std::move(bytes));
}

Result<HelpObjects> read_help_file(const std::filesystem::path& path, std::stop_token stop) {
  Result<RegularFile> file = RegularFile::open(path);
  if (!file) return std::move(file).error();
  if (file->size() > kMaxHelpFileSize) {
    return damaged(path.string(), "larger than " + std::to_string(kMaxHelpFileSize) + " bytes");
  }
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(file->size()));
  for (std::size_t at = 0; at < bytes.size();) {
    if (stop.stop_requested()) return stopped_reading(path.string());
    const std::size_t piece = std::min(kReadPiece, bytes.size() - at);
    Result<std::size_t> got = file->read_at(at, std::span(bytes).subspan(at, piece));
    if (!got) return std::move(got).error();
    at += *got;
    if (*got < piece) bytes.resize(at);  // the file ends sooner than it did at the open
  }
  return read_help_bytes(bytes, path.string(), std::move(stop));
}

Result<HelpObjects> read_help_bytes(std::span<const std::uint8_t> bytes, const std::string& label,
                                    std::stop_token stop) {
  const auto system_error = [&](const char* what) {
    return Error{ErrorCode::FileUnreadable,
                 label + ": cannot be read: " + what + ": " + std::strerror(errno)};
  };
  // The bytes in a file of their own, in memory: what chmlib reads is what was read here.
  Descriptor copy(::memfd_create("velkaro-help", MFD_CLOEXEC));
  if (copy.get() < 0) return system_error("memfd_create");
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t done = ::write(copy.get(), bytes.data() + written, bytes.size() - written);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) return system_error("write");
    written += static_cast<std::size_t>(done);
  }
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return system_error("pipe");
  Descriptor in(ends[0]);
  Descriptor out(ends[1]);
  const pid_t child = ::fork();
  if (child < 0) return system_error("fork");
  if (child == 0) {
    // A fault ends the child by its signal, not in a handler of the program's (a crash
    // report, a sanitizer's) that would take the child for the program.
    for (const int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS, SIGPIPE}) {
      ::signal(fault, SIG_DFL);
    }
    read_in_child(copy.get(), out.get());
  }
  out.reset();
  std::string stream;
  const Received received = receive(in.get(), stream, std::move(stop));
  if (received != Received::Whole) ::kill(child, SIGKILL);
  in.reset();
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (received == Received::Stopped) return stopped_reading(label);
  if (received == Received::CutOff) {
    return damaged(label, "the help library did not finish reading it");
  }
  if (WIFSIGNALED(status)) {
    return damaged(label, "the help library failed on it: " +
                              std::string(::strsignal(WTERMSIG(status))));
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) == kChildNotAHelpFile) {
    return damaged(label, "the help library cannot open it");
  }
  if (WEXITSTATUS(status) != kChildDone) {
    return damaged(label, "a part of it cannot be read or is implausibly large");
  }
  std::optional<HelpObjects> objects = parse_stream(stream);
  if (!objects) return damaged(label, "the help library's reading of it was cut short");
  return *std::move(objects);
}

}  // namespace velkaro::app
