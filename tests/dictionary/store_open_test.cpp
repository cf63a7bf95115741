// SPDX-License-Identifier: GPL-3.0-or-later
// Store::open over files the writer made: the five fields found by name, rows loaded in table
// order, and each reason an open fails.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <string_view>

#include "dictionary/dictionary_table_layout.h"
#include "jet/writer.h"
#include "dictionary/store.h"
#include "tests/jet/reader_fixture.h"
#include "tests/support/temporary_folder.h"

namespace velkaro::dictionary {
namespace {

using jet::Cell;
using jet::ColumnType;

// A program folder `name` with its data/ folder, in this run's own temporary folder.
std::filesystem::path program_folder(const std::string& name) {
  static const testing::TemporaryFolder run("store_open_test");
  const auto folder = run.path() / name;
  std::filesystem::create_directories(folder / "data");
  return folder;
}

void write(const std::filesystem::path& folder, const jet::TableLayout& table,
           const std::vector<std::vector<Cell>>& rows, std::u16string password = u"fendaqor") {
  jet::WriteOptions options;
  options.password = std::move(password);
  const Status written = jet::write_database_file(dictionary_path(folder), table, rows, options);
  ASSERT_TRUE(written) << written.error().message;
}

// A dictionary file changed after the writer made it.
void save(const std::filesystem::path& folder, const std::vector<std::uint8_t>& file) {
  std::ofstream(dictionary_path(folder), std::ios::binary)
      .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
}

std::vector<std::array<Cell, kFieldCount>> scan(const Store& store) {
  std::vector<std::array<Cell, kFieldCount>> rows;
  for (const Row stored : store.rows()) {
    std::array<Cell, kFieldCount> row;
    for (const Field field : kAllFields) {
      const FieldValue value = stored.read(field);
      if (!value.is_null()) row[static_cast<std::size_t>(field)] = value.to_u16string();
    }
    rows.push_back(row);
  }
  return rows;
}

TEST(StoreOpen, FieldsAreFoundByNameWhateverStandsBetween) {
  // Fields out of their usual order, with other columns between them.
  const jet::TableLayout table{u"表1",
                             {{u"编号", ColumnType::Text},
                              {u"拼音", ColumnType::Text},
                              {u"备注", ColumnType::Memo},
                              {u"相关典籍", ColumnType::Memo},
                              {u"字形", ColumnType::Text},
                              {u"例", ColumnType::Memo},
                              {u"形音义", ColumnType::Memo}}};
  const std::u16string long_note(3000, u'义');
  const auto folder = program_folder("by_name");
  write(folder, table,
        {{u"1", u"fa", u"x", u"典", u"发", u"例一", long_note},
         {u"2", std::nullopt, u"", u"", u"𠀀", std::nullopt, u"#"},
         {u"3", u"FA", std::nullopt, std::nullopt, u"发", u"", std::nullopt}});
  Result<Store> store = Store::open(folder, u"fendaqor");
  ASSERT_TRUE(store) << store.error().message;
  ASSERT_EQ(store->row_count(), 3u);
  // 字形, 形音义, 拼音, 例, 相关典籍
  const std::vector<std::array<Cell, kFieldCount>> expected = {
      {u"发", long_note, u"fa", u"例一", u"典"},
      {u"𠀀", u"#", std::nullopt, std::nullopt, u""},
      {u"发", std::nullopt, u"FA", u"", std::nullopt},
  };
  EXPECT_EQ(scan(*store), expected);
  EXPECT_EQ(scan(*store), expected);  // a second scan sees the same rows
}

// The notes are kept in the file where it stores them as plain UTF-16LE (in the row, in a row of
// long values, at odd offsets as well as even ones) and decoded where it does not (compressed,
// chained): both read alike, and compare and hash alike with the same text in memory.
TEST(StoreOpen, NotesReadTheSameWhereverTheFileStoresThem) {
  const std::vector<Cell> notes = {
      u"形音",                            // in the row
      u"abc#d",                           // in the row, compressed
      std::u16string(200, u'义'),         // in a row of long values
      std::u16string(300, u'x'),          // there, compressed
      std::u16string(3000, u'例'),        // in a chain of rows
      std::u16string(1100, u'x'),         // too long to compress: plain
      u"",
      std::nullopt,
  };
  std::vector<std::vector<Cell>> rows;
  std::vector<std::array<Cell, kFieldCount>> expected;
  for (std::size_t i = 0; i < 3 * notes.size(); ++i) {
    // A compressed 字形 of five bytes puts the values after it at odd offsets.
    const Cell glyph = i % 2 == 0 ? Cell(u"abc") : Cell(u"字");
    const Cell& a = notes[i % notes.size()];
    const Cell& b = notes[(i + 1) % notes.size()];
    const Cell& c = notes[(i + 2) % notes.size()];
    rows.push_back({glyph, a, u"zi4", b, c});
    expected.push_back({glyph, a, u"zi4", b, c});
  }
  const auto folder = program_folder("kept_notes");
  write(folder, dictionary_table_layout(), rows);
  Result<Store> store = Store::open(folder, u"fendaqor");
  ASSERT_TRUE(store) << store.error().message;
  EXPECT_EQ(scan(*store), expected);
  for (std::size_t row = 0; row < expected.size(); ++row) {
    for (const Field field : kAllFields) {
      const Cell& cell = expected[row][static_cast<std::size_t>(field)];
      const FieldValue value = store->column(field).at(row);
      const FieldValue in_memory = cell ? FieldValue(*cell) : FieldValue::null();
      EXPECT_TRUE(same_value(value, in_memory)) << "row " << row;
      EXPECT_EQ(hash_value(value), hash_value(in_memory)) << "row " << row;
      EXPECT_EQ(is_non_empty(value), cell && !cell->empty()) << "row " << row;
      if (cell) {
        EXPECT_TRUE(equals(*cell, value)) << "row " << row;
      }
    }
  }
}

// A table large enough to be read in parts, on several threads: every row in table order, the
// texts decoded in each part (拼音) and kept in the file (形音义) joined without a gap.
// A table large enough to be read in parts on threads.
constexpr std::size_t kLargeTableRows = 320'000;

std::array<Cell, kFieldCount> large_table_row(std::size_t row) {
  const std::string digits = std::to_string(row);
  const std::u16string number(digits.begin(), digits.end());
  return {std::u16string(1, static_cast<char16_t>(0x4E00 + row % 20'000)),
          row % 7 == 0 ? Cell() : Cell(u"注" + number), u"zi" + number,
          row % 5 == 0 ? Cell(u"") : Cell(std::u16string(1 + row % 3, u'例')), std::nullopt};
}

std::vector<std::vector<Cell>> large_table() {
  std::vector<std::vector<Cell>> rows;
  for (std::size_t row = 0; row < kLargeTableRows; ++row) {
    const std::array<Cell, kFieldCount> cells = large_table_row(row);
    rows.emplace_back(cells.begin(), cells.end());
  }
  return rows;
}

TEST(StoreOpen, ALargeTableReadsWholeAndInOrder) {
  const auto folder = program_folder("large");
  write(folder, dictionary_table_layout(), large_table());
  Result<Store> store = Store::open(folder, u"fendaqor");
  ASSERT_TRUE(store) << store.error().message;
  const std::vector<std::array<Cell, kFieldCount>> read = scan(*store);
  ASSERT_EQ(read.size(), kLargeTableRows);
  for (std::size_t row = 0; row < kLargeTableRows; ++row) {
    ASSERT_EQ(read[row], large_table_row(row)) << "row " << row;
  }
}

using FileBytes = std::vector<std::uint8_t>;

// Offset of `stored` in `file` (it must occur).
std::size_t find_bytes(const FileBytes& file, const FileBytes& stored) {
  const auto found = std::search(file.begin(), file.end(), stored.begin(), stored.end());
  EXPECT_NE(found, file.end());
  return static_cast<std::size_t>(found - file.begin());
}

// Row `row`'s note (from 0), kept in the row after its 12-byte header (length, kind, pointer):
// its length made larger than the row. The open's check of every note finds it.
void damage_note(FileBytes& file, std::size_t row) {
  const std::string digits = std::to_string(row);
  const std::u16string note = u"注" + std::u16string(digits.begin(), digits.end());
  FileBytes slot(jet::kMemoHeaderSize, 0);
  slot[0] = static_cast<std::uint8_t>(2 * note.size());
  slot[jet::kMemoKindOffset] = jet::kMemoInline;
  for (const char16_t unit : note) {
    slot.push_back(static_cast<std::uint8_t>(unit));
    slot.push_back(static_cast<std::uint8_t>(unit >> 8));
  }
  jet::testing::put_u16(file, find_bytes(file, slot), 0xFFFF);
}

// Row `row`'s 字形 made to begin after its end: the row's first variable-length offset moved
// past the second. Only the read of every value finds it (the open checks the notes alone).
void damage_glyph(FileBytes& file, std::size_t row) {
  const std::string reading = "zi" + std::to_string(row);
  FileBytes stored(jet::kCompressedTextMarker.begin(), jet::kCompressedTextMarker.end());
  stored.insert(stored.end(), reading.begin(), reading.end());
  // Not the start of a longer reading ("zi1" of "zi10").
  auto found = file.begin();
  do {
    found = std::search(found + 1, file.end(), stored.begin(), stored.end());
    ASSERT_NE(found, file.end()) << reading;
  } while (std::isdigit(found[static_cast<std::ptrdiff_t>(stored.size())]));
  const auto at = static_cast<std::size_t>(found - file.begin());
  const std::size_t page = at / jet::kPageSize * jet::kPageSize;
  // Rows fill a page from its end: the row is the last to begin before `at`, and ends where the
  // next one begins.
  std::size_t begin = page;
  std::size_t end = page + jet::kPageSize;
  const std::uint16_t rows = jet::testing::get_u16(file, page + jet::kDataPageRowCountOffset);
  for (int pass = 0; pass < 2; ++pass) {
    for (std::size_t slot = 0; slot < rows; ++slot) {
      const std::size_t start =
          page + (jet::testing::get_u16(file, page + jet::kDataPageRowOffsetsOffset + 2 * slot) &
                  jet::kRowOffsetMask);
      if (pass == 0 && start <= at && start > begin) begin = start;
      if (pass == 1 && start > begin && start < end) end = start;
    }
  }
  const std::size_t mask_at = end - 1;  // five columns: a null mask of one byte
  const std::size_t glyph_begin = mask_at - 4;
  jet::testing::put_u16(file, glyph_begin, jet::testing::get_u16(file, glyph_begin - 2) + 1);
}

// Damage in the part of a large table read on another thread, and in two parts at once, found
// by the open's check of the notes or by the read of every value: the damage reported is the
// first in table order, as one thread reading every row would find it.
TEST(StoreOpen, DamageInALargeTableIsTheFirstInTableOrder) {
  const FileBytes whole =
      jet::testing::make_file(dictionary_table_layout(), large_table(), u"fendaqor");
  struct Case {
    const char* name;
    void (*damage)(FileBytes&, std::size_t);
    std::vector<std::size_t> damaged_rows;
    std::string reported;
  };
  const Case cases[] = {
      {"note_in_last_part", damage_note, {250'001}, "row 250002, column 形音义: inline memo"},
      {"notes_in_two_parts", damage_note, {250'001, 100'001}, "row 100002, column 形音义"},
      {"notes_in_first_and_last_parts", damage_note, {300'001, 1}, "row 2, column 形音义"},
      {"glyph_in_last_part", damage_glyph, {250'001},
       "row 250002, column 字形: the value lies outside its row"},
      {"glyphs_in_two_parts", damage_glyph, {250'001, 100'001}, "row 100002, column 字形"},
      {"glyphs_in_first_and_last_parts", damage_glyph, {300'001, 1}, "row 2, column 字形"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FileBytes file = whole;
    for (const std::size_t row : c.damaged_rows) c.damage(file, row);
    const auto folder = program_folder(c.name);
    save(folder, file);
    Result<Store> store = Store::open(folder, u"fendaqor");
    ASSERT_FALSE(store);
    EXPECT_EQ(store.error().code, ErrorCode::Damaged) << store.error().message;
    EXPECT_NE(store.error().message.find(c.reported), std::string::npos) << store.error().message;
  }
}

// Two notes that share one row of long values, in one part of a large table or in two parts
// read on different threads, whichever claims the row first: the later in table order is
// refused, as one pass over the table finds it.
TEST(StoreOpen, NotesSharingARowOfLongValuesAreRefusedAtTheLaterRow) {
  constexpr std::size_t kRows = 60'000;  // in two parts
  const std::u16string long_note(200, u'义');  // 400 bytes: in a row of long values
  const std::size_t noted[] = {2, 20'000, 45'000};
  std::vector<std::vector<Cell>> rows;
  for (std::size_t row = 0; row < kRows; ++row) {
    std::array<Cell, kFieldCount> cells = large_table_row(row);
    if (std::find(std::begin(noted), std::end(noted), row) != std::end(noted)) {
      cells[static_cast<std::size_t>(Field::Notes)] = long_note;
    }
    rows.emplace_back(cells.begin(), cells.end());
  }
  const FileBytes whole = jet::testing::make_file(dictionary_table_layout(), rows, u"fendaqor");
  // The notes' memo headers in table order: 400 bytes, in one row of long values.
  const FileBytes header = {0x90, 0x01, 0x00, jet::kMemoSingleRow};
  std::vector<std::size_t> headers;
  for (auto at = whole.begin();
       (at = std::search(at, whole.end(), header.begin(), header.end())) != whole.end(); ++at) {
    headers.push_back(static_cast<std::size_t>(at - whole.begin()));
  }
  ASSERT_EQ(headers.size(), std::size(noted));
  struct Case {
    const char* name;
    std::size_t pointing;  // the note given the pointer of
    std::size_t pointed;   // this one
    std::string reported;
  };
  const Case cases[] = {
      {"in_one_part", 1, 0, "row 20001, column 形音义: its memo's row"},
      {"in_two_parts", 2, 0, "row 45001, column 形音义: its memo's row"},
      {"the_earlier_pointing_at_the_later", 0, 2, "row 45001, column 形音义: its memo's row"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FileBytes file = whole;
    jet::testing::put_u32(
        file, headers[c.pointing] + jet::kMemoPointerOffset,
        jet::testing::get_u32(file, headers[c.pointed] + jet::kMemoPointerOffset));
    const auto folder = program_folder(c.name);
    save(folder, file);
    Result<Store> store = Store::open(folder, u"fendaqor");
    ASSERT_FALSE(store);
    EXPECT_EQ(store.error().code, ErrorCode::Damaged) << store.error().message;
    EXPECT_NE(store.error().message.find(c.reported), std::string::npos) << store.error().message;
    EXPECT_NE(store.error().message.find("is claimed by another memo of the table as well"),
              std::string::npos)
        << store.error().message;
  }
}

TEST(StoreOpen, AnEmptyTableGivesNoRow) {
  const auto folder = program_folder("empty");
  write(folder, dictionary_table_layout(), {});
  Result<Store> store = Store::open(folder, u"fendaqor");
  ASSERT_TRUE(store) << store.error().message;
  EXPECT_EQ(store->rows().size(), 0u);
  EXPECT_TRUE(store->rows().begin() == store->rows().end());
}

TEST(StoreOpen, EachFailureHasItsReasonAndNamesTheFile) {
  const std::vector<jet::ColumnLayout> five = dictionary_table_layout().columns;
  std::vector<jet::ColumnLayout> four = five;
  four.erase(four.begin() + 3);

  struct Case {
    const char* name;
    std::optional<jet::TableLayout> table;  // nullopt: no file at all
    std::u16string password;
    ErrorCode code;
    const char* named;  // a text the message must hold
  };
  const Case cases[] = {
      {"missing_file", std::nullopt, u"fendaqor", ErrorCode::FileMissing, "字库.mdb"},
      {"wrong_password", jet::TableLayout{u"表1", five}, u"fendaqo", ErrorCode::WrongPassword,
       "password"},
      {"no_password_given", jet::TableLayout{u"表1", five}, u"", ErrorCode::WrongPassword,
       "password"},
      {"no_table", jet::TableLayout{u"表2", five}, u"fendaqor", ErrorCode::TableMissing, "表1"},
      {"missing_field", jet::TableLayout{u"表1", four}, u"fendaqor", ErrorCode::FieldMissing, "例"},
  };
  for (const Case& c : cases) {
    const auto folder = program_folder(c.name);
    if (c.table) write(folder, *c.table, {});
    Result<Store> store = Store::open(folder, c.password);
    ASSERT_FALSE(store) << c.name;
    EXPECT_EQ(store.error().code, c.code) << c.name << ": " << store.error().message;
    EXPECT_NE(store.error().message.find(dictionary_path(folder).string()), std::string::npos)
        << store.error().message;
    EXPECT_NE(store.error().message.find(c.named), std::string::npos) << store.error().message;
    EXPECT_EQ(store.error().message.find("fendaqor"), std::string::npos) << store.error().message;
  }
}

// The bytes of a file, opened as the page's core opens them (no file, one thread): the same rows,
// or the same error in the same words, as the open of the file itself.
TEST(StoreOpen, TheBytesOfAFileOpenAsTheFileDoes) {
  const std::u16string long_note(40'000, u'长');
  const std::vector<std::vector<Cell>> hard = {
      {u"日", u"第一行", u"jat6", u"", std::nullopt},
      {u"日", u"第一行", u"jat6", u"", std::nullopt},  // a duplicate row
      {u"\U00020000", u"扩展B：\U00020001", u"JAT6", std::nullopt, u"\U0002A6D6"},
      {std::nullopt, u"", u"", std::nullopt, std::nullopt},
      {u"长", long_note, u"coeng4", long_note.substr(0, 3000), u"典"},
  };
  std::vector<std::vector<Cell>> many;  // enough rows to be checked in parts natively
  for (std::size_t row = 0; row < 45'000; ++row) {
    many.push_back({std::u16string(1, static_cast<char16_t>(0x4E00 + row % 20'000)),
                    row % 3 == 0 ? Cell() : Cell(u"注"), u"zi", Cell(u""), std::nullopt});
  }
  std::vector<jet::ColumnLayout> four = dictionary_table_layout().columns;
  four.erase(four.begin() + 3);
  // Each case: its rows and table, the password to open with, and a change to the written file.
  struct Case {
    const char* name;
    jet::TableLayout table;
    const std::vector<std::vector<Cell>>* rows;
    std::u16string password;
    void (*change)(std::vector<std::uint8_t>&);
  };
  const std::vector<std::vector<Cell>> none;
  const auto as_written = [](std::vector<std::uint8_t>&) {};
  const Case cases[] = {
      {"hard", dictionary_table_layout(), &hard, u"fendaqor", as_written},
      {"many", dictionary_table_layout(), &many, u"fendaqor", as_written},
      {"wrong_password", dictionary_table_layout(), &hard, u"fendaqo", as_written},
      {"no_password", dictionary_table_layout(), &hard, u"", as_written},
      {"no_table", jet::TableLayout{u"表2", dictionary_table_layout().columns}, &none, u"fendaqor",
       as_written},
      {"missing_field", jet::TableLayout{u"表1", four}, &none, u"fendaqor", as_written},
      {"truncated", dictionary_table_layout(), &hard, u"fendaqor",
       [](std::vector<std::uint8_t>& file) { file.resize(file.size() - 100); }},
      {"page_zeroed", dictionary_table_layout(), &hard, u"fendaqor",
       [](std::vector<std::uint8_t>& file) {
         std::fill(file.begin() + 2 * 4096, file.begin() + 3 * 4096, 0);
       }},
      {"not_a_database", dictionary_table_layout(), &none, u"fendaqor",
       [](std::vector<std::uint8_t>& file) { file.assign({'P', 'K', 3, 4}); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto folder = program_folder(std::string("bytes_") + c.name);
    std::vector<std::uint8_t> file = jet::testing::make_file(c.table, *c.rows, u"fendaqor");
    c.change(file);
    save(folder, file);
    const std::string label = dictionary_path(folder).string();
    Result<jet::FileCopy> bytes = jet::FileCopy::copy_of(file, label);
    ASSERT_TRUE(bytes);
    Result<Store> from_file = Store::open_file(dictionary_path(folder), c.password);
    Result<Store> from_bytes = Store::open_bytes(*std::move(bytes), c.password, label);
    ASSERT_EQ(from_bytes.has_value(), from_file.has_value());
    if (from_file) {
      EXPECT_EQ(scan(*from_bytes), scan(*from_file));
      EXPECT_EQ(from_bytes->row_count(), c.rows->size());
    } else {
      EXPECT_EQ(from_bytes.error().code, from_file.error().code);
      EXPECT_EQ(from_bytes.error().message, from_file.error().message);
    }
  }
}

// One bit of the owner field of the table's only data page: the rows are not the table's, so
// the open fails rather than giving an empty dictionary that answers every lookup "not found".
TEST(StoreOpen, ADataPageOfAnotherOwnerIsDamageNotAnEmptyTable) {
  std::vector<std::vector<Cell>> rows(32, {u"字", u"形", u"zi", u"例", u"典"});
  auto file = jet::testing::make_file(dictionary_table_layout(), rows, u"fendaqor");
  const std::uint32_t definition =
      jet::testing::find_page(file, jet::kPageTypeTableDefinition, ~0u, 3);
  file[std::size_t{jet::testing::find_page(file, jet::kPageTypeData, definition)} * jet::kPageSize +
       jet::kDataPageOwnerOffset] ^= 0x01;
  const auto folder = program_folder("owner_bit");
  save(folder, file);
  Result<Store> store = Store::open(folder, u"fendaqor");
  ASSERT_FALSE(store);
  EXPECT_EQ(store.error().code, ErrorCode::Damaged) << store.error().message;
  EXPECT_NE(store.error().message.find("in the page map of table 表1"), std::string::npos)
      << store.error().message;
}

TEST(StoreOpen, AFieldNamedTwiceIsDamage) {
  // The writer refuses two columns of one name, so the second name is changed in the file.
  jet::TableLayout table = dictionary_table_layout();
  table.columns.push_back({u"倒", ColumnType::Memo});
  auto file = jet::testing::make_file(table, {}, u"fendaqor");
  const std::size_t name = jet::testing::offset_of(file, u"倒");
  jet::testing::put_u16(file, name, u'例');
  const auto folder = program_folder("field_twice");
  save(folder, file);
  Result<Store> store = Store::open(folder, u"fendaqor");
  ASSERT_FALSE(store);
  EXPECT_EQ(store.error().code, ErrorCode::Damaged) << store.error().message;
  EXPECT_NE(store.error().message.find("two fields named 例"), std::string::npos);
}

// The dictionary overwritten in place while it is open (`cp new.mdb 字库.mdb`, the same inode)
// by a smaller, a same-size and a larger edition: the store goes on showing the edition it
// opened, every note whole, and no read reaches past the new end of the file.
TEST(StoreOpen, AFileOverwrittenInPlaceLeavesTheOpenedEditionAsItWas) {
  const auto rows_of = [](std::size_t count, char16_t mark) {
    std::vector<std::vector<Cell>> rows;
    for (std::size_t row = 0; row < count; ++row) {
      const std::u16string number(1, static_cast<char16_t>(u'0' + row % 10));
      rows.push_back({std::u16string(1, static_cast<char16_t>(0x65E5 + row % 7)),
                      std::u16string(300 + row % 50, mark) + number, u"jat" + number,
                      std::u16string(40, mark), u"典"});
    }
    return rows;
  };
  const std::vector<std::vector<Cell>> opened = rows_of(600, u'甲');
  const struct {
    const char* name;
    std::vector<std::vector<Cell>> rows;
  } editions[] = {
      {"smaller", rows_of(20, u'乙')},
      {"same size", rows_of(600, u'乙')},
      {"larger", rows_of(3000, u'乙')},
  };
  for (const auto& edition : editions) {
    SCOPED_TRACE(edition.name);
    const auto folder = program_folder("overwritten");
    write(folder, dictionary_table_layout(), opened);
    const std::uintmax_t opened_size = std::filesystem::file_size(dictionary_path(folder));
    Result<Store> store = Store::open(folder, u"fendaqor");
    ASSERT_TRUE(store) << store.error().message;
    const auto next = jet::testing::make_file(dictionary_table_layout(), edition.rows, u"fendaqor");
    save(folder, next);  // truncates and writes the same file
    ASSERT_EQ(std::filesystem::file_size(dictionary_path(folder)), next.size());
    if (std::string_view(edition.name) == "same size") {
      ASSERT_EQ(next.size(), opened_size);
    }
    const std::vector<std::array<Cell, kFieldCount>> read = scan(*store);
    ASSERT_EQ(read.size(), opened.size());
    for (std::size_t row = 0; row < opened.size(); ++row) {
      ASSERT_TRUE(std::equal(opened[row].begin(), opened[row].end(), read[row].begin()))
          << "row " << row;
    }
  }
}

}  // namespace
}  // namespace velkaro::dictionary
