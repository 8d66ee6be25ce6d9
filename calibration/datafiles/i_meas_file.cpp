/*
 * Carries the reading and writing shared by the calibration text files, while derived classes
 * interpret the lines and supply the values. Read clears the old state, opens the source, sets the
 * columns and lets ReadSections pass each line to the header, format or data parser according to
 * the section markers. Write goes the other way: it collects the header and rows in memory,
 * encodes them as UTF-16 and stores the file in one step. Both start by clearing error_flags_,
 * which then gathers details beside the return code.
 */
#include "calibration/datafiles/i_meas_file.h"

#include <clocale>
#include <cstdio>
#include <string>
#include <string_view>

#include "calibration/datafiles/calib_text.h"
#include "platform/atomic_file.h"
#include "platform/private_profile.h"
#include "platform/text.h"

namespace {
std::u16string_view LineText(const char16_t* line) {
  return std::u16string_view(line, zel::U16Len(line, IMeasFile::kLineChars));
}

bool Has(const char16_t* line, std::u16string_view marker) { return calib::ContainsText(LineText(line), marker); }

// The one conversion of a value format: 'f', 'd', ... or 0 when the format
// holds none, more than one, or anything but flags, width and precision.
char Conversion(std::u16string_view format) {
  // The format goes to snprintf with a single int or double, so anything that would take another
  // argument has to be refused. "%.6f" gives 'f' and "%d%%" gives 'd'; "%s", "%ld", "%*d" and "%d
  // %d" give 0.
  char conversion = 0;
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] > 0x7F) return 0;
    if (format[i] != u'%') continue;
    ++i;
    // "%%" prints a percent sign and takes no argument, so it does not count as a conversion.
    if (i < format.size() && format[i] == u'%') continue;
    while (i < format.size() && std::u16string_view(u"-+ 0#").find(format[i]) != std::u16string_view::npos) ++i;
    while (i < format.size() && format[i] >= u'0' && format[i] <= u'9') ++i;
    if (i < format.size() && format[i] == u'.') {
      ++i;
      while (i < format.size() && format[i] >= u'0' && format[i] <= u'9') ++i;
    }
    if (i >= format.size() || conversion != 0) return 0;
    const char c = static_cast<char>(format[i]);
    if (std::string_view("dieEfFgG").find(c) == std::string_view::npos) return 0;
    conversion = c;
  }
  return conversion;
}

bool IsFloatConversion(char c) { return c != 0 && c != 'd' && c != 'i'; }

// Numbers in the "C" locale, whatever the process locale is.
class CLocaleScope {
 public:
  // uselocale switches the calling thread alone, so other threads keep their number format. If the
  // locale could not be created, previous_ stays zero and the destructor changes nothing.
  CLocaleScope() {
    static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    if (c_locale) previous_ = uselocale(c_locale);
  }
  ~CLocaleScope() {
    if (previous_) uselocale(previous_);
  }
  // A copy would restore the former locale a second time, at the wrong moment.
  CLocaleScope(const CLocaleScope&) = delete;
  CLocaleScope& operator=(const CLocaleScope&) = delete;

 private:
  locale_t previous_ = static_cast<locale_t>(0);
};

// out needs room for kValueChars characters, the terminator included.
template <typename T>
bool FormatWith(const char16_t* format, T value, char16_t* out) {
  const std::string narrow = zel::ToUtf8(std::u16string_view(format, zel::U16Len(format, IMeasFile::kFormatChars)));
  char buffer[IMeasFile::kValueChars];
  int n;
  {
    // The block restores the locale as soon as the number is printed.
    CLocaleScope c_numbers;
    n = std::snprintf(buffer, sizeof buffer, narrow.c_str(), value);
  }
  // A result that does not fit is a failure, so a number cut short does not reach the file.
  if (n <= 0 || static_cast<std::size_t>(n) >= sizeof buffer) return false;
  // Runs up to and including n in order to copy the terminating zero.
  for (int i = 0; i <= n; ++i) out[i] = static_cast<unsigned char>(buffer[i]);
  return true;
}

// Writes the low byte first and puts "\r" before each "\n": a line end becomes the bytes 0D 00 0A
// 00.
void AppendUtf16Le(std::string& bytes, std::u16string_view text) {
  for (char16_t c : text) {
    if (c == u'\n') {
      bytes.push_back('\r');
      bytes.push_back('\0');
    }
    bytes.push_back(static_cast<char>(c & 0xFF));
    bytes.push_back(static_cast<char>(c >> 8));
  }
}

std::u16string SizeText(std::uintmax_t bytes) {
  char line[32];
  // Pads with zeros to six digits, so 0 and 12345 give lines of the same length (000000 and
  // 012345).
  std::snprintf(line, sizeof line, "FILE_SIZE\t%6.6d\n", static_cast<int>(bytes));
  return zel::ToUtf16(line);
}
}  // namespace

// An integer format is refused, because printf with a double for "%d" has no defined result. The
// int overload refuses float formats for the same reason.
bool IMeasFile::FormatNumber(double value, char16_t* out) const {
  if (!IsFloatConversion(Conversion(value_format_))) return false;
  return FormatWith(value_format_, value, out);
}

bool IMeasFile::FormatNumber(int value, char16_t* out) const {
  const char c = Conversion(value_format_);
  if (c != 'd' && c != 'i') return false;
  return FormatWith(value_format_, value, out);
}

bool IMeasFile::LocalTime(std::tm* out) const {
  // A clock_ that is set takes the place of the system time.
  if (clock_) return clock_(out);
  const std::time_t now = std::time(nullptr);
  return now != static_cast<std::time_t>(-1) && localtime_r(&now, out) != nullptr;
}

int IMeasFile::Write(const char16_t* path, const char16_t* format) {
  return calib::Guarded(NCB_ERR_UNEXPECTED, [&]() -> int {
    error_flags_ = 0;
    if (format != nullptr) {
      const std::size_t n = zel::U16Len(format, kFormatChars);
      if (n >= kFormatChars || Conversion(std::u16string_view(format, n)) == 0) return NCB_ERR_PARAMETER;
      // The format is kept for later writes too, even if this one fails further on. A null format
      // leaves the stored one in use.
      zel::U16Copy(value_format_, kFormatChars, std::u16string_view(format, n));
    }
    if (path == nullptr || *path == 0) return NCB_ERR_PARAMETER;
    const std::size_t path_chars = zel::U16Len(path, 4096);
    if (path_chars >= 4096) return NCB_ERR_PARAMETER;

    // The whole text first: the file appears only once it is complete.
    std::u16string text = SizeText(0);
    // A class that cannot be written returns its error here, as CGradFile does, before any file is
    // touched.
    int rc = WriteHeader(&text);
    if (rc != NCB_OK) return rc;
    const int rows = GetRowCount();
    text += u"NUMBER_OF_SETS";
    char count[32];
    std::snprintf(count, sizeof count, "\t%d\n", rows);
    text += zel::ToUtf16(count);
    text += u"BEGIN_DATA\n";
    char16_t value[kValueChars];
    for (int r = 0; r < rows; ++r) {
      if (with_sample_number_) text += zel::ToUtf16(std::to_string(r + 1));
      for (int c = 0; c < GetColumnCount(); ++c) {
        // The first value gets a tab only when a sample number stands before it.
        if (with_sample_number_ || c > 0) text += u'\t';
        rc = FormatValue(r, c, value);
        if (rc != NCB_OK) return rc;
        text += value;
      }
      text += u'\n';
    }
    text += u"END_DATA\n";

    std::string bytes("\xFF\xFE", 2);
    AppendUtf16Le(bytes, text);
    // The limit applies to the encoded size: two bytes per character, plus the added "\r" and the
    // byte order mark.
    if (bytes.size() > kMaxFileBytes) return NCB_ERR_FORMAT;
    // The size line has a fixed length, so the patch leaves the rest as it is.
    const std::u16string size_text = SizeText(bytes.size());
    std::string size_bytes;
    AppendUtf16Le(size_bytes, size_text);
    // Offset 2 skips the byte order mark. The line has 18 characters with its CRLF, so a six-digit
    // size replaces exactly 36 bytes. The number counts the whole file, mark included.
    bytes.replace(2, size_bytes.size(), size_bytes);
    if (!zel::WriteFileAtomic(zel::PathFromU16(std::u16string_view(path, path_chars)), bytes))
      return NCB_ERR_FORMAT;
    // Set after the file is stored, so a failed write leaves the former size line.
    zel::U16Copy(size_line_, 256, size_text);
    return NCB_OK;
  });
}

// These defaults refuse the call; a class that holds such data overrides them, as CGradFile does.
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

// Reset has to come before SetColumns, since it would wipe the columns again. Exceptions from any
// of the steps become NCB_ERR_UNEXPECTED, and the source is closed on failure as well.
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
  // A failure after a complete format section is put down to the data alone; an earlier one sets
  // both flags, as the data was not reached either.
  error_flags_ |= format_done ? MEASFILE_FLAG_DATA : (MEASFILE_FLAG_FORMAT | MEASFILE_FLAG_DATA);
  if (Close() != NCB_OK) rc = NCB_ERR_FORMAT;
  return rc;
}

// Returns at END_DATA without reading what follows. A source that ends before that marker gives
// NCB_ERR_FORMAT.
int IMeasFile::ReadSections() {
  char16_t line[kLineChars];
  for (;;) {
    if (ReadLine(line, kLineChars) != NCB_OK) return NCB_ERR_FORMAT;
    // Both markers begin alike: a line without the shorter has neither.
    const std::u16string_view text = LineText(line);
    const bool begins_data = calib::ContainsText(text, u"BEGIN_DATA");
    // The longer marker has to be tested first, or a format section would be taken for data.
    if (begins_data && calib::ContainsText(text, u"BEGIN_DATA_FORMAT")) {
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
    if (begins_data) {
      // Data lines make sense only once the format has given the column positions, so a data
      // section before it is refused.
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
        // The parser's own code is replaced by NCB_ERR_FORMAT; the flags it set remain.
        if (ParseDataLine(line) != NCB_OK) return NCB_ERR_FORMAT;
        ++rows;
      }
    }
    // Takes the lines outside both sections, among them those between format and data, where Write
    // puts NUMBER_OF_SETS.
    const int rc = ParseHeaderLine(line);
    if (rc != NCB_OK) return rc;
  }
}
