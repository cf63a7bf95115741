// SPDX-License-Identifier: GPL-3.0-or-later
#include "texttable/workbook_writer.h"

#include <unistd.h>
#include <xlsxwriter.h>
#include <zip.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>
#include <system_error>
#include <utility>
#include <vector>

#include "base/markup.h"
#include "base/regular_file.h"
#include "base/replacing_file.h"
#include "base/utf8.h"

namespace velkaro::texttable {

namespace {

Status write_whole_file(const std::filesystem::path& target, std::string_view bytes) {
  Result<ReplacingFile> file = ReplacingFile::create(target);
  if (!file) return std::move(file).error();
  if (Status written = file->write_at(
          0, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
      !written) {
    return written;
  }
  return file->commit();
}

Error write_failed(const std::filesystem::path& target, const std::string& reason) {
  return Error{ErrorCode::WriteFailed, target.string() + ": " + reason};
}

// A text as the paragraphs of an ods cell: a line a paragraph; a tab, and spaces that XML's
// white-space rules of OpenDocument would fold (a run of them, or one at a line's start or end),
// as elements.
void append_ods_paragraphs(std::string& out, std::u16string_view text) {
  const std::string utf8 = to_utf8(text);
  out += "<text:p>";
  const std::size_t size = utf8.size();
  for (std::size_t i = 0; i < size;) {
    const char c = utf8[i];
    if (c == '\n') {
      ++i;
      out += "</text:p><text:p>";
    } else if (c == '\r') {
      ++i;
      out += "&#13;";  // a reference, which XML's reading of line ends leaves alone
    } else if (c == '\t') {
      out += "<text:tab/>";
      ++i;
    } else if (c == ' ') {
      std::size_t end = i;
      while (end < size && utf8[end] == ' ') ++end;
      const bool at_line_edge = i == 0 || utf8[i - 1] == '\n' || utf8[i - 1] == '\r' ||
                                utf8[i - 1] == '\t' || end == size || utf8[end] == '\n' ||
                                utf8[end] == '\r' || utf8[end] == '\t';
      std::size_t coded = end - i;
      if (!at_line_edge) {
        out += ' ';
        --coded;
      }
      if (coded == 1) out += "<text:s/>";
      if (coded > 1) out += "<text:s text:c=\"" + std::to_string(coded) + "\"/>";
      i = end;
    } else {
      std::size_t end = i;
      while (end < size && utf8[end] != '\r' && utf8[end] != '\n' && utf8[end] != '\t' &&
             utf8[end] != ' ') {
        ++end;
      }
      append_escaped_markup(out, std::string_view(utf8).substr(i, end - i));
      i = end;
    }
  }
  out += "</text:p>";
}

constexpr std::string_view kOdsMimeType = "application/vnd.oasis.opendocument.spreadsheet";

constexpr std::string_view kOdsManifest =
    R"(<?xml version="1.0" encoding="UTF-8"?>
<manifest:manifest xmlns:manifest="urn:oasis:names:tc:opendocument:xmlns:manifest:1.0" manifest:version="1.2">
 <manifest:file-entry manifest:full-path="/" manifest:version="1.2" manifest:media-type="application/vnd.oasis.opendocument.spreadsheet"/>
 <manifest:file-entry manifest:full-path="content.xml" manifest:media-type="text/xml"/>
</manifest:manifest>
)";

// A text-cell style (its data style is text, so what is typed stays text), a bold one for the
// header, and the columns' width.
constexpr std::string_view kOdsContentStart =
    R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document-content xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" xmlns:number="urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0" office:version="1.2"><office:automatic-styles><number:text-style style:name="N100"><number:text-content/></number:text-style><style:style style:name="ce1" style:family="table-cell" style:data-style-name="N100"/><style:style style:name="ce2" style:family="table-cell" style:data-style-name="N100"><style:text-properties fo:font-weight="bold"/></style:style><style:style style:name="co1" style:family="table-column"><style:table-column-properties style:column-width="5cm"/></style:style></office:automatic-styles><office:body><office:spreadsheet>)";

// The zip archive of an ods, made in memory: the mimetype first and stored, as OpenDocument
// requires, so that the file's type shows at a fixed offset.
Result<std::string> ods_archive(const std::string& content) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* memory = zip_source_buffer_create(nullptr, 0, 0, &error);
  const auto failed = [&error](const char* what) {
    std::string reason = std::string(what) + ": " + zip_error_strerror(&error);
    zip_error_fini(&error);
    return Error{ErrorCode::WriteFailed, reason};
  };
  if (memory == nullptr) return failed("cannot make the archive");
  zip_t* archive = zip_open_from_source(memory, ZIP_TRUNCATE, &error);
  if (archive == nullptr) {
    zip_source_free(memory);
    return failed("cannot make the archive");
  }
  zip_source_keep(memory);
  const std::pair<const char*, std::string_view> members[] = {
      {"mimetype", kOdsMimeType}, {"META-INF/manifest.xml", kOdsManifest}, {"content.xml", content}};
  for (const auto& [name, bytes] : members) {
    zip_source_t* source = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
    const zip_int64_t index =
        source == nullptr ? -1 : zip_file_add(archive, name, source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
      if (source != nullptr) zip_source_free(source);
      zip_error_set(&error, zip_error_code_zip(zip_get_error(archive)), 0);
      zip_discard(archive);
      zip_source_free(memory);
      return failed("cannot add to the archive");
    }
    // The mimetype stored; the rest deflated at the fastest level, which for Chinese text
    // makes the file hardly larger and the writing several times faster.
    zip_set_file_compression(archive, static_cast<zip_uint64_t>(index),
                             std::string_view(name) == "mimetype" ? ZIP_CM_STORE : ZIP_CM_DEFLATE,
                             std::string_view(name) == "mimetype" ? 0 : 1);
  }
  if (zip_close(archive) != 0) {
    zip_error_set(&error, zip_error_code_zip(zip_get_error(archive)), 0);
    zip_discard(archive);
    zip_source_free(memory);
    return failed("cannot make the archive");
  }
  std::string bytes;
  zip_stat_t stat;
  if (zip_source_open(memory) != 0 || zip_source_stat(memory, &stat) != 0) {
    zip_source_free(memory);
    return failed("cannot read the archive made");
  }
  bytes.resize(static_cast<std::size_t>(stat.size));
  const zip_int64_t read = zip_source_read(memory, bytes.data(), bytes.size());
  zip_source_close(memory);
  zip_source_free(memory);
  if (read < 0 || static_cast<std::size_t>(read) != bytes.size()) {
    return failed("cannot read the archive made");
  }
  return bytes;
}

// Excel reads _xHHHH_ in a text as the character U+HHHH: such a text written as it is comes back
// changed, so its leading _ is written _x005F_, as Excel writes it.
std::string xlsx_text(std::u16string_view text) {
  std::string utf8 = to_utf8(text);
  const auto is_hex = [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
  };
  std::string out;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    if (utf8[i] == '_' && i + 6 < utf8.size() && (utf8[i + 1] == 'x' || utf8[i + 1] == 'X') &&
        is_hex(utf8[i + 2]) && is_hex(utf8[i + 3]) && is_hex(utf8[i + 4]) &&
        is_hex(utf8[i + 5]) && utf8[i + 6] == '_') {
      out += "_x005F_";
    } else {
      out += utf8[i];
    }
  }
  return out;
}

}  // namespace

Status check_workbook_text(WorkbookFormat format, std::u16string_view text) {
  if (format == WorkbookFormat::Xlsx && text.size() > kXlsxCellUnits) {
    return Error{ErrorCode::InvalidInput,
                 std::to_string(text.size()) + " UTF-16 code units, more than the " +
                     std::to_string(kXlsxCellUnits) +
                     " an xlsx cell holds (a spreadsheet would cut the rest): export as ods, "
                     "whose cells hold the whole text"};
  }
  if (const std::optional<char16_t> lone = lone_surrogate(text)) {
    return Error{ErrorCode::InvalidInput,
                 "holds a lone surrogate " + code_unit_name(*lone) + ", which a workbook cannot "
                 "carry"};
  }
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    if ((unit < 0x20 && unit != u'\t' && unit != u'\n' && unit != u'\r') || unit == 0xFFFE ||
        unit == 0xFFFF) {
      return Error{ErrorCode::InvalidInput,
                   code_unit_name(unit) + " at character " +
                       std::to_string(characters_before(text, i) + 1) +
                       ", which a workbook (XML) cannot carry"};
    }
  }
  return Done{};
}

class WorkbookWriter::Sheet {
 public:
  virtual ~Sheet() = default;
  virtual void cell(std::size_t column, std::u16string_view text) = 0;
  virtual void end_row() = 0;
  virtual Status write(const std::filesystem::path& target) = 0;
};

namespace {

class OdsSheet final : public WorkbookWriter::Sheet {
 public:
  OdsSheet(std::u16string_view sheet, const std::vector<std::u16string>& columns) {
    content_ = kOdsContentStart;
    content_ += "<table:table table:name=\"";
    append_escaped_markup(content_, to_utf8(sheet));
    content_ += "\"><table:table-column table:style-name=\"co1\" table:number-columns-repeated=\"";
    content_ += std::to_string(std::max<std::size_t>(columns.size(), 1));
    content_ += "\" table:default-cell-style-name=\"ce1\"/><table:table-row>";
    for (const std::u16string& name : columns) {
      content_ += "<table:table-cell table:style-name=\"ce2\" office:value-type=\"string\">";
      append_ods_paragraphs(content_, name);
      content_ += "</table:table-cell>";
    }
    content_ += "</table:table-row>";
  }

  void cell(std::size_t column, std::u16string_view text) override {
    if (!row_open_) content_ += "<table:table-row>";
    row_open_ = true;
    for (; cells_ < column; ++cells_) content_ += "<table:table-cell/>";
    ++cells_;
    if (text.empty()) {
      content_ += "<table:table-cell/>";
      return;
    }
    content_ += "<table:table-cell office:value-type=\"string\">";
    append_ods_paragraphs(content_, text);
    content_ += "</table:table-cell>";
  }

  void end_row() override {
    if (!row_open_) content_ += "<table:table-row>";
    if (cells_ == 0) content_ += "<table:table-cell/>";
    content_ += "</table:table-row>";
    row_open_ = false;
    cells_ = 0;
  }

  Status write(const std::filesystem::path& target) override {
    content_ += "</table:table></office:spreadsheet></office:body></office:document-content>";
    Result<std::string> archive = ods_archive(content_);
    if (!archive) return write_failed(target, archive.error().message);
    return write_whole_file(target, *archive);
  }

 private:
  std::string content_;
  bool row_open_ = false;
  std::size_t cells_ = 0;  // cells of the open row
};

class XlsxSheet final : public WorkbookWriter::Sheet {
 public:
  XlsxSheet(std::u16string_view sheet, const std::vector<std::u16string>& columns)
      : sheet_(to_utf8(sheet.substr(0, 31))) {
    for (const std::u16string& name : columns) header_.push_back(xlsx_text(name));
  }

  void cell(std::size_t column, std::u16string_view text) override {
    if (!text.empty()) cells_.push_back({row_, column, xlsx_text(text)});
  }
  void end_row() override { ++row_; }

  Status write(const std::filesystem::path& target) override {
    // libxlsxwriter writes to a file name: a scratch file, copied to the target once whole.
    std::error_code no_folder;
    const std::filesystem::path folder = std::filesystem::temp_directory_path(no_folder);
    if (no_folder) {
      return write_failed(target, "no folder for a scratch file: " + no_folder.message());
    }
    std::string scratch = (folder / "velkaro-xlsx-XXXXXX").string();
    const int descriptor = ::mkstemp(scratch.data());
    if (descriptor < 0) {
      return write_failed(target, "cannot make a scratch file in " + folder.string() + ": " +
                                      std::strerror(errno));
    }
    ::close(descriptor);
    const struct Removal {
      const std::string& path;
      ~Removal() { ::unlink(path.c_str()); }
    } removal{scratch};
    if (Status made = make(scratch); !made) return write_failed(target, made.error().message);
    const Result<std::vector<std::uint8_t>> bytes = read_regular_file(scratch);
    if (!bytes) {
      return write_failed(target, "cannot read the scratch file back: " + bytes.error().message);
    }
    return write_whole_file(
        target, std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
  }

 private:
  struct Cell {
    std::size_t row;  // from 0, the header not counted
    std::size_t column;
    std::string text;  // UTF-8, _x escapes written
  };

  Status make(const std::string& path) {
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;  // rows go to disk as they are written
    lxw_workbook* workbook = workbook_new_opt(path.c_str(), &options);
    if (workbook == nullptr) return Error{ErrorCode::WriteFailed, "libxlsxwriter cannot start"};
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, sheet_.c_str());
    if (sheet == nullptr) sheet = workbook_add_worksheet(workbook, nullptr);
    lxw_format* text = workbook_add_format(workbook);
    format_set_num_format(text, "@");
    lxw_format* header = workbook_add_format(workbook);
    format_set_num_format(header, "@");
    format_set_bold(header);
    lxw_error status = LXW_NO_ERROR;
    const auto keep = [&status](lxw_error result) {
      if (status == LXW_NO_ERROR) status = result;
    };
    if (!header_.empty()) {
      keep(worksheet_set_column(sheet, 0, static_cast<lxw_col_t>(header_.size() - 1), 24, text));
    }
    worksheet_freeze_panes(sheet, 1, 0);
    for (std::size_t c = 0; c < header_.size(); ++c) {
      keep(worksheet_write_string(sheet, 0, static_cast<lxw_col_t>(c), header_[c].c_str(),
                                  header));
    }
    for (const Cell& cell : cells_) {
      keep(worksheet_write_string(sheet, static_cast<lxw_row_t>(cell.row + 1),
                                  static_cast<lxw_col_t>(cell.column), cell.text.c_str(), text));
    }
    const lxw_error closed = workbook_close(workbook);
    keep(closed);
    if (status != LXW_NO_ERROR) {
      return Error{ErrorCode::WriteFailed, std::string("libxlsxwriter: ") + lxw_strerror(status)};
    }
    return Done{};
  }

  std::string sheet_;
  std::vector<std::string> header_;
  std::vector<Cell> cells_;
  std::size_t row_ = 0;
};

}  // namespace

WorkbookWriter::WorkbookWriter(WorkbookFormat format, std::u16string_view sheet,
                               const std::vector<std::u16string>& columns) {
  if (format == WorkbookFormat::Ods) {
    sheet_ = std::make_unique<OdsSheet>(sheet, columns);
  } else {
    sheet_ = std::make_unique<XlsxSheet>(sheet, columns);
  }
  format_ = format;
}

WorkbookWriter::WorkbookWriter(WorkbookWriter&&) noexcept = default;
WorkbookWriter& WorkbookWriter::operator=(WorkbookWriter&&) noexcept = default;
WorkbookWriter::~WorkbookWriter() = default;

Status WorkbookWriter::cell(std::size_t column, std::u16string_view text) {
  if (Status holds = check_workbook_text(format_, text); !holds) return holds;
  sheet_->cell(column, text);
  return Done{};
}

void WorkbookWriter::end_row() { sheet_->end_row(); }

Status WorkbookWriter::write(const std::filesystem::path& target) { return sheet_->write(target); }

}  // namespace velkaro::texttable
