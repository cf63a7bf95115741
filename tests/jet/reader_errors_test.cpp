// SPDX-License-Identifier: GPL-3.0-or-later
// Passwords, files that are not Jet 4 databases, and damaged files: each gives its own error,
// naming the file, and none crashes.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "jet/header.h"
#include "jet/rc4.h"
#include "tests/jet/reader_fixture.h"

namespace velkaro::jet {
namespace {

const TableLayout kTable{u"表1", {{u"text", ColumnType::Text}, {u"memo", ColumnType::Memo}}};

TEST(ReaderPassword, OpensOnlyWithTheStoredPassword) {
  struct Case {
    std::u16string stored;
    std::u16string given;
    bool opens;
  };
  const Case cases[] = {
      {u"secret", u"secret", true},
      {u"secret", u"Secret", false},   // letter case counts
      {u"secret", u"secret ", false},  // nothing is trimmed
      {u"secret", u"", false},         // none given
      {u"fendaqor", u"fendaqo", false},
      {u"密码Пароль", u"密码Пароль", true},
      {u"12345678901234567890", u"12345678901234567890", true},
      {u"", u"anything", true},  // a file without password opens whatever is given
      {u"", u"", true},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const auto file = testing::make_file(kTable, {{u"a", u"b"}}, c.stored);
    Result<Database> database = testing::open(file, c.given);
    EXPECT_EQ(database.has_value(), c.opens) << "case " << i;
    if (!database) {
      EXPECT_EQ(database.error().code, ErrorCode::WrongPassword);
      EXPECT_EQ(database.error().message.find("secret"), std::string::npos);
      EXPECT_EQ(database.error().message.rfind("test.mdb: ", 0), 0u);
    }
  }
}

TEST(ReaderPassword, EncodedPagesAreDecoded) {
  auto file = testing::make_file(kTable, {{u"encoded", u"pages"}}, u"pw");
  const std::vector<std::uint8_t> plain_header(file.begin(), file.begin() + kPageSize);
  HeaderPage fields = *HeaderPage::read(plain_header);
  fields.database_key = 0x1234ABCD;
  const auto header = fields.write();
  std::copy(header.begin(), header.end(), file.begin());
  for (std::uint32_t page = 1; page < file.size() / kPageSize; ++page) {
    const std::uint32_t key = fields.database_key ^ page;
    const std::uint8_t key_bytes[] = {
        static_cast<std::uint8_t>(key), static_cast<std::uint8_t>(key >> 8),
        static_cast<std::uint8_t>(key >> 16), static_cast<std::uint8_t>(key >> 24)};
    rc4_xor(key_bytes, std::span(file).subspan(page * kPageSize, kPageSize));
  }
  Result<Database> database = testing::open(file, u"pw");
  ASSERT_TRUE(database) << database.error().message;
  Result<testing::Rows> rows = testing::read_all(*database, u"表1");
  ASSERT_TRUE(rows) << rows.error().message;
  EXPECT_EQ(*rows, (testing::Rows{{u"encoded", u"pages"}}));
}

// Damage done to a good file, and the error it must give.
struct Damage {
  const char* what;
  void (*apply)(std::vector<std::uint8_t>& file);
  ErrorCode code;
  const char* says = "";  // a part of the message
};

using File = std::vector<std::uint8_t>;

std::uint32_t user_tdef(const File& file) {
  return testing::find_page(file, kPageTypeTableDefinition, ~0u, kCatalogDefinitionPage + 1);
}
std::uint32_t data_page(const File& file) {
  return testing::find_page(file, kPageTypeData, user_tdef(file));
}
std::size_t data_page_at(const File& file) { return std::size_t{data_page(file)} * kPageSize; }

// Byte offset of the table definition's column entry `index` (the writer makes no indexes).
std::size_t column_at(const File& file, std::size_t index) {
  return user_tdef(file) * kPageSize + kTdefColumnsOffset + kColumnEntrySize * index;
}

// Byte offset of row-offset entry `slot` of the table's data page, and of that row's bytes.
std::size_t slot_at(const File& file, std::size_t slot) {
  return data_page_at(file) + kDataPageRowOffsetsOffset + 2 * slot;
}
std::size_t row_at(const File& file, std::size_t slot) {
  return data_page_at(file) + (testing::get_u16(file, slot_at(file, slot)) & kRowOffsetMask);
}
void flag_row(File& file, std::size_t slot, std::uint16_t flags) {
  testing::put_u16(file, slot_at(file, slot), testing::get_u16(file, slot_at(file, slot)) | flags);
}
// Row `slot` made an overflow pointer to row `target` of the same page.
void point_row(File& file, std::size_t slot, std::size_t target) {
  testing::put_u32(file, row_at(file, slot),
                   data_page(file) << 8 | static_cast<std::uint32_t>(target));
  flag_row(file, slot, kRowFlagOverflow);
}

// Byte offset of the row that the pg_row `pointer` names.
std::size_t pointed_row_at(const File& file, std::uint32_t pointer) {
  const std::size_t page = std::size_t{pointer >> 8} * kPageSize;
  return page + (testing::get_u16(file, page + kDataPageRowOffsetsOffset + 2 * (pointer & 0xFF)) &
                 kRowOffsetMask);
}

// Adds page `number` to the table's owned-pages map (an inline map, as the writer makes it).
void list_in_map(File& file, std::uint32_t number) {
  const std::size_t map =
      pointed_row_at(file, testing::get_u32(file, user_tdef(file) * kPageSize + kTdefOwnedMapOffset));
  ASSERT_EQ(file[map], kUsageMapInline);
  file.at(map + kUsageMapBitmapOffset + number / 8) |= static_cast<std::uint8_t>(1 << number % 8);
}

// Changes the header's masked region (creation date, password) in place.
void edit_header(File& file, void (*edit)(File& plain)) {
  rc4_xor(kHeaderMaskKey, std::span(file).subspan(kHeaderMaskedOffset, kHeaderMaskedSize));
  edit(file);
  rc4_xor(kHeaderMaskKey, std::span(file).subspan(kHeaderMaskedOffset, kHeaderMaskedSize));
}
void put_creation_date(File& plain, double date) {
  std::memcpy(plain.data() + kHeaderCreationDateOffset, &date, sizeof date);
}
double creation_date(const File& plain) {
  double date = 0;
  std::memcpy(&date, plain.data() + kHeaderCreationDateOffset, sizeof date);
  return date;
}

const Damage kDamages[] = {
    {"zero length", [](auto& f) { f.clear(); }, ErrorCode::NotADatabase},
    {"shorter than a page", [](auto& f) { f.resize(1000); }, ErrorCode::NotADatabase},
    {"not a whole page", [](auto& f) { f.resize(f.size() - 100); }, ErrorCode::Damaged},
    {"truncated to its first pages", [](auto& f) { f.resize(4 * kPageSize); }, ErrorCode::Damaged},
    {"random bytes",
     [](auto& f) {
       std::mt19937 random(7);
       for (auto& byte : f) byte = static_cast<std::uint8_t>(random());
     },
     ErrorCode::NotADatabase},
    {"Jet 3", [](auto& f) { f[kHeaderVersionOffset] = kVersionJet3; },
     ErrorCode::UnsupportedVersion},
    {"Access 2007", [](auto& f) { f[kHeaderVersionOffset] = 0x02; }, ErrorCode::UnsupportedVersion},
    {"unknown version", [](auto& f) { f[kHeaderVersionOffset] = 0x41; },
     ErrorCode::UnsupportedVersion, "unsupported version (version 65 "},
    {"creation date out of range",
     [](auto& f) { edit_header(f, [](File& plain) { put_creation_date(plain, 1e300); }); },
     ErrorCode::Damaged, "damaged: the creation date in the header (page 0)"},
    {"creation date not a number",
     [](auto& f) { edit_header(f, [](File& plain) { put_creation_date(plain, NAN); }); },
     ErrorCode::Damaged, "damaged: the creation date"},
    {"creation date a day later, so the password field decodes to another mask",
     [](auto& f) {
       edit_header(f, [](File& plain) { put_creation_date(plain, creation_date(plain) + 1); });
     },
     ErrorCode::Damaged, "damaged: the password field in the header (page 0)"},
    {"catalog page is no definition", [](auto& f) { f[2 * kPageSize] = kPageTypeData; },
     ErrorCode::Damaged},
    {"owned-pages map points past the end",
     [](auto& f) { testing::put_u32(f, user_tdef(f) * kPageSize + kTdefOwnedMapOffset, 0xFFFF00); },
     ErrorCode::Damaged},
    {"two columns with one number",
     [](auto& f) {
       testing::put_u16(f, column_at(f, 1) + kColumnNumberOffset,
                        testing::get_u16(f, column_at(f, 0) + kColumnNumberOffset));
     },
     ErrorCode::Damaged, "gives two columns the number 0"},
    {"two columns with one variable slot",
     [](auto& f) {
       testing::put_u16(f, column_at(f, 1) + kColumnVariableIndexOffset,
                        testing::get_u16(f, column_at(f, 0) + kColumnVariableIndexOffset));
     },
     ErrorCode::Damaged, "gives two columns the variable slot 0"},
    {"column count beyond the definition",
     [](auto& f) { testing::put_u16(f, user_tdef(f) * kPageSize + kTdefColumnCountOffset, 200); },
     ErrorCode::Damaged},
    {"row count beyond the page",
     [](auto& f) { testing::put_u16(f, data_page_at(f) + kDataPageRowCountOffset, 3000); },
     ErrorCode::Damaged},
    {"row offset outside the page",
     [](auto& f) { testing::put_u16(f, data_page_at(f) + kDataPageRowOffsetsOffset, 0x0005); },
     ErrorCode::Damaged, "inside the row-offset table"},
    {"row offsets out of order",
     [](auto& f) {
       const std::uint16_t first = testing::get_u16(f, slot_at(f, 0));
       testing::put_u16(f, slot_at(f, 0), testing::get_u16(f, slot_at(f, 1)));
       testing::put_u16(f, slot_at(f, 1), first);
     },
     ErrorCode::Damaged, "row 1 lies at"},
    {"a deleted row's offset above the row before it, so that the next row overlaps both",
     [](auto& f) {
       testing::put_u16(f, slot_at(f, 1), static_cast<std::uint16_t>(kPageSize - 1));
       flag_row(f, 1, kRowFlagDeleted);
     },
     ErrorCode::Damaged, "out of order"},
    {"two slots sharing one row",
     [](auto& f) { testing::put_u16(f, slot_at(f, 1), testing::get_u16(f, slot_at(f, 0))); },
     ErrorCode::Damaged, "counts 3 rows, but its data pages hold 2"},
    {"data page owned by another table",
     [](auto& f) { testing::put_u32(f, data_page_at(f) + kDataPageOwnerOffset, 2); },
     ErrorCode::Damaged, "in the page map of table 表1, belongs to the table defined on page 2"},
    {"one bit of a data page's owner",
     [](auto& f) { f[data_page_at(f) + kDataPageOwnerOffset] ^= 0x01; }, ErrorCode::Damaged,
     "belongs to the table defined on page"},
    {"a long-value page in the map",
     [](auto& f) { list_in_map(f, testing::find_page(f, kPageTypeData, kLongValuePageOwner)); },
     ErrorCode::Damaged, "is a long-value page"},
    {"the table's definition in the map",
     [](auto& f) { list_in_map(f, user_tdef(f)); }, ErrorCode::Damaged,
     "is a table-definition page, not a data page"},
    {"a copy of the data page listed too",
     [](auto& f) {
       const std::size_t copy = f.size() / kPageSize;
       f.insert(f.end(), f.begin() + static_cast<long>(data_page_at(f)),
                f.begin() + static_cast<long>(data_page_at(f) + kPageSize));
       list_in_map(f, static_cast<std::uint32_t>(copy));
     },
     ErrorCode::Damaged, "counts 3 rows, but its data pages hold 6"},
    {"row count of the definition too high",
     [](auto& f) { testing::put_u32(f, user_tdef(f) * kPageSize + kTdefRowCountOffset, 4); },
     ErrorCode::Damaged, "table 表1 (page"},
    {"row count of the definition too low",
     [](auto& f) { testing::put_u32(f, user_tdef(f) * kPageSize + kTdefRowCountOffset, 2); },
     ErrorCode::Damaged, "counts 2 rows, but its data pages hold 3"},
    {"overflow pointer to a row that is not marked as moved",
     [](auto& f) { point_row(f, 1, 2); }, ErrorCode::Damaged, "not marked as moved"},
    {"two overflow pointers to one moved row",
     [](auto& f) {
       point_row(f, 0, 2);
       point_row(f, 1, 2);
       flag_row(f, 2, kRowFlagDeleted);
     },
     ErrorCode::Damaged, "another overflow row points to as well"},
    {"the catalog gives the table the catalog's own definition page",
     [](auto& f) {
       // 表1's catalog row: its Id is the first fixed column, after the column count.
       const std::size_t name = testing::offset_of(f, u"表1");
       const std::size_t page = name / kPageSize * kPageSize;
       std::size_t row = page + kPageSize;
       for (std::size_t slot = 0; row > name; ++slot) {
         row = page + (testing::get_u16(f, page + kDataPageRowOffsetsOffset + 2 * slot) &
                       kRowOffsetMask);
       }
       testing::put_u32(f, row + kRowDataOffset, kCatalogDefinitionPage);
     },
     ErrorCode::Damaged, "the catalog lists two tables defined on page 2"},
    {"memo pointer past the end",
     [](auto& f) {
       // The header of row 3's memo: 200 bytes in one long-value row.
       const std::uint8_t header[] = {200, 0, 0, kMemoSingleRow};
       const auto at = std::search(f.begin(), f.end(), std::begin(header), std::end(header));
       testing::put_u32(f, static_cast<std::size_t>(at - f.begin()) + kMemoPointerOffset, 0x7FFF01);
     },
     ErrorCode::Damaged},
    {"unknown memo kind",
     [](auto& f) {
       f[testing::offset_of(f, u"memo字") - kMemoHeaderSize + kMemoKindOffset] = 0x20;
     },
     ErrorCode::Damaged},
    {"text of odd length",
     [](auto& f) {
       // Row 0 ends the page: null mask (1 byte), slot count, then the offsets of slot 0 and
       // slot 1 (the memo). The memo's slot starting a byte early leaves the text 9 bytes.
       const std::size_t offset_of_slot_1 = data_page_at(f) + kPageSize - 1 - 2 - 2 - 2;
       testing::put_u16(f, offset_of_slot_1,
                        static_cast<std::uint16_t>(testing::get_u16(f, offset_of_slot_1) - 1));
     },
     ErrorCode::Damaged},
};

// Bytes after the password in its field, which no file seen has, do not keep the right
// password out; with another password they are reported as the damage they most likely are.
TEST(ReaderPassword, BytesAfterThePasswordDoNotKeepItOut) {
  auto file = testing::make_file(kTable, {{u"a", u"b"}}, u"pw");
  edit_header(file, [](File& plain) { plain[kHeaderPasswordOffset + 38] ^= 0x55; });
  EXPECT_TRUE(testing::open(file, u"pw"));
  Result<Database> other = testing::open(file, u"px");
  ASSERT_FALSE(other);
  EXPECT_EQ(other.error().code, ErrorCode::Damaged) << other.error().message;
  EXPECT_NE(other.error().message.find("password field"), std::string::npos);
}

TEST(ReaderDamage, EveryDamageGivesItsError) {
  const auto good = testing::make_file(
      kTable, {{u"text字", u"memo字"}, {u"t2", u"m2"}, {u"t3", std::u16string(100, u'长')}});
  for (const Damage& damage : kDamages) {
    auto file = good;
    damage.apply(file);
    Result<Database> database = testing::open(file);
    Result<testing::Rows> rows =
        database ? testing::read_all(*database, u"表1") : Result<testing::Rows>(database.error());
    ASSERT_FALSE(rows) << damage.what;
    const std::string& message = rows.error().message;
    EXPECT_EQ(rows.error().code, damage.code) << damage.what << ": " << message;
    EXPECT_EQ(message.rfind("test.mdb: ", 0), 0u) << message;
    EXPECT_NE(message.find(damage.says), std::string::npos) << damage.what << ": " << message;
    if (damage.code == ErrorCode::Damaged) {
      EXPECT_EQ(message.rfind("test.mdb: damaged: ", 0), 0u) << message;
    }
  }
}

// ---- long values that point elsewhere -------------------------------------------------------

// A table whose memos all lie in rows of long values: 300 rows of 200-byte memos over more than
// one data page (the first two holding as many rows), and last a memo of 6,000 bytes in a chain
// of two rows.
File long_value_file() {
  testing::Rows rows;
  for (int row = 0; row < 300; ++row) {
    std::u16string memo(100, static_cast<char16_t>(0x4E00 + row));
    rows.push_back({u"t" + std::u16string(3, static_cast<char16_t>(u'0' + row % 10)), memo});
  }
  rows.push_back({u"chain", std::u16string(3000, u'链')});
  return testing::make_file(kTable, rows);
}

// Byte offsets of the memo headers of `length` bytes in one long-value row (kind 0x40) or in a
// chain (0x00), in table order.
std::vector<std::size_t> memo_headers(const File& file, std::size_t length, std::uint8_t kind) {
  const std::uint8_t header[] = {static_cast<std::uint8_t>(length),
                                 static_cast<std::uint8_t>(length >> 8),
                                 static_cast<std::uint8_t>(length >> 16), kind};
  std::vector<std::size_t> found;
  for (auto at = file.begin();
       (at = std::search(at, file.end(), std::begin(header), std::end(header))) != file.end();
       ++at) {
    found.push_back(static_cast<std::size_t>(at - file.begin()));
  }
  return found;
}

std::size_t single(const File& f, std::size_t index) {
  return memo_headers(f, 200, kMemoSingleRow).at(index);
}
std::size_t chained(const File& f) { return memo_headers(f, 6000, kMemoChained).at(0); }
std::uint32_t pointer_of(const File& f, std::size_t header) {
  return testing::get_u32(f, header + kMemoPointerOffset);
}

const Damage kLongValueDamages[] = {
    {"a memo pointing at a row of the table's own data page",
     [](auto& f) { testing::put_u32(f, single(f, 0) + kMemoPointerOffset, data_page(f) << 8 | 1); },
     ErrorCode::Damaged, "which is not a long-value page"},
    {"a memo's length 2 bytes short of its row", [](auto& f) { f[single(f, 5)] = 198; },
     ErrorCode::Damaged, "length is 198 bytes, but its row"},
    {"two memos sharing one long-value row",
     [](auto& f) {
       testing::put_u32(f, single(f, 7) + kMemoPointerOffset, pointer_of(f, single(f, 3)));
     },
     ErrorCode::Damaged, "is claimed by another memo of the table as well"},
    {"a data page copied over the next, which held as many rows",
     [](auto& f) {
       const std::uint32_t first = data_page(f);
       const std::uint32_t second = testing::find_page(f, kPageTypeData, user_tdef(f), first + 1);
       ASSERT_EQ(testing::get_u16(f, std::size_t{first} * kPageSize + kDataPageRowCountOffset),
                 testing::get_u16(f, std::size_t{second} * kPageSize + kDataPageRowCountOffset));
       std::copy_n(f.begin() + std::ptrdiff_t{first} * kPageSize, kPageSize,
                   f.begin() + std::ptrdiff_t{second} * kPageSize);
     },
     ErrorCode::Damaged, "is claimed by another memo of the table as well"},
    {"a chained memo whose last row points on",
     [](auto& f) {
       const std::size_t first = pointed_row_at(f, pointer_of(f, chained(f)));
       const std::size_t last = pointed_row_at(f, testing::get_u32(f, first));
       testing::put_u32(f, last, pointer_of(f, single(f, 0)));
     },
     ErrorCode::Damaged, "the memo's chain goes on past its length of 6000 bytes"},
    {"a chained memo's length 2 bytes short",
     [](auto& f) { testing::put_u16(f, chained(f), 6000 - 2); }, ErrorCode::Damaged,
     "the memo's chain holds more than its length of 5998 bytes"},
    {"a chain's link on a data page of the table",
     [](auto& f) {
       const std::size_t first = pointed_row_at(f, pointer_of(f, chained(f)));
       testing::put_u32(f, first, data_page(f) << 8 | 2);
     },
     ErrorCode::Damaged, "which is not a long-value page"},
};

// Each is refused at the open of the table, naming the row, the field and the long-value row,
// before any value is read: a memo that points elsewhere would show another row's bytes.
TEST(ReaderDamage, LongValuesThatPointElsewhereAreRefused) {
  const File good = long_value_file();
  ASSERT_TRUE(testing::open(good)->table(u"表1"));
  for (const Damage& damage : kLongValueDamages) {
    SCOPED_TRACE(damage.what);
    File file = good;
    damage.apply(file);
    Result<Database> database = testing::open(file);
    ASSERT_TRUE(database) << database.error().message;
    Result<Table> table = database->table(u"表1");
    ASSERT_FALSE(table);
    const std::string& message = table.error().message;
    EXPECT_EQ(table.error().code, damage.code) << message;
    EXPECT_EQ(message.rfind("test.mdb: damaged: table 表1, row ", 0), 0u) << message;
    EXPECT_NE(message.find("column memo"), std::string::npos) << message;
    EXPECT_NE(message.find(damage.says), std::string::npos) << message;
  }
}
}  // namespace
}  // namespace velkaro::jet
