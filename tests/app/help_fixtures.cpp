// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/app/help_fixtures.h"

#include <cstdint>

namespace velkaro::app::testing {
namespace {

void put_u32(QByteArray& bytes, qsizetype at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i) & 0xff);
}

std::uint32_t get_u32(const QByteArray& bytes, qsizetype at) {
  std::uint32_t value = 0;
  for (int i = 0; i < 4; ++i) {
    value |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
  }
  return value;
}

}  // namespace

QByteArray help_without_a_window(QByteArray help) {
  constexpr qsizetype kWindowSize = 12;  // after "LZXC", the version, the reset interval
  const qsizetype control = help.indexOf("LZXC");
  if (control < 0) return {};
  put_u32(help, control + kWindowSize, 0);
  return help;
}

QByteArray help_whose_listing_loops(QByteArray help) {
  // The directory header (ITSP) gives the chunk size and the first listing chunk's index.
  constexpr qsizetype kChunkSize = 0x10;
  constexpr qsizetype kFirstListing = 0x20;
  // A listing chunk: "PMGL", the free space at its end, a word, the previous and next chunk.
  constexpr qsizetype kFreeSpace = 4;
  constexpr qsizetype kNextChunk = 16;
  constexpr std::uint32_t kListingHeaderSize = 20;
  const qsizetype directory = help.indexOf("ITSP");
  const qsizetype listing = help.indexOf("PMGL");
  if (directory < 0 || listing < 0) return {};
  const std::uint32_t chunk_size = get_u32(help, directory + kChunkSize);
  put_u32(help, listing + kFreeSpace, chunk_size - kListingHeaderSize);
  put_u32(help, listing + kNextChunk, get_u32(help, directory + kFirstListing));
  return help;
}

}  // namespace velkaro::app::testing
