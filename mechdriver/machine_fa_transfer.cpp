// Firmware and adjustment data transfer: a print document "UPD" that the
// printer, in its update state, takes into its flash memory.
#include <limits>
#include <vector>

#include "common/errors.h"
#include "common/trace.h"
#include "mechdriver/fwupdate/fw_update_wrapper.h"
#include "mechdriver/machine_ctrl_if.h"
#include "mechdriver/machine_fa.h"
#include "mechdriver/mc_errors.h"
#include "mechdriver/mc_fa_records.h"
#include "mechdriver/printer_queue.h"
#include "mechdriver/request_command.h"
#include "mechdriver/request_variant.h"
#include "platform/text.h"

using namespace zel;
using namespace fa;
using namespace mccommand;
using namespace mcvariant;

namespace {

constexpr std::uint8_t kStatusRecovery = 0xF1;
constexpr std::uint32_t kStatusReadSeconds = 10;
constexpr std::uint32_t kLateStatusSeconds = 60;
constexpr char16_t kUpdateDocument[] = u"UPD";

// A NUL-terminated path within a fixed field.
bool TerminatedField(const char16_t* field, std::size_t chars) { return U16Len(field, chars) < chars; }

}  // namespace

int CMachineFA::WaitUpdateState(bool accept_recovery) {
  std::uint8_t status = 0;
  const int rc = WaitPrinterChangeStatus(&status, -1, kStatusReadSeconds);
  if (rc == ZELERROR_NO_ERROR &&
      (status == ZEL_MC_STATUS_UPDATE || (accept_recovery && status == kStatusRecovery)))
    return ZELERROR_NO_ERROR;
  ZEL_TRACE_MSG("CMachineFA", "(TINY == eStatus) printer status (%x) result (%d)", status, rc);
  return ZELERROR_STATE;
}

template <typename Write>
int CMachineFA::TransferUpdate(Write&& write) {
  CPrinterQueue* queue = Queue();
  if (!queue) {
    ZEL_TRACE_WORD("m_pPrinterQueue", "bail2");
    return ZELERROR_NO_OBJECT;
  }
  CSpoolerObject* spool = nullptr;
  int rc = queue->CreateSpoolObject(PrinterName(), &spool);
  if (rc == ZELERROR_NO_ERROR) rc = queue->StartDoc(spool, kUpdateDocument);
  if (rc == ZELERROR_NO_ERROR) rc = write(spool);
  if (rc == ZELERROR_NO_ERROR) rc = queue->EndDoc(spool);
  if (spool) queue->Abort(spool);
  if (rc != ZELERROR_NO_ERROR) {
    ZEL_TRACE_WORD("ZELERROR_NO_ERROR == nResult", "bail2");
    return Result("CMachineFA::TransferUpdate", rc);
  }

  std::uint8_t last = 0;
  rc = WaitPrint(&last);
  if (rc == ZELERROR_MC_TIMEOUT) rc = WaitPrinterChangeStatus(&last, -1, kLateStatusSeconds);
  if (rc != ZELERROR_NO_ERROR) {
    ZEL_TRACE_WORD("ZELERROR_NO_ERROR == WaitPrint", "bail2");
    return Result("CMachineFA::TransferUpdate", rc);
  }
  if (last != ZEL_MC_STATUS_UPDATE) {
    ZEL_TRACE_MSG("CMachineFA::TransferUpdate", "Detect Other Status. (%x)", last);
    return Result("CMachineFA::TransferUpdate", ZELERROR_NO_UNIT);
  }
  return ZELERROR_NO_ERROR;
}

int CMachineFA::OnWriteFirmware(CZELVariant* in, CZELVariant*) {
  ZEL_TRACE_IN("CMachineFA::OnWriteFirmware");
  const std::size_t chars = DataBytes(in) / sizeof(char16_t);
  if (!in || in->GetTag() != ZELTag_MCRequest_ZEL_STRING || chars == 0 ||
      !TerminatedField(static_cast<const char16_t*>(in->GetData()), chars)) {
    ZEL_TRACE_WORD("ZELTag_MCRequest_ZEL_STRING == in_Request.GetTag()", "bail");
    return Result("CMachineFA::OnWriteFirmware", ZELERROR_PARAMETER);
  }
  const std::u16string path(static_cast<const char16_t*>(in->GetData()));
  int rc = WaitUpdateState(true);
  if (rc == ZELERROR_NO_ERROR)
    rc = TransferUpdate([&](CSpoolerObject* spool) { return WriteSpoolDataFromFile(spool, path.c_str()); });
  return Result("CMachineFA::OnWriteFirmware", rc);
}

int CMachineFA::OnSetAdjustData(CZELVariant* in, CZELVariant*) {
  ZEL_TRACE_IN("CMachineFA::OnSetAdjustData");
  auto record = std::make_unique<SZELMCAdjustDataUpdateInfo>();
  int rc = TakeBytes(in, ZELTag_MCRequest_AdjustDataUpdateInfo,
                     "ZELTag_MCRequest_AdjustDataUpdateInfo == in_Request.GetTag()", record.get(), sizeof *record);
  if (rc != ZELERROR_NO_ERROR) return Result("CMachineFA::OnSetAdjustData", rc);
  const char16_t* fields[] = {record->install_program[0], record->install_program[1], record->install_program[2],
                              record->data_file, record->second_data_file};
  for (const char16_t* field : fields) {
    if (!TerminatedField(field, kAdjustPathChars)) {
      ZEL_TRACE_WORD("path within its field", "bail");
      return Result("CMachineFA::OnSetAdjustData", ZELERROR_PARAMETER);
    }
  }
  SFWUpdateInput input;
  input.pInstallProgram1 = record->install_program[0];
  input.pInstallProgram2 = record->install_program[1];
  input.pInstallProgram3 = record->install_program[2];
  input.nBlockNumber = static_cast<std::uint32_t>(record->value >> 32);
  switch (record->kind) {
    case 0:
      input.pFixedDataFile = record->data_file;
      break;
    case 1:
      input.pCorrectionFile1 = record->data_file;
      input.pCorrectionFile2 = record->second_data_file;
      break;
    case 2:
      input.pBlockDataFile = record->data_file;
      break;
    default:
      ZEL_TRACE_CHECK("stInfo.nKind", record->kind);
      return Result("CMachineFA::OnSetAdjustData", ZELERROR_PARAMETER);
  }
  std::vector<std::uint8_t> stream;
  try {
    rc = BuildUpdateData(input, stream);
  } catch (...) {
    rc = ZELERROR_UNKNOWN;
  }
  if (rc == ZELERROR_NO_ERROR && stream.size() > std::numeric_limits<std::uint32_t>::max()) rc = ZELERROR_PARAMETER;
  if (rc != ZELERROR_NO_ERROR) {
    ZEL_TRACE_CHECK("0 == nResult", rc);
    return Result("CMachineFA::OnSetAdjustData", rc);
  }
  rc = WaitUpdateState(false);
  if (rc == ZELERROR_NO_ERROR)
    rc = TransferUpdate([&](CSpoolerObject* spool) {
      return Queue()->WriteData(spool, stream.data(), static_cast<std::uint32_t>(stream.size()));
    });
  return Result("CMachineFA::OnSetAdjustData", rc);
}
