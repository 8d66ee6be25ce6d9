#pragma once
// The maintenance object of the regular maintenance IDs (1 to 999) that
// this engine runs: the checkup, whose work the end monitor does, the
// colour-base file path of a media and quality, and the automatic nozzle
// check.
#include "common/maintenance_parser.h"
#include <string>

#include "printhub/maintenance/maintenance_obj.h"

enum : std::int32_t {
  ZELMaintenanceID_GetFlashRomDataFile = 40,
  ZELMaintenanceID_AIDNozzleCheck = 100,
};

// Information tag of a file-path reply.
inline constexpr std::uint32_t ZELTag_Maintenance_FilePath = 7116;
// Size of a file-path reply: 1024 UTF-16 characters.
inline constexpr int kMaintenanceFilePathBytes = 2048;

class CMaintenanceBody : public CMaintenanceObj {
 public:
  CMaintenanceBody() = default;
  ~CMaintenanceBody() override;

  // Whether the engine has an operation for the maintenance ID.
  static bool Serves(std::int32_t maintenance_id);

  int DoMaintenance(bool* wait) override;

  // The printer's nozzle-check result (request 0x40006) into reply.
  int GetNozzleCheckResult(CZELVariant* reply);
  // The system shut-down of the printer (the operation of ID 3).
  int OrderPrinterSystemShutDown();

  // Update steps.
  // Keeps the printer's NVRAM before a firmware update, in the store folder
  // of its firmware version (not when the request's bit 0x100 is set).
  int StoreNVRAMFile();
  // With the request's bit 0x100: writes back the NVRAM kept for the
  // update's firmware version, when there is one.
  int RestoreNVRAMFile();
  // Backs up the update's firmware file and sends it to the printer.
  int WriteFirmwareFile(const char16_t* serial);
  // Installs the update's version file and backs it up for the printer.
  int CopyUpdateVersionFile(IPrinterUnitFacade* unit);
  // Removes the update's folders.
  int DeleteFilesForUpdate();

  // The firmware update's part of its power cycle.
  int DataSetPrepare() override;
  int DataSetWrite() override;
  int DataSetFinish(const PSPrinterStatus& record, CZELVariant* reply, bool* with_reply) override;

 private:
  int Run(std::int32_t id, bool* wait);
  // The data file of {kind or quality, media ID}: value 0 the media's
  // correction file, 1 and 2 its colour-base file of that quality.
  int GetFlashRomDataFilePath();
  // Starts the nozzle check or cleaning of the AID mode; wait is set when
  // one was started.
  int ExecuteAIDNozzleCheck(bool* wait);
  int ClearCutCount();
  int SetPrinterName();
  int SetInstallDate();
  int GetBackPrintThickness();
  int SetBackPrintThickness();
  // The back-print thickness of a paper kind as the printer's media table
  // holds it.
  int GetBackPrintThicknessData(std::int8_t paper_kind, std::int8_t* thickness1, std::int8_t* thickness2);
  int PrintNozzleCheckPattern();
  int PrintBackPrintTest();
  // Sends the pattern of the source and width; when the configuration
  // asks for back-print lines, make_copy writes them into a copy.
  template <typename MakeCopy>
  int PrintPattern(std::int32_t source, std::int32_t width, MakeCopy&& make_copy);
  int SetSettingWord(std::int32_t id);
  int SetLongPrintSetting(std::int32_t id);
  int GetLongPrintSetting(std::int32_t id);
  int SetPaperRemain();
  // A machine-control request with the order's variant, or with none.
  int SendWithRequest(std::uint32_t code);
  int SendEmpty(std::uint32_t code);
  int GetSoftVersionFilePath();
  // A client's file moved into the update folder (IDs 34 and 35).
  int ReceiveUpdateArchive();
  int ReceiveSoftVersionFile();
  // The installed version recorded for the installer and the system's
  // uninstall list.
  int UpdateInstallVersion();
  // The store file of the NVRAM for a firmware version text (20 bytes).
  int BuildStoredNVRAMFilePath(const char* version_text, std::u16string* path);
  // The request's file name (tag 7116) as the client's work file.
  int RequestWorkFile(std::u16string* path);
  // Whether the request's first int32 has the bit.
  bool RequestFlag(std::uint32_t bit);
};
