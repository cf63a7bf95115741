// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The constants of the Jet 4 file format in one place: page layout, header, table definitions,
// column entries, data pages, usage maps, text and long values. Offsets are in bytes from the
// start of the page, definition, entry or row they belong to; all integers are little-endian.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace velkaro::jet {

// ---- pages ------------------------------------------------------------------------------------
inline constexpr std::size_t kPageSize = 4096;
inline constexpr std::uint32_t kMaxPageCount = 0x8000'0000u / kPageSize;  // a 2 GiB file

inline constexpr std::uint8_t kPageTypeHeader = 0x00;
inline constexpr std::uint8_t kPageTypeData = 0x01;  // also long-value and usage-map rows
inline constexpr std::uint8_t kPageTypeTableDefinition = 0x02;
inline constexpr std::uint8_t kPageTypeIndexNode = 0x03;
inline constexpr std::uint8_t kPageTypeIndexLeaf = 0x04;
inline constexpr std::uint8_t kPageTypeUsageBitmap = 0x05;
inline constexpr std::uint8_t kPageMarker = 0x01;  // the second byte of every page

inline constexpr std::size_t kPageFreeSpaceOffset = 2;  // data and definition pages

inline constexpr std::uint32_t kHeaderPage = 0;
inline constexpr std::uint32_t kGlobalUsageMapPage = 1;
inline constexpr std::uint32_t kCatalogDefinitionPage = 2;  // MSysObjects

// ---- the catalog (MSysObjects) ---------------------------------------------------------------
inline constexpr std::u16string_view kCatalogName = u"MSysObjects";
inline constexpr std::uint16_t kCatalogTypeTable = 1;  // its Type column
inline constexpr std::uint16_t kCatalogTypeContainer = 3;
inline constexpr std::uint32_t kCatalogFlagSystem = 0x8000'0000;  // its Flags column
inline constexpr std::uint32_t kCatalogFlagSystemOther = 0x0000'0002;  // also a system object

// ---- header page ------------------------------------------------------------------------------
inline constexpr std::size_t kHeaderEngineNameOffset = 0x04;
inline constexpr std::size_t kHeaderEngineNameSize = 16;
inline constexpr std::size_t kHeaderVersionOffset = 0x14;
inline constexpr std::uint8_t kVersionJet3 = 0x00;
inline constexpr std::uint8_t kVersionJet4 = 0x01;  // higher values are ACE (Access 2007 on)
inline constexpr std::uint8_t kVersionLastAce = 0x06;  // Access 2019

// The region XORed with the RC4 stream of kHeaderMaskKey.
inline constexpr std::size_t kHeaderMaskedOffset = 0x18;
inline constexpr std::size_t kHeaderMaskedSize = 128;
inline constexpr std::array<std::uint8_t, 4> kHeaderMaskKey = {0xC7, 0xDA, 0x39, 0x6B};

inline constexpr std::size_t kHeaderCodePageOffset = 0x3C;
inline constexpr std::size_t kHeaderDatabaseKeyOffset = 0x3E;  // 0 = pages not encoded
inline constexpr std::size_t kHeaderPasswordOffset = 0x42;
inline constexpr std::size_t kHeaderPasswordSize = 40;  // 20 UTF-16 code units
inline constexpr std::size_t kHeaderSortOrderOffset = 0x6E;
inline constexpr std::size_t kHeaderCreationDateOffset = 0x72;

// The days Access can hold, counted from 1899-12-30: 100-01-01 to 9999-12-31.
inline constexpr double kFirstDay = -657434;
inline constexpr double kLastDay = 2958465;

inline constexpr std::uint16_t kDefaultCodePage = 1252;
inline constexpr std::uint16_t kSortOrderGeneral = 0x0409;

// ---- table definition (TDEF) ------------------------------------------------------------------
inline constexpr std::size_t kPageHeaderSize = 8;      // a TDEF page's header
inline constexpr std::size_t kTdefNextPageOffset = 4;  // next page of a long definition
inline constexpr std::size_t kTdefLengthOffset = 8;
inline constexpr std::size_t kTdefUnknownConstantOffset = 12;
inline constexpr std::uint32_t kTdefUnknownConstant = 1625;
inline constexpr std::size_t kTdefRowCountOffset = 16;
inline constexpr std::size_t kTdefAutoNumberOffset = 20;
inline constexpr std::size_t kTdefAutoNumberFlagOffset = 24;
inline constexpr std::size_t kTdefTableTypeOffset = 40;
inline constexpr std::size_t kTdefMaxColumnsOffset = 41;
inline constexpr std::size_t kTdefVariableColumnsOffset = 43;
inline constexpr std::size_t kTdefColumnCountOffset = 45;
inline constexpr std::size_t kTdefIndexCountOffset = 47;
inline constexpr std::size_t kTdefRealIndexCountOffset = 51;
inline constexpr std::size_t kTdefOwnedMapOffset = 55;  // pg_row of the owned-pages map
inline constexpr std::size_t kTdefFreeMapOffset = 59;   // pg_row of the free-space map
inline constexpr std::size_t kTdefColumnsOffset = 63;   // then 12 bytes per real index
inline constexpr std::size_t kTdefRealIndexEntrySize = 12;
// After the column names: a block for each real index, one for each index, the index names,
// then the long-value usage maps, ended by kTdefListEnd.
inline constexpr std::size_t kTdefRealIndexBlockSize = 52;
inline constexpr std::size_t kTdefIndexBlockSize = 28;
inline constexpr std::size_t kTdefLongValueMapEntrySize = 10;  // column, owned map, free map
inline constexpr std::uint16_t kTdefListEnd = 0xFFFF;

inline constexpr std::size_t kMaxColumns = 255;  // in one table

inline constexpr std::uint8_t kTableTypeUser = 0x4E;    // 'N'
inline constexpr std::uint8_t kTableTypeSystem = 0x53;  // 'S'

// ---- column entry -----------------------------------------------------------------------------
inline constexpr std::size_t kColumnEntrySize = 25;
inline constexpr std::size_t kColumnTypeOffset = 0;
inline constexpr std::size_t kColumnUnknownConstantOffset = 1;
inline constexpr std::size_t kColumnNumberOffset = 5;
inline constexpr std::size_t kColumnVariableIndexOffset = 7;
inline constexpr std::size_t kColumnNumberAgainOffset = 9;
inline constexpr std::size_t kColumnSortOrderOffset = 11;
inline constexpr std::size_t kColumnFlagsOffset = 15;
inline constexpr std::size_t kColumnExtraFlagsOffset = 16;
inline constexpr std::size_t kColumnFixedOffsetOffset = 21;
inline constexpr std::size_t kColumnLengthOffset = 23;

inline constexpr std::uint8_t kColumnFlagFixed = 0x01;
inline constexpr std::uint8_t kColumnFlagNullable = 0x02;
inline constexpr std::uint8_t kColumnFlagAutoNumber = 0x04;
inline constexpr std::uint8_t kColumnExtraFlagCompressed = 0x01;  // compressed text allowed

inline constexpr std::uint8_t kColumnTypeBoolean = 0x01;
inline constexpr std::uint8_t kColumnTypeByte = 0x02;
inline constexpr std::uint8_t kColumnTypeInteger = 0x03;
inline constexpr std::uint8_t kColumnTypeLong = 0x04;
inline constexpr std::uint8_t kColumnTypeCurrency = 0x05;
inline constexpr std::uint8_t kColumnTypeSingle = 0x06;
inline constexpr std::uint8_t kColumnTypeDouble = 0x07;
inline constexpr std::uint8_t kColumnTypeDateTime = 0x08;
inline constexpr std::uint8_t kColumnTypeBinary = 0x09;
inline constexpr std::uint8_t kColumnTypeText = 0x0A;
inline constexpr std::uint16_t kTextColumnLength = 510;  // bytes: a TEXT of 255 characters
inline constexpr std::uint8_t kColumnTypeOle = 0x0B;
inline constexpr std::uint8_t kColumnTypeMemo = 0x0C;
inline constexpr std::uint8_t kColumnTypeGuid = 0x0F;
inline constexpr std::uint8_t kColumnTypeNumeric = 0x10;

// ---- data pages -------------------------------------------------------------------------------
inline constexpr std::size_t kDataPageOwnerOffset = 4;  // TDEF page, or "LVAL"
inline constexpr std::size_t kDataPageRowCountOffset = 12;
inline constexpr std::size_t kDataPageRowOffsetsOffset = 14;
inline constexpr std::uint32_t kLongValuePageOwner = 0x4C41564C;  // the bytes 'L' 'V' 'A' 'L'

inline constexpr std::uint16_t kRowOffsetMask = 0x1FFF;
inline constexpr std::uint16_t kRowFlagDeleted = 0x8000;   // deleted, or an overflow body
inline constexpr std::uint16_t kRowFlagOverflow = 0x4000;  // alone: a stub pointing at the row

inline constexpr std::size_t kMaxRowsPerPage = 255;  // pg_row row numbers are one byte
inline constexpr std::size_t kMaxRowSize = 4060;
inline constexpr std::size_t kRowDataOffset = 2;  // after the row's 2-byte column count

// ---- usage maps -------------------------------------------------------------------------------
inline constexpr std::uint8_t kUsageMapInline = 0x00;
inline constexpr std::uint8_t kUsageMapReference = 0x01;
inline constexpr std::size_t kUsageMapStartOffset = 1;   // inline: first page covered
inline constexpr std::size_t kUsageMapBitmapOffset = 5;  // inline: the bitmap
inline constexpr std::size_t kUsageMapBitmapSize = 64;
inline constexpr std::size_t kUsageMapRowSize = kUsageMapBitmapOffset + kUsageMapBitmapSize;
inline constexpr std::size_t kReferenceMapSlots = (kUsageMapRowSize - 1) / 4;
inline constexpr std::size_t kBitmapPageDataOffset = 4;
inline constexpr std::size_t kBitmapPagePages = (kPageSize - kBitmapPageDataOffset) * 8;

// ---- text -------------------------------------------------------------------------------------
inline constexpr std::array<std::uint8_t, 2> kCompressedTextMarker = {0xFF, 0xFE};
inline constexpr char16_t kByteOrderMark = 0xFEFF;         // its UTF-16LE bytes equal the marker
inline constexpr std::size_t kMinCompressedLength = 3;     // characters
inline constexpr std::size_t kMaxCompressedLength = 1024;  // characters

// ---- long values (MEMO, OLE) ------------------------------------------------------------------
inline constexpr std::size_t kMemoHeaderSize = 12;
inline constexpr std::size_t kMemoKindOffset = 3;
inline constexpr std::size_t kMemoPointerOffset = 4;
inline constexpr std::uint8_t kMemoInline = 0x80;
inline constexpr std::uint8_t kMemoSingleRow = 0x40;
inline constexpr std::uint8_t kMemoChained = 0x00;
inline constexpr std::size_t kMaxLongValueLength = 0xFF'FFFF;  // a 3-byte length
inline constexpr std::size_t kMaxInlineMemoLength = 64;
inline constexpr std::size_t kMaxSingleLongValueLength = 4076;
inline constexpr std::size_t kChainedPieceLength = 4072;  // after the 4-byte next pointer

}  // namespace velkaro::jet
