#pragma once
// The job requests: a print job of the print server becomes one print job
// on the printer's queue (one spool object), started with a document name,
// filled page by page with blocks of printer job stream or from a print
// file, and ended; beside it the queue's job count, its clearing, its
// transfer mode and the job's buffering. Runs on the caller's thread
// outside the controller's lock and uses only the queue, never the command
// channel; every write returns as soon as its block is queued.
#include <cstdint>
#include <vector>

#include "common/printer_channel_if.h"
#include "mechdriver/machine_request.h"

class CZELVariant;
class CSpoolerObject;

// Request codes of the job family.
enum : std::uint32_t {
  ZEL_MC_REQ_JB_START = 0x30001,
  ZEL_MC_REQ_JB_END = 0x30002,
  ZEL_MC_REQ_JB_WRITEDATA = 0x30003,
  ZEL_MC_REQ_JB_SENDFILE = 0x30007,
  ZEL_MC_REQ_JB_GETSPOOLCOUNT = 0x30008,
  ZEL_MC_REQ_JB_SORTERUP = 0x30009,
  ZEL_MC_REQ_JB_CLEAR_SPOOLER = 0x3000a,
  ZEL_MC_REQ_JB_STARTPAGE = 0x3000b,
  ZEL_MC_REQ_JB_ENDPAGE = 0x3000c,
  ZEL_MC_REQ_JB_SETSPOOLERTRANSFERMODE = 0x3000d,
  ZEL_MC_REQ_JB_SETPRINTERQUEUEOPTION = 0x3000e,
};

class CMachineJob : public CMachineRequest {
 public:
  CMachineJob();
  // Closes a job that is still open.
  ~CMachineJob() override;

  int Request(std::uint32_t code, CZELVariant* in, CZELVariant* out) override;

  // Opens the job (document name: wide text, tag 1000010); out: one 32-bit
  // 0, tag 1000002.
  virtual int OnStart(CZELVariant* in, CZELVariant* out);
  // Ends the document and closes the job's spool object.
  virtual int OnEnd();
  // Queues one block (tag 1000000: the data, or tag 1000011: a print data record).
  virtual int OnWriteData(CZELVariant* in);
  // A whole print file (wide path, tag 1000010) as one job named after the file.
  virtual int OnSendFile(CZELVariant* in, CZELVariant* out);
  // Jobs in the printer queue, tag 1000001.
  virtual int OnGetSpoolCount(CZELVariant* out);
  // The sorter commands written into the open job.
  virtual int OnSorterUpInJob();
  // Deletes every job of the printer queue.
  virtual int OnClearSpooler();
  virtual int OnStartPage();
  virtual int OnEndPage();
  // 1: the queue delivers only whole jobs; 0: it delivers as jobs arrive.
  virtual int OnSetSpoolerTransferMode(CZELVariant* in);
  // Buffering of the open job (tag 1000033).
  virtual int OnSetPrinterQueueOption(CZELVariant* in);

  bool JobOpen() const { return m_hParinter != nullptr; }

 private:
  // Runs use on a spool object of its own (a printer handle without a job),
  // closed afterwards whatever the result.
  template <typename Use>
  int WithTemporarySpool(Use use);
  // The level-2 printer record of a spool object's printer: the whole of it
  // in buffer (its texts follow the record), the record in info.
  int GetPrinterInfo2(CSpoolerObject* spool, std::vector<unsigned char>& buffer, SplPrinterInfo2& info);
  // Queues one block into the open job.
  int WriteBlock(const void* data, std::uint32_t size);

  CSpoolerObject* m_hParinter = nullptr;  // the open job; given back with Abort
};
