#include "printhub/products/band_interface.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "common/errors.h"
#include "common/module_path.h"
#include "common/trace.h"
#include "common/variant.h"
#include "mechdriver/machine_ctrl_if.h"
#include "mechdriver/machine_job.h"
#include "mechdriver/mc_request_tags.h"
#include "platform/private_profile.h"
#include "platform/text.h"
#include "printhub/imaging/image_data.h"
#include "printhub/products/product.h"
#include "printhub/unit/print_quality_mode.h"
#include "printhub/unit/printer_unit_ctrl.h"

using zel::ZELERROR_NO_ERROR;

namespace {

constexpr std::uint32_t kModuleBandFeeder = 62;
constexpr std::uint32_t kModuleHalftone = 60;
constexpr std::uint32_t kModuleRasterWriter = 63;
constexpr std::uint32_t kModuleResource = 64;
constexpr std::int32_t kSourceResolution = 360;
constexpr std::int32_t kPaperLengthDots = 2692914;  // 360 x 2692914 / 360
constexpr std::int32_t kMarginLines = 14;          // the page is printed this much lower (higher when borderless)
constexpr std::int32_t kFillLines = 2;

// A library code as the band interface returns it.
int BandCode(std::int32_t r) { return r == 0 ? 0 : r + kBandCodeBase; }

std::u16string ModulePath(std::uint32_t id) {
  if (id < 59 || id > 65) return {};
  char16_t path[kZELPathChars] = {};
  if (ZELUtilGetModulePath(ZELSide_Controller, id, 1, path) != ZELERROR_NO_ERROR) return {};
  return path;
}

bool Turned(int rotation) { return rotation == 90 || rotation == 270; }

void McPageRequest(IMachineCtrlIF* mc, std::uint32_t code) {
  CZELVariant in, out;
  mc->Request(code, &in, &out);  // the printer side's answer is not needed
}

}  // namespace

std::uint8_t BandOutputToMachineCtrl(void* machine_ctrl, const void* data, std::uint32_t length) {
  auto* mc = static_cast<IMachineCtrlIF*>(machine_ctrl);
  if (!mc) {
    ZEL_TRACE_CHECK("in_poIMachineCtrl != NULL", zel::ZELERROR_PARAMETER);
    return 0;
  }
  SZELMCPrintData block{data, length};
  CZELVariant in, out;
  if (in.Set(ZELTag_MCRequest_ZEL_PRNDATA, sizeof block, 1, &block) != ZELERROR_NO_ERROR) return 0;
  int nRetRequest = mc->Request(ZEL_MC_REQ_JB_WRITEDATA, &in, &out);
  if (nRetRequest != ZELERROR_NO_ERROR) {
    ZEL_TRACE_CHECK("nRetRequest == ZELERROR_NO_ERROR", nRetRequest);
    return 0;
  }
  return 1;
}

IBryceIF::IBryceIF() : IBryceIF(ModulePath(kModuleBandFeeder)) {}

IBryceIF::IBryceIF(const std::u16string& library) {
  ZEL_TRACE_IN("IBryceIF::IBryceIF");
  Initialize(library);
}

IBryceIF::~IBryceIF() {
  ZEL_TRACE_IN("IBryceIF::~IBryceIF");
  if (m_hBryce && m_pDestroyJob) m_pDestroyJob(m_hBryce);
  ClosePrnOutput(&m_stPrnOutput);
  DestroyHStruct(m_stHstruct);
  DestroyPrtStruct(m_stPrtStruct);
  Terminate();
}

int IBryceIF::Initialize(const std::u16string& library) {
  ZEL_TRACE_IN("IBryceIF::Initialize");
  m_nColorModel = -1;
  m_stBryceOpt = OPTSTRUCT{};
  m_strHtFile = zel::ToUtf8(ModulePath(kModuleHalftone));
  m_strMwFile = zel::ToUtf8(ModulePath(kModuleRasterWriter));
  m_strRscFile = zel::ToUtf8(ModulePath(kModuleResource));
  m_pRscFiles[0] = m_strRscFile.data();
  m_stBryceOpt.lpszHT_File = m_strHtFile.data();
  m_stBryceOpt.lpszMW_File = m_strMwFile.data();
  m_stBryceOpt.lppszRsc_File = m_pRscFiles;
  m_stBryceOpt.nRscFileCount = 1;
  m_stBryceOpt.lpfnOutput = &BandOutputToMachineCtrl;
  m_nDebugFlags = ZELUtilGetDebugOutputFlags(ZELSide_Controller);
  if (m_nDebugFlags & ZELDebugFlag_OutputPRN) {
    ZEL_TRACE_MSG("IBryceIF::Initialize", "Enable developper suport output PRN.");
    m_stBryceOpt.lpfnOutput = &BandOutputWithPrnCopy;
  }
  if (library.empty()) return zel::ZELERROR_NO_OBJECT;
  m_hModule = zel::LoadedModule(zel::PathFromU16(library));
  if (!m_hModule.Loaded()) {
    ZEL_TRACE_MSG("IBryceIF::Initialize", "%s", zel::LastModuleError().c_str());
    return zel::ZELERROR_NO_OBJECT;
  }
  m_pInitJob = m_hModule.Function<BandInitJobFn>(kBandInitJobName);
  m_pInitPage = m_hModule.Function<BandInitPageFn>(kBandInitPageName);
  m_pBandOut = m_hModule.Function<BandOutFn>(kBandOutName);
  m_pTerminatePage = m_hModule.Function<BandTerminatePageFn>(kBandTerminatePageName);
  m_pDestroyJob = m_hModule.Function<BandDestroyJobFn>(kBandDestroyJobName);
  if (!m_pInitJob || !m_pInitPage || !m_pBandOut || !m_pTerminatePage || !m_pDestroyJob) {
    m_pInitJob = nullptr;
    m_pInitPage = nullptr;
    m_pBandOut = nullptr;
    m_pTerminatePage = nullptr;
    m_pDestroyJob = nullptr;
    return zel::ZELERROR_NO_OBJECT;
  }
  return ZELERROR_NO_ERROR;
}

void IBryceIF::Terminate() {
  m_pInitJob = nullptr;
  m_pInitPage = nullptr;
  m_pBandOut = nullptr;
  m_pTerminatePage = nullptr;
  m_pDestroyJob = nullptr;
  m_hModule.Reset();
}

void IBryceIF::SetPrinterOptionInfo(const PSPrinterOptionBlock& option) { m_stOption = option; }

void IBryceIF::SetPrintArea(CProduct* product, CImageData* page, PRTSTRUCT3& record) {
  SZELSize size = product->GetPaperSize();
  record.src_print_area = {size.nWidth, size.nHeight};
  if (Turned(page->GetRotation())) {
    std::swap(record.src_print_area.x, record.src_print_area.y);
    record.src_paper_size.x = size.nHeight;
  }
  record.ex_option = 0x80000000u;
  record.src_print_area.y += 2 * kMarginLines;
  if (page->IsBorderless()) {
    record.ex_option |= 0x400;
    record.src_print_area.x += 56;
    m_bBorderless = true;
  } else {
    m_bBorderless = false;
  }
  m_nAreaWidth = record.src_print_area.x;
  m_nAreaHeight = record.src_print_area.y;
}

bool IBryceIF::CreatePrtStructFromProductInfo(PRTSTRUCT3& job, CPrinterUnitCtrl* unit, CProduct* product,
                                              CImageData* page, const PSPrinterStatus& status, int& code) {
  ZEL_TRACE_IN("IBryceIF::CreatePrtStructFromProductInfo");
  job = PRTSTRUCT3{};
  job.version = 100;
  switch (page->GetColorModel()) {
    case 0: job.src_format = 1; break;
    case 2: job.src_format = 6; break;
    default: ZEL_TRACE_CHECK("0", zel::ZELERROR_PARAMETER); code = zel::ZELERROR_PARAMETER; return false;
  }
  job.prt_format = 3;
  job.src_resolution = {kSourceResolution, kSourceResolution};
  job.src_paper_size = {product->GetPaperSize().nWidth, kPaperLengthDots};
  SetPrintArea(product, page, job);
  job.bit_p_color = 2;
  job.num_copy = 1;
  job.lut_format = job.prt_format;
  job.head_ID = -1;
  const std::int32_t source = product->GetPaperSource();
  job.bin_ID = 3 + (source != 0 ? 1 : 0);
  const std::int32_t output = product->GetPaperOutput();
  job.out_tray_ID = output == 1 ? 0 : output == 2 ? 1 : 2;
  job.lpML_InfoStruct = new (std::nothrow) ML_INFOSTRUCT{};
  if (!job.lpML_InfoStruct) {
    ZEL_TRACE_CHECK("out_stPrtStruct.lpML_InfoStruct != NULL", zel::ZELERROR_MEMORY);
    code = zel::ZELERROR_MEMORY;
    return false;
  }
  job.lpML_InfoStruct->version = 1;
  job.lpML_InfoStruct->cut_image_length = -1;
  job.lpML_InfoStruct->next_sorter_tray_num = -1;
  job.lpML_InfoStruct->cvp_exec_flag = BackPrintEnabled() ? 1 : 0;
  job.output_bit_per_color_HT = 2;
  if (source != 0 && source != 1) {
    ZEL_TRACE_CHECK("0", zel::ZELERROR_PARAMETER);
    code = zel::ZELERROR_PARAMETER;
    return false;
  }
  PrintQualityMode* quality = unit->GetPrintQualityMode();
  if (!quality) {
    code = zel::ZELERROR_NO_OBJECT;
    return false;
  }
  // Roll widths are tenths of a millimetre; the setting takes dots at 360 per inch.
  const std::int32_t width_dots =
      static_cast<std::int32_t>(status.paperSources[source].magazine.nPaperWidth * 360.0 / 254.0 + 0.5);
  int nRetQuality = quality->GetPrintSetting(product->GetPrintQuality(), product->GetPaperKind(),
                                             product->GetPaperSize().nWidth, width_dots, page->GetRotation(), source,
                                             job);
  ZEL_TRACE_MSG("IBryceIF::CreatePrtStructFromProductInfo",
                "\n[PrintQualityLog]\nPrintQuality=%d\nPaperKind = %d\nPaperSize.nWidth = %d\nPaperSize.nHeight = "
                "%d\nConvertRotateAngle = %d\nPaperSourceNo = %d\n",
                product->GetPrintQuality(), product->GetPaperKind(), product->GetPaperSize().nWidth,
                product->GetPaperSize().nHeight, page->GetRotation(), source);
  if (nRetQuality != ZELERROR_NO_ERROR) {
    ZEL_TRACE_CHECK("nRetQuality == ZELERROR_NO_ERROR", nRetQuality);
    code = nRetQuality;
    return false;
  }
  return true;
}

bool IBryceIF::CreateHStructFromProductInfo(HTSTRUCT3& record, CPrinterUnitCtrl* unit, CProduct* product,
                                            CImageData* page, std::int32_t sorter_number,
                                            std::int32_t back_print_page, int& code) {
  ZEL_TRACE_IN("IBryceIF::CreateHStructFromProductInfo");
  DestroyHStruct(record);
  record = HTSTRUCT3{};
  record.version = 100;
  record.color_correction = 6;
  record.halftone_type = 3;
  record.brightness = product->GetBrightness();
  record.contrast = product->GetContrast();
  record.saturation = product->GetSaturation();
  SZELColorCalibration rgb = product->GetColorCalibration();
  record.r_strength = rgb.nRed;
  record.g_strength = rgb.nGreen;
  record.b_strength = rgb.nBlue;
  record.gamma = 220;
  record.lpML_PageInfoStruct = new (std::nothrow) ML_PAGEINFOSTRUCT{};
  if (!record.lpML_PageInfoStruct) {
    ZEL_TRACE_CHECK("out_stHstruct.lpML_PageInfoStruct != NULL", zel::ZELERROR_MEMORY);
    code = zel::ZELERROR_MEMORY;
    return false;
  }
  ML_PAGEINFOSTRUCT& info = *record.lpML_PageInfoStruct;
  info.version = 1;
  info.next_sorter_tray_num = -1;
  SZELSize size = product->GetPaperSize();
  const std::int32_t length = Turned(page->GetRotation()) ? size.nWidth : size.nHeight;
  info.page_length = static_cast<std::int32_t>(static_cast<std::int64_t>(length) * 1440 / 360);
  PRTSTRUCT3 scratch{};
  SetPrintArea(product, page, scratch);
  if (m_stPrtStruct.lpML_InfoStruct) {
    std::u16string line1, line2;
    if (BackPrintEnabled()) {
      page->GetBackPrint(line1, line2);
      if (line1.empty() && line2.empty()) product->GetBackPrint(line1, line2);
    }
    info.lpCvpData = CreateBackprintCommand(m_oBackPrint, true, back_print_page, line1, line2);
    if (!info.lpCvpData) {
      code = zel::ZELERROR_PARAMETER;
      return false;
    }
  }
  if (SorterTrayEnabled()) info.next_sorter_tray_num = sorter_number;
  if (PrintQualityMode* quality = unit->GetPrintQualityMode())
    quality->GetCalibrateTable(product->GetPrintQuality(), product->GetPaperKind(), record, unit, m_nUnitState,
                               m_szSerial);
  return true;
}

void IBryceIF::DestroyPrtStruct(PRTSTRUCT3& job) {
  ReleaseBrsData(job.lpBRSData);
  job.lpBRSData = nullptr;
  delete job.lpML_InfoStruct;
  job.lpML_InfoStruct = nullptr;
}

void IBryceIF::DestroyHStruct(HTSTRUCT3& record) {
  if (record.lpML_PageInfoStruct) {
    DestroyBackprintInfoMemory(record.lpML_PageInfoStruct->lpCvpData);
    delete record.lpML_PageInfoStruct;
    record.lpML_PageInfoStruct = nullptr;
  }
  ReleaseBandText(record.lpszCalibrationFile);
  record.lpszCalibrationFile = nullptr;
}

int IBryceIF::InitializeJob(CProduct* product, CImageData* page, CPrinterUnitCtrl* unit, std::uint32_t unit_state,
                            const PSPrinterStatus& status) {
  ZEL_TRACE_IN("IBryceIF::InitializeJob");
  int code = ZELERROR_NO_ERROR;
  try {
    if (!m_pInitJob) {
      ZEL_TRACE_CHECK("m_stBryceFunction.pInitJob != NULL", zel::ZELERROR_NO_OBJECT);
      return zel::ZELERROR_NO_OBJECT;
    }
    if (!product || !page || !unit) return zel::ZELERROR_PARAMETER;
    m_nUnitState = unit_state;
    std::copy_n(status.printer.szSerialNo, 16, m_szSerial);
    ZELFlashRomFileProperty property{0, product->GetPaperKind(), product->GetPrintQuality()};
    ZELFlashRomFileInfo file;
    if (!unit->GetFlashRomFileInfo(property, file)) {
      ZEL_TRACE_CHECK("in_poPrinterUnitCtrl->GetFlashRomFileInfo( stFileProperty, stFileInfo ) != false",
                      zel::ZELERROR_UNKNOWN);
      return zel::ZELERROR_UNKNOWN;
    }
    if (PrintQualityMode* quality = unit->GetPrintQualityMode())
      quality->SetCalibFilePath(zel::ToUtf8(file.path).c_str());
    DestroyPrtStruct(m_stPrtStruct);
    if (!CreatePrtStructFromProductInfo(m_stPrtStruct, unit, product, page, status, code)) {
      ZEL_TRACE_CHECK("CreatePrtStructFromProductInfo( m_stPrtStruct, in_poPrinterUnitCtrl, in_poProduct, "
                      "in_poImageData, in_stPrinterStatusInfo ) == TRUE",
                      zel::ZELERROR_PARAMETER);
      code = code == zel::ZELERROR_MEMORY ? code : zel::ZELERROR_PARAMETER;
      return code;
    }
    m_stBryceOpt.hParam = unit->GetMachineCtrl();
    if (m_nDebugFlags & ZELDebugFlag_OutputPRN) {
      ClosePrnOutput(&m_stPrnOutput);
      m_stPrnOutput = PrnOutputRecord{};
      int nRetDevSupp = OpenPrnOutput(&m_stPrnOutput, unit->GetMachineCtrl(), m_szSerial);
      if (nRetDevSupp != ZELERROR_NO_ERROR) {
        ClosePrnOutput(&m_stPrnOutput);
        m_stBryceOpt.hParam = nullptr;
        return code = nRetDevSupp;
      }
      m_stBryceOpt.hParam = &m_stPrnOutput;
    }
    auto end_prn = [&] {
      ClosePrnOutput(&m_stPrnOutput);
      if (m_nDebugFlags & ZELDebugFlag_OutputPRN) m_stBryceOpt.hParam = nullptr;
    };
    std::int32_t r = m_pInitJob(&m_hBryce, &m_stPrtStruct, &m_stBryceOpt);
    if (r != 0) {
      ZEL_TRACE_CHECK("nBryceRet == ER_NOERROR", BandCode(r));
      m_hBryce = nullptr;
      end_prn();
      return code = BandCode(r);
    }
    if (!m_hBryce) {
      ZEL_TRACE_CHECK("m_hBryce != NULL", kBandCodeBase);
      end_prn();
      return code = kBandCodeBase;
    }
    m_poMachineCtrlIF = unit->GetMachineCtrl();
    m_bJobInitialized = true;
    ZEL_TRACE_MSG("IBryceIF::InitializeJob",
                  "IBryceIF::InitializeJob() Error Code = %d\nPRTSTRUCT3:\nsrc_format=%d\nsrc_paper_size.x=%d\n"
                  "src_print_area.x=%d\nsrc_print_area.y=%d\nmedia_type=%d\nmw_type=%d\nex_option=%d\nbin_ID=%d\n"
                  "out_tray_ID=%d",
                  code, m_stPrtStruct.src_format, m_stPrtStruct.src_paper_size.x, m_stPrtStruct.src_print_area.x,
                  m_stPrtStruct.src_print_area.y, m_stPrtStruct.media_type, m_stPrtStruct.mw_type,
                  m_stPrtStruct.ex_option, m_stPrtStruct.bin_ID, m_stPrtStruct.out_tray_ID);
    return ZELERROR_NO_ERROR;
  } catch (...) {
    return zel::ZELERROR_MEMORY;
  }
}

int IBryceIF::InitializePage(CProduct* product, CImageData* page, CPrinterUnitCtrl* unit, std::int32_t sorter_number,
                             std::int32_t back_print_page) {
  ZEL_TRACE_IN("IBryceIF::InitializePage");
  try {
    m_wBandCounter = 0;
    if (!m_pInitPage) {
      ZEL_TRACE_CHECK("m_stBryceFunction.pInitPage != NULL", zel::ZELERROR_NO_OBJECT);
      return zel::ZELERROR_NO_OBJECT;
    }
    if (!product || !page || !unit) return zel::ZELERROR_PARAMETER;
    int code = ZELERROR_NO_ERROR;
    if (!CreateHStructFromProductInfo(m_stHstruct, unit, product, page, sorter_number, back_print_page, code)) {
      ZEL_TRACE_CHECK("CreateHStructFromProductInfo( m_stHstruct, in_poPrinterUnitCtrl, in_poProduct, "
                      "in_poImageData, in_nSorterNum, in_nPageNumber ) == TRUE",
                      zel::ZELERROR_PARAMETER);
      return code == zel::ZELERROR_MEMORY ? code : zel::ZELERROR_PARAMETER;
    }
    if (!m_poMachineCtrlIF) {
      ZEL_TRACE_CHECK("m_poMachineCtrlIF != NULL", zel::ZELERROR_STATE);
      return zel::ZELERROR_STATE;
    }
    McPageRequest(m_poMachineCtrlIF, ZEL_MC_REQ_JB_STARTPAGE);
    std::int32_t r = m_pInitPage(m_hBryce, &m_stHstruct);
    if (r != 0) {
      ZEL_TRACE_CHECK("nBryceRet == ER_NOERROR", BandCode(r));
      return BandCode(r);
    }
    m_nColorModel = page->GetColorModel();
    ZEL_TRACE_MSG("IBryceIF::InitializePage",
                  "IBryceIF::InitializePage() Error Code = %d\nHTSTRUCT3:\nbrightness=%d\ncontrast=%d\nsaturation=%d\n"
                  "lpML_PageInfoStruct->next_sorter_tray_num=%d",
                  0, m_stHstruct.brightness, m_stHstruct.contrast, m_stHstruct.saturation,
                  m_stHstruct.lpML_PageInfoStruct->next_sorter_tray_num);
    return ZELERROR_NO_ERROR;
  } catch (...) {
    return zel::ZELERROR_MEMORY;
  }
}

int IBryceIF::AdjustBandToPrintArea(BandRect& band, std::uint16_t bytes_per_pixel, BandRect& clip,
                                    const std::uint8_t*& bits, bool& skip) {
  skip = false;
  if (m_bBorderless) {
    if (band.top < kMarginLines) {
      const std::int32_t drop = kMarginLines - band.top;
      bits += static_cast<std::size_t>(band.right - band.left) * bytes_per_pixel * static_cast<std::size_t>(drop);
      band.top = 0;
      clip.top = std::max(clip.top - drop, 0);
      clip.bottom = std::max(clip.bottom - drop, 0);
    } else {
      band.top -= kMarginLines;
    }
    band.bottom -= kMarginLines;
    if (band.bottom <= 0) {
      band.bottom = 0;
      skip = true;
    }
  } else {
    band.top += kMarginLines;
    band.bottom += kMarginLines;
  }
  if (band.top >= m_nAreaHeight) {
    skip = true;
  } else if (band.bottom > m_nAreaHeight) {
    band.bottom = m_nAreaHeight;
    clip.top = std::min(clip.top, m_nAreaHeight - band.top);
    clip.bottom = std::min(clip.bottom, m_nAreaHeight - band.top);
  }
  return ZELERROR_NO_ERROR;
}

int IBryceIF::SendBand(const std::uint8_t* bits, std::uint16_t bytes_per_pixel, BandRect band, BandRect clip) {
  BandBitmap bitmap{(band.right - band.left) * bytes_per_pixel, bits};
  BandNumber number{m_wBandCounter, 0, 0, 0};
  std::int32_t r = m_pBandOut(m_hBryce, &clip, &bitmap, nullptr, &band, &number);
  if (m_nDebugFlags & ZELDebugFlag_OutputImageForBryce)
    m_oBandDump.OnBand(m_wBandCounter, bits, bitmap.bytes_per_line, band.top, band.right, band.bottom);
  ZEL_TRACE_MSG("IBryceIF::BandOut", "BandRect : (left,top,right,bottom) = (%d,%d,%d,%d)", band.left, band.top,
                band.right, band.bottom);
  ZEL_TRACE_MSG("IBryceIF::BandOut", "ClipRect : (left,top,right,bottom) = (%d,%d,%d,%d)", clip.left, clip.top,
                clip.right, clip.bottom);
  if (r != 0) {
    ZEL_TRACE_CHECK("nBryceRet == ER_NOERROR", BandCode(r));
    return BandCode(r);
  }
  ++m_wBandCounter;
  return ZELERROR_NO_ERROR;
}

int IBryceIF::BandOut(const std::uint8_t* bits, const std::uint16_t* bytes_per_pixel, const BandRect* band,
                      const BandRect* clip, const std::int32_t* last) {
  ZEL_TRACE_IN("IBryceIF::BandOut");
  int code = ZELERROR_NO_ERROR;
  try {
    if (!m_pBandOut) {
      ZEL_TRACE_CHECK("m_stBryceFunction.pBandOut != NULL", zel::ZELERROR_NO_OBJECT);
      return zel::ZELERROR_NO_OBJECT;
    }
    if (!bits || !bytes_per_pixel || !band || !clip) {
      ZEL_TRACE_CHECK("in_pbBandBmp != NULL", zel::ZELERROR_PARAMETER);
      return zel::ZELERROR_PARAMETER;
    }
    const std::uint16_t b = *bytes_per_pixel;
    BandRect wb = *band;
    BandRect wc = *clip;
    bool skip = false;
    AdjustBandToPrintArea(wb, b, wc, bits, skip);
    if (!skip) {
      code = SendBand(bits, b, wb, wc);
      if (code != ZELERROR_NO_ERROR) return code;
    }
    if (last && *last == 1) {
      std::int32_t bottom = wc.bottom != 0 ? wb.top + wc.bottom : wb.bottom;
      if (bottom < m_nAreaHeight) {
        std::uint8_t fill_value;
        if (m_nColorModel == 0) {
          fill_value = 0xFF;
        } else if (m_nColorModel == 2) {
          fill_value = 0x00;
        } else {
          ZEL_TRACE_CHECK("0", zel::ZELERROR_PARAMETER);
          return zel::ZELERROR_PARAMETER;
        }
        const std::int32_t right = wb.right;
        std::vector<std::uint8_t> fill(static_cast<std::size_t>(right) * b * 3, fill_value);
        BandRect fb{0, bottom, right, bottom + kFillLines};
        BandRect fc{0, 0, right, kFillLines};
        for (;;) {
          if (fb.top >= m_nAreaHeight || fb.top < 0) {
            ZEL_TRACE_MSG("IBryceIF::BandOut",
                          "[Fail safe]stWorkBandRect.top=%d stWorkBandRect.bottom=%d m_stCurrentPagePrintArea.nHeight=%d",
                          fb.top, fb.bottom, m_nAreaHeight);
            break;
          }
          bool final_band = false;
          if (fb.bottom >= m_nAreaHeight) {
            fb.bottom = m_nAreaHeight;
            fc.bottom = m_nAreaHeight - fb.top;
            ZEL_TRACE_MSG("IBryceIF::BandOut",
                          "IBryceIF::BandOut() Adjustment bottom : stWorkBandRect.bottom=%d stWorkClipRect.bottom=%d",
                          m_nAreaHeight, fc.bottom);
            final_band = true;
          }
          code = SendBand(fill.data(), b, fb, fc);
          if (code != ZELERROR_NO_ERROR || final_band) break;
          fb.top += kFillLines;
          fb.bottom += kFillLines;
        }
      }
    }
  } catch (...) {
    code = zel::ZELERROR_MEMORY;
  }
  if (code != ZELERROR_NO_ERROR) ZEL_TRACE_MSG("IBryceIF::BandOut", "IBryceIF::BandOut() Error Code = %d", code);
  return code;
}

int IBryceIF::TerminatePage(void*) {
  ZEL_TRACE_IN("IBryceIF::TerminatePage");
  if (!m_pTerminatePage) {
    ZEL_TRACE_CHECK("m_stBryceFunction.pTerminatePage != NULL", zel::ZELERROR_NO_OBJECT);
    return zel::ZELERROR_NO_OBJECT;
  }
  PageEndRecord end{1, 0, 1};  // every page ends its sheet
  std::int32_t r = m_pTerminatePage(m_hBryce, &end);
  m_oBandDump.Close();
  DestroyHStruct(m_stHstruct);
  m_nColorModel = -1;
  if (r != 0) {
    ZEL_TRACE_CHECK("nBryceRet == ER_NOERROR", BandCode(r));
    return BandCode(r);
  }
  if (!m_poMachineCtrlIF) {
    ZEL_TRACE_CHECK("m_poMachineCtrlIF != NULL", zel::ZELERROR_STATE);
    return zel::ZELERROR_STATE;
  }
  McPageRequest(m_poMachineCtrlIF, ZEL_MC_REQ_JB_ENDPAGE);
  return ZELERROR_NO_ERROR;
}

int IBryceIF::DestroyJob() {
  ZEL_TRACE_IN("IBryceIF::DestroyJob");
  if (!m_pDestroyJob) {
    ZEL_TRACE_CHECK("m_stBryceFunction.pDestroyJob != NULL", zel::ZELERROR_NO_OBJECT);
    return zel::ZELERROR_NO_OBJECT;
  }
  m_pDestroyJob(m_hBryce);
  m_hBryce = nullptr;
  m_nColorModel = -1;
  m_poMachineCtrlIF = nullptr;
  if (m_nDebugFlags & ZELDebugFlag_OutputPRN) {
    ClosePrnOutput(&m_stPrnOutput);
    m_stBryceOpt.hParam = nullptr;
  }
  DestroyPrtStruct(m_stPrtStruct);
  m_bJobInitialized = false;
  return ZELERROR_NO_ERROR;
}
