#include "mechdriver/machine_operation.h"

#include <algorithm>
#include <list>

#include "common/errors.h"
#include "common/maintenance_parser.h"
#include "common/trace.h"
#include "common/variant.h"
#include "mechdriver/mc_errors.h"
#include "mechdriver/mc_request_tags.h"
#include "mechdriver/printer_queue.h"
#include "mechdriver/request_command.h"
#include "mechdriver/request_variant.h"

using namespace zel;

namespace {

constexpr std::uint32_t kTimeoutMs = 4000;
constexpr std::size_t kHeads = 6;

// Command ids of the table.
enum : std::int32_t {
  kCmdSorter = 4,          // "(G"
  kCmdTray = 5,            // "(T"
  kCmdNozzleCheck = 0x10004,   // "NC"
  kCmdHeadCleaning = 0x10005,  // "CH"
  kCmdSetTime = 0x1000a,       // "TI"
  kCmdStartUp = 0x1000b,       // "LB 00H 01H"
  kCmdWakeUp = 0x1000c,        // "LB 00H 02H"
  kCmdSleepTimer = 0x1001a,    // "LB 00H 0FH"
  kCmdReset = 0x20001,         // "rs"
  kCmdJobCancel = 0x20002,     // "rj"
  kCmdShutdown = 0x20005,      // "lb 00H 01H"
  kCmdBuzzerStop = 0x20006,    // "lb 00H 02H"
  kCmdPrintStop = 0x20007,     // "lb 00H 03H"
};

// Reply ids.
enum : std::int32_t {
  kReplyReset = 0x1020001,
  kReplyJobCancel = 0x1020002,
  kReplyShutdown = 0x1020005,
  kReplyJobCancelShort = 0x1020018,
};

using mccommand::MakeCommand;
using mccommand::Result;
using mcvariant::HasTag;

// A tag-1000000 variant of one byte per value.
CZELVariant ByteVariant(std::initializer_list<std::uint8_t> values) {
  CZELVariant v;
  const std::vector<std::uint8_t> bytes(values);
  if (v.Set(ZELTag_MCRequest_ZEL_CHAR, 1, static_cast<int>(bytes.size()), bytes.data()) != 0) throw ZelError{-1003};
  return v;
}

}  // namespace

CMachineOperation::CMachineOperation() = default;

CMachineOperation::~CMachineOperation() = default;

int CMachineOperation::Request(std::uint32_t code, CZELVariant* in, CZELVariant* out) {
  return ZelGuard([&]() -> int {
    switch (code) {
      case ZEL_MC_REQ_OP_STARTUP:
        return OnStartUp(in);
      case ZEL_MC_REQ_OP_SHUTDOWN:
        return OnShutdown(in);
      case ZEL_MC_REQ_OP_RESET:
        ZEL_TRACE_MSG("CMachineOperation::Request", "プリンタリセット要求");
        return OnReset();
      case ZEL_MC_REQ_OP_PRINTSTOP:
        ZEL_TRACE_MSG("CMachineOperation::Request", "印刷停止要求");
        return SendSetRequest(kCmdPrintStop, out, 1);
      case ZEL_MC_REQ_OP_NOZZLECHECK:
        return OnNozzleCheck(in);
      case ZEL_MC_REQ_OP_HEADCLEANING:
        return OnHeadCleaning(in);
      case ZEL_MC_REQ_OP_WAKEUP:
        ZEL_TRACE_MSG("CMachineOperation::Request", "省電力モード復帰要求コマンド");
        return SendSetRequest(kCmdWakeUp, out, 0);
      case ZEL_MC_REQ_OP_SORTERUP:
        return OnSorterUp();
      case ZEL_MC_REQ_OP_BUZZERSTOP:
        ZEL_TRACE_MSG("CMachineOperation::Request", "警告ブザー停止コマンド");
        return SendSetRequest(kCmdBuzzerStop, out, 1);
      case ZEL_MC_REQ_OP_SETTIME:
        return OnSetTime(in, out);
      case ZEL_MC_REQ_OP_AUTOMATICALLYHEADCLEANING:
        return OnAutomaticallyHeadCleaning();
      case ZEL_MC_REQ_OP_ALLHEADCHECKNOZZLE:
        return OnAllHeadCheckNozzle();
      case ZEL_MC_REQ_OP_HEADCLEANINGNORMAL:
        return OnHeadCleaningNormal(in);
      case ZEL_MC_REQ_OP_HEADCLEANINGSTRONG:
        return OnHeadCleaningStrong(in);
      case ZEL_MC_REQ_OP_SHUTDOWN_MECHANISM:
        return OnShutdown_Mechanism();
      case ZEL_MC_REQ_OP_SHUTDOWN_SYSTEM:
        return OnShutdown_System();
      case ZEL_MC_REQ_JB_CANCEL:
        return OnJobCancel();
      case ZEL_MC_REQ_OP_RESETPOWERSAVETIMER:
        return OnResetSleepTimer();
      case ZEL_MC_REQ_OP_HEADCLEANINGSTRONGEX:
        return OnHeadCleaningStrongEX(in);
      default:
        ZEL_TRACE_MSG("CMachineOperation::Request", "Error (%d) [%x]", ZELERROR_PARAMETER, code);
        return ZELERROR_PARAMETER;
    }
  });
}

int CMachineOperation::SendThroughWithBytes(std::int32_t command_id, std::initializer_list<const char16_t*> names,
                                            const CZELVariant* in) {
  int rc = ZELERROR_NO_ERROR;
  std::unique_ptr<IPrtCtrlCmdIF> command = MakeCommand(command_id, &rc);
  if (!command) return rc;
  if (mcvariant::HasData(in)) {
    rc = SetByteParams(std::list<std::u16string>(names.begin(), names.end()), command.get(), in);
    if (rc != ZELERROR_NO_ERROR) return rc;
  }
  return BuildAndSendThrough(command.get());
}

int CMachineOperation::SendForResult(std::int32_t command_id, std::initializer_list<std::int32_t> reply_ids,
                                     const CZELVariant* m1) {
  int rc = ZELERROR_NO_ERROR;
  std::unique_ptr<IPrtCtrlCmdIF> command = MakeCommand(command_id, &rc);
  if (!command) return rc;
  if (m1 && (rc = SetByteParams({u"m1"}, command.get(), m1)) != ZELERROR_NO_ERROR) return rc;
  std::unique_ptr<IPrtCtrlCmdIF> parsed;
  std::int32_t reply_id = 0;
  rc = mccommand::Exchange(*this, command.get(), kTimeoutMs, 1, parsed, reply_id);
  if (rc != ZELERROR_NO_ERROR) return rc;
  if (std::find(reply_ids.begin(), reply_ids.end(), reply_id) == reply_ids.end()) {
    ZEL_TRACE_MSG("CMachineOperation::SendForResult", "unexpected reply (%x)", reply_id);
    return ZELERROR_MC_NO_REPLY;
  }
  return mccommand::ReplyResultCode(parsed.get());
}

int CMachineOperation::SendSetRequest(std::int32_t command_id, CZELVariant* out, int wait) {
  int rc = ZELERROR_NO_ERROR;
  std::unique_ptr<IPrtCtrlCmdIF> command = MakeCommand(command_id, &rc);
  if (command) rc = NbapiSetRequest(command.get(), out, kTimeoutMs, wait);
  return Result("CMachineOperation::Request", rc);
}

int CMachineOperation::OnStartUp(CZELVariant* in) {
  static constexpr const char* kMethod = "CMachineOperation::OnStartUp";
  ZEL_TRACE_IN(kMethod);
  return Result(kMethod, SendThroughWithBytes(kCmdStartUp, {u"m1"}, in));
}

std::unique_ptr<IPrtCtrlCmdIF> CMachineOperation::OnStartUp(const CZELVariant* in, int* result) {
  ZEL_TRACE_IN("CMachineOperation::OnStartUp");
  int rc = ZELERROR_NO_ERROR;
  std::unique_ptr<IPrtCtrlCmdIF> command = MakeCommand(kCmdStartUp, &rc);
  if (command && mcvariant::HasData(in)) {
    rc = SetByteParams({u"m1"}, command.get(), in);
  }
  if (result) *result = rc;
  if (rc != ZELERROR_NO_ERROR) command.reset();
  return command;
}

int CMachineOperation::OnSetTime(CZELVariant* in, CZELVariant* out) {
  static constexpr const char* kMethod = "CMachineOperation::OnSetTime";
  ZEL_TRACE_IN(kMethod);
  SZELMCDateTime time{};
  if (!HasTag(in, ZELTag_MCRequest_DateTime, "ZELTag_MCRequest_DateTime == in_Request.GetTag()") ||
      !mcvariant::First(in, &time))
    return Result(kMethod, ZELERROR_PARAMETER);
  std::unique_ptr<IPrtCtrlCmdIF> command = MakeCommand(kCmdSetTime);
  if (!command) return Result(kMethod, ZELERROR_PARAMETER);
  if (!SetUInt16Param(command.get(), u"YYYY", true, time.year) || !SetByteParam(command.get(), u"MM", time.month) ||
      !SetByteParam(command.get(), u"DD", time.day) || !SetByteParam(command.get(), u"hh", time.hour) ||
      !SetByteParam(command.get(), u"mm", time.minute) || !SetByteParam(command.get(), u"ss", time.second))
    return Result(kMethod, ZELERROR_PARAMETER);
  ZEL_TRACE_MSG(kMethod, "TI[%d/%d/%d/ %d:%d:%d]", time.year, time.month, time.day, time.hour, time.minute,
                time.second);
  return Result(kMethod, NbapiSetRequest(command.get(), out, kTimeoutMs, 0));
}

int CMachineOperation::OnNozzleCheck(CZELVariant* in) {
  static constexpr const char* kMethod = "CMachineOperation::OnNozzleCheck";
  ZEL_TRACE_IN(kMethod);
  return Result(kMethod, SendThroughWithBytes(kCmdNozzleCheck, {u"m1"}, in));
}

int CMachineOperation::OnAutomaticallyHeadCleaning() {
  ZEL_TRACE_IN("CMachineOperation::OnAutomaticallyHeadCleaning");
  CZELVariant in = ByteVariant({1});
  return OnNozzleCheck(&in);
}

int CMachineOperation::OnAllHeadCheckNozzle() {
  ZEL_TRACE_IN("CMachineOperation::OnAllHeadCheckNozzle");
  CZELVariant in = ByteVariant({0});
  return OnNozzleCheck(&in);
}

int CMachineOperation::OnHeadCleaning(CZELVariant* in) {
  static constexpr const char* kMethod = "CMachineOperation::OnHeadCleaning";
  ZEL_TRACE_IN(kMethod);
  return Result(kMethod, SendThroughWithBytes(kCmdHeadCleaning, {u"m1", u"m2"}, in));
}

int CMachineOperation::HeadCleaningWithMask(std::uint8_t mode, CZELVariant* in) {
  if (!HasTag(in, ZELTag_Maintenance_HeadCleaning, "ZELTag_Maintenance_HeadCleaning == in_Request.GetTag()"))
    return ZELERROR_PARAMETER;
  const std::uint64_t held = mcvariant::DataBytes(in);
  if (held == 0) {
    ZEL_TRACE_WORD("NULL != in_Request.GetData()", "bail");
    return ZELERROR_PARAMETER;
  }
  // Heads beyond the bytes given count as not selected.
  const auto* selection = static_cast<const std::uint8_t*>(in->GetData());
  std::uint8_t mask = 0;
  for (std::size_t i = 0; i < kHeads && i < held; ++i)
    if (selection[i] != 0) mask = static_cast<std::uint8_t>(mask | (1u << i));
  CZELVariant params = ByteVariant({mode, mask});
  return OnHeadCleaning(&params);
}

int CMachineOperation::OnHeadCleaningNormal(CZELVariant* in) {
  static constexpr const char* kMethod = "CMachineOperation::OnHeadCleaningNormal";
  ZEL_TRACE_IN(kMethod);
  return Result(kMethod, HeadCleaningWithMask(0, in));
}

int CMachineOperation::OnHeadCleaningStrong(CZELVariant* in) {
  static constexpr const char* kMethod = "CMachineOperation::OnHeadCleaningStrong";
  ZEL_TRACE_IN(kMethod);
  return Result(kMethod, HeadCleaningWithMask(1, in));
}

int CMachineOperation::OnHeadCleaningStrongEX(CZELVariant* in) {
  static constexpr const char* kMethod = "CMachineOperation::OnHeadCleaningStrongEX";
  ZEL_TRACE_IN(kMethod);
  return Result(kMethod, HeadCleaningWithMask(2, in));
}

int CMachineOperation::OnShutdown(CZELVariant* in) {
  static constexpr const char* kMethod = "CMachineOperation::OnShutdown";
  ZEL_TRACE_IN(kMethod);
  const std::uint32_t tag = in ? in->GetTag() : 0;
  if (tag != 0 && tag != ZELTag_MCRequest_ZEL_CHAR) {
    ZEL_TRACE_WORD("ZELTag_MCRequest_ZEL_CHAR == in_Request.GetTag()", "bail");
    return Result(kMethod, ZELERROR_PARAMETER);
  }
  if (tag == ZELTag_MCRequest_ZEL_CHAR && !mcvariant::HasData(in)) {
    ZEL_TRACE_WORD("NULL != in_Request.GetData()", "bail");
    return Result(kMethod, ZELERROR_PARAMETER);
  }
  return Result(kMethod, SendForResult(kCmdShutdown, {kReplyShutdown}, tag == ZELTag_MCRequest_ZEL_CHAR ? in : nullptr));
}

int CMachineOperation::ShutdownWith(std::uint8_t mode) {
  CZELVariant in = ByteVariant({mode});
  return OnShutdown(&in);
}

int CMachineOperation::OnShutdown_Mechanism() {
  ZEL_TRACE_IN("CMachineOperation::OnShutdown_Mechanism");
  return ShutdownWith(0);
}

int CMachineOperation::OnShutdown_System() {
  ZEL_TRACE_IN("CMachineOperation::OnShutdown_System");
  return ShutdownWith(1);
}

int CMachineOperation::OnSorterUp() {
  static constexpr const char* kMethod = "CMachineOperation::OnSorterUp";
  ZEL_TRACE_IN(kMethod);
  if (!Queue()) {
    ZEL_TRACE_WORD("m_pPrinterQueue", "bail");
    return Result(kMethod, ZELERROR_NO_OBJECT);
  }
  CSpoolerObject* spool = nullptr;
  int rc = Queue()->CreateSpoolObject(PrinterName(), &spool);
  if (rc != ZELERROR_NO_ERROR) return Result(kMethod, rc);
  rc = Queue()->StartDoc(spool, u"CMD");
  if (rc == ZELERROR_NO_ERROR) {
    std::unique_ptr<IPrtCtrlCmdIF> sorter = MakeCommand(kCmdSorter);
    std::unique_ptr<IPrtCtrlCmdIF> tray = MakeCommand(kCmdTray);
    CZELByte data;
    CZELByte part;
    if (!sorter || !tray) {
      // Left as the table has it: nothing to send.
    } else if (!sorter->Build(nullptr, part)) {
      rc = ZELERROR_PARAMETER;
    } else {
      CZELByte::Append(data, m_oCmdInit);
      CZELByte::Append(data, part);
      part.Clear();
      if (!tray->Build(nullptr, part)) {
        rc = ZELERROR_PARAMETER;
      } else {
        CZELByte::Append(data, part);
        CZELByte::Append(data, m_oCmdInit);
        rc = Queue()->WriteDataBlock(spool, data);
        if (rc == ZELERROR_NO_ERROR) rc = Queue()->EndDoc(spool);
      }
    }
  }
  Queue()->Abort(spool);
  return Result(kMethod, rc);
}

int CMachineOperation::OnReset() {
  static constexpr const char* kMethod = "CMachineOperation::OnReset";
  ZEL_TRACE_IN(kMethod);
  return Result(kMethod, SendForResult(kCmdReset, {kReplyReset}, nullptr));
}

int CMachineOperation::OnJobCancel() {
  static constexpr const char* kMethod = "CMachineOperation::OnJobCancel";
  ZEL_TRACE_IN(kMethod);
  return Result(kMethod, SendForResult(kCmdJobCancel, {kReplyJobCancel, kReplyJobCancelShort}, nullptr));
}

int CMachineOperation::OnResetSleepTimer() {
  static constexpr const char* kMethod = "CMachineOperation::OnResetSleepTimer";
  ZEL_TRACE_IN(kMethod);
  int rc = ZELERROR_NO_ERROR;
  std::unique_ptr<IPrtCtrlCmdIF> command = MakeCommand(kCmdSleepTimer, &rc);
  CZELByte reply;
  if (command) rc = BuildAndSend(command.get(), reply, kTimeoutMs, 0);
  return Result(kMethod, rc);
}
