#pragma once
// CFlnx: where the files of a printer's driver lie. Reads the driver data
// file's entries by number, places them beside the data file, asks the
// language module first for a few, and keeps the per-model files folder
// under "<common application data>/NORVO/". Results 1 or 0 unless told.
#include <cstdint>
#include <memory>

#include "driver/settings/reg.h"
#include "driver/support/hresult.h"
#include "driver/support/language_module.h"
#include "platform/spooler.h"

// The pointer width (32 or 64) whose driver ini key names the module asks
// for: the 64-bit keys end in "64" (the resource modules, the print-ticket
// resource modules and the registry module), the 32-bit keys are the same
// names without it. The build's own width unless a test sets another; 0
// (or any other value) restores it.
int DriverIniKeyWidth();
void SetDriverIniKeyWidth(int bits);
// "NVAUDF0164", or "NVAUDF01" for the 32-bit keys.
const char16_t* RegistryModuleKeyName();

class CFlnx {
 public:
  static constexpr std::uint32_t kPathCapacity = 260;

  CFlnx() = default;
  virtual ~CFlnx();
  CFlnx(const CFlnx&) = delete;
  CFlnx& operator=(const CFlnx&) = delete;

  int Init(const char16_t* printer_name, const char16_t* model_name, zel::spooler::PrinterHandle printer);
  // The same with the printer's driver data file as its caller read it
  // (null or empty when the read failed or named none).
  int InitWithDataFile(const char16_t* printer_name, const char16_t* model_name, zel::spooler::PrinterHandle printer,
                       const char16_t* data_file);

  // In this slot order.
  virtual const char16_t* GetPrinterName() const { return printer_name_; }
  virtual const char16_t* GetModelName() const { return model_name_; }
  virtual int GetWatermarkFilePath(char16_t* buffer, std::uint32_t count, int kind);
  virtual int GetUiResourceModule(char16_t* buffer, std::uint32_t count);
  virtual int GetHelpFile(char16_t* buffer, std::uint32_t count);
  virtual int GetLanguageHelpFile(char16_t* buffer, std::uint32_t count);
  virtual int GetIniModelName(char16_t* buffer, std::uint32_t count);
  virtual int GetDataFilePath(char16_t* buffer, std::uint32_t count);
  virtual int GetBlankWord(std::uint16_t* value);
  virtual int GetUiModule(char16_t* buffer, std::uint32_t count, int full_path);
  virtual int GetStatusMonitorModule(char16_t* buffer, std::uint32_t count);
  virtual void GetSystemFolder(char16_t* buffer, std::uint32_t count);
  virtual void GetWindowsFolder(char16_t* buffer, std::uint32_t count);
  virtual int GetUtilityModule(char16_t* buffer, std::uint32_t count);
  virtual int GetAuxProgramName(char16_t* buffer, std::uint32_t count);
  virtual int GetOutputModule(char16_t* buffer, std::uint32_t count);

  int GetPrintTicketResourceModule(char16_t* buffer);
  int GetPreviewModule(char16_t* buffer, std::uint32_t count);
  // The watermark module (entry 16, "WaterMarkDialog").
  int GetWatermarkModule(char16_t* buffer, std::uint32_t count);
  int FindHelpFile(zel::spooler::PrinterHandle printer, char16_t* buffer, std::uint32_t count);
  int FindUiResourceModule(char16_t* buffer, std::uint32_t count);
  int GetDriverIniValue(zel::spooler::PrinterHandle printer, char16_t* buffer, std::uint32_t count, int entry);
  int IsDriverLanguage(zel::spooler::PrinterHandle printer);
  int GetDriverName(char16_t* buffer);
  int GetDriverFolder(char16_t* buffer);
  // The model data file (entry 1). Only the unsuffixed path is cached: a
  // suffixed request neither answers from the cache nor fills it.
  int GetCfgFilePath(char16_t* buffer, std::uint32_t count, const char16_t* suffix);
  int GetUcfFilePath(char16_t* buffer, const char16_t* suffix);
  // The model files folder of a name (a single folder name), with its
  // trailing separator; made and recorded as "NVFilesPath" when needed.
  int GetFilesFolder(const char16_t* name, char16_t* buffer);
  int CreateFilesFolder(const char16_t* name, char16_t* buffer, std::uint32_t count);
  int PlaceInFilesFolder(const char16_t* name, char16_t* path, std::uint32_t count);
  zel::drv::HResult QueryLanguageModule(const char16_t* first, const char16_t* second, void* out,
                                        std::uint32_t* out_size);
  int GetEntryBaseName(int entry, char16_t* buffer, const char16_t* data_file);

  CReg& Registry() { return reg_; }
  CNVLMW* LanguageModule() { return lmw_.get(); }

 private:
  int PlacedEntry(int entry, char16_t* buffer, std::uint32_t count);
  int EntryPair(int first, int second, char16_t* buffer, std::uint32_t count);
  bool DataFile(char16_t* path);

  char16_t printer_name_[kPathCapacity] = {};
  char16_t model_name_[kPathCapacity] = {};
  zel::spooler::PrinterHandle printer_ = 0;
  char16_t cfg_path_[kPathCapacity] = {};
  char16_t data_path_[kPathCapacity] = {};
  CReg reg_;
  std::unique_ptr<CNVLMW> lmw_;
};
