#pragma once
// The printer channel contract: the two process-wide objects that machine
// control reaches a printer through, offered by BidiChannel and, in emulator
// mode, by MechEmulator with the same four exports.
//
// INbapiIF forwards to the printer driver's bidirectional library (the NBAPI
// library): every forwarding operation passes its arguments unchanged and
// answers the library function's result, or 2 when the library lacks it.
// ISpoolerIF forwards to the spooler; its records are the in-process forms of
// the spooler's level 1, 2 and 3 records.
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/spooler.h"

// Result of an INbapiIF operation whose function the library does not offer,
// and of the reserved operations.
inline constexpr int kNbapiNotBound = 2;

// Results of INbapiIF::Init and createINbapiInstance.
inline constexpr int kNbapiInitBound = 0;
inline constexpr int kNbapiInitNoLibrary = 1;     // not found, or does not load
inline constexpr int kNbapiInitMissingEntry = 2;  // an entry point is missing
inline constexpr int kNbapiInitFailed = 3;        // any other failure

// The NBAPI library's functions, as INbapiIF forwards to them.
using PFN_NBInitialize = int (*)();
using PFN_NBRelease = int (*)();
using PFN_NBGetDeviceID = int (*)(int port_kind, const char* printer_name, char* buffer,
                                  std::uint32_t* size);
using PFN_NBGetAvailableChannel = int (*)(int port_kind, std::intptr_t argument, void* buffer,
                                          std::uint32_t* size);
using PFN_NBOpenChannel = int (*)(int port_kind, const char* printer_name,
                                  std::uint32_t channel_kind);
using PFN_NBCloseChannel = int (*)(int channel);
using PFN_NBSend = int (*)(int channel, const void* data, std::uint32_t size);
using PFN_NBSendThrough = int (*)(int channel, const void* data, std::uint32_t size);
using PFN_NBReceive = int (*)(int channel, void* buffer, std::uint32_t* size,
                              std::uint32_t timeout_ms);
using PFN_NBGetStatus = int (*)(int channel, std::uint32_t* state, std::uint32_t* pending);
using PFN_NBReceiveCancel = int (*)(int channel);
using PFN_NBSetOption = int (*)(int channel, std::uint32_t option, std::uint32_t value);
using PFN_NBGetOption = int (*)(int channel, std::uint32_t option, void* buffer,
                                std::uint32_t* size);

// The bidi object. Declaration order is slot order.
class INbapiIF {
 protected:
  virtual ~INbapiIF() = default;  // the process-wide object is destroyed at unload

 public:
  // Finds, loads and binds the NBAPI library of the printer: kNbapiInit*.
  virtual int Init(const char16_t* printer_name) = 0;
  virtual int NBInitialize() = 0;
  virtual int NBRelease() = 0;
  virtual int NBGetDeviceID(int port_kind, const char* printer_name, char* buffer,
                            std::uint32_t* size) = 0;
  virtual int NBGetAvailableChannel(int port_kind, std::intptr_t argument, void* buffer,
                                    std::uint32_t* size) = 0;
  // A result of 0 or more also stores the printer name as the open channel's.
  virtual int NBOpenChannel(int port_kind, const char* printer_name,
                            std::uint32_t channel_kind) = 0;
  // Also clears the stored channel name.
  virtual int NBCloseChannel(int channel) = 0;
  virtual int NBSend(int channel, const void* data, std::uint32_t size) = 0;
  virtual int NBSendThrough(int channel, const void* data, std::uint32_t size) = 0;
  virtual int NBReceive(int channel, void* buffer, std::uint32_t* size,
                        std::uint32_t timeout_ms) = 0;
  virtual int NBGetStatus(int channel, std::uint32_t* state, std::uint32_t* pending) = 0;
  virtual int NBReceiveCancel(int channel) = 0;
  virtual int NBSetOption(int channel, std::uint32_t option, std::uint32_t value) = 0;
  virtual int NBGetOption(int channel, std::uint32_t option, void* buffer, std::uint32_t* size) = 0;
  // Reserved: always kNbapiNotBound.
  virtual int Reserved15(std::intptr_t, std::intptr_t, std::intptr_t, std::intptr_t) = 0;
  virtual int Reserved16(std::intptr_t, std::intptr_t, std::intptr_t, std::intptr_t) = 0;
  virtual int Reserved17(std::intptr_t) = 0;
  virtual int Reserved18(std::intptr_t, std::intptr_t, std::intptr_t, std::intptr_t,
                         std::intptr_t) = 0;
  virtual int Reserved19(std::intptr_t, std::intptr_t, std::intptr_t, std::intptr_t,
                         std::intptr_t) = 0;
  // Pushes a block of bytes (at least one) to the printer through the
  // spooler's bidirectional interface: the byte count, or -3 (printer offline
  // or not bound), -17 (busy), -13 (unexpected failure), 3 (other refusal).
  virtual int SendThroughBidi(const char16_t* printer_name, const void* data,
                              std::uint32_t length) = 0;
};

// Spooler records.
struct SplPrinterDefaults {
  const char16_t* datatype = nullptr;
  const void* devmode = nullptr;
  std::uint32_t desired_access = 0;
};

// Level 1 document information.
struct SplDocInfo1 {
  const char16_t* document_name = nullptr;
  const char16_t* output_file = nullptr;  // must be null: jobs go to the printer's port
  const char16_t* datatype = nullptr;     // "RAW" or null
};

// Level 2 printer information. GetPrinterW places the texts in the caller's
// buffer behind the record; SetPrinterW changes the attributes only.
struct SplPrinterInfo2 {
  const char16_t* printer_name;
  const char16_t* port_name;
  const char16_t* driver_name;
  std::uint32_t attributes;  // zel::spooler::kAttribute*
  std::uint32_t jobs;        // jobs in the queue
};

// Level 3 job information: entries of 12 bytes, job id first.
struct SplJobInfo3 {
  std::uint32_t job_id;
  std::uint32_t next_job_id;  // 0 for the last entry
  std::uint32_t reserved;
};
static_assert(sizeof(SplJobInfo3) == 12);

// Bytes a level 2 record takes with its texts (each with its NUL) behind it.
inline std::size_t PrinterInfo2Size(std::u16string_view name, std::u16string_view port,
                                    std::u16string_view driver) {
  return sizeof(SplPrinterInfo2) + (name.size() + port.size() + driver.size() + 3) * sizeof(char16_t);
}

// Writes a level 2 record into buffer (PrinterInfo2Size bytes), its texts
// behind it.
inline void PutPrinterInfo2(void* buffer, std::u16string_view name, std::u16string_view port,
                            std::u16string_view driver, std::uint32_t attributes, std::uint32_t jobs) {
  auto* out = static_cast<std::uint8_t*>(buffer) + sizeof(SplPrinterInfo2);
  auto place = [&out](std::u16string_view text) {
    auto* at = reinterpret_cast<const char16_t*>(out);
    std::memcpy(out, text.data(), text.size() * sizeof(char16_t));
    std::memset(out + text.size() * sizeof(char16_t), 0, sizeof(char16_t));
    out += (text.size() + 1) * sizeof(char16_t);
    return at;
  };
  SplPrinterInfo2 record;
  record.printer_name = place(name);
  record.port_name = place(port);
  record.driver_name = place(driver);
  record.attributes = attributes;
  record.jobs = jobs;
  std::memcpy(buffer, &record, sizeof record);
}

// Level 3 entries of the jobs (ids in queue order) from the first-th on, at
// most count: *needed is their size; false when they do not fit in size
// bytes of buffer (nothing written), else *returned is their number.
inline bool PutJobInfo3(const std::vector<std::uint32_t>& ids, std::uint32_t first, std::uint32_t count,
                        void* buffer, std::uint32_t size, std::uint32_t* needed, std::uint32_t* returned) {
  std::size_t begin = first < ids.size() ? first : ids.size();
  std::size_t end = begin + (count < ids.size() - begin ? count : ids.size() - begin);
  std::size_t need = (end - begin) * sizeof(SplJobInfo3);
  if (needed) *needed = static_cast<std::uint32_t>(need);
  if (need > size || (need && !buffer)) return false;
  auto* out = static_cast<std::uint8_t*>(buffer);
  for (std::size_t i = begin; i < end; ++i) {
    SplJobInfo3 entry{ids[i], i + 1 < end ? ids[i + 1] : 0, 0};
    std::memcpy(out + (i - begin) * sizeof entry, &entry, sizeof entry);
  }
  if (returned) *returned = static_cast<std::uint32_t>(end - begin);
  return true;
}

// Access asked by machine control when it opens a printer.
inline constexpr std::uint32_t kSplPrinterAllAccess = 0xF000C;

// The spooler object. Declaration order is slot order. Results are those of
// the spooler: nonzero (a job id for StartDocPrinterW) on success, 0 on
// failure with the reason from GetLastError().
class ISpoolerIF {
 protected:
  virtual ~ISpoolerIF() = default;  // the process-wide object is destroyed at unload

 public:
  using Handle = zel::spooler::PrinterHandle;

  virtual int OpenPrinterW(const char16_t* name, Handle* handle,
                           const SplPrinterDefaults* defaults) = 0;
  virtual int ClosePrinter(Handle handle) = 0;
  virtual std::uint32_t StartDocPrinterW(Handle handle, std::uint32_t level,
                                         const SplDocInfo1* document) = 0;
  virtual int WritePrinter(Handle handle, const void* data, std::uint32_t size,
                           std::uint32_t* written) = 0;
  virtual int EndDocPrinter(Handle handle) = 0;
  // Level 2; a buffer too small (or none) fails with
  // kErrorInsufficientBuffer and sets *needed.
  virtual int GetPrinterW(Handle handle, std::uint32_t level, void* buffer, std::uint32_t size,
                          std::uint32_t* needed) = 0;
  // Level 2 with command 0.
  virtual int SetPrinterW(Handle handle, std::uint32_t level, const void* buffer,
                          std::uint32_t command) = 0;
  // Reserved: does nothing, 0.
  virtual int Reserved8(std::intptr_t, std::intptr_t, std::intptr_t, std::intptr_t, std::intptr_t,
                        std::intptr_t) = 0;
  // Level 0 (no record) with a job command (zel::spooler::kJob*).
  virtual int SetJobW(Handle handle, std::uint32_t job_id, std::uint32_t level, const void* job,
                      std::uint32_t command) = 0;
  // Level 3 entries from the first-th job on; a buffer too small fails with
  // kErrorInsufficientBuffer and sets *needed (no jobs: success, 0 returned).
  virtual int EnumJobsW(Handle handle, std::uint32_t first, std::uint32_t count,
                        std::uint32_t level, void* buffer, std::uint32_t size,
                        std::uint32_t* needed, std::uint32_t* returned) = 0;
  virtual int StartPagePrinter(Handle handle) = 0;
  virtual int EndPagePrinter(Handle handle) = 0;
  // The same as EnumJobsW.
  virtual int EnumJobsWAgain(Handle handle, std::uint32_t first, std::uint32_t count,
                             std::uint32_t level, void* buffer, std::uint32_t size,
                             std::uint32_t* needed, std::uint32_t* returned) = 0;
  // The reason of the calling thread's last failed call above.
  virtual std::uint32_t GetLastError() = 0;
};

// The four exports (C names; BidiChannel also lists them in its ordinal
// table: 1 create bidi, 2 create spooler, 3 get bidi, 4 get spooler).
using PFN_createINbapiInstance = int (*)(const char16_t* printer_name);
using PFN_getINbapiInstance = INbapiIF* (*)();
using PFN_createISpoolerInstance = int (*)();
using PFN_getISpoolerInstance = ISpoolerIF* (*)();
