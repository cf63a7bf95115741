// SPDX-License-Identifier: GPL-3.0-or-later
#include "texttable/workbook_reader.h"

#include <expat.h>
#include <zip.h>

#include <algorithm>
#include <charconv>
#include <map>
#include <memory>
#include <optional>
#include <utility>

#include "base/utf8.h"

namespace velkaro::texttable {

namespace {

// Beyond the largest sheet a spreadsheet makes (1,048,576 rows of 16,384 columns): a repeat
// count past them is a damaged or hostile file, not cells.
constexpr std::size_t kMostRows = 1 << 20;
constexpr std::size_t kMostColumns = 1 << 14;
// More cells with something in them than a dictionary's table of millions of rows has: a file
// that repeats a row or a cell past it is refused rather than spread out in memory.
constexpr std::size_t kMostCells = 1 << 25;

// Names as expat gives them with namespaces: the namespace, a space, the local name.
#define ODF_NAMESPACE "urn:oasis:names:tc:opendocument:xmlns:"
constexpr std::string_view kOdsTable = ODF_NAMESPACE "table:1.0 table";
constexpr std::string_view kOdsRow = ODF_NAMESPACE "table:1.0 table-row";
constexpr std::string_view kOdsCell = ODF_NAMESPACE "table:1.0 table-cell";
constexpr std::string_view kOdsCoveredCell = ODF_NAMESPACE "table:1.0 covered-table-cell";
constexpr std::string_view kOdsTableName = ODF_NAMESPACE "table:1.0 name";
constexpr std::string_view kOdsRowsRepeated = ODF_NAMESPACE "table:1.0 number-rows-repeated";
constexpr std::string_view kOdsColumnsRepeated = ODF_NAMESPACE "table:1.0 number-columns-repeated";
constexpr std::string_view kOdsFormula = ODF_NAMESPACE "table:1.0 formula";
constexpr std::string_view kOdsValueType = ODF_NAMESPACE "office:1.0 value-type";
constexpr std::string_view kOdsAnnotation = ODF_NAMESPACE "office:1.0 annotation";
constexpr std::string_view kOdsParagraph = ODF_NAMESPACE "text:1.0 p";
constexpr std::string_view kOdsSpaces = ODF_NAMESPACE "text:1.0 s";
constexpr std::string_view kOdsSpaceCount = ODF_NAMESPACE "text:1.0 c";
constexpr std::string_view kOdsTab = ODF_NAMESPACE "text:1.0 tab";
constexpr std::string_view kOdsLineBreak = ODF_NAMESPACE "text:1.0 line-break";
#undef ODF_NAMESPACE
#define XLSX_MAIN "http://schemas.openxmlformats.org/spreadsheetml/2006/main "
constexpr std::string_view kXlsxSheet = XLSX_MAIN "sheet";
constexpr std::string_view kXlsxRow = XLSX_MAIN "row";
constexpr std::string_view kXlsxCell = XLSX_MAIN "c";
constexpr std::string_view kXlsxValue = XLSX_MAIN "v";
constexpr std::string_view kXlsxFormula = XLSX_MAIN "f";
constexpr std::string_view kXlsxText = XLSX_MAIN "t";
constexpr std::string_view kXlsxPhonetic = XLSX_MAIN "rPh";
constexpr std::string_view kXlsxString = XLSX_MAIN "si";
constexpr std::string_view kXlsxNumberFormat = XLSX_MAIN "numFmt";
constexpr std::string_view kXlsxCellFormats = XLSX_MAIN "cellXfs";
constexpr std::string_view kXlsxCellFormat = XLSX_MAIN "xf";
#undef XLSX_MAIN
constexpr std::string_view kXlsxRelationshipId =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships id";
constexpr std::string_view kRelationship =
    "http://schemas.openxmlformats.org/package/2006/relationships Relationship";

Error too_many_cells() {
  return Error{ErrorCode::InvalidInput, "the worksheet holds more than " +
                                            std::to_string(kMostCells) +
                                            " cells with something in them, more than any "
                                            "dictionary: it is not read"};
}

Error damaged(std::string_view what) {
  return Error{ErrorCode::InvalidInput, "a damaged workbook: " + std::string(what)};
}

std::optional<std::string_view> attribute(const XML_Char** attributes, std::string_view name) {
  for (const XML_Char** a = attributes; *a != nullptr; a += 2) {
    if (name == a[0]) return std::string_view(a[1]);
  }
  return std::nullopt;
}

std::size_t count_attribute(const XML_Char** attributes, std::string_view name,
                            std::size_t fallback) {
  const std::optional<std::string_view> text = attribute(attributes, name);
  std::size_t value = fallback;
  if (text) std::from_chars(text->data(), text->data() + text->size(), value);
  return value;
}

// The events of a stream of XML, given to a handler.
class XmlHandler {
 public:
  virtual ~XmlHandler() = default;
  virtual void start(std::string_view name, const XML_Char** attributes) = 0;
  virtual void end(std::string_view name) = 0;
  virtual void text(std::string_view text) = 0;
  // A fault the handler found, which stops the parse.
  std::optional<Error> fault;
};

class Archive {
 public:
  static Result<Archive> open(std::string_view bytes) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    zip_t* archive = source == nullptr ? nullptr : zip_open_from_source(source, ZIP_RDONLY, &error);
    if (archive == nullptr) {
      if (source != nullptr) zip_source_free(source);
      std::string reason = zip_error_strerror(&error);
      zip_error_fini(&error);
      return Error{ErrorCode::InvalidInput, "not a readable zip archive (" + reason + ")"};
    }
    return Archive(archive);
  }

  bool has(const char* name) const { return zip_name_locate(archive_.get(), name, 0) >= 0; }

  // Streams member `name` through expat to `handler`.
  Status parse(const std::string& name, XmlHandler& handler) const {
    zip_file_t* member = zip_fopen(archive_.get(), name.c_str(), 0);
    if (member == nullptr) return damaged("it lacks " + name);
    const std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> closing(member, zip_fclose);
    const std::unique_ptr<XML_ParserStruct, void (*)(XML_Parser)> parser(
        XML_ParserCreateNS("UTF-8", ' '), XML_ParserFree);
    XML_SetUserData(parser.get(), &handler);
    XML_SetElementHandler(
        parser.get(),
        [](void* data, const XML_Char* element, const XML_Char** attributes) {
          auto* events = static_cast<XmlHandler*>(data);
          if (!events->fault) events->start(element, attributes);
        },
        [](void* data, const XML_Char* element) {
          auto* events = static_cast<XmlHandler*>(data);
          if (!events->fault) events->end(element);
        });
    XML_SetCharacterDataHandler(parser.get(), [](void* data, const XML_Char* text, int length) {
      auto* events = static_cast<XmlHandler*>(data);
      if (!events->fault) events->text(std::string_view(text, static_cast<std::size_t>(length)));
    });
    char piece[1 << 16];
    for (;;) {
      const zip_int64_t got = zip_fread(member, piece, sizeof piece);
      if (got < 0) return damaged(name + ": " + zip_error_strerror(zip_file_get_error(member)));
      if (XML_Parse(parser.get(), piece, static_cast<int>(got), got == 0) != XML_STATUS_OK) {
        return damaged(name + ": line " +
                       std::to_string(XML_GetCurrentLineNumber(parser.get())) + ": " +
                       XML_ErrorString(XML_GetErrorCode(parser.get())));
      }
      if (handler.fault) return *handler.fault;
      if (got == 0) return Done{};
    }
  }

  Result<std::string> member_text(const char* name) const {
    zip_file_t* member = zip_fopen(archive_.get(), name, 0);
    if (member == nullptr) return damaged(std::string("it lacks ") + name);
    std::string text;
    char piece[4096];
    zip_int64_t got;
    while ((got = zip_fread(member, piece, sizeof piece)) > 0 && text.size() < 4096) {
      text.append(piece, static_cast<std::size_t>(got));
    }
    zip_fclose(member);
    return text;
  }

 private:
  explicit Archive(zip_t* archive) : archive_(archive, zip_discard) {}
  std::unique_ptr<zip_t, void (*)(zip_t*)> archive_;
};

Result<std::u16string> decoded(std::string_view utf8) {
  Result<std::u16string> text = from_utf8(utf8);
  if (!text) return damaged(text.error().message);
  return text;
}

// The first table of an ods's content.xml.
class OdsContent final : public XmlHandler {
 public:
  explicit OdsContent(Worksheet& sheet) : sheet_(sheet) {}

  void start(std::string_view name, const XML_Char** attributes) override {
    if (finished_) return;
    if (annotation_depth_ > 0) {
      ++annotation_depth_;
      return;
    }
    if (name == kOdsTable) {
      ++table_depth_;
      if (table_depth_ == 1) {
        Result<std::u16string> text = decoded(attribute(attributes, kOdsTableName).value_or(""));
        if (text) sheet_.name = std::move(*text);
      }
      return;
    }
    if (table_depth_ != 1) return;
    if (name == kOdsRow) {
      row_repeat_ = std::min(count_attribute(attributes, kOdsRowsRepeated, 1), kMostRows);
      row_cells_.clear();
      column_ = 0;
    } else if (name == kOdsCell || name == kOdsCoveredCell) {
      in_cell_ = true;
      cell_repeat_ = std::min(count_attribute(attributes, kOdsColumnsRepeated, 1), kMostColumns);
      cell_text_.clear();
      paragraphs_ = 0;
      const std::optional<std::string_view> formula = attribute(attributes, kOdsFormula);
      const std::string_view type = attribute(attributes, kOdsValueType).value_or("");
      formula_ = formula ? std::optional<std::string>(*formula) : std::nullopt;
      typed_ = !type.empty();
      kind_ = type == "float"        ? CellKind::Number
              : type == "percentage" ? CellKind::Percentage
              : type == "currency"   ? CellKind::Currency
              : type == "date"       ? CellKind::Date
              : type == "time"       ? CellKind::Time
              : type == "boolean"    ? CellKind::Boolean
                                     : CellKind::Text;
    } else if (!in_cell_) {
      return;
    } else if (name == kOdsAnnotation) {
      annotation_depth_ = 1;
    } else if (name == kOdsParagraph) {
      if (paragraphs_++ > 0) cell_text_ += '\n';
    } else if (name == kOdsSpaces) {
      cell_text_.append(std::min<std::size_t>(count_attribute(attributes, kOdsSpaceCount, 1), 1 << 16),
                        ' ');
    } else if (name == kOdsTab) {
      cell_text_ += '\t';
    } else if (name == kOdsLineBreak) {
      cell_text_ += '\n';
    }
  }

  void end(std::string_view name) override {
    if (finished_) return;
    if (annotation_depth_ > 0) {
      --annotation_depth_;
      return;
    }
    if (name == kOdsTable) {
      if (--table_depth_ == 0) finished_ = true;
      return;
    }
    if (table_depth_ != 1) return;
    if (name == kOdsCell || name == kOdsCoveredCell) {
      in_cell_ = false;
      if (typed_ || formula_ || !cell_text_.empty()) {
        WorkbookCell cell;
        cell.kind = formula_ ? CellKind::Formula : kind_;
        std::string_view shown = cell_text_;
        std::string formula;
        if (formula_) {
          // "of:=[.A1]": OpenFormula's namespace prefix is not what the editor typed.
          formula = formula_->substr(formula_->find(':') == std::string::npos ? 0 : formula_->find(':') + 1);
          shown = formula;
        }
        Result<std::u16string> text = decoded(shown);
        if (!text) {
          fault = std::move(text).error();
          return;
        }
        cell.text = std::move(*text);
        for (std::size_t i = 0; i < cell_repeat_ && column_ + i < kMostColumns; ++i) {
          cell.column = column_ + i;
          row_cells_.push_back(cell);
          if (++cells_ > kMostCells) {
            fault = too_many_cells();
            return;
          }
        }
      }
      column_ += cell_repeat_;
    } else if (name == kOdsRow) {
      if (!row_cells_.empty()) {
        for (std::size_t i = 1; i < row_repeat_ && row_ + i <= kMostRows; ++i) {
          cells_ += row_cells_.size();
          if (cells_ > kMostCells) {
            fault = too_many_cells();
            return;
          }
        }
        for (std::size_t i = 0; i < row_repeat_ && row_ + i <= kMostRows; ++i) {
          sheet_.rows.push_back({row_ + i, row_cells_});
        }
      }
      row_ += row_repeat_;
    }
  }

  void text(std::string_view text) override {
    if (!finished_ && in_cell_ && annotation_depth_ == 0 && paragraphs_ > 0) cell_text_ += text;
  }

 private:
  Worksheet& sheet_;
  int table_depth_ = 0;
  bool finished_ = false;  // the first table has ended
  int annotation_depth_ = 0;  // inside a comment, whose text is no cell's
  std::size_t row_ = 1;
  std::size_t row_repeat_ = 1;
  std::vector<WorkbookCell> row_cells_;
  std::size_t column_ = 0;
  bool in_cell_ = false;
  std::size_t cell_repeat_ = 1;
  std::string cell_text_;
  std::size_t paragraphs_ = 0;
  std::optional<std::string> formula_;
  bool typed_ = false;
  CellKind kind_ = CellKind::Text;
  std::size_t cells_ = 0;  // with something in them, repeats counted
};

// Excel's escape of a character in a text: _xHHHH_ is U+HHHH (and _x005F_ a _ before what would
// read as one).
std::string without_xlsx_escapes(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    unsigned value = 0;
    if (text[i] == '_' && i + 6 < text.size() && (text[i + 1] == 'x' || text[i + 1] == 'X') &&
        text[i + 6] == '_' &&
        std::from_chars(text.data() + i + 2, text.data() + i + 6, value, 16).ptr ==
            text.data() + i + 6) {
      std::u16string unit(1, static_cast<char16_t>(value));
      append_utf8(out, unit);
      i += 6;
    } else {
      out += text[i];
    }
  }
  return out;
}

// The texts of a run of <t> elements, outside phonetic runs: a shared string, an inline string.
class XlsxTextRun {
 public:
  void start(std::string_view name) {
    if (name == kXlsxPhonetic) ++phonetic_;
    if (name == kXlsxText && phonetic_ == 0) in_text_ = true;
  }
  void end(std::string_view name) {
    if (name == kXlsxPhonetic) --phonetic_;
    if (name == kXlsxText) in_text_ = false;
  }
  void text(std::string_view text) {
    if (in_text_) text_ += text;
  }
  std::string take() { return without_xlsx_escapes(std::exchange(text_, {})); }

 private:
  int phonetic_ = 0;
  bool in_text_ = false;
  std::string text_;
};

class XlsxSharedStrings final : public XmlHandler {
 public:
  void start(std::string_view name, const XML_Char**) override { run_.start(name); }
  void end(std::string_view name) override {
    run_.end(name);
    if (name == kXlsxString) strings.push_back(run_.take());
  }
  void text(std::string_view text) override { run_.text(text); }
  std::vector<std::string> strings;

 private:
  XlsxTextRun run_;
};

// Which cell formats show a number as a date or a time.
class XlsxStyles final : public XmlHandler {
 public:
  void start(std::string_view name, const XML_Char** attributes) override {
    if (name == kXlsxNumberFormat) {
      const std::size_t id = count_attribute(attributes, "numFmtId", 0);
      custom_[id] = shows_date(attribute(attributes, "formatCode").value_or(""));
    } else if (name == kXlsxCellFormats) {
      in_cell_formats_ = true;
    } else if (name == kXlsxCellFormat && in_cell_formats_) {
      const std::size_t id = count_attribute(attributes, "numFmtId", 0);
      const auto found = custom_.find(id);
      date_formats.push_back(found != custom_.end() ? found->second
                                                     : (id >= 14 && id <= 22) || (id >= 45 && id <= 47));
    }
  }
  void end(std::string_view name) override {
    if (name == kXlsxCellFormats) in_cell_formats_ = false;
  }
  void text(std::string_view) override {}
  std::vector<bool> date_formats;  // by a cell's s="N"

 private:
  // Whether a format code shows a date or time: d, m, y, h or s outside quotes and brackets.
  static bool shows_date(std::string_view code) {
    bool quoted = false;
    int bracket = 0;
    for (const char c : code) {
      if (c == '"') quoted = !quoted;
      if (quoted) continue;
      if (c == '[') ++bracket;
      if (c == ']') --bracket;
      if (bracket == 0 && std::string_view("dmyhsDMYHS").find(c) != std::string_view::npos) {
        return true;
      }
    }
    return false;
  }
  std::map<std::size_t, bool> custom_;
  bool in_cell_formats_ = false;
};

// The column and row of a cell name such as "B14".
std::optional<std::pair<std::size_t, std::size_t>> parse_cell_name(std::string_view name) {
  std::size_t column = 0;
  std::size_t i = 0;
  for (; i < name.size() && name[i] >= 'A' && name[i] <= 'Z' && i < 4; ++i) {
    column = column * 26 + static_cast<std::size_t>(name[i] - 'A' + 1);
  }
  std::size_t row = 0;
  if (i == 0 || std::from_chars(name.data() + i, name.data() + name.size(), row).ptr !=
                    name.data() + name.size()) {
    return std::nullopt;
  }
  return std::pair(column - 1, row);
}

class XlsxSheet final : public XmlHandler {
 public:
  XlsxSheet(Worksheet& sheet, const std::vector<std::string>& strings,
            const std::vector<bool>& date_formats)
      : sheet_(sheet), strings_(strings), date_formats_(date_formats) {}

  void start(std::string_view name, const XML_Char** attributes) override {
    if (name == kXlsxRow) {
      row_ = count_attribute(attributes, "r", row_ + 1);
      cells_.clear();
      column_ = 0;
    } else if (name == kXlsxCell) {
      in_cell_ = true;
      if (const std::optional<std::string_view> reference = attribute(attributes, "r")) {
        const auto place = parse_cell_name(*reference);
        if (!place) {
          fault = damaged("a cell named \"" + std::string(*reference) + "\"");
          return;
        }
        column_ = place->first;
      }
      type_ = attribute(attributes, "t").value_or("n");
      const std::size_t style = count_attribute(attributes, "s", 0);
      date_ = style < date_formats_.size() && date_formats_[style];
      value_.clear();
      formula_.reset();
      has_value_ = false;
    } else if (in_cell_) {
      if (name == kXlsxValue) {
        in_value_ = true;
        has_value_ = true;
      } else if (name == kXlsxFormula) {
        in_formula_ = true;
        formula_.emplace();
      } else if (name == kXlsxText) {
        has_value_ = true;
      }
      run_.start(name);
    }
  }

  void end(std::string_view name) override {
    if (name == kXlsxValue) in_value_ = false;
    if (name == kXlsxFormula) in_formula_ = false;
    if (in_cell_) run_.end(name);
    if (name == kXlsxCell) {
      in_cell_ = false;
      add_cell();
      ++column_;
    } else if (name == kXlsxRow) {
      if (!cells_.empty()) sheet_.rows.push_back({row_, std::move(cells_)});
      cells_.clear();
    }
  }

  void text(std::string_view text) override {
    if (in_value_) value_ += text;
    if (in_formula_) *formula_ += text;
    if (in_cell_) run_.text(text);
  }

 private:
  void add_cell() {
    if (!has_value_ && !formula_) return;
    WorkbookCell cell;
    cell.column = column_;
    std::string shown;
    if (formula_) {
      cell.kind = CellKind::Formula;
      shown = "=" + *formula_;
    } else if (type_ == "s") {
      std::size_t index = strings_.size();
      std::from_chars(value_.data(), value_.data() + value_.size(), index);
      if (index >= strings_.size()) {
        fault = damaged("cell " + cell_name(column_, row_) + " names a shared string it lacks");
        return;
      }
      shown = strings_[index];
    } else if (type_ == "inlineStr") {
      shown = run_.take();
    } else if (type_ == "str") {
      shown = without_xlsx_escapes(value_);
    } else {
      cell.kind = type_ == "b"   ? CellKind::Boolean
                  : type_ == "e" ? CellKind::Error
                  : type_ == "d" || date_ ? CellKind::Date
                                 : CellKind::Number;
      shown = value_;
    }
    run_.take();
    Result<std::u16string> text = decoded(shown);
    if (!text) {
      fault = std::move(text).error();
      return;
    }
    cell.text = std::move(*text);
    cells_.push_back(std::move(cell));
    if (++count_ > kMostCells) fault = too_many_cells();
  }

  Worksheet& sheet_;
  const std::vector<std::string>& strings_;
  const std::vector<bool>& date_formats_;
  std::size_t row_ = 0;
  std::vector<WorkbookCell> cells_;
  std::size_t column_ = 0;
  bool in_cell_ = false;
  std::string type_;
  bool date_ = false;
  bool in_value_ = false;
  bool in_formula_ = false;
  bool has_value_ = false;
  std::string value_;
  std::optional<std::string> formula_;
  XlsxTextRun run_;
  std::size_t count_ = 0;  // cells read
};

// The first sheet's name and its part's relationship id, from xl/workbook.xml.
class XlsxWorkbook final : public XmlHandler {
 public:
  void start(std::string_view name, const XML_Char** attributes) override {
    if (name != kXlsxSheet || !relationship.empty()) return;
    relationship = attribute(attributes, kXlsxRelationshipId).value_or("");
    sheet_name = attribute(attributes, "name").value_or("");
  }
  void end(std::string_view) override {}
  void text(std::string_view) override {}
  std::string relationship;
  std::string sheet_name;
};

class XlsxRelationships final : public XmlHandler {
 public:
  explicit XlsxRelationships(std::string id) : id_(std::move(id)) {}
  void start(std::string_view name, const XML_Char** attributes) override {
    if (name == kRelationship && attribute(attributes, "Id") == id_) {
      target = attribute(attributes, "Target").value_or("");
    }
  }
  void end(std::string_view) override {}
  void text(std::string_view) override {}
  std::string target;

 private:
  std::string id_;
};

Result<Worksheet> read_xlsx(const Archive& archive) {
  Worksheet sheet;
  sheet.format = WorkbookFormat::Xlsx;
  XlsxWorkbook workbook;
  if (Status parsed = archive.parse("xl/workbook.xml", workbook); !parsed) {
    return std::move(parsed).error();
  }
  std::string part = "xl/worksheets/sheet1.xml";
  if (!workbook.relationship.empty() && archive.has("xl/_rels/workbook.xml.rels")) {
    XlsxRelationships relationships(workbook.relationship);
    if (Status parsed = archive.parse("xl/_rels/workbook.xml.rels", relationships); !parsed) {
      return std::move(parsed).error();
    }
    if (relationships.target.starts_with('/')) {
      part = relationships.target.substr(1);
    } else if (!relationships.target.empty()) {
      part = "xl/" + relationships.target;
    }
  }
  if (Result<std::u16string> name = decoded(workbook.sheet_name)) sheet.name = std::move(*name);
  XlsxSharedStrings strings;
  if (archive.has("xl/sharedStrings.xml")) {
    if (Status parsed = archive.parse("xl/sharedStrings.xml", strings); !parsed) {
      return std::move(parsed).error();
    }
  }
  XlsxStyles styles;
  if (archive.has("xl/styles.xml")) {
    if (Status parsed = archive.parse("xl/styles.xml", styles); !parsed) {
      return std::move(parsed).error();
    }
  }
  XlsxSheet handler(sheet, strings.strings, styles.date_formats);
  if (Status parsed = archive.parse(part, handler); !parsed) return std::move(parsed).error();
  return sheet;
}

}  // namespace

std::string_view cell_kind_name(CellKind kind) noexcept {
  switch (kind) {
    case CellKind::Text: return "a text";
    case CellKind::Number: return "a number";
    case CellKind::Date: return "a date";
    case CellKind::Time: return "a time";
    case CellKind::Percentage: return "a percentage";
    case CellKind::Currency: return "an amount of money";
    case CellKind::Boolean: return "a truth value";
    case CellKind::Formula: return "a formula";
    case CellKind::Error: return "an error value";
  }
  return "a value";
}

Result<Worksheet> read_first_worksheet(std::string_view bytes) {
  if (!looks_like_zip(bytes)) {
    return Error{ErrorCode::InvalidInput, "not a workbook (.ods or .xlsx are zip archives)"};
  }
  Result<Archive> archive = Archive::open(bytes);
  if (!archive) return std::move(archive).error();
  if (archive->has("xl/workbook.xml")) return read_xlsx(*archive);
  if (archive->has("content.xml") && archive->has("mimetype")) {
    Result<std::string> type = archive->member_text("mimetype");
    if (type && type->starts_with("application/vnd.oasis.opendocument.spreadsheet")) {
      Worksheet sheet;
      sheet.format = WorkbookFormat::Ods;
      OdsContent content(sheet);
      if (Status parsed = archive->parse("content.xml", content); !parsed) {
        return std::move(parsed).error();
      }
      return sheet;
    }
    return Error{ErrorCode::InvalidInput,
                 "an OpenDocument file that is not a spreadsheet (" + (type ? *type : std::string()) +
                     "): save the table from a spreadsheet as .ods"};
  }
  return Error{ErrorCode::InvalidInput,
               "a zip archive that is neither an ods nor an xlsx workbook"};
}

}  // namespace velkaro::texttable
