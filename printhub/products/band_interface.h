#pragma once
// The print server's binding to the band-output library: job and page
// records from the product, its pages and the printer unit, the page's
// bands adjusted to its print area and filled with blank bands to its full
// height, and every finished block of printer data sent to machine
// control as print data. One per page-rendering control; no lock (the
// print-job thread is its only user).
#include <cstdint>
#include <string>

#include "platform/module_loader.h"
#include "printhub/products/back_print.h"
#include "printdata/bandfeeder/band_records.h"
#include "printhub/products/band_developer_output.h"
#include "printhub/service/print_server_records.h"

class CImageData;
class CPrinterUnitCtrl;
class CProduct;
class IMachineCtrlIF;

// Library codes r other than 0 come back as r - 100000.
inline constexpr std::int32_t kBandCodeBase = -100000;

class IBryceIF {
 public:
  // Loads the library of the module directory (module ID 62); a missing
  // library shows up as -1005 from the job operations.
  IBryceIF();
  // Loads the library from that path instead (tests, benchmarks).
  explicit IBryceIF(const std::u16string& library);
  virtual ~IBryceIF();
  IBryceIF(const IBryceIF&) = delete;
  IBryceIF& operator=(const IBryceIF&) = delete;

  int InitializeJob(CProduct* product, CImageData* first_page, CPrinterUnitCtrl* unit, std::uint32_t unit_state,
                    const PSPrinterStatus& status);
  int InitializePage(CProduct* product, CImageData* page, CPrinterUnitCtrl* unit, std::int32_t sorter_number,
                     std::int32_t back_print_page);
  // One band: the rectangles stay the caller's; last is 1 for the page's
  // last band (then blank bands fill the page to its print height).
  int BandOut(const std::uint8_t* bits, const std::uint16_t* bytes_per_pixel, const BandRect* band,
              const BandRect* clip, const std::int32_t* last);
  int TerminatePage(void* unused = nullptr);
  int DestroyJob();
  void SetPrinterOptionInfo(const PSPrinterOptionBlock& option);
  bool IsJobInitialized() const { return m_bJobInitialized; }

  // The current page's print area and band counter (tests).
  std::int32_t PrintAreaWidth() const { return m_nAreaWidth; }
  std::int32_t PrintAreaHeight() const { return m_nAreaHeight; }
  std::uint16_t BandCounter() const { return m_wBandCounter; }

 protected:
  virtual int Initialize(const std::u16string& library);
  virtual void Terminate();
  // Moves the band into the page's print area; skip when nothing of it is
  // printed.
  virtual int AdjustBandToPrintArea(BandRect& band, std::uint16_t bytes_per_pixel, BandRect& clip,
                                    const std::uint8_t*& bits, bool& skip);
  virtual bool CreatePrtStructFromProductInfo(PRTSTRUCT3& job, CPrinterUnitCtrl* unit, CProduct* product,
                                              CImageData* page, const PSPrinterStatus& status, int& code);
  virtual bool CreateHStructFromProductInfo(HTSTRUCT3& record, CPrinterUnitCtrl* unit, CProduct* product,
                                            CImageData* page, std::int32_t sorter_number,
                                            std::int32_t back_print_page, int& code);
  virtual void DestroyPrtStruct(PRTSTRUCT3& job);
  virtual void DestroyHStruct(HTSTRUCT3& record);
  virtual void SetPrintArea(CProduct* product, CImageData* page, PRTSTRUCT3& record);

 private:
  int SendBand(const std::uint8_t* bits, std::uint16_t bytes_per_pixel, BandRect band, BandRect clip);
  bool SorterTrayEnabled() const { return m_stOption.byLongPrintMode != 0 && m_stOption.byFurther[0] == 1; }
  bool BackPrintEnabled() const { return m_stOption.byFurther[1] == 1 && m_stOption.byFurther[2] == 1; }

  zel::LoadedModule m_hModule;
  BandInitJobFn m_pInitJob = nullptr;
  BandInitPageFn m_pInitPage = nullptr;
  BandOutFn m_pBandOut = nullptr;
  BandTerminatePageFn m_pTerminatePage = nullptr;
  BandDestroyJobFn m_pDestroyJob = nullptr;
  void* m_hBryce = nullptr;
  PRTSTRUCT3 m_stPrtStruct{};
  HTSTRUCT3 m_stHstruct{};
  OPTSTRUCT m_stBryceOpt{};
  std::string m_strHtFile, m_strMwFile, m_strRscFile;
  char* m_pRscFiles[1] = {nullptr};
  std::uint16_t m_wBandCounter = 0;
  bool m_bBorderless = false;
  CBackPrint m_oBackPrint;
  PSPrinterOptionBlock m_stOption{};
  std::uint32_t m_nUnitState = 0;
  char16_t m_szSerial[16] = {};
  std::int32_t m_nColorModel = -1;
  IMachineCtrlIF* m_poMachineCtrlIF = nullptr;
  bool m_bJobInitialized = false;
  std::int32_t m_nAreaWidth = 0;
  std::int32_t m_nAreaHeight = 0;
  // Developer outputs (debug settings file): the .prn copy of a job's data
  // and the dump of a page's bands.
  std::uint32_t m_nDebugFlags = 0;
  PrnOutputRecord m_stPrnOutput;
  CBandImageDump m_oBandDump;
};

// The output callback: one block to machine control as print data
// (request 0x30003); 1 when delivered.
std::uint8_t BandOutputToMachineCtrl(void* machine_ctrl, const void* data, std::uint32_t length);
