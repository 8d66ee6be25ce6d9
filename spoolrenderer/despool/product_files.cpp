// Page information and product files of the despool output, and their
// spool file records.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/text.h"
#include "spoolrenderer/despool/despool_log.h"
#include "spoolrenderer/despool/despool_output.h"
#include "spoolrenderer/despool/spool_file_record.h"
#include "spoolrenderer/jobcontrol/job_record.h"
#include "spoolrenderer/jobcontrol/page_data.h"

namespace zel::despool {

using namespace jc::jr;
using jc::FolderOf;

namespace {

std::string Narrow(const char16_t* s) { return ToUtf8(std::u16string_view(s)); }

// The pending page's own settings when they ask for anything, else the
// document's.
const std::uint8_t* BackPrintSettings(const JobConContext& job, const DespoolFiles& f) {
  const std::uint8_t* page = f.pending_back_print.data();
  const std::uint32_t flags = jc::Rd<std::uint32_t>(page);
  const char16_t c1 = jc::Rd<char16_t>(page + 4), c2 = jc::Rd<char16_t>(page + 88);
  if (flags != 0 && ((flags & ~1u) != 0 || c1 != 0 || c2 != 0)) return page;
  return job.record.data() + jf::kDocBackPrint;
}

int SendPage(JobConContext* job, DsplDevice* d, std::uint8_t end_flag) {
  DespoolFiles* f = FilesOf(d);
  if (f == nullptr || !f->pending) return 0;
  const ImageExtent& e = f->pending_extent;
  SZELPageInfo info{};
  info.nStructureVersion = kZELPrintRecordVersion;
  info.stBandRect = {0, e.top, d->width, e.bottom};
  if (job->Get<std::uint32_t>(jf::kBorderless) == 0) {
    const std::int32_t ox = job->Get<std::int32_t>(jf::kAreaOffsetX), oy = job->Get<std::int32_t>(jf::kAreaOffsetY);
    info.stBandRect.nLeft += ox, info.stBandRect.nRight += ox;
    info.stBandRect.nTop += oy, info.stBandRect.nBottom += oy;
  } else {
    info.bBorderless = 1;
  }
  info.stClipRect = {e.left, e.area_top, e.right, e.area_bottom};
  info.stImageSize = {info.stBandRect.nRight - info.stBandRect.nLeft, info.stBandRect.nBottom - info.stBandRect.nTop};
  info.nColorDepth = 24;
  info.nResolution = job->Get<std::uint16_t>(kResolutionX);
  info.eRotateAngle = -1;
  info.eFittingType = 0;
  info.nPrintCount = static_cast<std::int32_t>(job->Get<std::uint32_t>(jf::kPrintCount));
  info.nPageNo = static_cast<std::int32_t>(f->page_counter - 1);
  info.bEndPage = end_flag ? 1 : 0;
  BackPrintTexts(BackPrintSettings(*job, *f), *job, info.strBackPrint1, 128, info.strBackPrint2, 128);

  char16_t name[512] = {};
  if (f->order.GeneratePageInfoFileName(f->product_id.c_str(), 0, info.nPageNo, end_flag != 0, name) != 0) return 0;
  const std::u16string path = FolderOf(f->pending_path) + name;
  ZELOrderHandle page = f->order.InitPage();
  if (page == nullptr) return 0;
  f->order.SetPageInfo(page, &info);
  f->file_list.push_back(path);
  const int written = f->order.SerializePage(page, path.c_str());
  f->order.DestroyPage(page);
  if (written != 0) return 0;
  const bool named = WriteSpoolRecord(job, kRecordPageInfo, path.c_str(), nullptr);
  if (named) f->announced.push_back(path);
  if (!named) {
    DespoolLog(__FILE__, __LINE__, "#ClientPD# ZELWritePrinter error @ Send page files");
    return 0;
  }
  DespoolLog(__FILE__, __LINE__,
             "#ClientPD# -PAGEINFO-\n[stBandRect.nTop=%d][stBandRect.nBottom=%d][stPageInfo.stBandRect.nLeft=%d]"
             "[stPageInfo.stBandRect.nRight=%d][bBorderless=%d][stClipRect.nTop=%d][stClipRect.nBottom=%d]"
             "[stClipRect.nLeft=%d][stClipRect.nRight=%d][nColorDepth=%d][stImageSize.nWidth=%d]"
             "[stImageSize.nHeight=%d][nResolution=%d][eRotateAngle=%d][eFittingType=%d][nPrintCount=%d]"
             "[strBackPrint1=%s][strBackPrint2=%s][nPageNo=%d][bEndPage=%d]",
             info.stBandRect.nTop, info.stBandRect.nBottom, info.stBandRect.nLeft, info.stBandRect.nRight,
             info.bBorderless, info.stClipRect.nTop, info.stClipRect.nBottom, info.stClipRect.nLeft,
             info.stClipRect.nRight, info.nColorDepth, info.stImageSize.nWidth, info.stImageSize.nHeight,
             info.nResolution, info.eRotateAngle, info.eFittingType, info.nPrintCount,
             Narrow(info.strBackPrint1).c_str(), Narrow(info.strBackPrint2).c_str(), info.nPageNo, info.bEndPage);
  DespoolLog(__FILE__, __LINE__, "#ClientPD# SendProductPageFile : Retcode=%d", 1);
  return 1;
}

using PaperKindFn = int (*)(int, int*, char16_t*, int, const char16_t*);
using ConvertFn = int (*)(int, int*, const char16_t*);

int SendProduct(JobConContext* job, DsplDevice* d) {
  DespoolFiles* f = FilesOf(d);
  if (f == nullptr || f->product == nullptr) return 0;
  const auto kind_fn = f->ui_module.Function<PaperKindFn>("ZELConvertPaperKind");
  const auto source_fn = f->ui_module.Function<ConvertFn>("ZELConvertPaperSource");
  const auto quality_fn = f->ui_module.Function<ConvertFn>("ZELConvertPrintQuality");
  if (!kind_fn && !source_fn && !quality_fn) {
    // A driver without product conversion (the control PC's queue): its
    // jobs are their page files; the job goes on without a product file.
    DespoolLog(__FILE__, __LINE__, "#ClientPD# no product conversion in the driver: no product file");
    return 1;
  }
  if (!kind_fn || !source_fn || !quality_fn) return 0;
  const char16_t* ini = job->IniPath();
  SZELProductInfo info{};
  info.nStructureVersion = kZELPrintRecordVersion;
  f->product_id.copy(info.strProductID, kZELProductIDMax);
  info.nOrderID = -1;
  int code = 0;
  kind_fn(static_cast<int>(job->Get<std::uint32_t>(jf::kPaperKind)), &code, nullptr, 0, ini);
  info.ePaperKind = code;
  info.nPaperType = 0;
  info.stPaperSize = {job->Get<std::int16_t>(jf::kPaperWidth), job->Get<std::int16_t>(jf::kPaperHeight)};
  info.stPaperSizeMilli = {job->Get<std::int16_t>(jf::kPaperWidthMm), job->Get<std::int16_t>(jf::kPaperHeightMm)};
  code = 0;
  source_fn(job->Get<std::int16_t>(jf::kPaperSource), &code, ini);
  info.ePaperSourceNo = code;
  info.eMagazineID = 0;
  info.nSenderIP = static_cast<std::int32_t>(f->order.UtilGetIPAddress());
  code = 0;
  quality_fn(job->Get<std::int16_t>(jf::kPrintQuality), &code, ini);
  info.ePrintQuality = code;
  info.nBrightness = job->Get<std::int16_t>(jf::kBrightness);
  info.nContrast = job->Get<std::int16_t>(jf::kContrast);
  info.nSaturation = job->Get<std::int16_t>(jf::kSaturation);
  info.stColorCalibration = {job->Get<std::int16_t>(jf::kCalibrationRed), job->Get<std::int16_t>(jf::kCalibrationGreen),
                             job->Get<std::int16_t>(jf::kCalibrationBlue)};
  info.nPrintCount = static_cast<std::int32_t>(job->Get<std::uint32_t>(jf::kPrintCount));
  info.eColorCorrectionType = job->Get<std::uint16_t>(jf::kCorrectionType);
  info.bBorderless = job->Get<std::uint32_t>(jf::kBorderless) != 0 ? 1 : 0;

  f->order.SetProductInfo(f->product, &info, true);
  const int written = f->order.SerializeProduct(f->product, f->product_path.c_str());
  f->order.DestroyProduct(f->product);
  f->product = nullptr;
  int result = written == 0 ? 1 : 0;
  if (info.nSenderIP == 0) {
    // Without a sender the order cannot be carried on: nothing is announced.
    DespoolLog(__FILE__, __LINE__, "#ClientPD# IP info error @ Send product file");
    RemoveFile(f->product_path);
    for (const auto& p : f->file_list) RemoveFile(p);
    result = 0;
  } else if (result) {
    const ProductRecordValues values{static_cast<std::uint32_t>(info.nPrintCount), info.stPaperSize.nWidth,
                                     info.stPaperSize.nHeight};
    if (!WriteSpoolRecord(job, kRecordProduct, f->product_path.c_str(), &values)) {
      DespoolLog(__FILE__, __LINE__, "#ClientPD# ZELWritePrinter error @ Send product file");
      result = 0;
    } else {
      f->announced.push_back(f->product_path);
    }
  }
  DespoolLog(__FILE__, __LINE__,
             "#ClientPD# -PRODUCTINFO-\n[strProductID=%s][bBorderless=%d][ePaperKind=%d][nPaperType=%d]"
             "[stPaperSize.nWidth=%d][stPaperSize.nHeight=%d][stPaperSizeMilli.nWidth=%d]"
             "[stPaperSizeMilli.nHeight=%d][ePaperSourceNo=%d][eMagazineID=%d][ePrintQuality=%d]"
             "[strBackPrint1=%s][strBackPrint2=%s][nPrintCount=%d][nSenderIP=%d][eColorCorrectionType=%d]"
             "[nBrightness=%d][nContrast=%d][nSaturation=%d][stColorCalibration.nRed=%d]"
             "[stColorCalibration.nGreen=%d][stColorCalibration.nBlue=%d]",
             Narrow(info.strProductID).c_str(), info.bBorderless, info.ePaperKind, info.nPaperType,
             info.stPaperSize.nWidth, info.stPaperSize.nHeight, info.stPaperSizeMilli.nWidth,
             info.stPaperSizeMilli.nHeight, info.ePaperSourceNo, info.eMagazineID, info.ePrintQuality,
             Narrow(info.strBackPrint1).c_str(), Narrow(info.strBackPrint2).c_str(), info.nPrintCount,
             info.nSenderIP, info.eColorCorrectionType, info.nBrightness, info.nContrast, info.nSaturation,
             info.stColorCalibration.nRed, info.stColorCalibration.nGreen, info.stColorCalibration.nBlue);
  DespoolLog(__FILE__, __LINE__, "#ClientPD# SendProductFile : Retcode=%d", result);
  return result;
}

}  // namespace

int SendProductPageFile(JobConContext* job, DsplDevice* device, std::uint8_t end_flag) {
  try {
    return job ? SendPage(job, device, end_flag) : 0;
  } catch (...) {
    return 0;
  }
}

int SendProductFile(JobConContext* job, DsplDevice* device) {
  try {
    return job ? SendProduct(job, device) : 0;
  } catch (...) {
    return 0;
  }
}

}  // namespace zel::despool
