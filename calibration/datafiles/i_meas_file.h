#pragma once
// Common reader of the gradation and measurement files: keyword lines, one
// data-format block and one data block, read through a data reference.
#include <cstdint>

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

  virtual int Reset() = 0;
  virtual int SetColumns(const char16_t* columns) = 0;
  virtual int ParseHeaderLine(const char16_t* line) = 0;
  virtual int ParseFormatLine(const char16_t* line) = 0;
  virtual int ParseDataLine(const char16_t* line) = 0;
  virtual int GetRowCount() const = 0;
  virtual int GetColumnCount() const = 0;

 protected:
  std::uint8_t with_sample_number_ = 0;
  std::uint32_t error_flags_ = 0;

 private:
  int ReadSections();
  bool format_started_ = false;
  bool format_ended_ = false;
  int format_lines_ = 0;
};
