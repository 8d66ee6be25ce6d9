#pragma once
// The service tools' process-wide error record: the first and the last
// error code, a number and a text that tell more about the last one.
#include <cstdint>
#include <string>

class CBUError {
 public:
  // The record of the process, made on first use.
  static CBUError& Instance();

  virtual ~CBUError() = default;
  // Keeps the code as the first one when none is kept yet; always as the
  // last one; then traces the record.
  virtual void SetError(int code);
  virtual void SetErrorString(const std::u16string& text);
  virtual void SetErrorData(int data);
  // Each returns the value and clears it.
  virtual std::u16string TakeErrorString();
  virtual int TakeErrorData();
  virtual int TakeFirstError();
  virtual int TakeLastError();
  // Writes the record's line to the debugger output (standard error).
  virtual void TraceError();

  // The line TraceError writes, without its newline.
  std::string ErrorLine() const;

 private:
  int first_ = 0;
  int last_ = 0;
  int data_ = 0;
  std::u16string text_;
};

// Error codes the tools record.
enum : int {
  kBUErrorMultiBoot = -1001,
  kBUErrorToolFolder = -1002,
  kBUErrorThreadStart = -1003,
  kBUErrorThreadExitCode = -1004,
  kBUErrorAttemptsUsedUp = -1005,
  kBUErrorFileNotFound = -1100,
  kBUErrorFileOpen = -1101,
  kBUErrorLoadLibrary = -1200,
  kBUErrorEntryPoint = -1201,
  kBUErrorCreateHandle = -1202,
  kBUErrorReinitialize = -1203,
  kBUErrorRequest = -1204,
  kBUErrorReplyTag = -1205,
  kBUErrorPrinterInfo = -1206,
  kBUErrorCorrectionPath = -1207,
  kBUErrorTemporaryFolder = -1209,
  kBUErrorBackupFolder = -1211,
  kBUErrorFirmwarePath = -1212,
  kBUErrorSystemVersion = -1213,
  kBUErrorNoHandle = -1300,
  kBUErrorPrinterState = -1301,
  kBUErrorNvramSignature = -1302,
  kBUErrorNvramSize = -1303,
};
