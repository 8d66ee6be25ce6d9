#pragma once
// The two back-print lines of a maintenance pattern print: the pattern's name
// and a line with serial number and local time, or two marked rulers showing
// the two adjustment values being printed.
#include <ctime>
#include <string>

class CZELBackPrintStringCreator {
 public:
  // Date format kinds.
  enum : int { kYearMonthDay = 0, kMonthDayYear = 1, kDayMonthYear = 2 };

  CZELBackPrintStringCreator();
  // The serial number keeps at most 15 characters.
  CZELBackPrintStringCreator(int date_format, const char16_t* serial_no);
  virtual ~CZELBackPrintStringCreator();

  // Keeps at most 63 characters.
  int SetText(const char16_t* text);
  int SetOptions(int value1, int value2);

  // Both lines as wide text; each buffer holds 64 characters.
  int CreateTextLines(char16_t* line1, char16_t* line2);

  // Both lines as bytes. With null buffers the sizes (which must be 0 in text
  // mode) receive the byte counts; with buffers the sizes are their
  // capacities. No terminating 0 is written.
  int CreateBackPrintString(char* line1, int* io_nSize1, char* line2, int* io_nSize2,
                            bool adjustment);

 private:
  int date_format_;
  char16_t serial_no_[16];
  char16_t text_[64];
  int value1_;
  int value2_;
};

namespace zel {

// Date and time text of a back-print line for the broken-down local time t,
// in the given date format kind: 0 on success, -1000 for an unknown kind,
// -1999 for a year outside 1400 to 10000.
int FormatBackPrintDateTime(int date_format, const std::tm& t, std::u16string* out);

}  // namespace zel
