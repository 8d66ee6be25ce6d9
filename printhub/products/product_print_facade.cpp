/*
 * Turns a client's print call into calls on one printer unit, looked up by number through UnitOf.
 * The reserve, print, complete and cancel requests first pass Accept, so one that the unit's state
 * machine refuses returns with that code before further work is done; sorter feeds and replies go
 * straight to the unit. A print request also registers the product with the CProductOwner
 * singleton before the unit hears of it. The bodies run inside ZelGuard, where a failed check,
 * even one in a helper, ends the call with its error code.
 */
#include "printhub/products/product_print_facade.h"

#include <cstring>
#include <filesystem>
#include <system_error>

#include "common/error_ctrl_tbl.h"
#include "common/errors.h"
#include "common/module_path.h"
#include "common/trace.h"
#include "platform/eventlog.h"
#include "platform/text.h"
#include "printhub/unit/printer_unit_owner.h"
#include "printhub/products/product_owner.h"

namespace fs = std::filesystem;
using zel::ZELERROR_NO_ERROR;

namespace {

constexpr std::uint32_t kErrorTableModule = 56;
constexpr int kDataControllerTemporary = 3;
constexpr unsigned short kStartFailureCategory = 63537;
// Both bits sit in the same option byte and the off bit is tested first, so 0x30 (both set) means
// no speed-up, as does a byte with neither.
constexpr std::uint8_t kSpeedUpOff = 0x20;
constexpr std::uint8_t kSpeedUpOn = 0x10;
// Zero-based offset into the raw bytes of PSQualityBlock; it holds only while the layout of that
// struct stays as it is.
constexpr std::size_t kOptionByte = 6;

// The requester number: the client's address.
std::uint32_t Requester(const PSRequester* requester) {
  // Runs while the arguments of UpdatePrinterStatus are being built, so a null requester fails
  // before the unit's state is touched.
  ZEL_CHECK(requester != nullptr, zel::ZELERROR_PARAMETER);
  return requester->nClientIP;
}

// Offers a request to the unit's state machine.
void Accept(IPrinterUnitFacade* unit, const PSRequester* requester, PSRequestID request) {
  int nErrCode = unit->UpdatePrinterStatus(Requester(requester), request);
  ZEL_CHECK(ZELERROR_NO_ERROR == nErrCode, nErrCode);
}

// Removes a working folder with everything in it and makes it again.
void Recreate(int data_id) {
  char16_t path[kZELPathChars] = {};
  ZEL_CHECK_OK(ZELUtilGetAppDataPath(data_id, path));
  // Normalising keeps a trailing separator, which leaves the path without a file name; the next
  // line then steps up to the folder itself, so "/data/tmp/" becomes "/data/tmp".
  fs::path folder = fs::path(zel::ToUtf8(path)).lexically_normal();
  if (!folder.has_filename()) folder = folder.parent_path();
  // Stops an empty path or a bare root such as "/" here, because the recursive removal below would
  // otherwise start at the root of the file system.
  ZEL_CHECK(folder.has_relative_path(), zel::ZELERROR_UNKNOWN);
  std::error_code ec;
  // A folder that does not exist yet is no error for remove_all, so a first start passes. Failures
  // come back in ec instead of as exceptions.
  fs::remove_all(folder, ec);
  ZEL_CHECK(!ec, zel::ZELERROR_UNKNOWN);
  // Missing parent folders are made as well.
  fs::create_directories(folder, ec);
  ZEL_CHECK(!ec, zel::ZELERROR_UNKNOWN);
}

}  // namespace

std::int32_t CProductPrintFacade::PSC_Initialize() {
  int nErrCode = zel::ZelGuard([&]() -> int {
    char16_t table[kZELPathChars] = {};
    // The error table is optional: when its path cannot be found, the load is skipped and the
    // folders are still prepared.
    if (ZELUtilGetModulePath(ZELSide_Controller, kErrorTableModule, 1, table) == ZELERROR_NO_ERROR)
      CZELErrorCtrlTbl::GetInstance()->Load(table);
    // Both folders share one guard, so a failure here skips the second folder too.
    Recreate(kDataControllerTemporary);
    Recreate(ZELAppDataID_Temporary);
    return static_cast<int>(ZELERROR_NO_ERROR);
  });
  if (nErrCode != ZELERROR_NO_ERROR) {
    zel::ReportEvent("PrintHub", zel::EventType::Error, kStartFailureCategory, 1, "CProductPrintFacade::PSC_Initialize()");
    ZEL_TRACE_MSG("CProductPrintFacade::PSC_Initialize", "nErrCode=%d ", zel::ZELERROR_UNKNOWN);
  }
  return ZELERROR_NO_ERROR;
}

std::int32_t CProductPrintFacade::PSC_ReserveSendPrintData(std::int32_t printer, const PSRequester* requester) {
  return zel::ZelGuard([&]() -> int {
    // Reserving consists of the state change alone; no product is named or created yet.
    Accept(UnitOf(printer), requester, PSRequest_ReserveSendPrintData);
    return static_cast<int>(ZELERROR_NO_ERROR);
  });
}

std::int32_t CProductPrintFacade::PSC_RequestProductPrint(std::int32_t printer, const PSRequester* requester,
                                                          const char16_t* product_id) {
  return zel::ZelGuard([&]() -> int {
    IPrinterUnitFacade* unit = UnitOf(printer);
    Accept(unit, requester, PSRequest_RequestProductPrint);
    ZEL_CHECK(product_id != nullptr, zel::ZELERROR_PARAMETER);
    PSPrinterOptionBlock settings{};
    PSQualityBlock options{};
    // The long-print mode and the speed-up come from the unit's settings as they stand at this
    // request, not from the client.
    ZEL_CHECK_OK(unit->GetSettingSection(&settings));
    ZEL_CHECK_OK(unit->GetSettingCodes(&options));
    std::uint8_t option_bytes[sizeof options];
    // The option is addressed by byte position, so the struct is copied to a byte array rather
    // than read through a named field.
    std::memcpy(option_bytes, &options, sizeof options);
    int long_print_mode = settings.byLongPrintMode;
    std::uint8_t speed = option_bytes[kOptionByte];
    // For example 0x10 gives true, while 0x20, 0x30 and 0x00 give false.
    bool speed_up = (speed & kSpeedUpOff) ? false : (speed & kSpeedUpOn) != 0;
    // The owner must know the product first, since the unit is handed nothing but the ID. If
    // adding fails, the unit gets no print request.
    int nErrCode = CProductOwner::get().AddProduct(product_id, long_print_mode, speed_up);
    ZEL_CHECK(ZELERROR_NO_ERROR == nErrCode, nErrCode);
    nErrCode = unit->RequestProductPrint(product_id);
    ZEL_CHECK(ZELERROR_NO_ERROR == nErrCode, nErrCode);
    return static_cast<int>(ZELERROR_NO_ERROR);
  });
}

std::int32_t CProductPrintFacade::PSC_CompleteSendPrintData(std::int32_t printer, const PSRequester* requester) {
  return zel::ZelGuard([&]() -> int {
    Accept(UnitOf(printer), requester, PSRequest_CompleteSendPrintData);
    return static_cast<int>(ZELERROR_NO_ERROR);
  });
}

std::int32_t CProductPrintFacade::PSC_CancelProductPrint(std::int32_t printer, const PSRequester* requester,
                                                         PSCancelKind kind, const char16_t* product_id,
                                                         const char16_t* text) {
  return zel::ZelGuard([&]() -> int {
    IPrinterUnitFacade* unit = UnitOf(printer);
    // The state machine has to agree before the cancel reaches the unit; a refusal leaves the
    // product as it was.
    Accept(unit, requester, PSRequest_CancelProductPrint);
    int nErrCode = unit->CancelProductPrint(static_cast<std::int16_t>(kind), product_id, text);
    ZEL_CHECK(ZELERROR_NO_ERROR == nErrCode, nErrCode);
    return static_cast<int>(ZELERROR_NO_ERROR);
  });
}

std::int32_t CProductPrintFacade::PSC_FeedSorter(std::int32_t printer, const PSRequester*,
                                                 const PSSorterRecord* sorter) {
  return zel::ZelGuard([&]() -> int {
    IPrinterUnitFacade* unit = UnitOf(printer);
    // The requester plays no part in a feed, and of the record only nCommand is used, so the
    // record itself must be there.
    ZEL_CHECK(sorter != nullptr, zel::ZELERROR_PARAMETER);
    int nErrCode = unit->FeedSorter(sorter->nCommand);
    ZEL_CHECK(ZELERROR_NO_ERROR == nErrCode, nErrCode);
    return static_cast<int>(ZELERROR_NO_ERROR);
  });
}

std::int32_t CProductPrintFacade::PSC_ReceiveReply(std::int32_t printer, const PSRequester* requester,
                                                   const PSReplyRecord* reply) {
  return zel::ZelGuard([&]() -> int {
    IPrinterUnitFacade* unit = UnitOf(printer);
    int nErrCode = unit->ReplyEvent(requester, reply, false);
    ZEL_CHECK(ZELERROR_NO_ERROR == nErrCode, nErrCode);
    return static_cast<int>(ZELERROR_NO_ERROR);
  });
}
