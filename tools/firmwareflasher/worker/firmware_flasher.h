#pragma once
// The flasher's worker: checks where it runs, opens the printer through
// MechDriver and writes the installation's firmware when the printer, in
// its loader or recovery mode, carries another version.
#include <cstdint>
#include <string>
#include <vector>

#include "mechdriver/machine_ctrl_if.h"
#include "platform/module_loader.h"
#include "tools/firmwareflasher/log/flasher_log.h"

namespace zel::flasher {

inline constexpr int kFuWrongDir = -11001;
inline constexpr int kFuStatusMismatch = -11002;
inline constexpr int kFuDllLoad = -11005;
inline constexpr int kFuNoStatus = -11007;
inline constexpr int kFileNotExists = -1012;
inline constexpr int kParameter = -1004;
inline constexpr int kAlreadyRunning = -1005;
inline constexpr int kNoMemory = -1003;
inline constexpr int kOther = -1999;

inline constexpr std::uint8_t kStatusTiny = 0xF0;      // firmware loader
inline constexpr std::uint8_t kStatusRecovery = 0xF1;  // recovery mode
inline constexpr std::size_t kVersionBytes = 20;

class CFirmwareFlasher {
 public:
  CFirmwareFlasher(std::vector<std::string> args, std::string own_path, CFlasherLog* log)
      : args_(std::move(args)), own_path_(std::move(own_path)), log_(log) {}
  ~CFirmwareFlasher() { DeleteMCInstance(); }
  // The whole run; its result is the program's.
  int Run();

  int CheckOption();
  int CheckPath();
  int CreateMCInstance();
  int GetEmulatorMode(bool* emulator);
  int GetStatus(std::uint8_t* status);
  int GetPrinterFirmVersion(std::uint8_t (&version)[kVersionBytes + 1]);
  int GetInstallerFirmVersion(std::uint8_t (&version)[kVersionBytes]);
  int UpdateFirm();
  void DeleteMCInstance();

  const std::u16string& printer() const { return printer_; }

 private:
  int VersionReply(std::uint32_t code, std::vector<std::uint8_t>* bytes);
  std::vector<std::string> args_;
  std::string own_path_;
  CFlasherLog* log_;
  std::u16string printer_;
  std::u16string firmware_file_;
  ModuleHandle module_ = nullptr;
  IMachineCtrlIF* mc_ = nullptr;
  ZEL_MC_DeleteInstance_t delete_instance_ = nullptr;
};

}  // namespace zel::flasher
