// SPDX-License-Identifier: GPL-3.0-or-later
// Store::open: table 表1 of the dictionary file read and checked row by row, 字形 and 拼音
// decoded into their column buffers, the notes kept in the file where it stores them whole.

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#ifndef VELKARO_BYTES_ONLY
#include "base/split_work.h"
#endif
#include "dictionary/dictionary_table.h"
#include "jet/values.h"
#include "dictionary/store.h"

namespace velkaro::dictionary {

namespace {

// The fields a scan compares, for every row: decoded at open into contiguous buffers. The other
// fields are only shown, for the rows a lookup finds.
bool is_compared(Field field) noexcept { return field == Field::Glyph || field == Field::Reading; }

// True when `bytes` can be a text kept where it lies: inside `file` (rather than in a copy, as a
// chained memo's joined pieces are), not empty, an even number of bytes. Whether they are plain
// UTF-16LE or compressed text is told by their first bytes, read apart (see below).
bool can_be_kept(std::span<const std::uint8_t> file, jet::ByteView bytes) {
  const std::less_equal<const std::uint8_t*> before;
  const std::uint8_t* begin = bytes.span().data();
  return bytes.size() != 0 && bytes.size() % 2 == 0 && before(file.data(), begin) &&
         before(begin + bytes.size(), file.data() + file.size());
}

Error texts_larger_than_file(const std::string& label) {
  return Error{ErrorCode::Damaged, label +
                                       ": damaged: the texts of table 表1 are larger than the "
                                       "file (rows share their values' storage)"};
}

// The compressed-text marker FF FE read as a UTF-16LE unit.
constexpr char16_t kCompressedMarkerUnit =
    static_cast<char16_t>(jet::kCompressedTextMarker[0] | jet::kCompressedTextMarker[1] << 8);

#ifndef VELKARO_BYTES_ONLY
// A large table is read in parts, each on a thread of its own, of at least this many rows: a
// smaller table is read on the calling thread alone.
constexpr std::size_t kMinRowsPerPart = 25'000;
constexpr std::size_t kMaxParts = 4;
#endif

// Rows [begin, end) of table 表1, read into columns of their own.
struct RowSlice {
  std::size_t begin = 0;
  std::size_t end = 0;
  std::array<Column, kFieldCount> columns;
  std::size_t stored_bytes = 0;  // of all values read
};

// Every value is read here, so that a later read of the store cannot fail: each value's place
// and length is checked, a long value followed to its bytes and its rows claimed in `claims`
// (the long values of the table's other fields, `others`, claimed alone), and a text that is
// not kept in place (compressed, chained, 字形 and 拼音) decoded. Every stored byte has one
// value: stored sizes adding up to more than the file means values that share their storage,
// which only a damaged (or hostile) file has, and which would let the decoded texts outgrow any
// bound.
// Stops, unfinished, once `earlier_failed()` says an earlier part has found damage.
template <class EarlierFailed>
Status read_slice(const DictionaryTable& dictionary, const std::string& label,
                  jet::LongValueClaims& claims,
                  const std::vector<const jet::ColumnDefinition*>& others, RowSlice& part,
                  const EarlierFailed& earlier_failed) {
  const jet::Table& table = dictionary.table;
  const std::span<const std::uint8_t> bytes = table.pages().all().span();
  std::array<const jet::ColumnDefinition*, kFieldCount> fields{};
  for (const Field field : kAllFields) {
    const auto at = static_cast<std::size_t>(field);
    fields[at] = &dictionary.column(field);
    part.columns[at].keep_texts_in(bytes);
  }
  std::vector<std::uint8_t> scratch;
  for (std::size_t row = part.begin; row < part.end; ++row) {
    if (earlier_failed()) return Done{};
    Result<jet::TableRow> values = table.row(row);
    if (!values) return std::move(values).error();
    for (std::size_t field = 0; field < kFieldCount; ++field) {
      Result<std::optional<jet::ByteView>> stored =
          values->bytes(*fields[field], scratch, claims);
      if (!stored) return std::move(stored).error();
      part.stored_bytes += *stored ? (*stored)->size() : 0;
      if (part.stored_bytes > bytes.size()) return texts_larger_than_file(label);
      Column& column = part.columns[field];
      if (*stored && !is_compared(kAllFields[field]) && can_be_kept(bytes, **stored)) {
        column.append_kept((*stored)->span());
        continue;
      }
      Status appended = column.append_written(
          [&](std::u16string& out) { return values->append_text(*fields[field], *stored, out); });
      if (!appended) return std::move(appended).error();
    }
    for (const jet::ColumnDefinition* other : others) {
      if (Status claimed = values->claim(*other, claims); !claimed) return claimed;
    }
  }
  // Kept texts that are compressed, decoded now. Their first bytes, spread over the whole file,
  // are read in a pass of their own, where many reads are in flight at once, rather than one by
  // one behind each row's checks.
  for (std::size_t field = 0; field < kFieldCount; ++field) {
    Column& column = part.columns[field];
    for (std::size_t row = 0; row < part.end - part.begin; ++row) {
      if (!column.is_kept(row) || column.at(row).unit(0) != kCompressedMarkerUnit) continue;
      if (earlier_failed()) return Done{};
      Result<jet::TableRow> values = table.row(part.begin + row);
      if (!values) return std::move(values).error();
      Status decoded = column.replace_written(
          row, [&](std::u16string& out) { return values->append_text(*fields[field], out); });
      if (!decoded) return std::move(decoded).error();
    }
  }
  return Done{};
}

// Every row of `dictionary` (a table whose long values are checked by its reader) read into a
// store, in `piece_count` parts that `run(piece_count, work)` runs and gives the first error of,
// in part order; work(i, earlier_failed) reads part i. Messages name the file `label`.
template <class RunPieces>
Result<Store> read_store(const DictionaryTable& dictionary, const std::string& label,
                         std::size_t piece_count, const RunPieces& run) {
  const std::size_t rows = dictionary.table.row_count();
  std::vector<const jet::ColumnDefinition*> others;  // long-value columns that are no field
  for (const jet::ColumnDefinition& column : dictionary.table.columns()) {
    const auto at = static_cast<std::size_t>(&column - dictionary.table.columns().data());
    if (column.is_long_value() &&
        std::find(dictionary.columns.begin(), dictionary.columns.end(), at) ==
            dictionary.columns.end()) {
      others.push_back(&column);
    }
  }
  jet::LongValueClaims claims(dictionary.table.pages());
  std::vector<RowSlice> parts(piece_count);
  for (std::size_t i = 0; i < piece_count; ++i) {
    parts[i].begin = rows * i / piece_count;
    parts[i].end = rows * (i + 1) / piece_count;
    for (Column& column : parts[i].columns) column.reserve(parts[i].end - parts[i].begin, 0);
  }
  // The first damage in table order, as one thread would have found it: the parts claim into
  // one set, so a memo that two rows share may be found at the earlier of them; the table is
  // read once more in one part.
  Status read = run(piece_count, [&](std::size_t i, const auto& earlier_failed) {
    return read_slice(dictionary, label, claims, others, parts[i], earlier_failed);
  });
  if (!read && piece_count > 1) return read_store(dictionary, label, 1, run);
  if (!read) return std::move(read).error();
  std::size_t stored_bytes = 0;
  for (const RowSlice& part : parts) stored_bytes += part.stored_bytes;
  if (stored_bytes > dictionary.table.pages().size()) return texts_larger_than_file(label);

  std::array<Column, kFieldCount> columns = std::move(parts[0].columns);
  for (std::size_t field = 0; piece_count > 1 && field < kFieldCount; ++field) {
    columns[field].reserve(rows, 0);
    for (std::size_t i = 1; i < piece_count; ++i) {
      columns[field].append(std::move(parts[i].columns[field]));
    }
  }
  return Store(std::move(columns), dictionary.table.shared_pages());
}

}  // namespace

#ifndef VELKARO_BYTES_ONLY
Result<Store> Store::open(const std::filesystem::path& program_folder,
                          std::u16string_view password) {
  return open_file(dictionary_path(program_folder), password);
}

Result<Store> Store::open_file(const std::filesystem::path& file, std::u16string_view password) {
  Result<DictionaryTable> dictionary =
      open_dictionary_table(file, password, jet::LongValueCheck::ByReader);
  if (!dictionary) return std::move(dictionary).error();
  const std::size_t parts =
      velkaro::piece_count(dictionary->table.row_count(), kMinRowsPerPart, kMaxParts);
  return read_store(*dictionary, file.string(), parts, [](std::size_t count, const auto& work) {
    return run_pieces(count, [&](std::size_t i, const PiecesProgress& progress) {
      return work(i, [&] { return progress.earlier_failed(i); });
    });
  });
}
#endif

Result<Store> Store::open_bytes(jet::FileCopy bytes, std::u16string_view password,
                                const std::string& label) {
  Result<DictionaryTable> dictionary =
      open_dictionary_table(jet::Database::open_bytes(std::move(bytes), password, label),
                            jet::LongValueCheck::ByReader);
  if (!dictionary) return std::move(dictionary).error();
  return read_store(*dictionary, label, 1,
                    [](std::size_t, const auto& work) { return work(0, [] { return false; }); });
}

}  // namespace velkaro::dictionary
