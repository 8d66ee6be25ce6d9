#pragma once
// The print path to one printer: binds the process-wide spooler object of
// the channel library (BidiChannel, or MechEmulator in emulator mode) and
// hands out spool objects, each one printer handle with its spool thread.
// The document, page and data operations queue an item on the spool object
// and return at once; the printer and job operations run on the caller's
// thread.
#include <cstdint>
#include <string>

#include "common/printer_channel_if.h"
#include "mechdriver/spooler_object.h"
#include "mechdriver/zel_byte.h"
#include "platform/module_loader.h"

class CPrinterQueue {
 public:
  CPrinterQueue();
  virtual ~CPrinterQueue();
  CPrinterQueue(const CPrinterQueue&) = delete;
  CPrinterQueue& operator=(const CPrinterQueue&) = delete;

  // 0, -9002 library, entry or spooler object missing, -1999 other failure.
  virtual int Initialize(int emulator);
  // Waits up to about 10 s for the spool threads to end, then frees the library.
  virtual void Terminate();
  // A new spool object with its printer open and its thread running.
  virtual int CreateSpoolObject(const std::u16string& printer_name, CSpoolerObject** out);
  virtual int StartDoc(CSpoolerObject* spool, const char16_t* document_name);
  // The data is copied; the caller may sleep the throttle wait.
  virtual int WriteData(CSpoolerObject* spool, const void* data, std::uint32_t size);
  virtual int WriteDataBlock(CSpoolerObject* spool, const CZELByte& block);
  virtual int EndDoc(CSpoolerObject* spool);
  // Closes the printer handle; the spool object ends with its thread.
  virtual int Abort(CSpoolerObject* spool);
  virtual int SetJob(CSpoolerObject* spool, std::uint32_t job_id, std::uint32_t command);
  virtual int GetPrinter(CSpoolerObject* spool, std::uint32_t level, void* buffer, std::uint32_t size,
                         std::uint32_t* needed);
  virtual int SetPrinter(CSpoolerObject* spool, std::uint32_t level, const void* buffer, std::uint32_t command);
  virtual int EnumJobs(CSpoolerObject* spool, std::uint32_t first, std::uint32_t count, std::uint32_t level,
                       void* buffer, std::uint32_t size, std::uint32_t* needed, std::uint32_t* returned);
  virtual int StartPage(CSpoolerObject* spool);
  virtual int EndPage(CSpoolerObject* spool);
  // option: a record whose first field is the 32-bit buffering size (0 off).
  virtual int SetOption(CSpoolerObject* spool, const void* option);

  int LiveSpoolThreads() const { return *m_pLiveCount; }

 private:
  // A queued operation on a usable spool object.
  int Queue(CSpoolerObject* spool, std::uint32_t type, const void* data, std::uint32_t size);
  // A direct spooler call's failure as a result code.
  static int SpoolerError(CSpoolerObject* spool);

  zel::ModuleHandle m_hModule = nullptr;
  PFN_getISpoolerInstance m_pfnGetSpooler = nullptr;
  PFN_createISpoolerInstance m_pfnCreateSpooler = nullptr;
  ISpoolerIF* m_pSpooler = nullptr;
  CSpoolerObject::LiveCount m_pLiveCount;
};
