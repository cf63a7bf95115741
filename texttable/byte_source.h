// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The bytes of a text table, read from the start in pieces, so that a table of any size is read
// with a buffer of one piece.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/regular_file.h"
#include "base/result.h"

struct XXH3_state_s;

namespace velkaro::tools {

// The most bytes a source is read to. A text takes at least half as many bytes in a database as
// in its source in UTF-8 or a two-byte encoding (two characters of an escape are one, three
// bytes of UTF-8 are two of UTF-16), and a quarter in UTF-16: a source beyond this could only
// make a database beyond the 2 GiB a Jet 4 file can hold.
std::uint64_t max_source_bytes(std::string_view encoding);
// "SOURCE: larger than N bytes, ...": the error of a source past its limit.
Error source_too_large(std::string_view source_name, std::uint64_t limit);

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // The next piece, valid until the next call; empty at the end.
  virtual Result<std::string_view> read() = 0;
  // Goes back to the first byte.
  virtual Status rewind() = 0;
};

// Bytes in memory, in pieces of at most `piece_size` bytes.
class BytesInMemory final : public ByteSource {
 public:
  explicit BytesInMemory(std::string_view bytes, std::size_t piece_size = std::string_view::npos)
      : bytes_(bytes), piece_size_(piece_size) {}

  Result<std::string_view> read() override;
  Status rewind() override;

 private:
  std::string_view bytes_;
  std::size_t piece_size_;
  std::size_t position_ = 0;
};

// A stream (standard input), read in pieces and kept in memory as it is read, so that a second
// pass reads the same bytes again; read to at most `limit` bytes, past which a read fails.
class KeptStream final : public ByteSource {
 public:
  KeptStream(int descriptor, std::string name, std::uint64_t limit)
      : descriptor_(descriptor), name_(std::move(name)), limit_(limit) {}

  Result<std::string_view> read() override;
  Status rewind() override;

 private:
  int descriptor_;
  std::string name_;  // for messages: "standard input"
  std::uint64_t limit_;
  std::vector<char> buffer_;         // where a piece is read to
  std::vector<std::string> pieces_;  // every piece read so far, each of its own size
  std::uint64_t kept_bytes_ = 0;
  std::size_t next_piece_ = 0;
  bool ended_ = false;
};

// A regular file, read in pieces of 1 MiB, and read alike on every pass: a file written to
// after it was opened (its size, modification or change time differ at a rewind or at the end
// of a pass) or whose bytes differ from one whole pass to the next (a hash of each) fails with
// FileUnreadable, naming the file, so that what was checked is what is written.
class FileBytes final : public ByteSource {
 public:
  // Opened without blocking, so that a FIFO or a device is refused at once, not waited on
  // (RegularFile's codes and messages); a file larger than `limit` bytes is refused, and so is
  // one that grows past it while it is read.
  static Result<FileBytes> open(const std::string& path, std::uint64_t limit);

  Result<std::string_view> read() override;
  Status rewind() override;

  // Whether `path` names this file, also through a link or a hard link (device and inode
  // compared); false when `path` cannot be examined.
  bool is_same_file(const std::string& path) const { return file_.is_same_file(path); }

 private:
  struct Pass {
    std::uint64_t size = 0;
    std::uint64_t hash = 0;
    bool operator==(const Pass&) const = default;
  };
  struct HashStateFree {
    void operator()(XXH3_state_s* state) const noexcept;
  };
  using HashState = std::unique_ptr<XXH3_state_s, HashStateFree>;  // xxHash's running hash
  FileBytes(RegularFile file, HashState hash, std::uint64_t limit)
      : file_(std::move(file)), hash_(std::move(hash)), limit_(limit) {}
  Status check_unchanged() const;
  Status check_pass();

  RegularFile file_;
  HashState hash_;  // of this pass's bytes so far
  std::uint64_t limit_;
  std::uint64_t position_ = 0;
  std::optional<Pass> first_pass_;
  std::vector<std::uint8_t> piece_;
};

}  // namespace velkaro::tools
