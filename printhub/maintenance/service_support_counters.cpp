// The service counters: the printer's life counters of its wearing parts
// and the used paper length of the two rolls, read and written as one
// count record.
#include <cstring>

#include "common/errors.h"
#include "common/maintenance_parser.h"
#include "common/trace.h"
#include "common/variant.h"
#include "mechdriver/machine_ctrl_if.h"
#include "mechdriver/mc_fa_records.h"
#include "platform/byte_view.h"
#include "printhub/maintenance/service_support_body.h"
#include "printhub/unit/operation_info_manager.h"
#include "printhub/unit/printer_unit_ctrl.h"

using zel::ZELERROR_NO_ERROR;

namespace {

constexpr const char* kFieldNames[kSSCountFields] = {
    "nCarriageCount",         "nCarriageMotorCount",     "nCarriageCenterCount",           "nHeadCount",
    "nPFRotateCount",         "nRearCarryRotateCount",   "nLongPaperBinRotateCount",       "nCutterCount",
    "nBackPrintUnitPrintCount", "nTubeCount",            "nUpperRollUseCount",             "nLowerRollUseCount",
    "nPaperEnd120Count",      "nPaperEnd127Count",       "nPaperEnd152Count",              "nPaperEnd203Count",
    "nPaperEnd210Count",      "nPaperEnd254Count",       "nPaperEnd305Count",              "nPaperEndCountReserve1",
    "nPaperEndCountReserve2", "nPaperEndCountReserve3",  "nSupplyInkTubeCount",            "nInkMaintenanceTankHolderCount",
    "nInkCartridgeHolderCount", "nHeadMaintenanceCount", "nInkDecompressionPumpCount",     "nInkFlowPassPumpCount"};

// Record field of each printer counter the record carries.
struct CounterField {
  std::int32_t counter;
  std::size_t field;
};
constexpr CounterField kCounters[] = {{0, 0}, {1, 1}, {2, 2},   {3, 3},   {4, 4},   {5, 5},
                                      {6, 6}, {7, 7}, {8, 8},   {10, 22}, {14, 26}, {15, 27}};
constexpr std::size_t kUpperRollField = 10;
constexpr std::size_t kLowerRollField = 11;

int Exchange(IMachineCtrlIF* mc, std::uint32_t code, std::uint32_t tag, const void* data, std::size_t size,
             CZELVariant* out) {
  CZELVariant in;
  const int nErrCode = in.Set(tag, static_cast<int>(size), 1, data);
  if (nErrCode != ZELERROR_NO_ERROR) return nErrCode;
  return mc->Request(code, &in, out);
}

// The first 32-bit word of a reply at the offset, 0 when it is shorter.
std::int32_t ReplyWord(const CZELVariant& reply, std::size_t offset) {
  return zel::ByteView(reply.GetData(), VariantDataBytes(reply)).S32At(offset);
}

}  // namespace

int CServiceSupportBody::CounterManagers(IMachineCtrlIF** mc, COperationInfoManager** operation) {
  auto* unit = dynamic_cast<CPrinterUnitCtrl*>(GetPrinterUnit());
  if (!unit) {
    ZEL_TRACE_CHECK("pPrinterUnit != NULL", zel::ZELERROR_UNKNOWN);
    return zel::ZELERROR_UNKNOWN;
  }
  *mc = unit->GetMachineCtrl();
  if (!*mc) {
    ZEL_TRACE_CHECK("pMcIF != NULL", zel::ZELERROR_UNKNOWN);
    return zel::ZELERROR_UNKNOWN;
  }
  *operation = unit->GetOperationInfoManager();
  if (!*operation) {
    ZEL_TRACE_CHECK("pOperationMgr != NULL", zel::ZELERROR_UNKNOWN);
    return zel::ZELERROR_UNKNOWN;
  }
  if (!unit->GetMagazineInfoManager()) {
    ZEL_TRACE_CHECK("pMagazineMgr != NULL", zel::ZELERROR_UNKNOWN);
    return zel::ZELERROR_UNKNOWN;
  }
  return ZELERROR_NO_ERROR;
}

int CServiceSupportBody::GetCounterInfo(std::int32_t* record) {
  static constexpr const char* kMethod = "CServiceSupportBody::GetCounterInfo";
  return zel::ZelGuard([&]() -> int {
    ZEL_CHECK(record != nullptr, zel::ZELERROR_PARAMETER);
    IMachineCtrlIF* mc = nullptr;
    COperationInfoManager* operation = nullptr;
    ZEL_CHECK_OK(CounterManagers(&mc, &operation));
    std::int32_t info[kSSCountFields] = {};
    SZELOperationInfo stOperationInfo{};
    ZEL_CHECK_OK(operation->GetOperationInfo(&stOperationInfo));
    info[kUpperRollField] = stOperationInfo.UpperRollUsedPaperLength;
    info[kLowerRollField] = stOperationInfo.LowerRollUsedPaperLength;
    for (const CounterField& c : kCounters) {
      const SZELMCCounter request{c.counter, 0};
      CZELVariant reply;
      ZEL_CHECK_OK(Exchange(mc, ZEL_MC_REQ_FA_GET_COUNTERINFO, ZELTag_MCRequest_Counter, &request, sizeof request,
                            &reply));
      info[c.field] = ReplyWord(reply, 4);
    }
    std::memcpy(record, info, sizeof info);
    for (std::size_t i = 0; i < kSSCountFields; ++i)
      ZEL_TRACE_MSG(kMethod, "SSS$ GetCounterInfo stCountInfo.%s[%d]", kFieldNames[i], info[i]);
    return static_cast<int>(ZELERROR_NO_ERROR);
  });
}

int CServiceSupportBody::SetCounterInfo(const std::int32_t* record) {
  static constexpr const char* kMethod = "CServiceSupportBody::SetCounterInfo";
  return zel::ZelGuard([&]() -> int {
    ZEL_CHECK(record != nullptr, zel::ZELERROR_PARAMETER);
    for (std::size_t i = 0; i < kSSCountFields; ++i)
      ZEL_TRACE_MSG(kMethod, "SSS$ SetCounterInfo stCountInfo.%s[%d]", kFieldNames[i], record[i]);
    IMachineCtrlIF* mc = nullptr;
    COperationInfoManager* operation = nullptr;
    ZEL_CHECK_OK(CounterManagers(&mc, &operation));
    if (record[kUpperRollField] == 0) {
      const std::int32_t upper = 3;
      operation->ResetOperationCounter(&upper);
    }
    if (record[kLowerRollField] == 0) {
      const std::int32_t lower = 4;
      operation->ResetOperationCounter(&lower);
    }
    for (const CounterField& c : kCounters) {
      const SZELMCCounter request{c.counter, record[c.field]};
      CZELVariant reply;
      ZEL_CHECK_OK(Exchange(mc, ZEL_MC_REQ_FA_SET_COUNTERINFO, ZELTag_MCRequest_Counter, &request, sizeof request,
                            &reply));
    }
    return static_cast<int>(ZELERROR_NO_ERROR);
  });
}

int CServiceSupportBody::GetMovementHistroryCounterInfo(std::int32_t* total_prints, std::int32_t* prints) {
  return zel::ZelGuard([&]() -> int {
    ZEL_CHECK(total_prints != nullptr && prints != nullptr, zel::ZELERROR_PARAMETER);
    IMachineCtrlIF* mc = GetMachineCtrl();
    ZEL_CHECK(mc != nullptr, zel::ZELERROR_UNKNOWN);
    std::int32_t* values[2] = {total_prints, prints};
    for (std::int32_t item = 0; item < 2; ++item) {
      CZELVariant reply;
      ZEL_CHECK_OK(Exchange(mc, ZEL_MC_REQ_FA_GET_HISTORYINFO, ZELTag_MCRequest_ZEL_INT, &item, sizeof item, &reply));
      *values[item] = ReplyWord(reply, 0);
    }
    return static_cast<int>(ZELERROR_NO_ERROR);
  });
}

int CServiceSupportBody::SetMovementHistroryCounterInfo(std::int32_t total_prints, std::int32_t prints) {
  return zel::ZelGuard([&]() -> int {
    IMachineCtrlIF* mc = GetMachineCtrl();
    ZEL_CHECK(mc != nullptr, zel::ZELERROR_UNKNOWN);
    const std::int32_t values[2] = {total_prints, prints};
    for (std::int32_t item = 0; item < 2; ++item) {
      const SZELMCCounter request{item, values[item]};
      CZELVariant reply;
      ZEL_CHECK_OK(Exchange(mc, ZEL_MC_REQ_FA_SET_HISTORYINFO, ZELTag_MCRequest_Counter, &request, sizeof request,
                            &reply));
    }
    return static_cast<int>(ZELERROR_NO_ERROR);
  });
}

int CServiceSupportBody::ReplacementParts_GetCountInfo(bool* wait) {
  *wait = false;
  std::int32_t record[kSSCountFields] = {};
  const int nErrCode = GetCounterInfo(record);
  if (nErrCode != ZELERROR_NO_ERROR) {
    ZEL_TRACE_CHECK("ZELERROR_NO_ERROR == GetCounterInfo", nErrCode);
    return nErrCode;
  }
  return GetRequest()->Set(ZELTag_Maintenance_SS_CountInfo, static_cast<int>(sizeof record), 1, record);
}

int CServiceSupportBody::ReplacementParts_SetCountInfo(bool* wait) {
  *wait = false;
  // Whatever its tag, the record is read only when the request holds it whole.
  const std::uint8_t* data = RequestRecord(GetRequest()->GetTag(), kSSCountRecord);
  if (!data) {
    ZEL_TRACE_CHECK("NULL != pCountInfo", zel::ZELERROR_PARAMETER);
    return zel::ZELERROR_PARAMETER;
  }
  std::int32_t record[kSSCountFields];
  std::memcpy(record, data, sizeof record);
  return SetCounterInfo(record);
}
