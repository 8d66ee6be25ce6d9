#pragma once
// The print server's media property object of one printer unit: answers the
// media queries and turns a product's quality and paper into the print
// settings of the band-output job and the calibration table of a page.
#include <cstdint>
#include <string>

#include "common/media_property.h"
#include "printdata/bandfeeder/band_records.h"

// A data file of a paper and mode, as the printer unit names it.
struct ZELFlashRomFileProperty {
  std::int32_t kind;  // 0 print correction, 1 calibration print, 2 chart, 3 head shading
  std::int32_t media_id;
  std::int32_t quality;
};

struct ZELFlashRomFileInfo {
  std::int32_t kind = 0;
  std::int32_t media_id = 0;
  std::int32_t quality = 0;
  std::u16string path;
};

// What the print quality mode needs of its printer unit.
class IPrinterUnitFlashRomFiles {
 public:
  // True when the unit could name the file (the path may be empty).
  virtual bool GetFlashRomFileInfo(const ZELFlashRomFileProperty& stFileProperty,
                                   ZELFlashRomFileInfo& stFileInfo) = 0;

 protected:
  ~IPrinterUnitFlashRomFiles() = default;
};

// Printer unit state bit: the unit is in maintenance.
inline constexpr std::uint32_t kPrinterUnitStateMaintenance = 0x40000000u;

class PrintQualityMode : public CMediaProperty {
 public:
  // The controller side's default media property file.
  PrintQualityMode();
  ~PrintQualityMode() override;

  virtual int GetPrintSetting(std::int32_t in_nQuality, std::int32_t in_nPaperKind, std::int32_t in_nPaperSize,
                              std::int32_t in_nPaperWidth, std::int32_t in_nRotation, std::int32_t in_nPaperSource,
                              PRTSTRUCT3& io_stPrintSetting);
  virtual int SetFilePath(const char* in_pszPath);
  virtual int SetCalibFilePath(const char* in_pszPath);
  virtual int GetCalibrateTable(std::int32_t in_nQuality, std::int32_t in_nPaperKind, HTSTRUCT3& io_stHstruct,
                                IPrinterUnitFlashRomFiles* in_poPrinterUnitCtrl, std::uint32_t in_nUnitState,
                                const char16_t* in_strPrinterSerial);
  // True when a - b <= v <= c + d.
  virtual bool IsInRange(const std::int32_t* v, const std::int32_t* a, const std::int32_t* b, const std::int32_t* c,
                         const std::int32_t* d);

 private:
  std::string m_strBRSFile;    // head-quality module
  std::string m_strCalibFile;  // print-correction file of the job
};
