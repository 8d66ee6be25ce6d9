#pragma once
// The printer information file "ZELPrinterInfo.ini" of the controller data
// folder, which the printer information service writes: the printer this
// installation drives and the control PC's identity, as the records the
// print server keeps. The file describes one printer.
#include <cstdint>

#include "printhub/service/print_server_records.h"

class CPrinterInfoFile {
 public:
  CPrinterInfoFile() = default;
  virtual ~CPrinterInfoFile();

  int GetPrinterCount();
  // The printer's record (the index is not used). 0, or -1002 when the
  // file does not exist; the record is all 0 then.
  int GetPrinterInfo(int index, PSPrinterBlock* out);
  // 0, or -1002 when the file does not exist; the record is all 0 then.
  int GetControlPcInfo(PSControlPcRecord* out);
  // Rewrite one key of an existing file (the printer is not used); -1002
  // when the file does not exist, which is then not created.
  int SetSerialNo(std::int32_t printer, const char16_t* serial);
  int SetPrinterName(std::int32_t printer, const char16_t* name);
  // All 64 bits of the setup time.
  int SetSetupDate(std::int32_t printer, const std::int64_t* time);
};
