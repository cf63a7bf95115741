// SPDX-License-Identifier: GPL-3.0-or-later
#include "texttable/byte_source.h"

#include <unistd.h>
#include <xxhash.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "jet/format.h"
#include "texttable/encoding.h"

namespace velkaro::tools {

namespace {

constexpr std::size_t kFilePieceSize = std::size_t{1} << 20;
constexpr std::size_t kStreamPieceSize = std::size_t{1} << 20;

}  // namespace

std::uint64_t max_source_bytes(std::string_view encoding) {
  const std::uint64_t largest_database = std::uint64_t{jet::kMaxPageCount} * jet::kPageSize;
  return largest_database * (is_utf16_name(encoding) ? 4 : 2);
}

Error source_too_large(std::string_view source_name, std::uint64_t limit) {
  return Error{ErrorCode::InvalidInput,
               std::string(source_name) + ": larger than " + std::to_string(limit) +
                   " bytes: no table that large fits in the 2 GiB a Jet 4 file can hold"};
}

Result<std::string_view> BytesInMemory::read() {
  const std::string_view piece = bytes_.substr(position_, piece_size_);
  position_ += piece.size();
  return piece;
}

Status BytesInMemory::rewind() {
  position_ = 0;
  return Done{};
}

Result<std::string_view> KeptStream::read() {
  if (next_piece_ < pieces_.size()) return std::string_view(pieces_[next_piece_++]);
  if (ended_) return std::string_view();
  buffer_.resize(kStreamPieceSize);
  for (;;) {
    const ssize_t got = ::read(descriptor_, buffer_.data(), buffer_.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      return Error{ErrorCode::FileUnreadable, name_ + ": cannot read it: " + std::strerror(errno)};
    }
    if (got == 0) {
      ended_ = true;
      return std::string_view();
    }
    kept_bytes_ += static_cast<std::uint64_t>(got);
    if (kept_bytes_ > limit_) return source_too_large(name_, limit_);
    pieces_.emplace_back(buffer_.data(), static_cast<std::size_t>(got));
    next_piece_ = pieces_.size();
    return std::string_view(pieces_.back());
  }
}

Status KeptStream::rewind() {
  next_piece_ = 0;
  return Done{};
}

void FileBytes::HashStateFree::operator()(XXH3_state_s* state) const noexcept {
  XXH3_freeState(state);
}

Result<FileBytes> FileBytes::open(const std::string& path, std::uint64_t limit) {
  Result<RegularFile> file = RegularFile::open(path);
  if (!file) return std::move(file).error();
  if (static_cast<std::uint64_t>(file->status().st_size) > limit) {
    return source_too_large(path, limit);
  }
  HashState hash(XXH3_createState());
  if (!hash || XXH3_64bits_reset(hash.get()) != XXH_OK) {
    return Error{ErrorCode::FileUnreadable, path + ": cannot be read: out of memory"};
  }
  return FileBytes(std::move(*file), std::move(hash), limit);
}

Result<std::string_view> FileBytes::read() {
  piece_.resize(kFilePieceSize);
  Result<std::size_t> got = file_.read_at(position_, piece_);
  if (!got) return std::move(got).error();
  if (*got == 0) {
    if (Status same = check_pass(); !same) return std::move(same).error();
    return std::string_view();
  }
  XXH3_64bits_update(hash_.get(), piece_.data(), *got);
  position_ += *got;
  if (position_ > limit_) return source_too_large(file_.path().string(), limit_);
  return std::string_view(reinterpret_cast<const char*>(piece_.data()), *got);
}

Status FileBytes::rewind() {
  if (Status same = check_unchanged(); !same) return same;
  position_ = 0;
  XXH3_64bits_reset(hash_.get());
  return Done{};
}

Status FileBytes::check_unchanged() const {
  Result<struct stat> now = file_.current_status();
  if (!now) return std::move(now).error();
  if (RegularFile::same_version(file_.status(), *now)) return Done{};
  return Error{ErrorCode::FileUnreadable,
               file_.path().string() +
                   ": changed while it was read (its size or times are not those it had when "
                   "opened); nothing was written"};
}

Status FileBytes::check_pass() {
  if (Status same = check_unchanged(); !same) return same;
  const Pass pass{position_, XXH3_64bits_digest(hash_.get())};
  if (!first_pass_) first_pass_ = pass;
  if (pass == *first_pass_) return Done{};
  return Error{ErrorCode::FileUnreadable,
               file_.path().string() +
                   ": changed while it was read (its bytes differ from one reading to the next); "
                   "nothing was written"};
}

}  // namespace velkaro::tools
