/*
 * Turns typed calls into requests to the machine-control interface and passes the result code back
 * to the caller. The arguments are packed into a tagged variant by Send, and SendInt is its short
 * form for a single int32. Methods that read data check the size of the reply before copying, so a
 * reply that is too short still counts as success but brings no value.
 */
#include "printhub/maintenance/maintenance_command_wrapper.h"

#include <cstring>

#include "common/errors.h"
#include "common/trace.h"
#include "common/variant.h"
#include "mechdriver/machine_ctrl_if.h"
#include "mechdriver/machine_property.h"
#include "mechdriver/mc_fa_records.h"
#include "mechdriver/mc_request_tags.h"

using zel::ZELERROR_NO_ERROR;

namespace {

constexpr std::size_t kStatusRecordSize = 116;

// Null data sends an empty variant, for requests that take no argument. A null interface gives
// ZELERROR_UNKNOWN before anything is packed.
int Send(IMachineCtrlIF* mc, std::uint32_t code, std::uint32_t tag, const void* data, std::size_t size,
         CZELVariant* out) {
  if (!mc) return zel::ZELERROR_UNKNOWN;
  return zel::ZelGuard([&]() -> int {
    CZELVariant in;
    if (data) ZEL_CHECK_OK(in.Set(tag, static_cast<int>(size), 1, data));
    return mc->Request(code, &in, out);
  });
}

int SendInt(IMachineCtrlIF* mc, std::uint32_t code, std::int32_t value, CZELVariant* out) {
  return Send(mc, code, ZELTag_MCRequest_ZEL_INT, &value, sizeof value, out);
}

}  // namespace

int CZELMaintenanceCommandWapper::SetSuctionFan(std::int32_t value) {
  CZELVariant out;
  return SendInt(m_pMcIF, ZEL_MC_REQ_FA_SUCTIONFAN, value, &out);
}

int CZELMaintenanceCommandWapper::RequestMotor(std::int32_t motor, std::int32_t action, std::int32_t value) {
  const SZELMCMotor record{motor, action, value};
  CZELVariant out;
  return Send(m_pMcIF, ZEL_MC_REQ_FA_MOTORCONTROL, ZELTag_MCRequest_Motor, &record, sizeof record, &out);
}

int CZELMaintenanceCommandWapper::SetCrCapping(std::int32_t value) {
  CZELVariant out;
  return SendInt(m_pMcIF, ZEL_MC_REQ_FA_CRCAPPING, value, &out);
}

int CZELMaintenanceCommandWapper::EncoderScaleOilStackCheck(std::int32_t value) {
  CZELVariant out;
  return SendInt(m_pMcIF, ZEL_MC_REQ_FA_ENCODERSCALEOILSTACKCHECK, value, &out);
}

int CZELMaintenanceCommandWapper::SetAIDCheckMode(std::int32_t mode) {
  const SZELMCAIDCheckMode record{0, 0, 0, mode};
  CZELVariant out;
  return Send(m_pMcIF, ZEL_MC_REQ_FA_AIDCHECKMODE, ZELTag_MCRequest_AIDCheckMode, &record, sizeof record, &out);
}

int CZELMaintenanceCommandWapper::CheckSensor(std::int32_t sensor, bool* differs) {
  // Cleared before the request, so a failed request or a short reply reads as false.
  if (differs) *differs = false;
  CZELVariant out;
  const int nErrCode = SendInt(m_pMcIF, ZEL_MC_REQ_FA_SENSORCHECK, sensor, &out);
  if (nErrCode != ZELERROR_NO_ERROR || !differs) return nErrCode;
  std::int32_t value = 0;
  if (VariantDataBytes(out) >= sizeof value) std::memcpy(&value, out.GetData(), sizeof value);
  *differs = value != 0;
  return nErrCode;
}

int CZELMaintenanceCommandWapper::GetNVRAMData(std::int32_t item, std::int32_t* value) {
  CZELVariant out;
  const int nErrCode = SendInt(m_pMcIF, ZEL_MC_REQ_FA_GET_NVRAMDATA, item, &out);
  // A short reply leaves *value untouched although the call reports success, so the caller should
  // set it beforehand.
  if (nErrCode == ZELERROR_NO_ERROR && value && VariantDataBytes(out) >= sizeof *value)
    std::memcpy(value, out.GetData(), sizeof *value);
  return nErrCode;
}

int CZELMaintenanceCommandWapper::SetNVRAMData(std::int32_t item, std::int32_t value) {
  // The item comes first, then the value, as one block of 8 bytes.
  const std::int32_t record[2] = {item, value};
  CZELVariant out;
  return Send(m_pMcIF, ZEL_MC_REQ_FA_SET_NVRAMDATA, ZELTag_MCRequest_SetNVRAMInfo, record, sizeof record, &out);
}

int CZELMaintenanceCommandWapper::WriteAndReadNVRAMData(std::int32_t item, std::int32_t value, std::int32_t* read) {
  const int nErrCode = SetNVRAMData(item, value);
  if (nErrCode != ZELERROR_NO_ERROR) return nErrCode;
  // Success means that both requests went through, not that the values agree; the caller compares
  // *read with what it wrote.
  return GetNVRAMData(item, read);
}

// The sum is added to what *total already holds, so the caller must set it to a start value.
int CZELMaintenanceCommandWapper::GetNozzleResult(std::int32_t* total, bool notSpew) {
  static constexpr const char* kMethod = "CZELMaintenanceCommandWapper::GetNozzleResult";
  CZELVariant out;
  const int nErrCode = Send(m_pMcIF, notSpew ? ZEL_MC_REQ_FA_GET_NOTSPEWNOZZLERESULT : ZEL_MC_REQ_FA_GET_NOZZLECHECKRESULT,
                            0, nullptr, 0, &out);
  if (nErrCode != ZELERROR_NO_ERROR || !total) return nErrCode;
  // Counts whole int32 values: a reply of 10 bytes gives 2, and the last 2 bytes are ignored.
  const std::size_t count = VariantDataBytes(out) / sizeof(std::int32_t);
  for (std::size_t i = 0; i < count; ++i) {
    std::int32_t value = 0;
    std::memcpy(&value, static_cast<const std::uint8_t*>(out.GetData()) + 4 * i, sizeof value);
    *total += value;
    // The letter labels the value's position and wraps after 26: index 25 is Z, index 26 is A
    // again.
    ZEL_TRACE_MSG(kMethod, "in_bNotSpew[%d] [%c] pData[%d]", notSpew ? 1 : 0, static_cast<char>('A' + i % 26), value);
  }
  ZEL_TRACE_MSG(kMethod, "in_bNotSpew[%d] out_nNozzle[%d]", notSpew ? 1 : 0, *total);
  return ZELERROR_NO_ERROR;
}

int CZELMaintenanceCommandWapper::GetPrinterStatusRecord(std::uint8_t* record) {
  CZELVariant out;
  const int nErrCode = Send(m_pMcIF, ZEL_MC_REQ_ST_STATUS, 0, nullptr, 0, &out);
  // Both the tag and the size must fit. A longer reply is cut to kStatusRecordSize, and record
  // must have room for that many bytes.
  if (nErrCode == ZELERROR_NO_ERROR && record && out.GetTag() == ZELTag_MCRequest_PrtStatus &&
      VariantDataBytes(out) >= kStatusRecordSize)
    std::memcpy(record, out.GetData(), kStatusRecordSize);
  return nErrCode;
}
