/*
 * Reads a gradation file into rows of integers and hands them out in the order of the requested
 * columns. The base class's Read drives it: Reset, then SetColumns, then the parse methods line by
 * line. Between those calls names_ and positions_ tie each requested column to its place in the
 * file, and the header fields hold the declared counts. The data getters compare the rows read
 * with the declared set count before they copy anything.
 */
#include "calibration/datafiles/grad_file.h"

#include <algorithm>
#include <cstring>

#include "calibration/datafiles/calib_text.h"
#include "platform/text.h"

namespace {
constexpr std::u16string_view kSeparators = u" ,\t\n";
// A column list may also use "=" as a separator; in the lines of the file it stays part of a
// token.
constexpr std::u16string_view kColumnSeparators = u" ,=\t\n";

std::u16string_view LineView(const char16_t* line) {
  return std::u16string_view(line, zel::U16Len(line, IMeasFile::kLineChars));
}
}  // namespace

// "%d" suits the integer overload of FormatNumber, which FormatValue uses; a float format would be
// refused there.
CGradFile::CGradFile() {
  with_sample_number_ = 0;
  zel::U16Copy(value_format_, kFormatChars, u"%d");
  Reset();
}

// Read calls this first, so one object can read several files. The counts start at -1 to tell an
// absent entry from a zero; the value format and the sample number setting stay.
int CGradFile::Reset() {
  sets_ = -1;
  ink_number_ = -1;
  std::fill(std::begin(steps_), std::end(steps_), 0);
  column_count_ = 0;
  std::fill(std::begin(positions_), std::end(positions_), -1);
  for (auto& n : names_) n.clear();
  rows_.clear();
  return NCB_OK;
}

// Must run before any line is parsed, since ParseHeaderLine checks INK_NUM against the column
// count and ParseFormatLine searches the names. Names beyond the sixteenth are dropped. The count
// is set last, so a name that is too long leaves the former count in place.
int CGradFile::SetColumns(const char16_t* columns) {
  return calib::Guarded(NCB_ERR_UNEXPECTED, [&]() -> int {
    if (columns == nullptr) return NCB_ERR_PARAMETER;
    const std::size_t len = zel::U16Len(columns, kLineChars);
    if (len >= kLineChars) return NCB_ERR_PARAMETER;
    const auto tokens = calib::Split(std::u16string_view(columns, len), kColumnSeparators);
    if (tokens.empty()) return NCB_ERR_VALUES;
    const std::size_t n = std::min<std::size_t>(tokens.size(), kMaxColumns);
    for (std::size_t i = 0; i < n; ++i) {
      if (tokens[i].size() > 31) return NCB_ERR_UNEXPECTED;
      names_[i] = std::u16string(tokens[i]);
      // -2 marks a column as expected but not yet found; ParseFormatLine replaces it with the
      // position.
      positions_[i] = -2;
    }
    column_count_ = static_cast<std::int32_t>(n);
    return NCB_OK;
  });
}

// Unknown keywords and values that are no integers are passed over with NCB_OK, leaving the fields
// as they were.
int CGradFile::ParseHeaderLine(const char16_t* line) {
  return calib::Guarded(NCB_ERR_UNEXPECTED, [&]() -> int {
    if (line == nullptr) return NCB_ERR_UNEXPECTED;
    const auto tokens = calib::Split(LineView(line), kSeparators);
    if (tokens.empty()) return NCB_OK;
    const auto key = tokens[0];
    const bool has_int = tokens.size() > 1 && calib::IsIntegerToken(tokens[1]);
    if (zel::EqualsNoCase(key, u"NUMBER_OF_SETS")) {
      if (has_int) sets_ = calib::LeadingInt32(tokens[1]);
    } else if (zel::EqualsNoCase(key, u"INK_NUM")) {
      if (has_int) {
        // With six columns requested, INK_NUM 8 is refused. The limit lets the copying getters
        // read ink_number_ values from a row without leaving it.
        const std::int32_t ink = calib::LeadingInt32(tokens[1]);
        // A row holds at most 16 values, and only the expected columns.
        if (ink > kMaxColumns || ink > column_count_) {
          error_flags_ |= MEASFILE_FLAG_FORMAT;
          return NCB_ERR_FORMAT;
        }
        ink_number_ = ink;
      }
    } else if (zel::EqualsNoCase(key, u"NUMBER_OF_GRAD")) {
      // Tokens that are no integers leave no gap: "5 x 7" fills the first two steps with 5 and 7.
      int kept = 0;
      for (std::size_t i = 1; i < tokens.size() && kept < 16; ++i)
        if (calib::IsIntegerToken(tokens[i]))
          steps_[kept++] = static_cast<std::int16_t>(calib::LeadingInt32(tokens[i]));
    }
    return NCB_OK;
  });
}

// One line has to name all the expected columns. A second format line would find no column left at
// -2 and fail.
int CGradFile::ParseFormatLine(const char16_t* line) {
  return calib::Guarded(NCB_ERR_UNEXPECTED, [&]() -> int {
    if (line == nullptr) return NCB_ERR_UNEXPECTED;
    const auto tokens = calib::Split(LineView(line), kSeparators);
    if (tokens.empty()) {
      error_flags_ |= MEASFILE_FLAG_FORMAT;
      return NCB_ERR_VALUES;
    }
    for (std::size_t p = 0; p < tokens.size(); ++p) {
      bool found = false;
      for (int c = 0; c < column_count_ && !found; ++c) {
        // If C and M are requested and the file says "M C", C gets position 1 and M gets position
        // 0. A column already found is skipped, so a name repeated in the file fails unless it was
        // requested twice.
        if (positions_[c] == -2 && zel::EqualsNoCase(tokens[p], names_[c])) {
          positions_[c] = static_cast<std::int32_t>(p);
          found = true;
        }
      }
      if (!found) {
        error_flags_ |= MEASFILE_FLAG_FORMAT;
        return NCB_ERR_VALUES;
      }
    }
    // Each token has claimed a different column by now, so equal counts mean that no column is
    // missing.
    if (tokens.size() != static_cast<std::size_t>(column_count_)) {
      error_flags_ |= MEASFILE_FLAG_FORMAT;
      return NCB_ERR_VALUES;
    }
    return NCB_OK;
  });
}

// Sorts the tokens into the requested order: with C at position 1 and M at 0, the line "10 20" is
// stored as 20, 10. Tokens beyond the last column match no position and are ignored.
int CGradFile::ParseDataLine(const char16_t* line) {
  return calib::Guarded(NCB_ERR_UNEXPECTED, [&]() -> int {
    if (line == nullptr) return NCB_ERR_UNEXPECTED;
    const auto tokens = calib::Split(LineView(line), kSeparators);
    if (tokens.empty()) {
      error_flags_ |= MEASFILE_FLAG_DATA;
      return NCB_ERR_VALUES;
    }
    std::array<std::int32_t, 16> row{};
    int filled = 0;
    const std::size_t n = std::min<std::size_t>(tokens.size(), 16);
    for (std::size_t p = 0; p < n; ++p) {
      for (int c = 0; c < column_count_; ++c) {
        if (positions_[c] != static_cast<std::int32_t>(p)) continue;
        if (!calib::IsIntegerToken(tokens[p])) {
          error_flags_ |= MEASFILE_FLAG_DATA;
          return NCB_ERR_VALUES;
        }
        row[c] = calib::LeadingInt32(tokens[p]);
        ++filled;
        break;
      }
    }
    // A line with too few values is stored as well, with zeros in the gaps, before the error is
    // returned.
    rows_.push_back(row);
    if (filled != column_count_) {
      error_flags_ |= MEASFILE_FLAG_DATA;
      return NCB_ERR_VALUES;
    }
    return NCB_OK;
  });
}

int CGradFile::WriteHeader(std::u16string*) { return NCB_ERR_UNEXPECTED; }

int CGradFile::FormatValue(int row, int column, char16_t* out) {
  if (out == nullptr || row < 0 || column < 0 || static_cast<std::size_t>(row) >= rows_.size() ||
      column >= GetColumnCount())
    return NCB_ERR_PARAMETER;
  return FormatNumber(static_cast<int>(rows_[row][column]), out) ? NCB_OK : NCB_ERR_PARAMETER;
}

int CGradFile::GetRowCount() const { return static_cast<int>(rows_.size()); }
int CGradFile::GetColumnCount() const { return column_count_; }

int CGradFile::GetHeader(GradHeader* header) const {
  if (header == nullptr) return NCB_ERR_PARAMETER;
  header->sets = sets_;
  header->ink_number = ink_number_;
  std::memcpy(header->steps, steps_, sizeof steps_);
  return NCB_OK;
}

// An absent INK_NUM (-1) becomes 0, so the getters then copy nothing and still succeed.
int CGradFile::InkValues() const { return std::clamp<std::int32_t>(ink_number_, 0, kMaxColumns); }

// The order decides the answer: without rows or a set count the result is NCB_ERR_VALUES even for
// a null output. A file that declares 100 sets but holds 99 rows fails at the last test.
int CGradFile::CheckSets(bool null_output, std::uint32_t mismatch_flag) {
  if (rows_.empty()) {
    error_flags_ |= MEASFILE_FLAG_DATA;
    return NCB_ERR_VALUES;
  }
  if (sets_ < 1) {
    error_flags_ |= MEASFILE_FLAG_SETCOUNT;
    return NCB_ERR_VALUES;
  }
  if (null_output) return NCB_ERR_PARAMETER;
  if (rows_.size() != static_cast<std::size_t>(sets_)) {
    error_flags_ |= mismatch_flag;
    return NCB_ERR_VALUES;
  }
  return NCB_OK;
}

// The caller supplies one pointer per set, each with room for INK_NUM values. A null pointer stops
// the copy, with the rows before it already filled.
template <typename T>
int CGradFile::CopyRows(T* const* rows) {
  const int rc = CheckSets(rows == nullptr, MEASFILE_FLAG_DATA);
  if (rc != NCB_OK) return rc;
  const int n = InkValues();
  for (std::size_t r = 0; r < rows_.size(); ++r) {
    if (rows[r] == nullptr) return NCB_ERR_PARAMETER;
    for (int i = 0; i < n; ++i) rows[r][i] = static_cast<T>(rows_[r][i]);
  }
  return NCB_OK;
}

// Rows follow each other without gaps at a stride of INK_NUM, not of the column count: with 6
// inks, row 2, ink 3 lands at index 15. The caller needs room for sets times INK_NUM values.
template <typename T>
int CGradFile::CopyFlat(T* values) {
  const int rc = CheckSets(values == nullptr, MEASFILE_FLAG_SETCOUNT);
  if (rc != NCB_OK) return rc;
  const int n = InkValues();
  for (std::size_t r = 0; r < rows_.size(); ++r)
    for (int i = 0; i < n; ++i) values[r * n + i] = static_cast<T>(rows_[r][i]);
  return NCB_OK;
}

int CGradFile::GetData(float* const* rows) { return CopyRows(rows); }
int CGradFile::GetDataInt(std::int32_t* const* rows) { return CopyRows(rows); }
int CGradFile::GetDataFlat(float* values) { return CopyFlat(values); }
int CGradFile::GetDataFlatInt(std::int32_t* values) { return CopyFlat(values); }
