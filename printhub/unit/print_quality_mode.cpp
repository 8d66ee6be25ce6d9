/*
 * Turns a quality and a paper kind into print settings, using the media records found through the
 * base class, and asks the printer unit for the matching calibration file. The paths given to the
 * two setters are only stored; GetPrintSetting hands them on when the chosen quality has a
 * print-correction file, so they must be set before it is called. Apart from the plain range test,
 * the operations run inside Guarded and report failures as error codes.
 */
#include "printhub/unit/print_quality_mode.h"

#include <filesystem>

#include "common/errors.h"
#include "common/trace.h"
#include "platform/private_profile.h"
#include "platform/text.h"

using namespace zel;

namespace {

// Any unexpected failure of an operation is a memory failure.
template <typename F>
int Guarded(F&& f) noexcept {
  return ZelGuard(std::forward<F>(f), ZELERROR_MEMORY);
}

}  // namespace

PrintQualityMode::PrintQualityMode() : CMediaProperty(kMediaSideController, nullptr) {}

PrintQualityMode::~PrintQualityMode() = default;

int PrintQualityMode::SetFilePath(const char* in_pszPath) {
  return Guarded([&]() -> int {
    ZEL_TRACE_MSG("PrintQualityMode::SetFilePath", "%s", "PrintQualityMode::SetFilePath()");
    // Null is stored as an empty path, since a std::string must not be built from a null pointer.
    m_strBRSFile = in_pszPath ? in_pszPath : "";
    return ZELERROR_NO_ERROR;
  });
}

int PrintQualityMode::SetCalibFilePath(const char* in_pszPath) {
  return Guarded([&]() -> int {
    m_strCalibFile = in_pszPath ? in_pszPath : "";
    return ZELERROR_NO_ERROR;
  });
}

int PrintQualityMode::GetPrintSetting(std::int32_t in_nQuality, std::int32_t in_nPaperKind, std::int32_t,
                                      std::int32_t, std::int32_t, std::int32_t, PRTSTRUCT3& io_stPrintSetting) {
  return Guarded([&]() -> int {
    ZEL_TRACE_MSG("PrintQualityMode::GetPrintSetting", "in_nQuality(%d), in_nPaperKind(%d)", in_nQuality,
                  in_nPaperKind);
    // The caller supplies this structure; only its three version fields are filled here, and they
    // are set even if a lookup below fails.
    ZEL_CHECK(io_stPrintSetting.lpML_InfoStruct != NULL, ZELERROR_PARAMETER);
    ML_INFOSTRUCT& ml = *io_stPrintSetting.lpML_InfoStruct;
    ml.dtc_param_version = 1;
    ml.mc1_param_version = 1;
    ml.mc2_param_version = 1;

    const MediaRecord* media = nullptr;
    int nRet = FindMediaElement(in_nPaperKind, media);
    if (nRet != ZELERROR_NO_ERROR) {
      ZEL_TRACE_CHECK("ZELERROR_NO_ERROR == nRet", ZELERROR_PARAMETER);
      // Whatever the paper lookup returned, the caller sees a parameter error; a failed quality
      // lookup goes through its own check.
      return ZELERROR_PARAMETER;
    }
    const MediaQualityRecord* q = nullptr;
    nRet = FindQualityEntry(media, in_nQuality, q);
    ZEL_CHECK_OK(nRet);

    io_stPrintSetting.media_type = media->prt_correct_id;
    io_stPrintSetting.src_resolution = {q->src_resolution_x, q->src_resolution_y};
    io_stPrintSetting.prt_resolution = {q->prt_resolution_x, q->prt_resolution_y};
    // The flags are only added, never cleared, so mw_type must come in holding nothing but bits
    // the caller wants to keep.
    if (q->bidirectional != 0) io_stPrintSetting.mw_type |= kMwBidirectional;
    if (q->microweave != 0) io_stPrintSetting.mw_type |= kMwMicroweave;
    if (q->microweave_h != 0) io_stPrintSetting.mw_type |= kMwMicroweaveH;

    if (q->file_index[kMediaFilePrintCorrect] != kNoMediaFile) {
      io_stPrintSetting.mw_type |= kMwPrintCorrection;
      // Attached to the settings before its texts are made, so if a later allocation fails the
      // caller can still reach the block, with null for each text not yet made. The nothrow form
      // returns null, which the next check turns into a memory error.
      io_stPrintSetting.lpBRSData = new (std::nothrow) BRSDATA{1, nullptr, nullptr};
      ZEL_CHECK(io_stPrintSetting.lpBRSData != NULL, ZELERROR_MEMORY);
      io_stPrintSetting.lpBRSData->lpszBRS_File = NewBandText(m_strBRSFile);
      ZEL_CHECK(io_stPrintSetting.lpBRSData->lpszBRS_File != NULL, ZELERROR_MEMORY);
      io_stPrintSetting.lpBRSData->lpszCalibFile = NewBandText(m_strCalibFile);
      ZEL_CHECK(io_stPrintSetting.lpBRSData->lpszCalibFile != NULL, ZELERROR_MEMORY);
    }
    return ZELERROR_NO_ERROR;
  });
}

int PrintQualityMode::GetCalibrateTable(std::int32_t in_nQuality, std::int32_t in_nPaperKind,
                                        HTSTRUCT3& io_stHstruct, IPrinterUnitFlashRomFiles* in_poPrinterUnitCtrl,
                                        std::uint32_t in_nUnitState, const char16_t*) {
  return Guarded([&]() -> int {
    ZEL_CHECK(in_poPrinterUnitCtrl != NULL, ZELERROR_UNKNOWN);
    const bool maintenance = (in_nUnitState & kPrinterUnitStateMaintenance) != 0;
    // In maintenance the chart file is used, else the calibration print file.
    ZELFlashRomFileProperty stFileProperty{maintenance ? 2 : 1, in_nPaperKind, in_nQuality};
    ZELFlashRomFileInfo stFileInfo;
    ZEL_CHECK(in_poPrinterUnitCtrl->GetFlashRomFileInfo( stFileProperty, stFileInfo ) != false, ZELERROR_UNKNOWN);
    std::string path = ToUtf8(stFileInfo.path);
    // Only in maintenance must the file exist; if it does not, or the test itself fails, the path
    // is dropped and the call still succeeds. Otherwise the unit's path is passed on untested.
    if (maintenance && !path.empty()) {
      std::error_code ec;
      if (!std::filesystem::exists(PathFromU16(stFileInfo.path), ec)) path.clear();
    }
    // Null with a success code means that there is no calibration file. The old pointer is
    // overwritten, not freed, so it must not own memory on entry.
    io_stHstruct.lpszCalibrationFile = nullptr;
    if (!path.empty()) {
      io_stHstruct.lpszCalibrationFile = NewBandText(path);
      if (!io_stHstruct.lpszCalibrationFile) {
        ZEL_TRACE_CHECK("io_stHstruct.lpSMBCalibrate_Tbl != NULL", ZELERROR_MEMORY);
        throw ::zel::ZelError{ZELERROR_MEMORY};
      }
    }
    return ZELERROR_NO_ERROR;
  });
}

bool PrintQualityMode::IsInRange(const std::int32_t* v, const std::int32_t* a, const std::int32_t* b,
                                 const std::int32_t* c, const std::int32_t* d) {
  if (!v || !a || !b || !c || !d) return false;
  const long long value = *v;
  // Both limits count as inside: with a = 1000, b = 5, c = 2000 and d = 10, values from 995 to
  // 2010 pass. The sums are taken in 64 bits so that limits near the ends of the 32-bit range do
  // not wrap.
  return static_cast<long long>(*a) - *b <= value && value <= static_cast<long long>(*c) + *d;
}
