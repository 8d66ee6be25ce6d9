#pragma once
// The base of every request family: the printer name, the controller's
// printer channel and queue, the command bytes that every status poll
// needs, built once, and the ways a command reaches the printer: a channel
// exchange with an optional reply (commands of the printer language and
// remote commands are wrapped for remote mode and preceded by a status
// check), and a send-through without reply. Also the reply utilities, the
// four printer information queries, the waits on printer status and
// spooler, and the copying of a print file into a print job.
#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <string>

#include "mechdriver/mc_printer_info.h"
#include "mechdriver/prt_ctrl_cmd.h"
#include "mechdriver/wait_clock.h"
#include "mechdriver/zel_byte.h"

class CZELVariant;
class CPrinterBidi;
class CPrinterQueue;
class CSpoolerObject;

// Printer status values (byte 1 of the status record) the waits test.
enum : std::uint8_t {
  ZEL_MC_STATUS_ERROR = 2,
  ZEL_MC_STATUS_REMOTE_BUSY = 11,
  ZEL_MC_STATUS_FATAL = 14,
  ZEL_MC_STATUS_UPDATE = 0xF0,
};

class CMachineRequest {
 public:
  CMachineRequest();
  virtual ~CMachineRequest();
  CMachineRequest(const CMachineRequest&) = delete;
  CMachineRequest& operator=(const CMachineRequest&) = delete;

  // Keeps the three and builds the cached commands: 0, -1006 a command
  // missing from the table (the bytes built so far stay).
  virtual int Initialize(const std::u16string& printer_name, CPrinterBidi* channel, CPrinterQueue* queue);
  // Sends command bytes of a channel kind and reads the reply where the kind
  // and wait flag ask for one (always on the packet channel, on the remote
  // channel only with wait != 0).
  virtual int SendCommand(std::uint32_t channel_kind, const CZELByte& command, CZELByte& reply,
                          std::uint32_t timeout_ms, int wait);
  // A request of the object's family; the base serves none: -1006.
  virtual int Request(std::uint32_t code, CZELVariant* in, CZELVariant* out);

  // Sends remote command bytes, or printer-language bytes, through the
  // send-through path without reading a reply; other kinds: -1004.
  int SendThroughtRequest(std::uint32_t channel_kind, const CZELByte& command);
  // The nsc/p send: remote mode off, the bytes, remote mode on again.
  int SendWrappedCommand(CPrinterBidi* channel, const CZELByte& command);

  // Builds the command and sends it under its own channel kind.
  int BuildAndSend(IPrtCtrlCmdIF* command, CZELByte& reply, std::uint32_t timeout_ms, int wait);
  int BuildAndSendThrough(IPrtCtrlCmdIF* command);
  // BuildAndSend, then the reply's "Result" text, NUL-terminated, into out
  // (tag 1000010). An empty reply to a remote or nsc/p command leaves out
  // untouched and gives 0.
  int NbapiSetRequest(IPrtCtrlCmdIF* command, CZELVariant* out, std::uint32_t timeout_ms, int wait);

  static std::unique_ptr<IPrtCtrlCmdIF> CreateCommand(std::int32_t id);
  // The reply definition that matches the bytes, parsed; null when none does.
  static std::unique_ptr<IPrtCtrlCmdIF> ParseReply(const CZELByte& reply, std::int32_t* reply_id);
  // The reply's "Result" field as text; -9004 when it has none.
  static int GetReplyResult(IPrtCtrlCmdIF* reply, std::string& text);
  // "OK" 0, "NA" -9011, "BUSY" -9012, any other text -9010.
  static int ResultText2Code(const std::string& text);
  // Element i of the variant (its byte, or its 32-bit value low byte first)
  // into the parameter names[i]; elements beyond the names are skipped.
  static int SetByteParams(const std::list<std::u16string>& names, IPrtCtrlCmdIF* command, const CZELVariant* in);
  static int SetIntParams(const std::list<std::u16string>& names, IPrtCtrlCmdIF* command, const CZELVariant* in);
  // Hexadecimal text of a little-endian value ("A1B2" is 0xB2A1).
  static std::uint16_t HexWordText2Value(const char* text);
  static std::uint32_t HexDwordText2Value(const char* text);

  // The printer information queries: the record is written only on success.
  int GetPrinterStatus(SZELMCStatusInfo* status);
  int GetInkInformation(SZELMCInkInfo* info);
  int GetPaperInformation(SZELMCPaperInfo* info);
  int GetPrinterInformation(SZELMCPrtInfo* info);

  // Waits while the printer is busy with a remote command: 0, -9009.
  int WaitRemoteCommand(std::uint32_t timeout_ms);
  // Waits until the printer status differs from previous (-1: any status).
  int WaitPrinterChangeStatus(std::uint8_t* status, int previous, std::uint32_t timeout_s);
  // Waits until the printer queue holds no job and no spool object of the
  // queue has a document still to hand to it.
  int WaitSpoolerJobCount();
  // Waits until the queue is empty and the printer status has settled.
  int WaitPrint(std::uint8_t* last_status);
  // Copies a file into the spool object's open document in 64 KB pieces.
  int WriteSpoolDataFromFile(CSpoolerObject* spool, const char16_t* file_name);

  // The clock of the waits (tests drive their own).
  void SetWaitClock(IWaitClock* clock) { m_pClock.store(clock ? clock : &IWaitClock::Steady()); }

 protected:
  const std::u16string& PrinterName() const { return m_strPrinterName; }
  CPrinterBidi* Channel() const { return m_pPrinterBidi; }
  CPrinterQueue* Queue() const { return m_pPrinterQueue; }
  IWaitClock& WaitClock() const { return *m_pClock.load(); }

  std::u16string m_strPrinterName;
  CPrinterBidi* m_pPrinterBidi = nullptr;
  CPrinterQueue* m_pPrinterQueue = nullptr;

  CZELByte m_oCmdRemoteOn;
  CZELByte m_oCmdRemoteOff;
  CZELByte m_oCmdInit;
  CZELByte m_oCmdlb0101;
  CZELByte m_oCmdlb0102;
  CZELByte m_oCmdlb0103;
  CZELByte m_oCmdlb0104;

 private:
  // One query: the cached command (built again when empty), its exchange
  // with the parameter-error retries, and the reply as data or text reply.
  int QueryInformation(CZELByte& command, std::int32_t command_id, const char* member, std::int32_t data_reply,
                       std::int32_t text_reply, std::unique_ptr<IPrtCtrlCmdIF>* reply);
  // A query whose data reply fills the record (written only on success).
  template <typename T, typename Fill>
  int QueryRecord(CZELByte& command, std::int32_t command_id, const char* member, T* record, Fill fill);
  // The printer status for the checks before remote and nsc/p commands.
  int CheckPrinterReady();

  std::atomic<IWaitClock*> m_pClock{&IWaitClock::Steady()};
};
