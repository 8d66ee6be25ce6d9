/*
 * Turns measurement text into rows of floats and produces the header and value text for writing
 * such a file. On reading, ParseHeaderLine fills header_ and chart_, ParseFormatLine works out
 * which token holds which value, and ParseDataLine uses that map to append to rows_, so the format
 * line must come before the data. The getters hand out values only when the rows match the stated
 * count. On writing, SetDataKind fixes the row width before AddRow, and WriteHeader and
 * FormatValue read the same members.
 */
#include "calibration/datafiles/meas_file.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <cstring>
#include <string>

#include "calibration/datafiles/calib_text.h"
#include "platform/text.h"

namespace {
constexpr std::u16string_view kSeparators = u" ,\t\n";
constexpr std::u16string_view kKeywordSeparators = u" ,=\t\n\"";
constexpr const char16_t* kLabColumns[] = {u"Lab_L", u"Lab_a", u"Lab_b"};

std::u16string_view LineView(const char16_t* line) {
  return std::u16string_view(line, zel::U16Len(line, IMeasFile::kLineChars));
}

// Text of the line after the keyword and the one separator behind it.
std::u16string_view RestAfter(std::u16string_view line, std::u16string_view keyword) {
  // keyword must be a view into line itself, because its offset comes from the pointer difference.
  // For "CHARTID", a tab and "A1", at is 7 and the result starts at 8.
  const std::size_t at = static_cast<std::size_t>(keyword.data() - line.data()) + keyword.size();
  return at < line.size() ? line.substr(at + 1) : std::u16string_view{};
}

// i runs from 0 (nm380) to 35 (nm730).
std::u16string SpectralName(int i) { return zel::ToUtf16("nm" + std::to_string(380 + 10 * i)); }
}  // namespace

CMeasFile::CMeasFile() {
  with_sample_number_ = 1;
  zel::U16Copy(value_format_, kFormatChars, u"%.2f");
  Reset();
}

// The -1 in row_count_ makes CheckRows refuse the data until NUMBER_OF_SETS or AddRow supplies a
// count. MeasHeader must stay plain data for the memset to be valid.
int CMeasFile::Reset() {
  std::memset(&header_, 0, sizeof header_);
  header_.illumination = 1;
  header_.observer = 1;
  header_.source_present = 0;
  header_.filter = -1;
  header_.sets = -1;
  header_.row_length = -1;
  positions_.clear();
  rows_.clear();
  row_count_ = -1;
  values_per_row_ = 0;
  format_columns_ = 0;
  return NCB_OK;
}

// The columns asked for are ignored: the format line alone decides which values are read.
int CMeasFile::SetColumns(const char16_t*) { return NCB_OK; }

// tokens[0] is the keyword itself, so the name and value pairs start at 1. Quotes, "=" and tabs
// were already taken out as separators, and unknown names are stepped over one token at a time.
int CMeasFile::ParseSource(const std::vector<std::u16string_view>& tokens) {
  header_.source_present = 1;
  std::size_t i = 1;
  while (i < tokens.size()) {
    const auto name = tokens[i];
    std::int32_t* field = nullptr;
    if (zel::EqualsNoCase(name, u"Illumination")) field = &header_.illumination;
    else if (zel::EqualsNoCase(name, u"ObserverAngle")) field = &header_.observer;
    else if (zel::EqualsNoCase(name, u"WhiteBase")) field = &header_.white_base;
    else if (zel::EqualsNoCase(name, u"Filter")) field = &header_.filter;
    if (field == nullptr) {
      ++i;
      continue;
    }
    if (i + 1 >= tokens.size()) {
      *field = -1;  // a name without a value ends the line
      break;
    }
    const auto value = tokens[i + 1];
    // The first three fields know one value each and take 1 for the rest, so D65 and an unfamiliar
    // illuminant read alike.
    if (field == &header_.illumination) {
      *field = zel::EqualsNoCase(value, u"D50") ? 0 : 1;
    } else if (field == &header_.observer) {
      *field = calib::LeadingInt32(value) == 2 ? 0 : 1;
    } else if (field == &header_.white_base) {
      *field = calib::StartsWithNoCase(value, u"Abs") || calib::StartsWithNoCase(value, u"Automatic") ? 0 : 1;
    } else {
      if (calib::StartsWithNoCase(value, u"UV") || calib::StartsWithNoCase(value, u"Unknown")) {
        *field = 2;
      } else if (calib::StartsWithNoCase(value, u"No")) {
        *field = 1;
      } else {
        *field = -1;
        // With the tokens Filter, Illumination, D50 the filter becomes -1, and Illumination is
        // then read as a name with its own value D50 instead of being swallowed.
        i += 1;  // the value is looked at again as a name
        continue;
      }
    }
    i += 2;
  }
  return NCB_OK;
}

// Blank lines and unknown keywords return NCB_OK, so a file may carry further header lines.
// Keywords compare without case.
int CMeasFile::ParseHeaderLine(const char16_t* line) {
  return calib::Guarded(NCB_ERR_UNEXPECTED, [&]() -> int {
    if (line == nullptr) return NCB_ERR_UNEXPECTED;
    const auto text = LineView(line);
    const auto tokens = calib::Split(text, kKeywordSeparators);
    if (tokens.empty()) return NCB_OK;
    const auto key = tokens[0];
    // A count that is not an integer is passed over without an error here; after a Reset, sets and
    // row_count_ then stay -1 and CheckRows reports it later.
    const bool has_int = tokens.size() > 1 && calib::IsIntegerToken(tokens[1]);
    auto fail = [this] {
      error_flags_ |= MEASFILE_FLAG_FORMAT;
      return NCB_ERR_FORMAT;
    };
    // Stores a text value into a field of cap characters (terminator included).
    auto store = [&](char16_t* field, std::size_t cap, std::u16string_view value) {
      // Too long a text is refused, not cut: 63 characters fit the instrument field of 64, 64 do
      // not.
      if (value.size() >= cap) return false;
      zel::U16Copy(field, cap, value);
      return true;
    };
    if (zel::EqualsNoCase(key, u"NORMALIZED")) {
      header_.normalized = 1;
    } else if (zel::EqualsNoCase(key, u"NUMBER_OF_SETS")) {
      if (has_int) {
        header_.sets = calib::LeadingInt32(tokens[1]);
        row_count_ = header_.sets;
      }
    } else if (zel::EqualsNoCase(key, u"LGOROWLENGTH")) {
      if (has_int) header_.row_length = calib::LeadingInt32(tokens[1]);
    } else if (zel::EqualsNoCase(key, u"INSTRUMENTATION")) {
      // The value is taken from the raw line because an instrument name may contain blanks, at
      // which the tokens are split. Line ends go first so that the closing quote is the last
      // character; just one quote is removed at each end, which keeps quotes inside the name.
      auto value = RestAfter(text, key);
      while (!value.empty() && (value.back() == u'\n' || value.back() == u'\r')) value.remove_suffix(1);
      value = calib::Trim(value, u" \t");
      if (value.size() >= 1 && value.front() == u'"') value.remove_prefix(1);
      if (value.size() >= 1 && value.back() == u'"') value.remove_suffix(1);
      if (!store(header_.instrument, 64, value)) return fail();
    } else if (zel::EqualsNoCase(key, u"MEASUREMENT_SOURCE")) {
      return ParseSource(tokens);
    } else if (zel::EqualsNoCase(key, u"CHARTID") || zel::EqualsNoCase(key, u"PRESETNO") ||
               zel::EqualsNoCase(key, u"SERIALNO")) {
      const auto value = calib::Trim(RestAfter(text, key), u" \t\"\n\r");
      bool ok;
      if (zel::EqualsNoCase(key, u"CHARTID")) ok = store(chart_.chart_id, 8, value);
      else if (zel::EqualsNoCase(key, u"PRESETNO")) ok = store(chart_.preset, 32, value);
      else ok = store(chart_.serial, 33, value);
      if (!ok) return fail();
      chart_flag_ = 1;
    } else if (zel::EqualsNoCase(key, u"CREATED")) {
      // The line WriteHeader makes splits into month, day, year, the "# Time" text, hour and
      // minute. The null fourth slot skips that text, and a shorter line sets just the fields it
      // reaches.
      const auto parts = calib::Split(RestAfter(text, key), u"\n\"/:");
      std::int16_t* fields[] = {&header_.month, &header_.day, &header_.year, nullptr, &header_.hour,
                                &header_.minute};
      for (std::size_t i = 0; i < parts.size() && i < 6; ++i)
        if (fields[i]) *fields[i] = static_cast<std::int16_t>(calib::LeadingInt32(parts[i]));
    }
    return NCB_OK;
  });
}

int CMeasFile::ParseFormatLine(const char16_t* line) {
  return calib::Guarded(NCB_ERR_UNEXPECTED, [&]() -> int {
    if (line == nullptr) return NCB_ERR_UNEXPECTED;
    const auto tokens = calib::Split(LineView(line), kSeparators);
    if (tokens.empty()) {
      error_flags_ |= MEASFILE_FLAG_FORMAT;
      return NCB_ERR_FORMAT;
    }
    auto any = [&](std::u16string_view name) {
      for (const auto t : tokens)
        if (zel::EqualsNoCase(t, name)) return true;
      return false;
    };
    std::vector<std::u16string> expected;
    // Lab wins when the line names both kinds. The comparison ignores case, which is why the LAB_L
    // that WriteHeader puts out is recognised.
    if (any(u"Lab_L")) {
      data_kind_ = kLab;
      for (const auto* name : kLabColumns) expected.emplace_back(name);
    } else if (any(u"nm380")) {
      data_kind_ = kSpectral;
      for (int i = 0; i < kSpectralValues; ++i) expected.push_back(SpectralName(i));
    } else {
      return NCB_ERR_FORMAT;
    }
    // positions_[c] is the token index of value c, or -1 while not found. The format SampleID,
    // LAB_L, LAB_A, LAB_B gives positions 1, 2, 3 with 3 values a row and 4 format columns. If a
    // name occurs twice, the last one counts.
    positions_.assign(expected.size(), -1);
    for (std::size_t p = 0; p < tokens.size(); ++p)
      for (std::size_t c = 0; c < expected.size(); ++c)
        if (zel::EqualsNoCase(tokens[p], expected[c])) positions_[c] = static_cast<std::int32_t>(p);
    values_per_row_ = static_cast<std::int32_t>(expected.size());
    format_columns_ = static_cast<std::int32_t>(tokens.size());
    // One missing column refuses the whole format, so a spectrum needs all 36 wavelengths.
    for (const auto pos : positions_) {
      if (pos == -1) {
        error_flags_ |= MEASFILE_FLAG_FORMAT;
        return NCB_ERR_FORMAT;
      }
    }
    return NCB_OK;
  });
}

int CMeasFile::ParseDataLine(const char16_t* line) {
  return calib::Guarded(NCB_ERR_UNEXPECTED, [&]() -> int {
    if (line == nullptr) return NCB_ERR_UNEXPECTED;
    const auto tokens = calib::Split(LineView(line), kSeparators);
    if (tokens.empty()) {
      error_flags_ |= MEASFILE_FLAG_DATA;
      return NCB_ERR_FORMAT;
    }
    int rc = NCB_OK;
    // Values start at 0 and keep it when their token is not a number. The row follows the order of
    // positions_, not that of the file's columns.
    std::vector<float> row(static_cast<std::size_t>(values_per_row_), 0.0f);
    int met = 0;
    for (std::size_t p = 0; p < tokens.size(); ++p) {
      for (std::size_t c = 0; c < positions_.size(); ++c) {
        if (positions_[c] != static_cast<std::int32_t>(p)) continue;
        ++met;
        if (calib::IsDecimalToken(tokens[p])) {
          row[c] = static_cast<float>(calib::LeadingReal(tokens[p]));
        } else {
          error_flags_ |= MEASFILE_FLAG_DATA;
          rc = NCB_ERR_FORMAT;
        }
        break;
      }
    }
    // A row with a fault is stored too, so the row count keeps step with the data lines; the fault
    // itself goes back through rc.
    rows_.push_back(std::move(row));
    // The token count must equal that of the format line: with SampleID and three Lab columns, a
    // line of 4 tokens passes, while 3 or 5 fail.
    if (met != values_per_row_ || tokens.size() != static_cast<std::size_t>(format_columns_)) rc = NCB_ERR_FORMAT;
    return rc;
  });
}

int CMeasFile::GetRowCount() const { return row_count_; }
int CMeasFile::GetColumnCount() const { return values_per_row_; }

int CMeasFile::GetHeader(MeasHeader* header) const {
  if (header == nullptr) return NCB_ERR_PARAMETER;
  // A length of 64 would mean that the instrument field has no terminator.
  if (zel::U16Len(header_.instrument, 64) > 63) return NCB_ERR_PARAMETER;
  *header = header_;
  return NCB_OK;
}

bool CMeasFile::GetChartInfo(MeasChartInfo* info) const {
  if (info == nullptr || !chart_flag_) return false;
  *info = chart_;
  return true;
}

int CMeasFile::CheckRows() {
  // The test for a negative count must precede the cast, which would turn -1 into a huge unsigned
  // number. A file stating 10 sets but holding 9 rows fails here.
  if (rows_.empty() || row_count_ < 0 || rows_.size() != static_cast<std::size_t>(row_count_)) {
    error_flags_ |= MEASFILE_FLAG_DATA;
    return NCB_ERR_FORMAT;
  }
  return NCB_OK;
}

// rows needs one pointer for each row, each with room for GetColumnCount() floats. A null pointer
// stops the copy, and the rows before it are already filled.
int CMeasFile::GetData(float* const* rows) {
  if (rows == nullptr) return NCB_ERR_PARAMETER;
  const int rc = CheckRows();
  if (rc != NCB_OK) return rc;
  const std::size_t n = rows_.front().size();
  for (std::size_t r = 0; r < rows_.size(); ++r) {
    if (rows[r] == nullptr) return NCB_ERR_PARAMETER;
    std::memcpy(rows[r], rows_[r].data(), std::min(n, rows_[r].size()) * sizeof(float));
  }
  return NCB_OK;
}

int CMeasFile::GetLabValues(double* values) {
  if (values == nullptr) return NCB_ERR_PARAMETER;
  const int rc = CheckRows();
  if (rc != NCB_OK) return rc;
  // The loop below reads three values from each row, so other widths have to be turned away first.
  // values needs room for three doubles a row; a* of row 2 lands at index 2 * 3 + 1 = 7.
  if (data_kind_ != kLab || values_per_row_ != 3) return NCB_ERR_FORMAT;
  for (std::size_t r = 0; r < rows_.size(); ++r)
    for (std::size_t c = 0; c < 3; ++c) values[r * 3 + c] = rows_[r][c];
  return NCB_OK;
}

int CMeasFile::SetHeader(const MeasHeader* header) {
  if (header == nullptr) return NCB_ERR_PARAMETER;
  if (zel::U16Len(header->instrument, 64) > 63) return NCB_ERR_PARAMETER;
  // The time fields are saved before the whole struct is overwritten and put back afterwards.
  // row_count_ does not follow the caller's sets; AddRow keeps it.
  const auto year = header_.year, month = header_.month, day = header_.day;
  const auto hour = header_.hour, minute = header_.minute, spare = header_.spare;
  header_ = *header;
  header_.year = year;
  header_.month = month;
  header_.day = day;
  header_.hour = hour;
  header_.minute = minute;
  header_.spare = spare;
  return NCB_OK;
}

// Empty id, preset or serial texts are accepted here but make WriteHeader fail later.
int CMeasFile::SetChartInfo(const MeasChartInfo* info) {
  if (info == nullptr) return NCB_ERR_PARAMETER;
  chart_ = *info;
  chart_flag_ = 1;
  return NCB_OK;
}

// Other kinds than kSpectral get the Lab width of 3. Rows already added are not resized, so the
// kind has to be set before the first AddRow.
void CMeasFile::SetDataKind(std::int32_t kind) {
  data_kind_ = kind;
  values_per_row_ = kind == kSpectral ? kSpectralValues : 3;
}

// values must hold at least values_per_row_ floats. That width is 0 after a Reset, so SetDataKind
// has to be called again before rows are added.
int CMeasFile::AddRow(const float* values) {
  if (values == nullptr) return NCB_ERR_PARAMETER;
  return calib::Guarded(NCB_ERR_UNEXPECTED, [&]() -> int {
    rows_.emplace_back(values, values + values_per_row_);
    row_count_ = static_cast<std::int32_t>(rows_.size());
    return NCB_OK;
  });
}

int CMeasFile::FormatValue(int row, int column, char16_t* out) {
  // Negative indexes are ruled out before the casts to unsigned. The row's own size is checked as
  // well, since a row may have been added under another data kind.
  if (out == nullptr || row < 0 || column < 0 || static_cast<std::size_t>(row) >= rows_.size() ||
      column >= GetColumnCount() || static_cast<std::size_t>(column) >= rows_[row].size())
    return NCB_ERR_PARAMETER;
  return FormatNumber(static_cast<double>(rows_[row][column]), out) ? NCB_OK : NCB_ERR_PARAMETER;
}

// Text is appended to out, and what was added before a failure stays there, so out is usable only
// after NCB_OK.
int CMeasFile::WriteHeader(std::u16string* out) {
  if (out == nullptr) return NCB_ERR_PARAMETER;
  return calib::Guarded(NCB_ERR_UNEXPECTED, [&]() -> int {
    std::u16string& t = *out;
    char line[256];
    if (header_.normalized) t += u"NORMALIZED\n";
    std::snprintf(line, sizeof line, "LGOROWLENGTH\t%d\n", header_.row_length);
    t += zel::ToUtf16(line);
    std::tm now{};
    if (!LocalTime(&now)) return NCB_ERR_FORMAT;
    // tm_mon counts from 0 and tm_year from 1900, hence the additions. %2.2d pads to two digits,
    // so five past nine reads 09:05.
    std::snprintf(line, sizeof line, "CREATED\t\"%d/%d/%d\"  # Time: %2.2d:%2.2d\n", now.tm_mon + 1, now.tm_mday,
                  now.tm_year + 1900, now.tm_hour, now.tm_min);
    t += zel::ToUtf16(line);
    t += u"INSTRUMENTATION\t\"";
    t += zel::U16Field(header_.instrument, 64);
    t += u"\"\n";
    t += u"MEASUREMENT_SOURCE\t\"Filter=";
    // A filter of -1 is written as "No" too and therefore reads back as 1.
    t += header_.filter == 2 ? u"UVCut" : u"No";
    t += u"\tIllumination=";
    t += header_.illumination == 0 ? u"D50" : u"D65";
    t += u"\tObserverAngle=";
    t += header_.observer == 0 ? u"2\uFF70" : u"5\uFF70";
    t += u"\tWhiteBase=";
    t += header_.white_base == 0 ? u"Abs" : u"???";
    t += u"\"\n";
    if (with_sample_number_) t += u"KEYWORD\t\"SampleID\"\n";
    if (chart_flag_) {
      // Each value stands between quotes and must not be empty.
      auto quoted = [&t](const char16_t* key, std::u16string_view value) {
        if (value.empty()) return false;
        t += key;
        t += u"\t\"";
        t += value;
        t += u"\"\n";
        return true;
      };
      const std::u16string temperature = zel::ToUtf16(std::to_string(chart_.temperature));
      const std::u16string humidity = zel::ToUtf16(std::to_string(chart_.humidity));
      // The chain stops at the first empty text. Temperature and humidity come from numbers and
      // are never empty, so the id, preset and serial are what can fail.
      if (!quoted(u"CHARTID", zel::U16Field(chart_.chart_id, 8)) ||
          !quoted(u"PRESETNO", zel::U16Field(chart_.preset, 32)) ||
          !quoted(u"SERIALNO", zel::U16Field(chart_.serial, 33)) ||
          !quoted(u"TEMPERATURE_UNIT", chart_.temperature_unit != 0 ? u"C" : u"F") ||
          !quoted(u"TEMPERATURE", temperature) || !quoted(u"HUMIDITY", humidity))
        return NCB_ERR_UNEXPECTED;
    }
    t += u"BEGIN_DATA_FORMAT\n";
    // The sample number takes the first column, which shifts the values: Lab then stands at tokens
    // 1 to 3 when the file is read.
    if (with_sample_number_) t += u"SampleID\t";
    if (data_kind_ == kSpectral) {
      for (int i = 0; i < kSpectralValues; ++i) {
        if (i > 0) t += u'\t';
        t += SpectralName(i);
      }
    } else {
      t += u"LAB_L\tLAB_A\tLAB_B";
    }
    t += u"\nEND_DATA_FORMAT\n";
    return NCB_OK;
  });
}
