// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the seed corpus of the reader's fuzz target into a folder: small writer-made files
// with every stored form of a value, a password, and rows marked deleted and moved.
//   make_fuzz_seeds fuzz/corpus

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "jet/format.h"
#include "jet/writer.h"

namespace jet = velkaro::jet;

namespace {

const jet::TableLayout kTable{u"表1",
                            {{u"字形", jet::ColumnType::Text},
                             {u"形音义", jet::ColumnType::Memo},
                             {u"拼音", jet::ColumnType::Text}}};

bool save(const std::filesystem::path& file, const std::vector<std::vector<jet::Cell>>& rows,
          const std::u16string& password, bool mark_rows) {
  jet::WriteOptions options;
  options.password = password;
  auto bytes = jet::write_database(kTable, rows, options);
  if (!bytes) {
    std::fprintf(stderr, "make_fuzz_seeds: %s\n", bytes.error().message.c_str());
    return false;
  }
  if (mark_rows) {
    // On the first data page of the table (page 6): slot 1 deleted, slot 2 an overflow pointer
    // to slot 3, whose row is marked as the moved body.
    const std::size_t page = 6 * jet::kPageSize;
    const auto entry = [&](std::size_t slot) -> std::uint8_t* {
      return bytes->data() + page + jet::kDataPageRowOffsetsOffset + 2 * slot;
    };
    entry(1)[1] |= (jet::kRowFlagDeleted | jet::kRowFlagOverflow) >> 8;
    const std::size_t stub = page + (entry(2)[0] | (entry(2)[1] & 0x1F) << 8);
    (*bytes)[stub] = 3;
    (*bytes)[stub + 1] = 6;
    (*bytes)[stub + 2] = 0;
    (*bytes)[stub + 3] = 0;
    entry(2)[1] |= jet::kRowFlagOverflow >> 8;
    entry(3)[1] |= jet::kRowFlagDeleted >> 8;
    // The table definition (page 5) counts the rows left: slot 0 and the moved one.
    (*bytes)[5 * jet::kPageSize + jet::kTdefRowCountOffset] = 2;
  }
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes->data()),
             static_cast<std::streamsize>(bytes->size()));
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_fuzz_seeds FOLDER\n");
    return 2;
  }
  const std::filesystem::path folder(argv[1]);
  std::filesystem::create_directories(folder);
  const std::vector<std::vector<jet::Cell>> values = {
      {std::nullopt, std::nullopt, std::nullopt},
      {u"", u"", u""},
      {u"字", u"inline memo", u"zi4"},
      {u"\U00020000", std::u16string(300, u'义'), std::u16string(1, u'\xD800')},
      {u"abc", std::u16string(5000, u'长'), u"Latin-1 àéî"},
  };
  const std::vector<std::vector<jet::Cell>> rows = {
      {u"A", u"a", u"1"}, {u"B", u"b", u"2"}, {u"C", u"c", u"3"}, {u"D", u"d", u"4"}};
  const bool saved = save(folder / "values.mdb", values, u"", false) &&
                     save(folder / "password.mdb", rows, u"密码", false) &&
                     save(folder / "edited.mdb", rows, u"", true);
  return saved ? 0 : 1;
}
