// SPDX-License-Identifier: GPL-3.0-or-later
// The writer's files, read back with mdbtools; header bytes, stored text forms and bad input.
#include "jet/writer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/utf8.h"
#include "jet/format.h"
#include "jet/rc4.h"
#include "tests/jet/mdbtools.h"
#include "tests/jet/reader_fixture.h"
#include "tests/support/temporary_folder.h"

namespace velkaro::jet {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using velkaro::testing::as_exported;
using velkaro::testing::ExportedRows;
using velkaro::testing::mdb_export;
using velkaro::testing::mdb_schema_columns;
using velkaro::testing::mdb_tables;

const TableLayout kDictionary{u"表1",
                            {{u"字形", ColumnType::Text},
                             {u"形音义", ColumnType::Memo},
                             {u"拼音", ColumnType::Text},
                             {u"例", ColumnType::Memo},
                             {u"相关典籍", ColumnType::Memo}}};

// `units` code units of varied text, so that pieces out of order or repeated would show.
std::u16string varied_text(std::size_t units, bool ascii) {
  std::u16string text;
  for (std::size_t i = 0; i < units; ++i) {
    text += ascii ? static_cast<char16_t>(u'!' + i % 90) : static_cast<char16_t>(u'一' + i % 997);
  }
  return text;
}

std::u16string to_u16(int number) {
  std::u16string text;
  for (const char c : std::to_string(number)) text += static_cast<char16_t>(c);
  return text;
}

// This run's own temporary folder, made afresh and removed at the end.
const std::filesystem::path& run_folder() {
  static const velkaro::testing::TemporaryFolder run("writer_test");
  return run.path();
}

std::filesystem::path temporary_file(const std::string& name) {
  return run_folder() / (name + ".mdb");
}

// A new, empty folder in this run's temporary folder.
std::filesystem::path empty_folder(const std::string& name) {
  const std::filesystem::path folder = run_folder() / name;
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder;
}

std::vector<std::uint8_t> file_bytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Writes the file and checks what mdbtools reads (table name, column types, every row in order)
// and what our reader reads.
void expect_read_back(const std::string& name, const TableLayout& table,
                      const std::vector<std::vector<Cell>>& rows, const WriteOptions& options) {
  const std::filesystem::path file = temporary_file(name);
  ASSERT_TRUE(write_database_file(file, table, rows, options));
  const std::string table_name = to_utf8(table.name);
  EXPECT_THAT(mdb_tables(file), ElementsAre(table_name));
  std::vector<std::pair<std::string, std::string>> expected_columns;
  for (const ColumnLayout& column : table.columns) {
    expected_columns.emplace_back(to_utf8(column.name), column.type == ColumnType::Text
                                                            ? "Text (255)"
                                                            : "Memo/Hyperlink (255)");
  }
  EXPECT_EQ(mdb_schema_columns(file, table_name), expected_columns);
  const ExportedRows exported = mdb_export(file, table_name);
  ASSERT_EQ(exported.size(), rows.size());
  const ExportedRows expected = as_exported(rows);
  for (std::size_t r = 0; r < rows.size(); ++r) {
    ASSERT_EQ(exported[r], expected[r]) << name << ", row " << r + 1;
  }

  // Our own reader gives the exact values: Null apart from "", every code unit as written.
  auto database = Database::open(file, options.password);
  ASSERT_TRUE(database) << database.error().message;
  auto read = testing::read_all(*database, table.name);
  ASSERT_TRUE(read) << read.error().message;
  ASSERT_EQ(read->size(), rows.size());
  for (std::size_t r = 0; r < rows.size(); ++r) {
    ASSERT_EQ((*read)[r], rows[r]) << name << ", row " << r + 1;
  }
  std::filesystem::remove(file);
}

struct RowCase {
  const char* name;
  std::vector<Cell> cells;  // 字形, 形音义, 拼音, 例, 相关典籍
};

const std::vector<RowCase>& every_kind_of_value() {
  static const std::vector<RowCase> cases = {
      {"all Null", {std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt}},
      {"all empty", {u"", u"", u"", u"", u""}},
      {"ASCII around the compression threshold", {u"a", u"ab", u"jat1", u"abc", u"radical#one"}},
      {"CJK", {u"一", u"部首：一（1）＋0画#总笔画：1", u"一", u"一二三", u"《康熙字典》"}},
      {"outside the BMP", {u"𠀀", u"𠀀 in a memo", u"jat1𠀀", u"𠀀𠀁", std::nullopt}},
      {"lone surrogates", {u"\xD800", u"a\xDC00" u"b", u"x\xD800y", u"\xDFFF", u""}},
      {"number signs", {u"#", u"#a##b#", u"＃", u"#＃#", u"＃"}},
      {"Latin-1, quotes and controls",
       {u"é", u"café\tau\nlait\r", u"\"quoted\", comma", u"ÿÿÿ", u"back\\slash"}},
      {"longest TEXT", {varied_text(255, false), u"x", varied_text(255, true), u"", u""}},
      {"memo inline limit (64 bytes)", {u"a", varied_text(32, false), u"b", u"", u""}},
      {"memo one past inline", {u"a", varied_text(33, false), u"b", u"", u""}},
      {"compressed memo of 1024 characters", {u"a", varied_text(1024, true), u"b", u"", u""}},
      {"memo of 3 KB", {u"a", varied_text(1536, false), u"b", u"", u""}},
      {"memo filling one long-value row", {u"a", varied_text(2038, false), u"b", u"", u""}},
      {"memo one past one row", {u"a", varied_text(2039, false), u"b", u"", u""}},
      {"memo of 10 KB", {u"a", varied_text(5120, false), u"b", varied_text(5000, true), u""}},
      {"memo of 70 KB", {u"a", varied_text(35840, false), u"b", u"", varied_text(20000, true)}},
      {"two full chain pieces", {u"a", u"", u"b", varied_text(4072, false), u""}},
  };
  return cases;
}

std::vector<std::vector<Cell>> rows_of(const std::vector<RowCase>& cases) {
  std::vector<std::vector<Cell>> rows;
  for (const RowCase& row : cases) rows.push_back(row.cells);
  return rows;
}

TEST(WriterTest, EveryKindOfValueReadsBackThroughMdbtools) {
  const std::vector<RowCase>& cases = every_kind_of_value();
  expect_read_back("values", kDictionary, rows_of(cases), {});

  // Each case alone, so that a failure names it.
  for (const RowCase& row : cases) {
    SCOPED_TRACE(row.name);
    expect_read_back("value", kDictionary, {row.cells}, {});
  }
}

// `count` short rows, each a little different.
std::vector<std::vector<Cell>> numbered_rows(std::size_t count) {
  std::vector<std::vector<Cell>> rows;
  for (std::size_t i = 0; i < count; ++i) {
    const std::u16string number = varied_text(1 + i % 5, false);
    rows.push_back({std::u16string(1, static_cast<char16_t>(u'一' + i % 20000)),
                    u"形音义" + number, u"jat" + std::u16string(1, static_cast<char16_t>(u'1' + i % 6)),
                    i % 3 == 0 ? Cell{} : Cell{u""}, u"#" + number});
  }
  return rows;
}

TEST(WriterTest, RowCountsReadBackInOrder) {
  for (const std::size_t count : {0u, 1u, 100'000u}) {
    SCOPED_TRACE(count);
    expect_read_back("rows", kDictionary, numbered_rows(count), {});
  }
}

// Rows of about 520 bytes, 7 to a page: 6,000 rows fill some 860 data pages, beyond the 512
// that an inline usage map covers.
std::vector<std::vector<Cell>> rows_past_an_inline_map() {
  std::vector<std::vector<Cell>> rows;
  for (std::size_t i = 0; i < 6000; ++i) {
    rows.push_back({std::u16string(1, static_cast<char16_t>(u'一' + i)), u"", varied_text(255, false),
                    std::nullopt, std::nullopt});
  }
  return rows;
}

TEST(WriterTest, ManyDataPagesUseAReferenceUsageMap) {
  const std::vector<std::vector<Cell>> rows = rows_past_an_inline_map();
  auto bytes = write_database(kDictionary, rows, {});
  ASSERT_TRUE(bytes);
  EXPECT_GT(bytes->size() / kPageSize, 800u);
  expect_read_back("reference_map", kDictionary, rows, {});
}

// Sixty memo columns: short memos would not fit one row inline; they go to long-value rows.
TableLayout wide_memo_table() {
  TableLayout wide{u"Wide", {}};
  for (int i = 0; i < 60; ++i) wide.columns.push_back({u"m" + to_u16(i), ColumnType::Memo});
  return wide;
}
const std::vector<std::vector<Cell>> kWideMemoRows(2, std::vector<Cell>(60, varied_text(32, false)));

TEST(WriterTest, OtherTablesAndColumnsReadBack) {
  const TableLayout table{u"Readings", {{u"Reading", ColumnType::Text}, {u"Note", ColumnType::Memo}}};
  expect_read_back("other_table", table, {{u"jat1", u"one"}, {std::nullopt, u"two"}}, {});
  expect_read_back("wide_memos", wide_memo_table(), kWideMemoRows, {});
}

// The password field of the decoded header region.
std::vector<std::uint8_t> stored_password_field(const std::vector<std::uint8_t>& file) {
  std::vector<std::uint8_t> region(file.begin() + kHeaderMaskedOffset,
                                   file.begin() + kHeaderMaskedOffset + kHeaderMaskedSize);
  rc4_xor(kHeaderMaskKey, region);
  const std::size_t at = kHeaderPasswordOffset - kHeaderMaskedOffset;
  return {region.begin() + static_cast<std::ptrdiff_t>(at),
          region.begin() + static_cast<std::ptrdiff_t>(at + kHeaderPasswordSize)};
}

TEST(WriterTest, PasswordIsMaskedWithTheCreationDate) {
  // Creation date 38143.55: whole days 38143 = 0x94FF, so the mask is FF 94 00 00.
  const std::vector<std::uint8_t> mask_alone = {
      0xFF, 0x94, 0x00, 0x00, 0xFF, 0x94, 0x00, 0x00, 0xFF, 0x94, 0x00, 0x00, 0xFF, 0x94,
      0x00, 0x00, 0xFF, 0x94, 0x00, 0x00, 0xFF, 0x94, 0x00, 0x00, 0xFF, 0x94, 0x00, 0x00,
      0xFF, 0x94, 0x00, 0x00, 0xFF, 0x94, 0x00, 0x00, 0xFF, 0x94, 0x00, 0x00};
  // "fendaqor" in UTF-16LE (66 00 65 00 6E 00 64 00 61 00 71 00 6F 00 72 00), then zeros,
  // each byte XOR the mask.
  const std::vector<std::uint8_t> fendaqor = {
      0x99, 0x94, 0x65, 0x00, 0x91, 0x94, 0x64, 0x00, 0x9E, 0x94, 0x71, 0x00, 0x90, 0x94,
      0x72, 0x00, 0xFF, 0x94, 0x00, 0x00, 0xFF, 0x94, 0x00, 0x00, 0xFF, 0x94, 0x00, 0x00,
      0xFF, 0x94, 0x00, 0x00, 0xFF, 0x94, 0x00, 0x00, 0xFF, 0x94, 0x00, 0x00};
  const std::vector<std::vector<Cell>> rows = {{u"一", u"one", u"jat1", std::nullopt, u""}};

  auto without = write_database(kDictionary, rows, {u"", 38143.55});
  ASSERT_TRUE(without);
  EXPECT_EQ(stored_password_field(*without), mask_alone);

  auto with = write_database(kDictionary, rows, {u"fendaqor", 38143.55});
  ASSERT_TRUE(with);
  EXPECT_EQ(stored_password_field(*with), fendaqor);
  // Only the password differs between the two files.
  std::vector<std::uint8_t> masked_without(without->begin() + 0x42, without->begin() + 0x6A);
  std::vector<std::uint8_t> masked_with(with->begin() + 0x42, with->begin() + 0x6A);
  EXPECT_NE(masked_without, masked_with);
  std::copy(masked_without.begin(), masked_without.end(), with->begin() + 0x42);
  EXPECT_EQ(*with, *without);

  // mdbtools ignores a Jet 4 password, so the protected file still reads back.
  expect_read_back("password", kDictionary, rows, {u"fendaqor", 38143.55});
}

bool contains(const std::vector<std::uint8_t>& file, std::initializer_list<std::uint8_t> bytes) {
  return std::search(file.begin(), file.end(), bytes.begin(), bytes.end()) != file.end();
}

TEST(WriterTest, StoresTextInTheFormJet4Uses) {
  auto bytes = write_database(
      kDictionary,
      {{u"x\xD800y", u"memo 𠀀", u"jat1", u"ab", u"éàü"}}, {});
  ASSERT_TRUE(bytes);
  // Lone surrogate and surrogate pair as they are, in UTF-16LE.
  EXPECT_TRUE(contains(*bytes, {'x', 0, 0x00, 0xD8, 'y', 0}));
  EXPECT_TRUE(contains(*bytes, {'o', 0, ' ', 0, 0x40, 0xD8, 0x00, 0xDC}));
  // Latin-1 texts of three characters or more: the marker FF FE, then a byte each.
  EXPECT_TRUE(contains(*bytes, {0xFF, 0xFE, 'j', 'a', 't', '1'}));
  EXPECT_TRUE(contains(*bytes, {0xFF, 0xFE, 0xE9, 0xE0, 0xFC}));
  // Shorter ones stay UTF-16LE.
  EXPECT_TRUE(contains(*bytes, {'a', 0, 'b', 0}));
}

// The last byte of row 0 on the first data page: the null mask of a table of up to 8 columns.
std::uint8_t first_row_null_mask(const std::vector<std::uint8_t>& file) {
  const std::size_t page = 6 * kPageSize;
  const std::size_t first_row_start =
      file[page + kDataPageRowOffsetsOffset] | (file[page + kDataPageRowOffsetsOffset + 1] << 8);
  EXPECT_EQ(first_row_start & ~std::size_t{kRowOffsetMask}, 0u);
  EXPECT_EQ(file[page], kPageTypeData);
  return file[page + kPageSize - 1];
}

TEST(WriterTest, NullAndEmptyTextDifferInTheNullMask) {
  const std::vector<Cell> nulls(5, std::nullopt);
  auto all_null = write_database(kDictionary, {nulls}, {});
  auto all_empty = write_database(kDictionary, {{u"", u"", u"", u"", u""}}, {});
  auto mixed = write_database(kDictionary, {{u"", std::nullopt, u"", std::nullopt, u""}}, {});
  ASSERT_TRUE(all_null && all_empty && mixed);
  EXPECT_EQ(first_row_null_mask(*all_null), 0x00);
  EXPECT_EQ(first_row_null_mask(*all_empty), 0x1F);
  EXPECT_EQ(first_row_null_mask(*mixed), 0x15);
  // An empty memo is an inline long value of length 0.
  EXPECT_TRUE(contains(*all_empty, {0x00, 0x00, 0x00, 0x80, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(WriterTest, OutputIsDeterministicAndTheFileHoldsIt) {
  const std::vector<std::vector<Cell>> rows = {{u"一", varied_text(9000, false), u"jat1", u"", u""}};
  auto first = write_database(kDictionary, rows, {u"pw", 40000.25});
  auto second = write_database(kDictionary, rows, {u"pw", 40000.25});
  ASSERT_TRUE(first);
  ASSERT_TRUE(second);
  EXPECT_EQ(*first, *second);
  EXPECT_EQ(first->size() % kPageSize, 0u);

  const std::filesystem::path file = temporary_file("deterministic");
  ASSERT_TRUE(write_database_file(file, kDictionary, rows, {u"pw", 40000.25}));
  EXPECT_EQ(file_bytes(file), *first);
  std::filesystem::remove(file);
}

// FNV-1a, 64 bits: a fingerprint of a file's bytes, fed in pieces.
class Fingerprint {
 public:
  void add(std::span<const std::uint8_t> bytes) {
    for (const std::uint8_t byte : bytes) hash_ = (hash_ ^ byte) * 0x100000001B3u;
  }
  std::uint64_t value() const { return hash_; }

 private:
  std::uint64_t hash_ = 0xCBF29CE484222325u;
};

std::uint64_t fingerprint_of(std::span<const std::uint8_t> bytes) {
  Fingerprint fingerprint;
  fingerprint.add(bytes);
  return fingerprint.value();
}

// Size and fingerprint of a file, read in pieces.
std::pair<std::uintmax_t, std::uint64_t> file_fingerprint(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::vector<char> piece(1 << 20);
  Fingerprint fingerprint;
  while (in.read(piece.data(), static_cast<std::streamsize>(piece.size())) || in.gcount() > 0) {
    fingerprint.add({reinterpret_cast<const std::uint8_t*>(piece.data()),
                     static_cast<std::size_t>(in.gcount())});
  }
  return {std::filesystem::file_size(file), fingerprint.value()};
}

// Ten rows with memos at the long-value limit (some 4,100 long-value pages each), each followed
// by a hundred rows of 255-character TEXT: data pages spread past the 32,736 pages of one usage
// bitmap page. Made as they are written, so that 170 MB of rows never stand in memory.
const RowSource kRowsPastOneBitmapPage = [](const AddRow& add) -> Status {
  const std::vector<Cell> long_memo = {u"大", varied_text(kMaxLongValueLength / 2, false),
                                       u"daai6", u"", u""};
  std::vector<Cell> row = {u"", u"", varied_text(255, false), std::nullopt, std::nullopt};
  for (int block = 0; block < 10; ++block) {
    if (Status added = add(long_memo); !added) return added;
    for (int i = 0; i < 100; ++i) {
      row[0] = std::u16string(1, static_cast<char16_t>(u'一' + block * 100 + i));
      if (Status added = add(row); !added) return added;
    }
  }
  return Done{};
};

struct ByteCase {
  const char* name;
  TableLayout table;
  std::vector<std::vector<Cell>> rows;
  WriteOptions options;
  std::size_t size;
  std::uint64_t fingerprint;  // of the bytes the writer made when it built the file in memory
};

// The files come out byte for byte as before the writer wrote page by page, in memory and
// through the file.
TEST(WriterTest, FilesKeepTheirBytes) {
  const std::vector<ByteCase> cases = {
      {"every kind of value, memos of 3, 10 and 70 KB", kDictionary,
       rows_of(every_kind_of_value()), {}, 196'608, 0x0446E2A5FB165BE5},
      {"no rows", kDictionary, {}, {}, 24'576, 0x1FD5BE654896A109},
      {"one row", kDictionary, numbered_rows(1), {}, 28'672, 0x2EC6F321D3C6F5C7},
      {"100,000 rows", kDictionary, numbered_rows(100'000), {}, 8'060'928, 0x97FD46666FAFA4E8},
      {"password", kDictionary, {{u"一", varied_text(9000, false), u"jat1", u"", u""}},
       {u"pw", 40000.25}, 49'152, 0x80BA5BAC27021D4E},
      {"reference usage map", kDictionary, rows_past_an_inline_map(), {}, 3'543'040,
       0xFB08269B5A4ACC8B},
      {"memos in long-value rows", wide_memo_table(), kWideMemoRows, {}, 36'864,
       0x1CAF57129CA3C4F4},
  };
  for (const ByteCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto bytes = write_database(c.table, c.rows, c.options);
    ASSERT_TRUE(bytes) << bytes.error().message;
    EXPECT_EQ(bytes->size(), c.size);
    EXPECT_EQ(fingerprint_of(*bytes), c.fingerprint) << std::hex << fingerprint_of(*bytes);

    const std::filesystem::path file = temporary_file("bytes");
    ASSERT_TRUE(write_database_file(file, c.table, c.rows, c.options));
    EXPECT_EQ(file_fingerprint(file), std::make_pair(std::uintmax_t{c.size}, c.fingerprint));
    std::filesystem::remove(file);
  }

  const std::filesystem::path file = temporary_file("bitmap_pages");
  const Status written = stream_database_file(file, kDictionary, kRowsPastOneBitmapPage, {});
  ASSERT_TRUE(written) << written.error().message;
  EXPECT_EQ(file_fingerprint(file),
            std::make_pair(std::uintmax_t{169'414'656}, std::uint64_t{0x3F4EF46A0F3A255E}));
  std::filesystem::remove(file);
}

// A table whose memos need more than 2 GiB, made as it is read: refused in the first pass, with
// nothing written, no file left and an old file kept.
TEST(WriterTest, ADatabaseBeyondTwoGibibytesIsRefusedBeforeAByteIsWritten) {
  const std::filesystem::path folder = empty_folder("writer_test_too_big");
  const std::filesystem::path file = folder / "字库.mdb";
  { std::ofstream(file) << "old"; }

  int passes = 0;
  std::uintmax_t most_written = 0;  // the largest temporary file seen while the rows are read
  const RowSource too_big = [&](const AddRow& add) -> Status {
    ++passes;
    // 16 MiB stored a row: 200 rows would need 3.2 GiB.
    const std::vector<Cell> row = {u"大", varied_text(kMaxLongValueLength / 2, false), u"daai6",
                                   u"", u""};
    for (int i = 0; i < 200; ++i) {
      for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path() != file) most_written = std::max(most_written, entry.file_size());
      }
      if (Status added = add(row); !added) return added;
    }
    return Done{};
  };
  const Status written = stream_database_file(file, kDictionary, too_big, {});
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().code, ErrorCode::InvalidInput);
  EXPECT_EQ(written.error().message,
            file.string() +
                ": row 128: the database would grow beyond the 2 GiB that a Jet 4 file can hold");
  EXPECT_EQ(passes, 1);
  EXPECT_EQ(most_written, 0u);
  EXPECT_EQ(file_bytes(file), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder),
                          std::filesystem::directory_iterator()),
            1);
  std::filesystem::remove_all(folder);
}

struct BadInput {
  const char* name;
  TableLayout table;
  std::vector<std::vector<Cell>> rows;
  WriteOptions options;
  const char* message;
};

TEST(WriterTest, BadInputFailsWithAClearMessage) {
  const std::vector<Cell> good = {u"一", u"", u"jat1", u"", u""};
  std::vector<ColumnLayout> wide;
  for (char16_t c = u'a'; c < u'a' + 20; ++c) wide.push_back({std::u16string(1, c), ColumnType::Text});
  const std::vector<BadInput> cases = {
      {"TEXT over 255", kDictionary, {good, {u"一", u"", varied_text(256, true), u"", u""}}, {},
       "row 2, column 拼音: a text of 256 characters; a TEXT field holds at most 255"},
      {"too few cells", kDictionary, {{u"一", u""}}, {}, "row 1 has 2 cells; the table has 5"},
      {"too many cells", kDictionary, {{good[0], good[1], good[2], good[3], good[4], u""}}, {},
       "row 1 has 6 cells"},
      {"text starting with U+FEFF", kDictionary, {{u"\uFEFF一", u"", u"", u"", u""}}, {},
       "row 1, column 字形: the text starts with U+FEFF"},
      {"memo starting with U+FEFF", kDictionary, {{u"", u"\uFEFFabc", u"", u"", u""}}, {},
       "column 形音义: the text starts with U+FEFF"},
      {"password over 20", kDictionary, {good}, {u"abcdefghijklmnopqrstu"},
       "the database password has 21 characters; at most 20"},
      {"password with U+0000", kDictionary, {good}, {std::u16string(u"a\0b", 3)}, "U+0000"},
      {"creation date zero", kDictionary, {good}, {u"", 0.0}, "creation date"},
      {"creation date NaN", kDictionary, {good}, {u"", std::nan("")}, "creation date"},
      {"empty table name", {u"", kDictionary.columns}, {}, {}, "the table name is empty"},
      {"long column name", {u"t", {{std::u16string(65, u'c'), ColumnType::Text}}}, {}, {},
       "has 65 characters; at most 64"},
      {"no columns", {u"t", {}}, {}, {}, "a table has 1 to 255 columns, not 0"},
      {"duplicate column", {u"t", {{u"Name", ColumnType::Text}, {u"name", ColumnType::Memo}}}, {},
       {}, "column name name appears twice"},
      {"row over 4060 bytes", {u"t", wide}, {std::vector<Cell>(20, varied_text(255, false))}, {},
       "row 1 needs 10"},
  };
  for (const BadInput& bad : cases) {
    SCOPED_TRACE(bad.name);
    auto written = write_database(bad.table, bad.rows, bad.options);
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().code, ErrorCode::InvalidInput);
    EXPECT_THAT(written.error().message, HasSubstr(bad.message));
  }
}

TEST(WriterTest, AFailedWriteLeavesNoFileAndKeepsAnOldOne) {
  const std::filesystem::path folder = empty_folder("writer_test_failure");
  const std::filesystem::path file = folder / "字库.mdb";
  const std::vector<std::vector<Cell>> bad_rows = {{u"一"}};

  EXPECT_FALSE(write_database_file(file, kDictionary, bad_rows, {}));
  EXPECT_TRUE(std::filesystem::is_empty(folder));

  { std::ofstream(file) << "old"; }
  EXPECT_FALSE(write_database_file(file, kDictionary, bad_rows, {}));
  EXPECT_EQ(file_bytes(file), (std::vector<std::uint8_t>{'o', 'l', 'd'}));

  auto missing_folder = write_database_file(folder / "missing" / "x.mdb", kDictionary, {}, {});
  ASSERT_FALSE(missing_folder);
  EXPECT_EQ(missing_folder.error().code, ErrorCode::WriteFailed);
  EXPECT_THAT(missing_folder.error().message, HasSubstr("missing/x.mdb"));

  // A good write replaces the old file; nothing else is left in the folder.
  ASSERT_TRUE(write_database_file(file, kDictionary, {}, {}));
  EXPECT_EQ(file_bytes(file).size() % kPageSize, 0u);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder),
                          std::filesystem::directory_iterator()),
            1);
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace velkaro::jet
