// Passwords, files that are not Jet 4 databases, and damaged files: each gives its own error,
// naming the file, and none crashes.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "dictionary/jet/header.h"
#include "dictionary/jet/rc4.h"
#include "tests/jet/reader_fixture.h"

namespace velkaro::jet {
namespace {

const TableSpec kTable{u"表1", {{u"text", ColumnType::Text}, {u"memo", ColumnType::Memo}}};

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
  HeaderFields fields = *decode_header_page(plain_header);
  fields.database_key = 0x1234ABCD;
  const auto header = encode_header_page(fields);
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
};

std::uint32_t user_tdef(const std::vector<std::uint8_t>& file) {
  return testing::find_page(file, kPageTypeTableDefinition, ~0u, kCatalogDefinitionPage + 1);
}
std::size_t data_page_at(const std::vector<std::uint8_t>& file) {
  return std::size_t{testing::find_page(file, kPageTypeData, user_tdef(file))} * kPageSize;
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
    {"catalog page is no definition", [](auto& f) { f[2 * kPageSize] = kPageTypeData; },
     ErrorCode::Damaged},
    {"owned-pages map points past the end",
     [](auto& f) { testing::put_u32(f, user_tdef(f) * kPageSize + kTdefOwnedMapOffset, 0xFFFF00); },
     ErrorCode::Damaged},
    {"column count beyond the definition",
     [](auto& f) { testing::put_u16(f, user_tdef(f) * kPageSize + kTdefColumnCountOffset, 200); },
     ErrorCode::Damaged},
    {"row count beyond the page",
     [](auto& f) { testing::put_u16(f, data_page_at(f) + kDataPageRowCountOffset, 3000); },
     ErrorCode::Damaged},
    {"row offset outside the page",
     [](auto& f) { testing::put_u16(f, data_page_at(f) + kDataPageRowOffsetsOffset, 0x0005); },
     ErrorCode::Damaged},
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
    EXPECT_EQ(rows.error().code, damage.code) << damage.what << ": " << rows.error().message;
    EXPECT_EQ(rows.error().message.rfind("test.mdb: ", 0), 0u) << rows.error().message;
  }
}

TEST(ReaderFile, MissingFileAndFolderAreNamed) {
  const auto folder = std::filesystem::path(::testing::TempDir()) / "reader_file_test";
  std::filesystem::create_directories(folder);
  Result<Database> missing = Database::open(folder / "none.mdb", u"");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().code, ErrorCode::FileMissing);
  EXPECT_NE(missing.error().message.find("none.mdb"), std::string::npos);
  Result<Database> directory = Database::open(folder, u"");
  ASSERT_FALSE(directory);
  EXPECT_EQ(directory.error().code, ErrorCode::FileUnreadable);

  const auto file = testing::make_file(kTable, {{u"on", u"disk"}});
  std::ofstream(folder / "good.mdb", std::ios::binary)
      .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  Result<Database> good = Database::open(folder / "good.mdb", u"");
  ASSERT_TRUE(good) << good.error().message;
  EXPECT_EQ(good->label(), (folder / "good.mdb").string());
}

}  // namespace
}  // namespace velkaro::jet
