#pragma once
// Spooler stand-in: printer queues with their printer data under
// <root>/spool, RAW jobs written to a queue and delivered to the printer's
// port. A port is "unix:<socket path>" (a printer or the printer emulator
// listening there, one connection per job) or a device or file path that the
// job's bytes are appended to.
//
// Functions follow the operating system's spooler calls: a bool or id result,
// and the reason of a failure from SpoolerLastError() (thread-local).
//
// A job is delivered by the process that wrote it while that process lives
// (a lock file per job shows who delivers it). A job whose process ended is
// taken up by the next process that opens the queue or starts a job on it:
// delivered when it was complete and nothing of it had reached the port yet,
// otherwise ended with an error. A job whose port connection breaks also ends
// with an error: it stays in the queue, marked, until it is deleted, and the
// queue goes on with the next job. Nothing is sent again.
#include <cstdint>
#include <string>
#include <vector>

namespace zel::spooler {

using PrinterHandle = std::uintptr_t;

// Error reasons.
inline constexpr std::uint32_t kErrorFileNotFound = 2;
inline constexpr std::uint32_t kErrorAccessDenied = 5;
inline constexpr std::uint32_t kErrorInvalidHandle = 6;
inline constexpr std::uint32_t kErrorInvalidData = 13;  // a queue file holds a bad value
inline constexpr std::uint32_t kErrorNotEnoughMemory = 8;
inline constexpr std::uint32_t kErrorGenFailure = 31;
inline constexpr std::uint32_t kErrorNotSupported = 50;
inline constexpr std::uint32_t kErrorInvalidParameter = 87;
inline constexpr std::uint32_t kErrorInsufficientBuffer = 122;
inline constexpr std::uint32_t kErrorInvalidLevel = 124;
inline constexpr std::uint32_t kErrorBusy = 170;
inline constexpr std::uint32_t kErrorTimeout = 1460;
inline constexpr std::uint32_t kErrorInvalidPrinterName = 1801;
inline constexpr std::uint32_t kErrorPrinterExists = 1802;
inline constexpr std::uint32_t kErrorServiceNotActive = 1062;  // the spooler is stopped
inline constexpr std::uint32_t kErrorBidiDeviceOffline = 13004;
// A send-through failure carries its reason in the low 16 bits.
inline constexpr std::uint32_t kSendThroughFailure = 0x80070000;

// Printer attributes.
inline constexpr std::uint32_t kAttributeQueued = 0x2;  // deliver only complete jobs

// Job commands.
inline constexpr std::uint32_t kJobPause = 1;
inline constexpr std::uint32_t kJobResume = 2;
inline constexpr std::uint32_t kJobCancel = 3;
inline constexpr std::uint32_t kJobDelete = 5;

// Printer data types.
inline constexpr std::uint32_t kRegSz = 1;
inline constexpr std::uint32_t kRegBinary = 3;
inline constexpr std::uint32_t kRegDword = 4;

struct PrinterInfo {
  std::u16string name;
  std::u16string driver_name;
  std::u16string port_name;
  std::u16string driver_path;  // the driver's main file; its folder holds the driver's libraries
  std::uint32_t attributes = 0;
  std::uint32_t jobs = 0;  // jobs in the queue (filled by GetPrinter and EnumPrinters)
};

struct JobInfo {
  std::uint32_t id = 0;
  std::u16string document;
  std::u16string datatype;
  std::uint32_t pages = 0;
  std::uint64_t size = 0;
  bool complete = false;  // the writer has ended the document
  bool paused = false;
  bool error = false;  // delivery ended without the whole job reaching the printer
};

std::uint32_t SpoolerLastError();

// The spooler service, machine-wide: while it is stopped no queue takes a
// job (StartDocPrinter fails with kErrorServiceNotActive); jobs already
// written go on. Stop and start report whether the state was set.
bool StopSpooler();
bool StartSpooler();
bool SpoolerRunning();
// Sets the reason a caller layered on these functions reports.
void SetSpoolerLastError(std::uint32_t error);

// Queues (installers and tests create them). A queue name is a folder name:
// not empty, not "." or "..", without '/', '\\' or NUL, at most 200 bytes;
// other names fail with kErrorInvalidPrinterName.
bool AddPrinter(const PrinterInfo& info);
bool DeletePrinter(const std::u16string& name);
// Queues whose files read well; kErrorInvalidData as last error when a queue
// was left out for a bad value.
std::vector<PrinterInfo> EnumPrinters();

bool OpenPrinter(const std::u16string& name, PrinterHandle* handle);
bool ClosePrinter(PrinterHandle h);
// kErrorInvalidData when the queue's printer.ini holds a bad value.
bool GetPrinter(PrinterHandle h, PrinterInfo* info);
bool SetPrinterAttributes(PrinterHandle h, std::uint32_t attributes);

// Printer data values. Results are error codes: 0, or kErrorFileNotFound.
std::uint32_t GetPrinterData(PrinterHandle h, const std::u16string& value, std::uint32_t* type,
                             std::vector<std::uint8_t>* data);
std::uint32_t SetPrinterData(PrinterHandle h, const std::u16string& value, std::uint32_t type,
                             const std::vector<std::uint8_t>& data);

// Jobs: one document at a time per handle. StartDocPrinter returns the job id, 0 on failure.
std::uint32_t StartDocPrinter(PrinterHandle h, const std::u16string& document,
                              const std::u16string& datatype);
bool StartPagePrinter(PrinterHandle h);
bool WritePrinter(PrinterHandle h, const void* data, std::uint32_t size, std::uint32_t* written);
bool EndPagePrinter(PrinterHandle h);
bool EndDocPrinter(PrinterHandle h);
bool AbortPrinter(PrinterHandle h);

bool EnumJobs(PrinterHandle h, std::vector<JobInfo>* jobs);
// Cancel and delete remove the job whatever its state (at once when no
// process delivers it, else by its delivering process).
bool SetJob(PrinterHandle h, std::uint32_t job_id, std::uint32_t command);

// Send-through: hands one block of bytes straight to the printer over the
// bidirectional side of its port (platform/bidi_port.h) as one frame, and
// waits for the printer's answer, which is dropped. Returns 0 with the bytes
// sent in *sent, or kSendThroughFailure | reason: kErrorBidiDeviceOffline
// (nobody listens, or the printer hung up before answering), kErrorBusy (the
// printer takes no more connections), kErrorNotSupported (a device or file
// port), kErrorTimeout (no answer in time), kErrorGenFailure (a broken
// answer or a failing system call), kErrorInvalidPrinterName,
// kErrorInvalidParameter (no bytes, or more than a frame holds).
std::uint32_t SendThrough(const std::u16string& printer, const void* data, std::uint32_t size,
                          std::uint32_t* sent);

// Waits until the queue holds no job or the time runs out; true when empty.
bool WaitQueueEmpty(PrinterHandle h, int timeout_ms);

}  // namespace zel::spooler
