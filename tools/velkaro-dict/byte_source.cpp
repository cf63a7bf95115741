// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/velkaro-dict/byte_source.h"

#include <xxhash.h>

#include <utility>

namespace velkaro::tools {

namespace {

constexpr std::size_t kFilePieceSize = std::size_t{1} << 20;

}  // namespace

// Ten bytes in pieces of 4 come as 4, 4 and 2 bytes, then as an empty piece, which means the end.
// The position never passes the size, so substr() cannot throw.
Result<std::string_view> BytesInMemory::read() {
  const std::string_view piece = bytes_.substr(position_, piece_size_);
  position_ += piece.size();
  return piece;
}

Status BytesInMemory::rewind() {
  position_ = 0;
  return Done{};
}

void FileBytes::HashStateFree::operator()(XXH3_state_s* state) const noexcept {
  XXH3_freeState(state);
}

Result<FileBytes> FileBytes::open(const std::string& path) {
  Result<RegularFile> file = RegularFile::open(path);
  if (!file) return std::move(file).error();
  HashState hash(XXH3_createState());
  // The state must be reset before its first update; a null state means that memory ran out.
  if (!hash || XXH3_64bits_reset(hash.get()) != XXH_OK) {
    return Error{ErrorCode::FileUnreadable, path + ": cannot be read: out of memory"};
  }
  return FileBytes(std::move(*file), std::move(hash));
}

Result<std::string_view> FileBytes::read() {
  // The buffer is used again for each piece, so a returned view holds only until the next read().
  piece_.resize(kFilePieceSize);
  Result<std::size_t> got = file_.read_at(position_, piece_);
  if (!got) return std::move(got).error();
  // Only a pass read to its end is compared with the first one.
  if (*got == 0) {
    if (Status same = check_pass(); !same) return std::move(same).error();
    return std::string_view();
  }
  // Hash and position advance together, so the digest covers exactly the first `position_` bytes.
  XXH3_64bits_update(hash_.get(), piece_.data(), *got);
  position_ += *got;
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

// Size and times are checked first, then the content, which also catches a change that left both
// alike. The first full pass sets the length and digest that later passes must match.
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
