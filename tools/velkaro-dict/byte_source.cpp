// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/velkaro-dict/byte_source.h"

#include <utility>

namespace velkaro::tools {

namespace {

constexpr std::size_t kFilePieceSize = std::size_t{1} << 20;

}  // namespace

Result<std::string_view> BytesInMemory::read() {
  const std::string_view piece = bytes_.substr(position_, piece_size_);
  position_ += piece.size();
  return piece;
}

Status BytesInMemory::rewind() {
  position_ = 0;
  return Done{};
}

Result<FileBytes> FileBytes::open(const std::string& path) {
  Result<RegularFile> file = RegularFile::open(path);
  if (!file) return std::move(file).error();
  return FileBytes(std::move(*file));
}

Result<std::string_view> FileBytes::read() {
  piece_.resize(kFilePieceSize);
  Result<std::size_t> got = file_.read_at(position_, piece_);
  if (!got) return std::move(got).error();
  position_ += *got;
  return std::string_view(reinterpret_cast<const char*>(piece_.data()), *got);
}

Status FileBytes::rewind() {
  position_ = 0;
  return Done{};
}

}  // namespace velkaro::tools
