#pragma once
// The driver's paper kind, paper source and print quality numbers turned
// into the print server's codes through three sections of the driver's ini
// file. Keywords are matched without regard to case; any other value is
// read as a decimal number. The functions keep no state.
#include <cstdint>

namespace zel::drv {

// Writes the media code (-1 for a missing key or empty value). With a
// buffer and a capacity from 1 to 0x7FFFFFFF, also copies the value text,
// cut and terminated (empty when the key or the file is missing).
int ConvertPaperKind(int number, int* code, char16_t* buffer, int capacity, const char16_t* ini_path);
// Writes the paper-source code (127 for a missing key).
int ConvertPaperSource(int number, int* code, const char16_t* ini_path);
// Writes the quality code (0 for a missing key).
int ConvertPrintQuality(int number, int* code, const char16_t* ini_path);

// Leading blanks, optional sign, digits up to the first other character; 0
// without digits.
int DecimalValue(const char16_t* text);

}  // namespace zel::drv
