// Universal order records from an operator PC: the print server's order
// entry (the printer the record names, the abort of a maintenance) and the
// orders' own record checks and reads, on a printer unit that has no printer
// behind it. An order without its whole record is refused before anything
// of it is read; a failed order fails with an error code.
//
// Input: a byte choosing the order and the record's form, four bytes of
// record tag, then the record: for even choices the rest is the order's
// variant block as it arrives, for odd ones the record's data under the tag.
// The debug log's order is given only records it refuses: a whole one
// would archive the machine's logs on every run.
#include <cstring>
#include <memory>

#include "common/errors.h"
#include "common/variant.h"
#include "fuzz/fuzz_support.h"
#include "printhub/maintenance/maintenance_facade.h"
#include "printhub/maintenance/universal_analyze.h"
#include "printhub/maintenance/universal_orders.h"
#include "printhub/unit/printer_unit_ctrl.h"

namespace {

constexpr std::uint32_t kOrders[] = {ZELUniversalRequestID_GetPrinterDataFile,
                                     ZELUniversalRequestID_GetPrinterStaticInfo,
                                     ZELUniversalRequestID_GetDebugLogFile,
                                     static_cast<std::uint32_t>(ZELUniversalRequestID_AbortMaintenance),
                                     0x10000099u};
constexpr std::int32_t kClientVersion = 0x40000;
constexpr std::uint32_t kClient = 0x0A000002;

std::uint64_t RecordBytes(const CZELVariant& v) {
  if (!v.GetData() || v.GetDataSize() <= 0 || v.GetDataCount() <= 0) return 0;
  return static_cast<std::uint64_t>(v.GetDataSize()) * static_cast<std::uint64_t>(v.GetDataCount());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 5 || size > 65536) return 0;
  static CPrinterUnitCtrl* unit = new CPrinterUnitCtrl();
  static CMaintenanceFacade* facade = new CMaintenanceFacade();
  const std::uint32_t order = kOrders[(data[0] >> 1) % std::size(kOrders)];
  std::uint32_t tag = 0;
  std::memcpy(&tag, data + 1, sizeof tag);
  const std::uint8_t* record = data + 5;
  const std::size_t length = size - 5;

  CZELVariant request;
  if (data[0] & 1) {
    if (length == 0 || request.Set(tag, static_cast<int>(length), 1, record) != zel::ZELERROR_NO_ERROR) return 0;
  } else {
    // The server's entry: the block as it arrives, no printer unit known.
    if (length > 0) {
      const int rc = facade->PSC_ExecuteUniversalOrder(kClient, kClientVersion, static_cast<std::int32_t>(order),
                                                       record, static_cast<std::uint32_t>(length));
      FUZZ_CHECK(rc < 0);
    }
    if (length == 0 || request.SetFromBlock(static_cast<int>(length), record) != zel::ZELERROR_NO_ERROR) return 0;
  }

  if (order == static_cast<std::uint32_t>(ZELUniversalRequestID_AbortMaintenance)) {
    const int rc = facade->ExecuteUniversalOrderOnFacade(ZELUniversalRequestID_AbortMaintenance, kClient, &request);
    // No unit behind the printer the record names; short records refused.
    FUZZ_CHECK(rc < 0);
    if (request.GetTag() == ZELTag_Universal_MaintenanceAbortInfo && RecordBytes(request) < 36)
      FUZZ_CHECK(rc == zel::ZELERROR_PARAMETER);
    return 0;
  }
  if (order == ZELUniversalRequestID_GetDebugLogFile && request.GetTag() == ZELTag_Universal_DebugLogInfo &&
      RecordBytes(request) >= kDebugLogInfoSize)
    return 0;

  CUniversalAnalyze queue;
  CUniversalObj* object = queue.CreateUniversalObject(unit, order);
  FUZZ_CHECK(object != nullptr);
  const int rc = object->DoUniversalOrder(order, kClient, &request);
  object->SetComplete(true);
  switch (order) {
    case ZELUniversalRequestID_GetPrinterStaticInfo:
      // The one order a unit answers without its printer.
      FUZZ_CHECK((rc == zel::ZELERROR_NO_ERROR) ==
                 (request.GetTag() == ZELTag_Universal_PrinterStaticInfo && RecordBytes(request) >= kPrinterStaticInfoSize));
      break;
    case ZELUniversalRequestID_GetPrinterDataFile:
    case ZELUniversalRequestID_GetDebugLogFile:
      FUZZ_CHECK(rc < 0);
      break;
    default:
      FUZZ_CHECK(rc == zel::ZELERROR_NO_ERROR);
      break;
  }
  return 0;
}
