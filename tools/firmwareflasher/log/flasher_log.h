#pragma once
// FirmwareFlasher's own log: "FirmwareFlasherLog.txt" in the installation's
// log folder, appended to; standard error when it cannot be opened.
#include <cstdio>

namespace zel::flasher {

class CFlasherLog {
 public:
  CFlasherLog();
  ~CFlasherLog();
  CFlasherLog(const CFlasherLog&) = delete;
  CFlasherLog& operator=(const CFlasherLog&) = delete;
  // One trace-shaped line: "[ZEL] FirmwareFlasherMain.cpp(<line>): <method> in: <text>".
  void Line(int line, const char* method, const char* format, ...) __attribute__((format(printf, 4, 5)));
  // "%02d:%02d:%02d main start" / "main end" with the local time.
  void Stamp(int line, const char* what);

 private:
  std::FILE* file_ = nullptr;
};

}  // namespace zel::flasher
