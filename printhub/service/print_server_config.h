#pragma once
// The print server's configuration: read once from the server configuration
// file (module ID 50) when first used, then handed out as plain fields; and
// the places of the per-printer and per-product files.
#include <cstdint>
#include <mutex>
#include <string>

class CMediaProperty;

class CPrintServerConfig {
 public:
  static CPrintServerConfig& get();

  // Reads the given file instead of the one the module directory names.
  explicit CPrintServerConfig(const std::u16string& file);

  void LoadConfigFile();
  void LoadConfigFile(const std::u16string& file);

  std::u16string GetMagazineListFilePath(std::int32_t printer_id);
  std::u16string GetOperationInfoFilePath(std::int32_t printer_id);
  std::u16string GetPrinterSettingsFilePath(std::int32_t printer_id);
  std::u16string GetPrinterInfoFilePath();
  std::u16string GetWorkingRecordFilePath(std::int32_t printer_id);
  std::u16string GetSoftCountRecordFilePath(std::int32_t printer_id);
  // Ends in a separator.
  std::u16string GetProductFolderPath(const char16_t* product_id);
  std::u16string GetProductFilePath(const char16_t* product_id);
  std::u16string GetNVRAMFilePath(const char16_t* serial);
  std::u16string GetFirmwareFilePath(const char16_t* serial);
  std::u16string GetVersionFilePath(const char16_t* serial);
  // The controller backup folder; empty when it cannot be resolved.
  std::u16string GetDataFolderPath();
  // The backup path of a printer's flash data file: the controller backup
  // folder and the last component of the file type's path that the media
  // property reader names (file type 0: with the extension "da_"). Empty
  // when the reader names no file.
  std::u16string GetFlashBackupFilePath(CMediaProperty* media, std::int32_t media_id, std::int32_t quality,
                                        const char16_t* serial, std::int32_t file_type);

  // Back-print data of a pattern file, from the section named by the file's
  // name in upper case. pattern_name holds 128 characters. 0, -1002 for a
  // missing offset, or the code of a failed read.
  int GetBPDataOffset(const char16_t* pattern_path, int* offset1, int* offset2, bool* replace,
                      char16_t* pattern_name);

  bool m_bPrinterEmulatorMode = false;
  bool m_bShutdownFlag = true;
  // The suite's product code in the system's uninstall list.
  std::u16string m_strUninstallProductCode = u"{6A1D2F40-8C3B-4E57-9B20-5D7E1A0C8200}";
  std::int32_t m_nBandOutHeight = 512;
  std::int32_t m_nBufferingImageCount = 5;
  std::int32_t m_nRenderingWaitPageCount = 6;
  std::int32_t m_nRenderingWaitTime = 5;
  // Seconds the rendering waits for a page that has not arrived before the
  // product is set aside for the rest of its pages (ImageWaitTime).
  std::int32_t m_nImageWaitTime = 180;
  std::int32_t m_nTclWarningWaitTime = 1440;
  // Seconds a canceled or stopped job may take for the printer to start
  // again before the print server gives up on it.
  std::int32_t m_nStartPrinterWaitTime = 180;
  // Seconds a maintenance pattern or chart may take to come out before the
  // order ends with the print error.
  std::int32_t m_nMaintenance_PrintWaitTime = 300;
  // Milliseconds between two status polls of a printer, in normal and in
  // print monitoring alike. Not in the shipped file: tests that print on
  // the emulator ask for shorter polls.
  std::int32_t m_nStatusPollInterval = 2000;
  // Milliseconds between two of the ten looks for a next product to join
  // and for its first page. Not in the shipped file either.
  std::int32_t m_nJoinRetryWaitTime = 1200;
  // Milliseconds between two looks of a maintenance order's end monitor at
  // the printer's status. Not in the shipped file: tests on the emulator
  // ask for shorter looks.
  std::int32_t m_nMaintenance_EndMonitorPollInterval = 2000;
  // Milliseconds a maintenance order leaves the printer to go down after
  // its system shut-down before it asks for its status again. Not in the
  // shipped file either.
  std::int32_t m_nMaintenance_SystemOffSettleTime = 12000;
  // Milliseconds the printer must stay idle after a maintenance print
  // before the order ends. Not in the shipped file either.
  std::int32_t m_nMaintenance_WaitStateDelay = 2000;
  // Milliseconds a maintenance order's reboot leaves the printer after the
  // data it wrote back before it goes on. Not in the shipped file either.
  std::int32_t m_nMaintenance_DataStepSettleTime = 1000;
  // Milliseconds of one round of the image monitor's watch on a product
  // folder: the longest wait for a change before it looks at the whole
  // folder, and how long a released product is still watched. Not in the
  // shipped file either.
  std::int32_t m_nImageMonitorRoundTime = 2000;
  // Milliseconds an answer to a printer event holds back the status
  // thread's notices before it acts, so that a poll under way ends first.
  // Not in the shipped file either.
  std::int32_t m_nStatusNotifyHoldTime = 500;
  // Milliseconds between the three further looks in the queue for a
  // product's sorter request before its last page goes out without one.
  // Not in the shipped file either.
  std::int32_t m_nSorterRequestRetryTime = 500;
  // Milliseconds the printer is left to splice the other roll after a paper
  // end before each of the print server's five looks. Not in the shipped
  // file either.
  std::int32_t m_nSpliceWaitTime = 3000;
  std::int32_t m_nMaintenance_HM_RoundTripCount = 0;
  std::int32_t m_nMaintenance_HM_WipingCount = 0;

 private:
  CPrintServerConfig();
  int ResolveConfigFile(std::u16string* out);
  std::u16string DataFile(int data_id, const std::u16string& name);

  std::recursive_mutex m_Lock;
  std::u16string m_strFile;  // explicit file, or empty for module ID 50
};
