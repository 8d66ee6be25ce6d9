/*
 * Parses a whitespace-separated definition text into five tables and answers look-ups by linear
 * search, where the first match wins. Parse takes the sections in a fixed order because later ones
 * resolve names through earlier ones: output types need the ink codes, duty lists need the output
 * types and duty tags. Before a section is sized and read, its cell count is checked against the
 * tokens left, which is why the reads inside it ignore their results. loaded_ is set only at the
 * very end and turns further loads into no-ops.
 */
#include "calibration/calibbuilder/lutresource/output_type_info.h"

#include <cstdlib>
#include <new>
#include <string_view>

#include "platform/atomic_file.h"

namespace {

// Splits the whole text at once so that Left() can tell whether a section fits before memory is
// taken for it. The tokens are views into the text, which must outlive this object.
class Tokens {
 public:
  Tokens(const char* text, std::size_t size) {
    std::size_t i = 0;
    while (i < size) {
      while (i < size && IsSpace(text[i])) ++i;
      const std::size_t start = i;
      while (i < size && !IsSpace(text[i]) && text[i] != '\0') ++i;
      if (i > start) list_.emplace_back(text + start, i - start);
      // A NUL byte ends the text; a token directly before it is still kept.
      if (i < size && text[i] == '\0') break;
    }
  }
  std::size_t Left() const { return list_.size() - pos_; }
  bool Next(std::string_view* out) {
    if (pos_ >= list_.size()) return false;
    *out = list_[pos_++];
    return true;
  }
  bool NextString(std::string* out) {
    std::string_view v;
    if (!Next(&v)) return false;
    out->assign(v);
    return true;
  }
  // False means only that no token was left. A token that is no number is consumed and gives 0.
  bool NextInt(std::int32_t* out) {
    std::string_view v;
    if (!Next(&v)) return false;
    *out = ToInt(v, 10);
    return true;
  }
  // All or nothing: when fewer than n tokens are left, the position does not move.
  bool Skip(std::size_t n) {
    if (n > Left()) return false;
    pos_ += n;
    return true;
  }
  bool Expect(std::string_view word) {
    std::string_view v;
    return Next(&v) && v == word;
  }
  static std::int32_t ToInt(std::string_view v, int base) {
    // strtoll needs a terminator, which a view into the text does not have. Values outside 32 bits
    // are clamped, so 5000000000 becomes 2147483647.
    const std::string s(v);
    const long long n = std::strtoll(s.c_str(), nullptr, base);
    if (n > INT32_MAX) return INT32_MAX;
    if (n < INT32_MIN) return INT32_MIN;
    return static_cast<std::int32_t>(n);
  }

 private:
  static bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }
  std::vector<std::string_view> list_;
  std::size_t pos_ = 0;
};

}  // namespace

int COutputTypeInfo::LoadDefinitions(const std::string& path) {
  // After one success the path is not even looked at; a second definition file has no effect on
  // this object.
  if (loaded_ == 1) return 1;
  try {
    std::string bytes;
    if (!zel::ReadWholeFile(path, &bytes) || bytes.empty()) return 0;
    return Parse(bytes.data(), bytes.size());
  } catch (...) {
    return 0;
  }
}

int COutputTypeInfo::LoadFromBytes(const std::uint8_t* data, std::size_t size) {
  if (loaded_ == 1) return 1;
  if (data == nullptr || size == 0) return 0;
  try {
    return Parse(reinterpret_cast<const char*>(data), size);
  } catch (...) {
    return 0;
  }
}

int COutputTypeInfo::Parse(const char* text, std::size_t size) {
  // An earlier attempt that failed midway may have left sections and their flags behind, so each
  // attempt starts from empty tables.
  inks_.clear();
  output_types_.clear();
  duty_tags_.clear();
  old_duty_tags_.clear();
  duty_lists_.clear();
  inks_read_ = output_types_read_ = duty_tags_read_ = old_duty_tags_read_ = 0;
  Tokens t(text, size);

  if (!t.NextString(&keyword_) || keyword_ != "OutputTypeInfo") return 0;
  std::int32_t version = 0;
  // Versions up to and including kSupportedVersion are taken; only newer ones are refused.
  if (!t.NextInt(&version) || version > kSupportedVersion) return 0;
  if (!t.Expect("Updated") || !t.NextString(&date_) || !t.NextString(&time_)) return 0;

  // Ink codes: label, name, code, symbol, three integers.
  if (!t.Expect("InkCodeList")) return 0;
  {
    std::int32_t c = 0, r = 0;
    if (!t.NextInt(&c) || !t.NextInt(&r) || c < 0 || r < 0) return 0;
    // One label and c headings, then 7 tokens a row whatever c says: c = 6 and r = 10 need 1 + 6 +
    // 70 = 77 tokens. The sum is 64-bit because counts from the text could overflow an int.
    if (1LL + c + 7LL * r > static_cast<long long>(t.Left())) return 0;
    columns_[0] = c;
    rows_[0] = r;
    t.Skip(1 + static_cast<std::size_t>(c));
    inks_.resize(static_cast<std::size_t>(r));
    for (auto& ink : inks_) {
      std::string_view code;
      t.Skip(1);
      t.NextString(&ink.name);
      t.Next(&code);
      // "0x1F" and "31" both give 31. Without the prefix the base is 10, so a leading zero does
      // not mean octal.
      ink.code = Tokens::ToInt(code, code.find("0x") != std::string_view::npos ? 16 : 10);
      t.NextString(&ink.symbol);
      for (auto& v : ink.values) t.NextInt(&v);
    }
    // Must be set before the next section: InkCodeByName answers 255 for everything until then.
    inks_read_ = 1;
  }

  // Output types: label, name, code, integer, ink count, C - 4 ink cells.
  if (!t.Expect("OutputTypeList")) return 0;
  {
    std::int32_t c = 0, r = 0;
    // Four cells follow each row label before the inks (name, code, integer, ink count), so fewer
    // columns cannot hold a row.
    if (!t.NextInt(&c) || !t.NextInt(&r) || c < 4 || r < 0) return 0;
    if (1LL + c + (1LL + c) * r > static_cast<long long>(t.Left())) return 0;
    columns_[1] = c;
    rows_[1] = r;
    t.Skip(1 + static_cast<std::size_t>(c));
    output_types_.resize(static_cast<std::size_t>(r));
    for (auto& ot : output_types_) {
      std::int32_t n = 0;
      t.Skip(1);
      t.NextString(&ot.name);
      t.NextInt(&ot.code);
      t.NextInt(&ot.value);
      t.NextInt(&n);
      if (n < 0 || n > c - 4) return 0;
      ot.inks.resize(static_cast<std::size_t>(n));
      for (auto& ink : ot.inks) {
        std::string name;
        t.NextString(&name);
        // An unknown ink name does not fail the load; its code becomes 255.
        ink = InkCodeByName(name);
      }
      // Rows have a fixed width, so the unused ink cells must be passed over to reach the next
      // label: with c = 8 and n = 3 one cell is skipped.
      t.Skip(static_cast<std::size_t>(c - 4 - n));
    }
    output_types_read_ = 1;
  }

  // Duty tags: heading of 5 + one per ink code, rows of label, name, second
  // name, code, integer and one integer per ink code.
  if (!t.Expect("DutyTagList")) return 0;
  {
    const long long per_ink = static_cast<long long>(inks_.size());
    std::int32_t c = 0, r = 0;
    if (!t.NextInt(&c) || !t.NextInt(&r) || c < 0 || r < 0) return 0;
    // The width follows the number of ink codes read above, not c, which is merely recorded: 6
    // inks and 10 rows need 11 + 110 = 121 tokens.
    if (5 + per_ink + (5 + per_ink) * r > static_cast<long long>(t.Left())) return 0;
    columns_[2] = c;
    rows_[2] = r;
    t.Skip(static_cast<std::size_t>(5 + per_ink));
    duty_tags_.resize(static_cast<std::size_t>(r));
    for (auto& d : duty_tags_) {
      t.Skip(1);
      t.NextString(&d.name);
      t.NextString(&d.second_name);
      t.NextInt(&d.code);
      t.NextInt(&d.value);
      d.per_ink.resize(inks_.size());
      for (auto& v : d.per_ink) t.NextInt(&v);
    }
    duty_tags_read_ = 1;
  }

  // Old duty tags: label, name, value, text.
  if (!t.Expect("OldDutyTagList")) return 0;
  {
    std::int32_t c = 0, r = 0;
    if (!t.NextInt(&c) || !t.NextInt(&r) || c < 0 || r < 0) return 0;
    if (1LL + c + 4LL * r > static_cast<long long>(t.Left())) return 0;
    columns_[3] = c;
    rows_[3] = r;
    t.Skip(1 + static_cast<std::size_t>(c));
    old_duty_tags_.resize(static_cast<std::size_t>(r));
    for (auto& o : old_duty_tags_) {
      t.Skip(1);
      t.NextString(&o.name);
      t.NextInt(&o.value);
      t.NextString(&o.text);
    }
    old_duty_tags_read_ = 1;
  }

  // Duty lists: label, output type name, count, C - 2 duty tag cells.
  if (!t.Expect("DutyList")) return 0;
  {
    std::int32_t c = 0, r = 0;
    if (!t.NextInt(&c) || !t.NextInt(&r) || c < 2 || r < 0) return 0;
    if (1LL + c + (1LL + c) * r > static_cast<long long>(t.Left())) return 0;
    columns_[4] = c;
    rows_[4] = r;
    t.Skip(1 + static_cast<std::size_t>(c));
    duty_lists_.resize(static_cast<std::size_t>(r));
    for (auto& dl : duty_lists_) {
      std::string name;
      std::int32_t n = 0;
      t.Skip(1);
      t.NextString(&name);
      // An output type name that is not in the table is stored as -1 and the load goes on.
      dl.output_type = OutputTypeCodeByName(name);
      t.NextInt(&n);
      if (n < 0 || n > c - 2) return 0;
      dl.duty_tags.resize(static_cast<std::size_t>(n));
      for (auto& code : dl.duty_tags) {
        std::string tag;
        t.NextString(&tag);
        code = DutyTagCodeByName(tag);
        // Stricter than for unknown inks or output types: one unresolved duty tag fails the whole
        // load.
        if (code == -1) return 0;
      }
      t.Skip(static_cast<std::size_t>(c - 2 - n));
    }
  }
  loaded_ = 1;
  return 1;
}

// Maps alias spellings to the one used for comparison; other names pass unchanged and case
// matters. It is applied to the name asked for, not to the table's rows, so the table has to carry
// the resulting spelling.
std::string COutputTypeInfo::NormalizeOutputTypeName(const std::string& name) {
  if (name == "CMYK2" || name == "CMYK3") return "CMYK";
  if (name == "CcMmYKDY") return "CcMmYKDy";
  if (name == "LAB") return "Lab";
  if (name == "LUV") return "Luv";
  return name;
}

// 255 stands both for an unknown name and for an ink list not read yet.
int COutputTypeInfo::InkCodeByName(const std::string& name) const {
  if (!inks_read_) return 255;
  for (const auto& i : inks_)
    if (i.name == name) return i.code;
  return 255;
}

std::string COutputTypeInfo::InkNameByCode(int code) const {
  if (!inks_read_) return {};
  for (const auto& i : inks_)
    if (i.code == code) return i.name;
  return {};
}

std::string COutputTypeInfo::InkNameBySymbol(const std::string& sym) const {
  if (!inks_read_) return {};
  for (const auto& i : inks_)
    if (i.symbol == sym) return i.name;
  return {};
}

std::string COutputTypeInfo::SymbolByInkCode(int code) const {
  if (!inks_read_) return {};
  for (const auto& i : inks_)
    if (i.code == code) return i.symbol;
  return {};
}

std::string COutputTypeInfo::OutputTypeNameByCode(int code) const {
  if (!output_types_read_) return {};
  for (const auto& o : output_types_)
    if (o.code == code) return o.name;
  return {};
}

int COutputTypeInfo::OutputTypeCodeByName(const std::string& name) const {
  if (!output_types_read_) return -1;
  const std::string n = NormalizeOutputTypeName(name);
  for (const auto& o : output_types_)
    if (o.name == n) return o.code;
  return -1;
}

std::string COutputTypeInfo::DutyTagNameByCode(int code) const {
  if (!duty_tags_read_) return {};
  for (const auto& d : duty_tags_)
    if (d.code == code) return d.name;
  return {};
}

int COutputTypeInfo::DutyTagCodeByName(const std::string& name) const {
  if (!duty_tags_read_) return -1;
  for (const auto& d : duty_tags_)
    if (d.name == name) return d.code;
  return -1;
}

int COutputTypeInfo::OldDutyTagValue(const std::string& name_or_text) const {
  if (!old_duty_tags_read_) return -1;
  // Names are searched through all rows before any text is, so a name match in a late row beats a
  // text match in an early one.
  for (const auto& o : old_duty_tags_)
    if (o.name == name_or_text) return o.value;
  for (const auto& o : old_duty_tags_)
    if (o.text == name_or_text) return o.value;
  return -1;
}

std::string COutputTypeInfo::OldDutyTagText(int index) const {
  if (!old_duty_tags_read_ || index < 0 || index >= static_cast<int>(old_duty_tags_.size())) return {};
  return old_duty_tags_[static_cast<std::size_t>(index)].text;
}

std::uint8_t COutputTypeInfo::DutyTagCount(int output_type_code) const {
  const auto* codes = DutyTagCodes(output_type_code);
  return codes == nullptr ? 0 : static_cast<std::uint8_t>(codes->size());
}

// Tests loaded_ because duty lists have no read flag of their own. The pointer leads into
// duty_lists_ and lasts as long as this object is neither destroyed nor assigned to. A list
// without tags gives a non-null pointer to an empty vector, which DutyTagCount reports as 0, just
// as it does a missing list.
const std::vector<std::int32_t>* COutputTypeInfo::DutyTagCodes(int output_type_code) const {
  if (loaded_ != 1) return nullptr;
  for (const auto& d : duty_lists_)
    if (d.output_type == output_type_code) return &d.duty_tags;
  return nullptr;
}
