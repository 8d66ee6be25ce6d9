#include "calibration/datafiles/i_meas_file.h"

#include <string_view>

#include "calibration/datafiles/calib_text.h"
#include "platform/text.h"

namespace {
bool Has(const char16_t* line, std::u16string_view marker) {
  return calib::ContainsText(std::u16string_view(line, zel::U16Len(line, IMeasFile::kLineChars)), marker);
}
}  // namespace

int IMeasFile::GetDataInt(std::int32_t* const*) { return NCB_ERR_UNEXPECTED; }
int IMeasFile::GetDataFlat(float*) { return NCB_ERR_UNEXPECTED; }
int IMeasFile::GetDataFlatInt(std::int32_t*) { return NCB_ERR_UNEXPECTED; }

int IMeasFile::GetErrorFlags(std::uint32_t* flags) const {
  if (flags == nullptr) return NCB_ERR_PARAMETER;
  *flags = error_flags_;
  return NCB_OK;
}

int IMeasFile::AddErrorFlags(std::uint32_t bits) {
  error_flags_ |= bits;
  return NCB_OK;
}

int IMeasFile::Read(const NCBDataRef* ref, const char16_t* columns) {
  int rc;
  format_started_ = format_ended_ = false;
  format_lines_ = 0;
  try {
    error_flags_ = 0;
    Reset();
    rc = Open(ref);
    if (rc == NCB_OK) rc = SetColumns(columns);
    if (rc == NCB_OK) rc = ReadSections();
  } catch (...) {
    rc = NCB_ERR_UNEXPECTED;
  }
  if (rc == NCB_OK) {
    Close();  // a failing close does not matter after a complete read
    return NCB_OK;
  }
  const bool format_done = format_started_ && format_ended_ && format_lines_ > 0;
  error_flags_ |= format_done ? MEASFILE_FLAG_DATA : (MEASFILE_FLAG_FORMAT | MEASFILE_FLAG_DATA);
  if (Close() != NCB_OK) rc = NCB_ERR_FORMAT;
  return rc;
}

int IMeasFile::ReadSections() {
  char16_t line[kLineChars];
  for (;;) {
    if (ReadLine(line, kLineChars) != NCB_OK) return NCB_ERR_FORMAT;
    if (Has(line, u"BEGIN_DATA_FORMAT")) {
      format_started_ = true;
      format_ended_ = false;
      format_lines_ = 0;
      for (;;) {
        if (ReadLine(line, kLineChars) != NCB_OK) return NCB_ERR_FORMAT;
        if (Has(line, u"END_DATA_FORMAT")) break;
        char16_t copy[kLineChars];
        std::copy(line, line + kLineChars, copy);
        int rc = ParseFormatLine(line);
        if (rc != NCB_OK) return rc;
        rc = ParseHeaderLine(copy);
        if (rc != NCB_OK) return rc;
        ++format_lines_;
      }
      format_ended_ = true;
      if (format_lines_ == 0) return NCB_ERR_FORMAT;
      continue;
    }
    if (Has(line, u"BEGIN_DATA")) {
      if (!format_started_ || !format_ended_ || format_lines_ == 0) return NCB_ERR_FORMAT;
      int rows = 0;
      for (;;) {
        if (ReadLine(line, kLineChars) != NCB_OK) return NCB_ERR_FORMAT;
        if (Has(line, u"END_DATA")) {
          if (rows == 0) {
            error_flags_ |= MEASFILE_FLAG_DATA;
            return NCB_ERR_FORMAT;
          }
          return NCB_OK;
        }
        if (ParseDataLine(line) != NCB_OK) return NCB_ERR_FORMAT;
        ++rows;
      }
    }
    const int rc = ParseHeaderLine(line);
    if (rc != NCB_OK) return rc;
  }
}
