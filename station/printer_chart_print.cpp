// The chart prints that follow the calibration and gray-adjustment service
// orders: one page sent as print data under lock type 1 with key -2, the
// product, and the sorter request; a failure ends the service order on the
// print server with the abort universal order.
#include <cmath>
#include <cstring>
#include <string>

#include "common/back_print_string_creator.h"
#include "common/errors.h"
#include "common/maintenance_parser.h"
#include "common/page_info.h"
#include "common/product.h"
#include "common/trace.h"
#include "common/variant.h"
#include "link/common/zel_com_command.h"
#include "platform/text.h"
#include "station/client_core_facade.h"
#include "station/client_maintenance_manager.h"
#include "station/order_replies.h"
#include "station/printer_session.h"
#include "station/status_bytes.h"
#include "station/status_core.h"

using namespace zel;

namespace {

// Lock, SendPrintData, SendProductData and Unlock all pass this key and must keep agreeing on it.
constexpr std::int32_t kChartKey = -2;
constexpr std::uint32_t kOrderGrayChartPrint = 1057;
constexpr std::uint32_t kUniversalAbortMaintenance = 0x20000003;
constexpr std::uint32_t kTagAbortMaintenance = 10001;
constexpr std::uint32_t kAbortVersion = 0x20000;
constexpr int kSorterRequest = 0;
// The sorter record: a 32-bit order number and 20 bytes of text.
constexpr std::size_t kSorterRecordSize = 24;

// Chart information, by byte offset.
constexpr std::size_t kQualityAt = 0;
constexpr std::size_t kPaperSourceAt = 4;
// The fields differ in width: paper source and paper kind are one signed byte each, the media ID
// is 16 bits, and the others that ReadPaperSource takes are 32 bits.
constexpr std::size_t kMediaAt = 12;
constexpr std::size_t kPaperKindAt = 15;
constexpr std::size_t kPaperWidthAt = 20;
// The gray record's image path runs from here for 512 two-byte characters, 56 + 1024 = 1080, right
// up to the image size.
constexpr std::size_t kGrayImageAt = 56;
constexpr std::size_t kImageSizeAt = 1080;
// The same offset holds the image path in a calibration record and the pattern name in a gray
// record, so the request's tag must be known before it is read.
constexpr std::size_t kCalibrationImageAt = 1088;
constexpr std::size_t kPatternNameAt = 1088;
// 1088 + 512 * 2 = 2112: the image path is the last field of the calibration record.
constexpr std::size_t kCalibrationInfoSize = 2112;
// 1088 + 64 * 2 = 1216: the pattern name is the last field of the gray record.
constexpr std::size_t kGrayInfoSize = 1216;
constexpr std::size_t kImagePathChars = 512;
constexpr std::size_t kPatternNameChars = 64;

constexpr int kChartResolution = 360;
constexpr int kGrayResolution = 300;
// An inch is 254 tenths of a millimetre, and 254 / 300 gives this factor.
constexpr double kMilliPerPixel300 = 0.8466666666666666;  // tenths of a millimetre per 300-dpi pixel

// Traces the failed condition and hands the code back, so that a check can be written as a single
// return or assignment.
int Fail(const char* text, int code) {
  ZEL_TRACE_CHECK(text, code);
  return code;
}

// Turns a failure code into a ZelError, so that a row of setters needs no test after each call.
// Use it only in code that runs inside ZelGuard, as the callers here do.
int Step(int code) {
  if (code != ZELERROR_NO_ERROR) {
    ZEL_TRACE_CHECK("errCode == ZELERROR_NO_ERROR", code);
    throw ZelError{code};
  }
  return code;
}


// Copies UTF-16 characters up to the first null or the field's full length, so a completely filled
// field needs no terminator. The length of the data is not known here: the caller must have
// checked that at + chars * 2 bytes exist.
std::u16string TextAt(const std::uint8_t* p, std::size_t at, std::size_t chars) {
  std::u16string out;
  for (std::size_t i = 0; i < chars; ++i) {
    const auto c = statusbytes::Get<char16_t>(p, at + i * 2);
    if (c == 0) break;
    out.push_back(c);
  }
  return out;
}

// Tenths of a millimetre to dots at 360 dpi, halves away from 0.
int Dots(double tenths) { return static_cast<int>(std::lround(tenths * kChartResolution / 254.0)); }
// Rounds to whole tenths before Dots rounds again, so the result can differ from a direct
// conversion: 10 pixels become 8 tenths and then 11 dots, where 10 * 360 / 300 would be 12. Longer
// lengths hardly show it: 3000 pixels give 2540 tenths and 3600 dots.
int TenthsOf300(int pixels) { return static_cast<int>(std::lround(pixels * kMilliPerPixel300)); }

// The print settings that both chart records store at the same offsets, widened to 32 bits. The
// width is in tenths of a millimetre, the image size in pixels.
struct PaperSource {
  std::int32_t quality;
  std::int32_t source;
  std::int32_t media;
  std::int32_t kind;
  std::int32_t width;
  SZELSize image;
};

// Reads up to offset 1088 without a length check; ChartPrint has compared the data with the full
// record size before this runs.
PaperSource ReadPaperSource(const std::uint8_t* info) {
  PaperSource p{};
  p.quality = statusbytes::Get<std::int32_t>(info, kQualityAt);
  // Read as a signed byte, so 0xFF becomes -1 and BadPaperSource rejects it; the 16-bit media ID
  // works the same way.
  p.source = statusbytes::Get<std::int8_t>(info, kPaperSourceAt);
  p.media = statusbytes::Get<std::int16_t>(info, kMediaAt);
  p.kind = statusbytes::Get<std::int8_t>(info, kPaperKindAt);
  p.width = statusbytes::Get<std::int32_t>(info, kPaperWidthAt);
  p.image.nWidth = statusbytes::Get<std::int32_t>(info, kImageSizeAt);
  p.image.nHeight = statusbytes::Get<std::int32_t>(info, kImageSizeAt + 4);
  return p;
}

void TraceInputs(const char* where, const PaperSource& p) {
  ZEL_TRACE_MSG(where, "PMC$ -               in_eQuality[%d]", p.quality);
  ZEL_TRACE_MSG(where, "PMC$ -               in_stPaperSourceInfo.ePaperSourceNo[%d]", p.source);
  ZEL_TRACE_MSG(where, "PMC$ -               in_stPaperSourceInfo.stSetMagazine.eID[%d]", p.media);
  ZEL_TRACE_MSG(where, "PMC$ -               in_stPaperSourceInfo.stSetMagazine.nPaperWidth[%d]", p.width);
  ZEL_TRACE_MSG(where, "PMC$ -               in_stImageSize    [%d,%d]", p.image.nWidth, p.image.nHeight);
}

bool BadPaperSource(const PaperSource& p) {
  // Zero is a valid paper source and media ID, but a width or image side must be at least 1.
  // Quality is not tested here; the gray chart adds its own test for it.
  return p.width < 1 || p.source < 0 || p.media < 0 || p.image.nWidth < 1 || p.image.nHeight < 1;
}

// The page fields both charts share.
void SetChartPage(CZELPageInfo& page, const SZELRect& band, const SZELSize& image) {
  // The band is the printed area in dots at 360 dpi, while the image size stays in the image's own
  // pixels. For the calibration chart the two are equal, for the gray chart they differ.
  Step(page.SetBandRect(band));
  Step(page.SetVersion(0x40000));
  Step(page.SetImageSize(image));
  Step(page.SetPageNo(0));
  Step(page.SetRotateAngle(0));
  Step(page.SetPrintCount(1));
  Step(page.SetFittingType(0));
  Step(page.SetBorderless(false));
  // Page 0 is the only page of the product, so it is also the last one.
  Step(page.SetEndPage(true));
  Step(page.SetErrorRetry(0));
}

}  // namespace

int CZELClientPrinterMaintenance::SendPrintRequestForSSCalibrationChartPrint(const CZELVariant* request,
                                                                             std::uint32_t maintenance_id) {
  ZEL_TRACE_MSG("CZELClientPrinterMaintenance::SendPrintRequestForSSCalibrationChartPrint",
                "PMC$ - Enter SendPrintRequestForSSCalibrationChartPrint.");
  // The maintenance ID does not influence the print itself; it is used to name the service order
  // to abort after a failure.
  return ZelGuard([&] { return ChartPrint(request, maintenance_id, false); });
}

int CZELClientPrinterMaintenance::SendPrintRequestForSSGrayAdjustChartPrint(const CZELVariant* request) {
  ZEL_TRACE_MSG("CZELClientPrinterMaintenance::SendPrintRequestForSSGrayAdjustChartPrint",
                "PMC$ - Enter SendPrintRequestForSSGrayAdjustChartPrint.");
  // The gray chart belongs to one fixed service order, so the caller passes no ID.
  return ZelGuard([&] { return ChartPrint(request, kOrderGrayChartPrint, true); });
}

// Runs the whole sequence for both charts: check the request, lock, build product and page, send
// the page, the product and the sorter request, unlock. Each step runs only if the one before it
// succeeded, and rc keeps the first failure. Even a rejected request or a refused lock leads to
// the abort order, because the service order is already open on the print server.
int CZELClientPrinterMaintenance::ChartPrint(const CZELVariant* request, std::uint32_t maintenance_id, bool gray) {
  const char* where = gray ? "CZELClientPrinterMaintenance::SendPrintRequestForSSGrayAdjustChartPrint"
                           : "CZELClientPrinterMaintenance::SendPrintRequestForSSCalibrationChartPrint";
  const char* name = gray ? "SendPrintRequestForSSGrayAdjustChartPrint" : "SendPrintRequestForSSCalibrationChartPrint";
  const std::uint32_t tag =
      gray ? ZELTag_Maintenance_SS_GrayAdjustChartPrintInfo : ZELTag_Maintenance_SS_Calibration_PrintChartInfo;
  const std::size_t size = gray ? kGrayInfoSize : kCalibrationInfoSize;
  int rc;
  // The tag selects the record layout, so it is checked before the size and before the data is
  // read through byte offsets.
  if (!request || request->GetTag() != tag) {
    rc = Fail(gray ? "nTag == ZELTag_Maintenance_SS_GrayAdjustChartPrintInfo"
                   : "nTag == ZELTag_Maintenance_SS_Calibration_PrintChartInfo",
              ZELERROR_PARAMETER);
  } else if (VariantDataBytes(*request) < size) {
    rc = Fail("pstChartInfo != NULL", ZELERROR_PARAMETER);
  } else {
    const auto* info = static_cast<const std::uint8_t*>(request->GetData());
    rc = Lock(ZELLockType_PrintData, kChartKey);
    ZEL_TRACE_MSG(where, "PMC$ - %s. Send Lock errCode[%d]", name, rc);
    if (rc == ZELERROR_NO_ERROR) {
      // The result goes into rc instead of being returned from ChartPrint, so the Unlock below
      // also follows a failure in any of these steps.
      rc = ZelGuard([&]() -> int {
        CZELProduct product(true);
        CZELPageInfo page;
        int r = gray ? SetPrintRequestForSSGrayAdjustChartPrintLow(info, product, page)
                     : SetPrintRequestForSSCalibrationChartPrintLow(info, product, page);
        if (r != ZELERROR_NO_ERROR) return r;
        SZELProductInfo product_record{};
        Step(product.GetProductInfo(product_record));
        SZELPageInfo page_record{};
        Step(page.GetPageRecord(page_record));
        const std::u16string image = TextAt(info, gray ? kGrayImageAt : kCalibrationImageAt, kImagePathChars);
        // The page is sent with the ID of the product whose record follows it.
        const std::u16string id = product.GetProductID();
        r = SendPrintData(image.c_str(), id.c_str(), 0, &page_record, 1, 0, kChartKey);
        if (gray)
          ZEL_TRACE_MSG(where, "PMC$ - SendPrintData() pstChartInfo->strChartImageFile[%s]", ToUtf8(image).c_str());
        ZEL_TRACE_MSG(where, gray ? "PMC$ - SendPrintData() errCode[%d] [%s]" : "PMC$ - SendPrintData() errCode[%d] / [%s]",
                      r, ToUtf8(id).c_str());
        if (r != ZELERROR_NO_ERROR) return r;
        r = SendProductData(kChartKey, 0, &product_record);
        ZEL_TRACE_MSG(where,
                      gray ? "PMC$ - SendProductData() errCode[%d] [%s]" : "PMC$ - SendProductData() errCode[%d] / [%s]",
                      r, ToUtf8(id).c_str());
        if (r != ZELERROR_NO_ERROR) return r;
        ZELSessionLink link = GetSessionComClient();
        // Page and product have already been sent at this point, but without the sorter request
        // the order is incomplete, so this counts as a failure and leads to the abort.
        if (!link.manager) return Fail("pMainteManager != NULL", ZELERROR_NO_OBJECT);
        // The print server queues a sorter feed after the chart and takes
        // the feed's record with the request: order 0, no text.
        CZELVariant sorter;
        const std::uint8_t sorter_record[kSorterRecordSize] = {};
        Step(sorter.Set(ZELCOM_TAG_NO_ARGUMENT, sizeof sorter_record, 1, sorter_record));
        r = link.manager->PrinterRequest(printer_, kSorterRequest, &sorter);
        ZEL_TRACE_MSG(where, "PMC$ - %s. Sorter errCode[%d]", name, r);
        return r;
      });
      // Reached only when Lock succeeded. The lock is given back before any abort is sent, and the
      // result of Unlock does not change rc.
      Unlock(ZELLockType_PrintData, kChartKey);
      ZEL_TRACE_MSG(where, "PMC$ - %s. Send UnLock", name);
    }
  }
  // The caller gets the failure that stopped the print, not the outcome of the abort.
  if (rc != ZELERROR_NO_ERROR) SendAbortMaintenance(maintenance_id);
  return rc;
}

// Fills product and page for an image that is already at 360 dpi, so its pixel counts serve
// directly as dots. After a failure both objects may be half filled and must not be sent.
int CZELClientPrinterMaintenance::SetPrintRequestForSSCalibrationChartPrintLow(const std::uint8_t* info,
                                                                               CZELProduct& product,
                                                                               CZELPageInfo& page) {
  const char* where = "CZELClientPrinterMaintenance::SetPrintRequestForSSCalibrationChartPrintLow";
  const PaperSource p = ReadPaperSource(info);
  ZEL_TRACE_MSG(where, "PMC$ - Enter SetPrintRequestForSSCalibrationChartPrintLow. in_eQuality[%d]", p.quality);
  TraceInputs(where, p);
  if (BadPaperSource(p)) return Fail("ZELC_IsValidChartInfo()", ZELERROR_PARAMETER);
  return ZelGuard([&]() -> int {
    Step(product.SetVersion(0x40000));
    Step(product.SetSenderIP(static_cast<int>(StatusCore_GetLocalIP(printer_))));
    Step(product.SetPrintQuality(p.quality));
    Step(product.SetResolution(kChartResolution));
    Step(product.SetMagazineID(p.media));
    Step(product.SetPaperSource(p.source));
    // Only the width needs converting: 2540 tenths of a millimetre become 3600 dots. The paper
    // length is the image height as it stands.
    const SZELSize paper{Dots(p.width), p.image.nHeight};
    Step(product.SetPaperSize(paper, SZELSize{0, 0}));
    ZEL_TRACE_MSG(where, "PMC$ -               oProduct.SetPaperSize [w:%d, h:%d]", paper.nWidth, paper.nHeight);
    Step(product.SetPaperKind(p.kind));
    Step(product.SetPaperType(0));
    SetChartPage(page, SZELRect{0, 0, p.image.nWidth, p.image.nHeight}, p.image);
    Step(page.SetResolution(kChartResolution));
    Step(page.SetColorDepth(48));
    Step(page.SetColorModel(2));
    return ZELERROR_NO_ERROR;
  });
}

// Fills product and page for a 300-dpi image on a product measured at 360 dpi, so each image
// length is converted to dots first. Unlike the calibration chart it also needs the printer's
// serial number, for the text on the back of the print.
int CZELClientPrinterMaintenance::SetPrintRequestForSSGrayAdjustChartPrintLow(const std::uint8_t* info,
                                                                              CZELProduct& product,
                                                                              CZELPageInfo& page) {
  const char* where = "CZELClientPrinterMaintenance::SetPrintRequestForSSGrayAdjustChartPrintLow";
  const PaperSource p = ReadPaperSource(info);
  const std::u16string pattern = TextAt(info, kPatternNameAt, kPatternNameChars);
  ZEL_TRACE_MSG(where, "PMC$ - Enter SetPrintRequestForSSGrayAdjustChartPrintLow. in_eQuality[%d]", p.quality);
  TraceInputs(where, p);
  ZEL_TRACE_MSG(where, "PMC$ -               in_strPatternName [%s]", ToUtf8(pattern).c_str());
  if ((p.quality != 1 && p.quality != 2) || BadPaperSource(p)) return Fail("ZELC_IsValidChartInfo()", ZELERROR_PARAMETER);
  CZELVariant printer_info;
  // The tag tells StatusCore_GetStatusByTag which record to put into the variant, so it has to be
  // set before the call.
  int rc = printer_info.SetTag(ZELTag_PrinterStatus_PrinterInfo);
  if (rc == ZELERROR_NO_ERROR) rc = StatusCore_GetStatusByTag(printer_, &printer_info);
  if (rc != ZELERROR_NO_ERROR) return Fail("ZELERROR_NO_ERROR == errCode", rc);
  // The serial number takes 16 two-byte characters from offset 4, and 4 + 32 = 36 bytes must be
  // there before TextAt reads them.
  if (VariantDataBytes(printer_info) < 36) return Fail("NULL != pStInfo", ZELERROR_BAD_FRAME);
  const std::u16string serial = TextAt(static_cast<const std::uint8_t*>(printer_info.GetData()), 4, 16);
  return ZelGuard([&]() -> int {
    Step(product.SetVersion(0x40000));
    Step(product.SetSenderIP(static_cast<int>(StatusCore_GetLocalIP(printer_))));
    Step(product.SetPrintQuality(p.quality));
    Step(product.SetResolution(kChartResolution));
    Step(product.SetMagazineID(p.media));
    Step(product.SetPaperSource(p.source));
    // Both sides are in 360-dpi dots; the height goes from pixels to tenths and then to dots.
    const SZELSize paper{Dots(p.width), Dots(TenthsOf300(p.image.nHeight))};
    Step(product.SetPaperSize(paper, SZELSize{0, 0}));
    ZEL_TRACE_MSG(where, "PMC$ -               oProduct.SetPaperSize [w:%d, h:%d]", paper.nWidth, paper.nHeight);
    Step(product.SetPaperKind(p.kind));
    Step(product.SetPaperType(0));
    // An image 3000 pixels wide gets a band 3600 dots wide, which is the same ten inches on paper.
    const SZELRect band{0, 0, Dots(TenthsOf300(p.image.nWidth)), Dots(TenthsOf300(p.image.nHeight))};
    ZEL_TRACE_MSG(where, "PMC$ -               DrawBandRect [%d,%d,%d,%d]", band.nLeft, band.nTop, band.nRight,
                  band.nBottom);
    SetChartPage(page, band, p.image);
    // The page states the image's 300 dpi although the product states 360; the band above already
    // carries the converted size.
    Step(page.SetResolution(kGrayResolution));
    Step(page.SetColorDepth(24));
    Step(page.SetColorModel(0));
    CZELBackPrintStringCreator creator(static_cast<int>(DateFormat()), serial.c_str());
    char16_t line1[64] = {}, line2[64] = {};
    int r = creator.SetText(pattern.c_str());
    // The two lines are made from the text given to SetText, so that call has to come first and
    // succeed.
    if (r == ZELERROR_NO_ERROR) r = creator.CreateTextLines(line1, line2);
    if (r != ZELERROR_NO_ERROR) return Fail("errCode == ZELERROR_NO_ERROR", r);
    ZEL_TRACE_MSG(where, "PMC$ -               GrayBPStr1 [%s]", ToUtf8(line1).c_str());
    ZEL_TRACE_MSG(where, "PMC$ -               GrayBPStr2 [%s]", ToUtf8(line2).c_str());
    Step(page.SetBackPrint(line1, line2));
    return ZELERROR_NO_ERROR;
  });
}

int CZELClientPrinterMaintenance::SendAbortMaintenance(std::uint32_t maintenance_id) {
  return ZelGuard([&]() -> int {
    // Thirteen 32-bit words make 52 bytes, and the first word carries that size. Words not
    // assigned below are sent as 0.
    std::uint32_t record[13] = {};
    record[0] = sizeof record;
    record[1] = kAbortVersion;
    record[2] = printer_;
    // Word 8, at byte offset 32, names the service order to end.
    record[8] = maintenance_id;
    CZELVariant request;
    int rc = request.Set(kTagAbortMaintenance, sizeof record, 1, record);
    if (rc == ZELERROR_NO_ERROR)
      rc = CZELClientCoreFacade::GetInstance().OrderUniversal(kZELClientIndexHost, printer_, kUniversalAbortMaintenance,
                                                              &request, ZELClientNotifyFunction{});
    // ChartPrint ignores this method's result, so the trace is where a failed abort becomes
    // visible.
    if (rc != ZELERROR_NO_ERROR) ZEL_TRACE_CHECK("ZELERROR_NO_ERROR == errCode", rc);
    ZEL_TRACE_MSG("CZELClientPrinterMaintenance::SendAbortMaintenance",
                  "ZELUniversalRequestID_AbortMaintenannce errCode[%d]", rc);
    return rc;
  });
}
