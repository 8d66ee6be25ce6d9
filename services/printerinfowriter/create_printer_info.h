#pragma once
// The printer information file "ZELPrinterInfo.ini": which printer this
// installation drives and what identifies the computer. Made at the first
// start, completed at every later start.
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "platform/private_profile.h"

class CCreatePrinterInfo {
 public:
  struct Options {
    // Wait between two enumerations that find no printer, and their count.
    std::chrono::milliseconds enum_wait{6000};
    int enum_tries = 50;
    // Seconds since 1970 (replaceable for tests).
    std::function<long long()> now;
  };

  CCreatePrinterInfo();
  explicit CCreatePrinterInfo(Options options);

  // Creates the file when missing, else fills in missing values. 0 or an error.
  int Run();

  static std::u16string FilePath();

 private:
  int CreatePrinterID();
  int CreatePrinterName();  // model and driver names
  int GetIPAddress();
  int GetMACAddress();
  int GetControlPC();
  int GetUSBPort();
  int GetSetupDate();
  int MakeAll();
  int UpdatePrinterInfo();
  // Makes the file anew from the fields.
  int CreatePrinterInfoFile();
  // Every key of the file with its field, in the file's order.
  std::vector<zel::ProfileEntry> Entries() const;
  // The first queue whose driver is the QM-8200's; waits for printers when
  // wait is true.
  int FindPrinter(bool wait, std::u16string* queue, std::u16string* driver, std::u16string* port);

  Options options_;
  std::u16string m_szPrinterID;
  std::u16string m_szPrinterName;
  std::u16string m_szModelName;
  std::u16string m_szDriverName;
  std::u16string m_szIPAddress;
  std::u16string m_szSerialNo;
  std::u16string m_szMACAddress[6];
  std::u16string m_szHasControlPC;
  std::u16string m_szUSBPort;
  std::u16string m_szSetupDate;
};
