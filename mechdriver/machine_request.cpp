/*
 * Gives a printer request handler its shared machinery: building commands, exchanging them over
 * the bidirectional channel, parsing replies, and waiting for the printer and its spooler queue to
 * finish. Initialize must come first, since it stores the channel and the queue and builds the
 * remote-on, remote-off and init bytes that are later put around other commands. A set request
 * runs from NbapiSetRequest through BuildAndSend to SendCommand, and its reply comes back through
 * ParseReply and GetReplyResult. The waits poll by an IWaitClock, and WaitPrint chains the spooler
 * wait with several status waits. Derived classes such as CMachineProperty override Request to
 * route their own codes into these helpers.
 */
#include "mechdriver/machine_request.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <new>
#include <vector>

#include "common/errors.h"
#include "common/module_path.h"
#include "common/trace.h"
#include "common/variant.h"
#include "mechdriver/machine_ctrl_if.h"
#include "mechdriver/mc_errors.h"
#include "mechdriver/printer_bidi.h"
#include "mechdriver/printer_queue.h"
#include "mechdriver/prt_ctrl_cmd_def_mgr.h"
#include "mechdriver/reply_result.h"
#include "mechdriver/request_command.h"
#include "mechdriver/request_variant.h"
#include "platform/number_text.h"
#include "platform/profile.h"
#include "platform/text.h"

using namespace zel;

namespace {

constexpr std::uint32_t kFileBlock = 65536;
// Must match the structure that WaitSpoolerJobCount copies out of the buffer, SplPrinterInfo2.
constexpr std::uint32_t kSpoolerLevel2 = 2;
constexpr auto kRemoteCommandPoll = std::chrono::milliseconds(1000);
constexpr std::chrono::seconds kSpoolerLimit(600);
constexpr std::uint32_t kPrintSeconds = 600;

// The polls of the status and spooler waits and how long a printer's
// status is waited for to settle after a print, from the print server's
// configuration ([MachineControl] StatusWaitPollTime and
// SpoolerWaitPollTime in milliseconds, StatusSettleTime in seconds), read
// once a process; a key missing or below its least keeps 5000, 5000, 10.
struct WaitSettings {
  std::chrono::milliseconds status_poll{5000};
  std::chrono::milliseconds spooler_poll{5000};
  std::uint32_t settle_s = 10;
};

// The static local is filled on the first call and kept until the process ends, so a later edit of
// the configuration has no effect. When the module path can't be found, the built-in defaults are
// kept for just as long.
const WaitSettings& Waits() {
  static const WaitSettings settings = [] {
    WaitSettings s;
    char16_t path[kZELPathChars] = {};
    if (ZELUtilGetModulePath(ZELSide_Controller, 50, 1, path) != 0) return s;
    const std::filesystem::path file = ToUtf8(path);
    auto read = [&](const char* key, long def, long least) {
      const long v = ReadProfileInt(file, "MachineControl", key, def);
      // A value below the least falls back to the default instead of being raised to the least, so
      // a poll time of 0 becomes 5000 and can't turn a wait into a busy loop.
      return v < least ? def : v;
    };
    s.status_poll = std::chrono::milliseconds(read("StatusWaitPollTime", s.status_poll.count(), 1));
    s.spooler_poll = std::chrono::milliseconds(read("SpoolerWaitPollTime", s.spooler_poll.count(), 1));
    // The upper limit is one hour: 7200 becomes 3600, while 0 becomes 10. After both bounds the
    // value is positive and fits the unsigned field.
    s.settle_s = static_cast<std::uint32_t>(std::min(read("StatusSettleTime", s.settle_s, 1), 3600L));
    return s;
  }();
  return settings;
}

bool PrinterInError(std::uint8_t status) { return status == ZEL_MC_STATUS_ERROR || status == ZEL_MC_STATUS_FATAL; }

// The bytes of an element of a variant's data (its first n bytes at most).
template <typename T>
T Element(const CZELVariant* in, int index) {
  // Starts at zero because an element narrower than T fills just its first bytes: a 2-byte element
  // read as a 32-bit value leaves the other two bytes zero.
  T value{};
  const auto* data = static_cast<const unsigned char*>(in->GetData());
  // The step between elements is the variant's own element size, not sizeof(T), so index 3 of
  // 4-byte elements starts at byte 12 even when one byte is wanted. The index isn't checked here;
  // SetParams keeps it below the data count. memcpy also avoids reading through a misaligned
  // pointer.
  std::memcpy(&value, data + static_cast<std::size_t>(index) * in->GetDataSize(),
              std::min<std::size_t>(sizeof value, static_cast<std::size_t>(in->GetDataSize())));
  return value;
}

// Pairs names with elements by position, so the order of the name list is part of each request's
// contract. The set callable decides how wide a value is read.
template <typename Set>
int SetParams(const std::list<std::u16string>& names, IPrtCtrlCmdIF* command, const CZELVariant* in, Set set) {
  if (!command || !mcvariant::HasData(in)) {
    ZEL_TRACE_WORD("NULL != in_Request.GetData()", "bail");
    return ZELERROR_PARAMETER;
  }
  int index = 0;
  for (const std::u16string& name : names) {
    // Fewer elements than names is no error: with three names and two elements, the third
    // parameter isn't touched. Surplus elements are ignored.
    if (index >= in->GetDataCount()) break;
    if (!set(command, name, in, index++)) {
      ZEL_TRACE_MSG("CMachineRequest::SetParams", "no parameter %s", ToUtf8(name).c_str());
      // Names set before the failing one keep their new values, so after an error the command is
      // partly changed and shouldn't be sent.
      return ZELERROR_PARAMETER;
    }
  }
  return ZELERROR_NO_ERROR;
}

}  // namespace

CMachineRequest::CMachineRequest() = default;

CMachineRequest::~CMachineRequest() = default;

// Prepares the object for use. A null channel or queue is accepted here and refused later by the
// methods that need it, with ZELERROR_NO_OBJECT.
int CMachineRequest::Initialize(const std::u16string& printer_name, CPrinterBidi* channel, CPrinterQueue* queue) {
  m_strPrinterName = printer_name;
  m_pPrinterBidi = channel;
  m_pPrinterQueue = queue;
  const std::pair<std::int32_t, CZELByte*> cached[] = {
      {2, &m_oCmdRemoteOn},      {3, &m_oCmdRemoteOff},     {1, &m_oCmdInit},          {0x2000a, &m_oCmdlb0101},
      {0x2000b, &m_oCmdlb0102}, {0x2000c, &m_oCmdlb0103}, {0x2000d, &m_oCmdlb0104},
  };
  for (const auto& [id, bytes] : cached) {
    int rc = ZELERROR_NO_ERROR;
    std::unique_ptr<IPrtCtrlCmdIF> command = mccommand::MakeCommand(id, &rc);
    // Stops at the first command that can't be made. Buffers earlier in the table are already
    // filled by then, and later ones keep what they had.
    if (!command) return rc;
    bytes->Clear();
    command->Build(nullptr, *bytes);
  }
  return ZELERROR_NO_ERROR;
}

// Fallback for a code that no derived class handles; neither variant is touched.
int CMachineRequest::Request(std::uint32_t code, CZELVariant*, CZELVariant*) {
  ZEL_TRACE_MSG("CMachineRequest::Request", "Error (%d) [%x]", ZELERROR_IMPLEMENTATION, code);
  return ZELERROR_IMPLEMENTATION;
}

// Gate before traffic on the remote channel. A failed status query passes its own code on, while a
// printer that answers with an error or fatal status gives ZELERROR_STATE, so callers can tell the
// two apart.
int CMachineRequest::CheckPrinterReady() {
  SZELMCStatusInfo status{};
  const int rc = GetPrinterStatus(&status);
  if (rc != ZELERROR_NO_ERROR) {
    ZEL_TRACE_MSG("CMachineRequest::SendCommand", "Get Printer status Error [%d]", rc);
    return rc;
  }
  if (PrinterInError(status.status)) {
    ZEL_TRACE_MSG("CMachineRequest::SendCommand", "Printer has Error [stStatus.eStatus = %02x]", status.status);
    return ZELERROR_STATE;
  }
  return ZELERROR_NO_ERROR;
}

// One complete exchange: open, send, perhaps receive, close. The wait argument matters just for
// the remote and NSCP kinds, because a packet command has its reply read in any case. Without a
// receive, the reply buffer is left as the caller passed it.
int CMachineRequest::SendCommand(std::uint32_t channel_kind, const CZELByte& command, CZELByte& reply,
                                 std::uint32_t timeout_ms, int wait) {
  if (!m_pPrinterBidi) {
    ZEL_TRACE_WORD("NULL != m_pPrinterBidi", "bail");
    return ZELERROR_NO_OBJECT;
  }
  std::uint32_t channel = kChannelPacket;
  // NSCP has no channel of its own: it travels over the remote channel and differs by the wrapping
  // added below. Both kinds need a ready printer, and the check comes before Open so that a
  // refusal leaves nothing to close.
  if (channel_kind == kChannelRemote || channel_kind == kChannelNscp) {
    const int ready = CheckPrinterReady();
    if (ready != ZELERROR_NO_ERROR) return ready;
    channel = kChannelRemote;
  } else if (channel_kind != kChannelPacket) {
    ZEL_TRACE_MSG("CMachineRequest::SendCommand", "Error channel kind (%x)", channel_kind);
    return ZELERROR_PARAMETER;
  }
  int rc = m_pPrinterBidi->Open(channel);
  if (rc != ZELERROR_NO_ERROR) {
    ZEL_TRACE_CHECK("ZELERROR_NO_ERROR == m_pPrinterBidi->Open", rc);
    return rc;
  }
  rc = channel_kind == kChannelNscp ? SendWrappedCommand(m_pPrinterBidi, command) : m_pPrinterBidi->Send(command);
  if (rc == ZELERROR_NO_ERROR && (channel == kChannelPacket || wait != 0))
    rc = m_pPrinterBidi->Receive(reply, timeout_ms);
  // Reached after a failed send or receive too, so that each successful Open is paired with a
  // Close. An early return added above this line would break that.
  m_pPrinterBidi->Close();
  return rc;
}

// Expects a channel that is already open, and the cached bytes from Initialize.
int CMachineRequest::SendWrappedCommand(CPrinterBidi* channel, const CZELByte& command) {
  if (!channel) {
    ZEL_TRACE_WORD("NULL != pPrinterBidi", "bail");
    return ZELERROR_NO_OBJECT;
  }
  CZELByte data;
  // The order matters: remote mode is switched off and the printer initialised before the command,
  // then three inits follow it and remote mode is switched on again. It all goes out in a single
  // Send.
  for (const CZELByte* part : std::initializer_list<const CZELByte*>{&m_oCmdRemoteOff, &m_oCmdInit, &command, &m_oCmdInit, &m_oCmdInit, &m_oCmdInit,
                               &m_oCmdRemoteOn})
    CZELByte::Append(data, *part);
  return channel->Send(data);
}

// Sends without reading a reply. The wrapping is the reverse of SendCommand's: here a remote
// command gets the init and remote-on/off bytes, while an NSCP command goes out as it stands.
// Packet commands are refused.
int CMachineRequest::SendThroughtRequest(std::uint32_t channel_kind, const CZELByte& command) {
  if (!m_pPrinterBidi) {
    ZEL_TRACE_WORD("NULL != m_pPrinterBidi", "bail");
    return ZELERROR_NO_OBJECT;
  }
  CZELByte data;
  if (channel_kind == kChannelRemote) {
    for (const CZELByte* part : std::initializer_list<const CZELByte*>{&m_oCmdInit, &m_oCmdInit, &m_oCmdRemoteOn, &command, &m_oCmdRemoteOff})
      CZELByte::Append(data, *part);
  } else if (channel_kind == kChannelNscp) {
    CZELByte::Assign(data, command);
  } else {
    ZEL_TRACE_MSG("CMachineRequest::SendThroughtRequest", "Error channel kind (%x)", channel_kind);
    return ZELERROR_PARAMETER;
  }
  const int ready = CheckPrinterReady();
  if (ready != ZELERROR_NO_ERROR) return ready;
  int rc = m_pPrinterBidi->Open(kChannelRemote);
  if (rc != ZELERROR_NO_ERROR) return rc;
  rc = m_pPrinterBidi->SendThrough(data);
  if (rc != ZELERROR_NO_ERROR) ZEL_TRACE_CHECK("ZELERROR_NO_ERROR == nReturn", rc);
  m_pPrinterBidi->Close();
  return rc;
}

// Turns a command object into bytes and sends them on the channel kind the command itself names.
int CMachineRequest::BuildAndSend(IPrtCtrlCmdIF* command, CZELByte& reply, std::uint32_t timeout_ms, int wait) {
  if (!command) return ZELERROR_PARAMETER;
  CZELByte bytes;
  if (!command->Build(nullptr, bytes)) return ZELERROR_PARAMETER;
  if (!bytes.HasData()) {
    ZEL_TRACE_MSG("CMachineRequest::BuildAndSend", "Create Command Empty[Data ptr =%d  Data size = %d]", 0, 0);
    // Build can succeed and still yield no bytes, so it is given one more try before the command
    // is refused.
    if (!command->Build(nullptr, bytes)) return ZELERROR_PARAMETER;
    if (!bytes.HasData()) {
      // Nothing to send: refused rather than sent empty.
      ZEL_TRACE_MSG("CMachineRequest::BuildAndSend", "Create Command Error Data ptr =%d  Data size = %d", 0, 0);
      return ZELERROR_PARAMETER;
    }
  }
  ZEL_TRACE_MSG("CMachineRequest::BuildAndSend", "Send and Receive!");
  return SendCommand(command->GetChannelKind(), bytes, reply, timeout_ms, wait);
}

// The result tells whether the bytes were handed to the channel, not what the printer made of
// them, as no reply is read.
int CMachineRequest::BuildAndSendThrough(IPrtCtrlCmdIF* command) {
  if (!command) return ZELERROR_PARAMETER;
  CZELByte bytes;
  if (!command->Build(nullptr, bytes)) return ZELERROR_PARAMETER;
  return SendThroughtRequest(command->GetChannelKind(), bytes);
}

// Sends a setting and puts the printer's result text in the out variant. A transport error, an
// unreadable reply and an error result each return before out is written.
int CMachineRequest::NbapiSetRequest(IPrtCtrlCmdIF* command, CZELVariant* out, std::uint32_t timeout_ms, int wait) {
  ZEL_TRACE_IN("CMachineRequest::NbapiSetRequest");
  if (!command) {
    ZEL_TRACE_WORD("NULL != in_pIPrtCtrlCmd", "bail");
    return ZELERROR_PARAMETER;
  }
  CZELByte reply;
  int rc = BuildAndSend(command, reply, timeout_ms, wait);
  if (rc != ZELERROR_NO_ERROR) {
    ZEL_TRACE_MSG("CMachineRequest::NbapiSetRequest", "NBAPIリクエスト発行！ %d", rc);
    return rc;
  }
  const std::uint32_t kind = command->GetChannelKind();
  // Silence counts as success on the remote and NSCP kinds, where SendCommand may not have read at
  // all; out then stays unwritten. An empty reply to a packet command goes on to ParseReply, which
  // gives null, and ends as ZELERROR_MC_NO_REPLY.
  if (!reply.HasData() && (kind == kChannelRemote || kind == kChannelNscp)) return ZELERROR_NO_ERROR;
  std::int32_t reply_id = 0;
  std::unique_ptr<IPrtCtrlCmdIF> parsed = ParseReply(reply, &reply_id);
  if (!parsed) {
    ZEL_TRACE_CHECK("NULL != pIPrtReply", ZELERROR_MC_NO_REPLY);
    return ZELERROR_MC_NO_REPLY;
  }
  std::string text;
  rc = GetReplyResult(parsed.get(), text);
  if (rc != ZELERROR_NO_ERROR) return rc;
  return mcvariant::AnswerText(out, ZELTag_MCRequest_ZEL_STRING, text);
}

// Exceptions stop here and become null, so callers have one failure to test for.
std::unique_ptr<IPrtCtrlCmdIF> CMachineRequest::CreateCommand(std::int32_t id) {
  std::unique_ptr<IPrtCtrlCmdIF> command;
  try {
    if (!GetPrtCtrlCmdDefMgr()->CreateCommand(id, &command)) command.reset();
  } catch (...) {
    command.reset();
  }
  return command;
}

// Identifies the reply's id from its bytes, creates the matching object and lets it parse the same
// bytes. Failure at any stage, a thrown exception included, gives null, and reply_id is written
// just on success, so a caller's initial value survives.
std::unique_ptr<IPrtCtrlCmdIF> CMachineRequest::ParseReply(const CZELByte& reply, std::int32_t* reply_id) {
  try {
    CPrtCtrlCmdDefMgr* manager = GetPrtCtrlCmdDefMgr();
    std::int32_t id = 0;
    std::unique_ptr<IPrtCtrlCmdIF> parsed;
    if (!reply.HasData() || !manager->IdentifyReply(reply, &id) || !manager->CreateReply(id, &parsed) || !parsed)
      return nullptr;
    if (parsed->Parse(nullptr, reply) == 0) return nullptr;
    if (reply_id) *reply_id = id;
    return parsed;
  } catch (...) {
    return nullptr;
  }
}

int CMachineRequest::GetReplyResult(IPrtCtrlCmdIF* reply, std::string& text) { return ::GetReplyResult(reply, text); }

int CMachineRequest::ResultText2Code(const std::string& text) { return ::ResultText2Code(text); }

// Takes the first byte of each element, whatever the element's width.
int CMachineRequest::SetByteParams(const std::list<std::u16string>& names, IPrtCtrlCmdIF* command,
                                   const CZELVariant* in) {
  return SetParams(names, command, in, [](IPrtCtrlCmdIF* c, const std::u16string& name, const CZELVariant* v, int i) {
    return SetByteParam(c, name, Element<std::uint8_t>(v, i));
  });
}

int CMachineRequest::SetIntParams(const std::list<std::u16string>& names, IPrtCtrlCmdIF* command,
                                  const CZELVariant* in) {
  return SetParams(names, command, in, [](IPrtCtrlCmdIF* c, const std::u16string& name, const CZELVariant* v, int i) {
    return SetUInt32Param(c, name, Element<std::uint32_t>(v, i), false);
  });
}

// Reads a 16-bit value written low byte first as hex text. "3412" is rearranged to "1234" and
// gives 0x1234. Text under four characters is read in its written order, without the swap, and
// null gives 0.
std::uint16_t CMachineRequest::HexWordText2Value(const char* text) {
  if (!text) return 0;
  if (std::strlen(text) < 4) return LeadingInteger<std::uint16_t>(text, 16);
  const char swapped[4] = {text[2], text[3], text[0], text[1]};
  // The array has no terminating null, so the length must be passed along.
  return LeadingInteger<std::uint16_t>(std::string_view(swapped, 4), 16);
}

// Reads a 32-bit value written low byte first. "78563412" splits into "7856", giving 0x5678, and
// "3412", giving 0x1234, which combine to 0x12345678. Text under eight characters is read as a
// single word, and characters after the eighth are ignored.
std::uint32_t CMachineRequest::HexDwordText2Value(const char* text) {
  if (!text) return 0;
  if (std::strlen(text) < 8) return HexWordText2Value(text);
  const char low[5] = {text[0], text[1], text[2], text[3], '\0'};
  const char high[5] = {text[4], text[5], text[6], text[7], '\0'};
  return static_cast<std::uint32_t>(HexWordText2Value(high)) * 65536u + HexWordText2Value(low);
}

// Waits until the printer is no longer remote busy. Success says nothing about its health: an
// error status also ends the wait with ZELERROR_NO_ERROR. A timeout of 0 returns
// ZELERROR_MC_TIMEOUT without asking the printer.
int CMachineRequest::WaitRemoteCommand(std::uint32_t timeout_ms) {
  ZEL_TRACE_IN("CMachineRequest::WaitRemoteCommand");
  IWaitClock& clock = WaitClock();
  const auto start = clock.Now();
  for (int round = 0; clock.Now() - start < std::chrono::milliseconds(timeout_ms); ++round) {
    SZELMCStatusInfo status{};
    const int rc = GetPrinterStatus(&status);
    if (rc != ZELERROR_NO_ERROR) {
      ZEL_TRACE_CHECK("ZELERROR_NO_ERROR == nResultSts", rc);
      // A failed query ends the wait at once and is reported as ZELERROR_MC_TIMEOUT; the query's
      // own code appears in the trace alone.
      break;
    }
    // Status 0 isn't believed until the sixth round, after five one-second sleeps, since the
    // printer may not have started on the command yet. With a timeout of 3000 and a steady 0, the
    // wait therefore ends in a timeout.
    if ((round >= 5 || status.status != 0) && status.status != ZEL_MC_STATUS_REMOTE_BUSY) {
      ZEL_TRACE_MSG("CMachineRequest::WaitRemoteCommand", "MC$ - Printer Status is %x", status.status);
      return ZELERROR_NO_ERROR;
    }
    clock.Sleep(kRemoteCommandPoll);
  }
  ZEL_TRACE_MSG("CMachineRequest::WaitRemoteCommand", "MC$ - WaitRemoteCommand Result(%d)", ZELERROR_MC_TIMEOUT);
  return ZELERROR_MC_TIMEOUT;
}

// Polls until a valid status differs from previous. That parameter is an int so that -1 can match
// no 8-bit status, which makes the first valid one count as a change. The out status is written on
// success alone.
int CMachineRequest::WaitPrinterChangeStatus(std::uint8_t* status, int previous, std::uint32_t timeout_s) {
  if (!status) return ZELERROR_PARAMETER;
  IWaitClock& clock = WaitClock();
  const auto start = clock.Now();
  while (clock.Now() - start < std::chrono::seconds(timeout_s)) {
    SZELMCStatusInfo record{};
    const int rc = GetPrinterStatus(&record);
    // A failed query or an invalid record is retried until the time runs out, unlike in
    // WaitRemoteCommand.
    if (rc != ZELERROR_NO_ERROR || record.status_valid == 0) {
      ZEL_TRACE_MSG("CMachineRequest::WaitPrinterChangeStatus", "MC$ - WaitPrinterChangeStatus...Failed Get Status");
    } else if (record.status != previous) {
      ZEL_TRACE_MSG("CMachineRequest::WaitPrinterChangeStatus",
                    "MC$ - WaitPrinterChangeStatus... Change Status(%x)", record.status);
      *status = record.status;
      return ZELERROR_NO_ERROR;
    } else {
      ZEL_TRACE_MSG("CMachineRequest::WaitPrinterChangeStatus", "MC$ - WaitPrinterChangeStatus...Not Change Status");
    }
    // The limit is tested before each query, not during the sleep. With a limit of 10 s and a poll
    // of 5 s, queries fall at about 0 and 5 s, and the test at 10 s ends the wait.
    clock.Sleep(Waits().status_poll);
  }
  return ZELERROR_MC_TIMEOUT;
}

// Waits until the queue reports no jobs and no other spool thread is pending. Once the spool
// object exists, failures leave the loop by break, not return, so that the Abort at the end
// releases it.
int CMachineRequest::WaitSpoolerJobCount() {
  if (!m_pPrinterQueue) {
    ZEL_TRACE_WORD("m_pPrinterQueue", "bail");
    return ZELERROR_NO_OBJECT;
  }
  CSpoolerObject* spool = nullptr;
  int rc = m_pPrinterQueue->CreateSpoolObject(m_strPrinterName, &spool);
  if (rc != ZELERROR_NO_ERROR) {
    ZEL_TRACE_CHECK("ZELERROR_NO_ERROR == CreateSpoolObject", rc);
    return rc;
  }
  IWaitClock& clock = WaitClock();
  const auto start = clock.Now();
  for (;;) {
    std::uint32_t needed = 0;
    // The call with no buffer is made for the size it reports, so its result is not looked at; the
    // size check below decides. The size is asked for again each round, as the record can grow or
    // shrink between polls.
    m_pPrinterQueue->GetPrinter(spool, kSpoolerLevel2, nullptr, 0, &needed);
    if (needed < sizeof(SplPrinterInfo2)) {
      ZEL_TRACE_CHECK("0 != dwNeedSize", ZELERROR_UNKNOWN);
      rc = ZELERROR_UNKNOWN;
      break;
    }
    std::vector<unsigned char> buffer;
    try {
      buffer.resize(needed);
    } catch (const std::bad_alloc&) {
      ZEL_TRACE_CHECK("NULL != pPrinterInfo", ZELERROR_MEMORY);
      rc = ZELERROR_MEMORY;
      break;
    }
    rc = m_pPrinterQueue->GetPrinter(spool, kSpoolerLevel2, buffer.data(), needed, &needed);
    if (rc != ZELERROR_NO_ERROR) {
      ZEL_TRACE_CHECK("ZELERROR_NO_ERROR == nResultPrtInfo", rc);
      break;
    }
    // Copies the fixed part alone, which gives it proper alignment. Any pointers in it refer to
    // the buffer, which lasts for this round.
    SplPrinterInfo2 info;
    std::memcpy(&info, buffer.data(), sizeof info);
    // A document a spool thread of this queue has not handed to the spooler
    // yet (its items run after the caller returned) is still to come; the
    // one live thread left is this wait's own.
    if (info.jobs == 0 && m_pPrinterQueue->LiveSpoolThreads() <= 1) break;
    // Tested after the job count, so a queue found empty at the limit still counts as finished.
    if (clock.Now() - start >= kSpoolerLimit) {
      rc = ZELERROR_MC_TIMEOUT;
      break;
    }
    ZEL_TRACE_MSG("CMachineRequest::WaitSpoolerJobCount", "MC$ - WaitSpoolerJobCount...Wait Spool Job [pPrinterInfo->cJobs = %d]",
                  static_cast<int>(info.jobs));
    clock.Sleep(Waits().spooler_poll);
  }
  m_pPrinterQueue->Abort(spool);
  return rc;
}

// Follows a print from the spooler to the printer. ZELERROR_NO_ERROR means that a last status was
// obtained, not that the print succeeded: the caller must look at last_status, which can hold an
// error or fatal status.
int CMachineRequest::WaitPrint(std::uint8_t* last_status) {
  if (!last_status) return ZELERROR_PARAMETER;
  // The line number is a parameter because __LINE__ has to expand at the call; inside the lambda
  // it would give the same line for each failure.
  const auto failed = [](int line, int rc) {
    ZEL_TRACE_MSG("CMachineRequest::WaitPrint", "(%d) Error (%d)", line, rc);
    return rc;
  };
  int rc = WaitSpoolerJobCount();
  if (rc != ZELERROR_NO_ERROR) return failed(__LINE__, rc);
  std::uint8_t status = 0;
  // With -1 as the previous status, this takes the first valid status the printer gives.
  rc = WaitPrinterChangeStatus(&status, -1, Waits().settle_s);
  if (rc != ZELERROR_NO_ERROR) return failed(__LINE__, rc);
  if (status == ZEL_MC_STATUS_UPDATE) {
    std::uint8_t next = 0;
    rc = WaitPrinterChangeStatus(&next, ZEL_MC_STATUS_UPDATE, Waits().settle_s);
    // A printer that stays in the update status for the whole settle time is taken as probably
    // finished, so this timeout is a success. In the other waits here a timeout is passed on as an
    // error.
    if (rc == ZELERROR_MC_TIMEOUT) {
      *last_status = ZEL_MC_STATUS_UPDATE;
      ZEL_TRACE_MSG("CMachineRequest::WaitPrint", "MC$ -  Maybe Printed. Last status[%x]", *last_status);
      return ZELERROR_NO_ERROR;
    }
    if (rc != ZELERROR_NO_ERROR) return failed(__LINE__, rc);
    status = next;
  }
  // Checked before the long wait, because a printer standing in error might not change its status
  // for the full 600 seconds.
  if (PrinterInError(status)) {
    *last_status = status;
    ZEL_TRACE_MSG("CMachineRequest::WaitPrint", "MC$ -  Detected Error. Last status[%x]", status);
    return ZELERROR_NO_ERROR;
  }
  std::uint8_t next = 0;
  // The next change away from the current status is taken as the end of the print, whatever the
  // new status is.
  rc = WaitPrinterChangeStatus(&next, status, kPrintSeconds);
  if (rc != ZELERROR_NO_ERROR) return failed(__LINE__, rc);
  *last_status = next;
  return ZELERROR_NO_ERROR;
}

// Copies a file into a spool document in blocks. The caller opens and ends the document; after a
// failure, blocks already written are not taken back.
int CMachineRequest::WriteSpoolDataFromFile(CSpoolerObject* spool, const char16_t* file_name) {
  ZEL_TRACE_IN("CMachineRequest::WriteSpoolDataFromFile");
  const auto failed = [](const char* condition, int rc) {
    ZEL_TRACE_CHECK(condition, rc);
    ZEL_TRACE_MSG("CMachineRequest::WriteSpoolDataFromFile", "Error (%d)", rc);
    return rc;
  };
  if (!spool) return failed("NULL != in_hPrinter", ZELERROR_PARAMETER);
  if (!file_name) return failed("NULL != in_wstrFileName", ZELERROR_PARAMETER);
  if (!m_pPrinterQueue) return failed("m_pPrinterQueue", ZELERROR_NO_OBJECT);
  std::ifstream ifs(ToUtf8(file_name), std::ios::binary);
  if (!ifs.is_open()) return failed("ifs.is_open()", ZELERROR_READ_FILE);
  std::vector<char> buffer;
  try {
    buffer.resize(kFileBlock);
  } catch (const std::bad_alloc&) {
    return failed("pBuffer", ZELERROR_MEMORY);
  }
  ifs.seekg(0, std::ios::end);
  const std::streamoff size = ifs.tellg();
  // Refuses an empty file, and also catches a failed tellg, which gives -1.
  if (size <= 0) return failed("nFileSize", ZELERROR_READ_FILE);
  ifs.seekg(0, std::ios::beg);
  for (std::streamoff left = size; left > 0;) {
    // The last block is cut to what is left: 150000 bytes go out as 65536, 65536 and 18928. Asking
    // for the exact count makes a file that shrinks meanwhile fail the read instead of sending
    // stale buffer contents.
    const auto piece = static_cast<std::uint32_t>(std::min<std::streamoff>(left, kFileBlock));
    if (!ifs.read(buffer.data(), piece)) return failed("ifs.read", ZELERROR_READ_FILE);
    const int rc = m_pPrinterQueue->WriteData(spool, buffer.data(), piece);
    if (rc != ZELERROR_NO_ERROR) return failed("ZELERROR_NO_ERROR == WriteData", rc);
    left -= piece;
  }
  return ZELERROR_NO_ERROR;
}
