#pragma once
// Common reader of the gradation and measurement files: keyword lines, one
// data-format block and one data block, read through a data reference.
#include <cstdint>
#include <ctime>
#include <functional>
#include <string>

#include "calibration/datafiles/ncb_file.h"

// Error flags of the last read.
enum : std::uint32_t {
  MEASFILE_FLAG_FORMAT = 0x20,    // header or format fault
  MEASFILE_FLAG_DATA = 0x40,      // data fault
  MEASFILE_FLAG_SETCOUNT = 0x80,  // set count fault
};

class IMeasFile : public CNCBFile {
 public:
  static constexpr std::size_t kLineChars = 1024;
  static constexpr std::size_t kFormatChars = 16;
  static constexpr std::size_t kValueChars = 1024;
  // The size line holds six digits: a file this large cannot state its size.
  static constexpr std::uintmax_t kMaxFileBytes = 999999;
  // Local time of writing; false when it cannot be had.
  using Clock = std::function<bool(std::tm*)>;

  ~IMeasFile() override = default;

  // Reads the whole text; 0, or -3 bad reference, -2 no memory, -10 not
  // opened, -4 a structure fault, or the kind's own code (-5, -1).
  virtual int Read(const NCBDataRef* ref, const char16_t* columns);

  // Values of the rows; -1 where the kind has no such form.
  virtual int GetData(float* const* rows) = 0;
  virtual int GetDataInt(std::int32_t* const* rows);
  virtual int GetDataFlat(float* values);
  virtual int GetDataFlatInt(std::int32_t* values);

  int GetErrorFlags(std::uint32_t* flags) const;
  int AddErrorFlags(std::uint32_t bits);

  // Writes the file (UTF-16LE with a byte-order mark, CR LF line ends) under
  // a temporary name and renames it once its first line states its size.
  // format replaces the value format when not null (one conversion of the
  // kind's type). 0, or -3 bad path or format, -4 the file cannot be made or
  // would reach a million bytes, -1 an empty text, or the kind's own codes.
  virtual int Write(const char16_t* path, const char16_t* format);
  // The time CREATED states; the system clock when none is set.
  void SetClock(Clock clock) { clock_ = std::move(clock); }

  virtual int Reset() = 0;
  virtual int SetColumns(const char16_t* columns) = 0;
  virtual int ParseHeaderLine(const char16_t* line) = 0;
  virtual int ParseFormatLine(const char16_t* line) = 0;
  virtual int ParseDataLine(const char16_t* line) = 0;
  // The lines between the size line and NUMBER_OF_SETS, "\n" as line end.
  virtual int WriteHeader(std::u16string* out) = 0;
  virtual int GetRowCount() const = 0;
  virtual int GetColumnCount() const = 0;
  // Value (row, column) as text of at most kValueChars; -3 out of range or
  // no characters.
  virtual int FormatValue(int row, int column, char16_t* out) = 0;

  // The first line of the last file written; empty before.
  const char16_t* SizeLine() const { return size_line_; }

 protected:
  // Formats one value with the value format in the "C" locale; false when
  // nothing comes out.
  bool FormatNumber(double value, char16_t* out) const;
  bool FormatNumber(int value, char16_t* out) const;
  bool LocalTime(std::tm* out) const;

  char16_t size_line_[256] = {};
  std::uint8_t with_sample_number_ = 0;
  char16_t value_format_[kFormatChars] = {};
  std::uint32_t error_flags_ = 0;

 private:
  int ReadSections();
  Clock clock_;
  bool format_started_ = false;
  bool format_ended_ = false;
  int format_lines_ = 0;
};
