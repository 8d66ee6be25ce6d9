#pragma once
// The service tools' printer negotiator: loads MechDriver from the tool's
// folder, makes one machine-control object per printer and wraps each
// request the tools send into one operation. Every request runs on a worker
// thread while the calling (window) thread keeps dispatching its messages.
// Results are 1/true or 0/false; the reason of a failure is in CBUError.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/variant.h"
#include "mechdriver/machine_ctrl_if.h"
#include "mechdriver/mc_printer_info.h"
#include "platform/module_loader.h"

class CMediaProperty;

// The argument of RunRequest, built on the caller's stack.
struct SMCRequestBlock {
  std::uint32_t code = 0;
  CZELVariant in;
  CZELVariant out;
};

// Progress kinds of the operations.
enum : int {
  kProgressIdle = 0,
  kProgressBRS = 1,
  kProgressCB = 2,
  kProgressSHM = 3,
  kProgressFirmware = 4,
  kProgressNVRAM = 5,
  kProgressRestart = 6,
  kProgressCounter = 7,
};

// Data kinds of the adjustment files.
enum : int {
  kDataSHM = 0,
  kDataCB = 1,
  kDataBRS = 2,
};

inline constexpr int kPaperCount = 10;
// Paper IDs of the adjustment data, by paper index.
inline constexpr int kPaperTable[kPaperCount] = {0x00, 0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80, 0x90};

inline constexpr std::uint8_t kPrinterStatusTiny = 0xF0;
inline constexpr std::uint8_t kPrinterStatusRecovery = 0xF1;

// The file name MechDriver is loaded by, in the tool's folder.
inline constexpr const char* kMechDriverFile = "libMechDriver.so";

// The folder of the running executable (empty when it cannot be read).
std::filesystem::path ToolFolder();

using RestartProgress = void (*)(void* context, int step, int steps);

class CMCNegotiator {
 public:
  CMCNegotiator();
  // media: the media property object to use (tests); null makes the
  // controller side's default one.
  explicit CMCNegotiator(std::unique_ptr<CMediaProperty> media);
  virtual ~CMCNegotiator();
  CMCNegotiator(const CMCNegotiator&) = delete;
  CMCNegotiator& operator=(const CMCNegotiator&) = delete;

  virtual bool Initialize();
  virtual void Finalize();
  virtual void SetEmulatorMode(int flag);
  virtual IMachineCtrlIF* CreateHandle(const char16_t* printer_name);
  virtual void DeleteHandle(IMachineCtrlIF* handle);
  virtual bool EmptyPrinterQueue(IMachineCtrlIF* handle);
  virtual bool GetPrinterStatus(IMachineCtrlIF* handle, SZELMCStatusInfo* out);
  virtual bool GetPrinterInfo(IMachineCtrlIF* handle, SZELMCPrtInfo* out);
  virtual bool GetSerialNumber(IMachineCtrlIF* handle, std::u16string* out);
  virtual bool GetFirmwareVersion(IMachineCtrlIF* handle, std::u16string* out);
  virtual bool WriteFirmware(IMachineCtrlIF* handle, const char16_t* path);
  virtual bool WriteCalibration(IMachineCtrlIF* handle, int use_files, int from_initial_data);
  virtual bool WriteSHM(IMachineCtrlIF* handle, int ignored, int from_initial_data);
  virtual bool WriteBRS(IMachineCtrlIF* handle, int use_files, int from_initial_data);
  virtual bool WriteNVRAM(IMachineCtrlIF* handle, const char16_t* path);
  virtual bool WriteInitialAdjustData(IMachineCtrlIF* handle);
  virtual bool FillUpInk(IMachineCtrlIF* handle);
  virtual bool CheckBackupData(IMachineCtrlIF* handle);
  virtual bool CheckBackupFileForMalfunctioningBorad(IMachineCtrlIF* handle);
  virtual bool WaitForPrinterRestart(IMachineCtrlIF* handle, RestartProgress callback, void* context);
  virtual bool WriteDefaultAdjustData(IMachineCtrlIF* handle);
  virtual bool FindDataFile(std::u16string* out, const std::u16string& pattern);
  virtual bool GetCounter(std::int32_t* out, IMachineCtrlIF* handle, std::int32_t counter_id);
  virtual bool SetCounter(IMachineCtrlIF* handle, std::int32_t counter_id, std::int32_t value);
  virtual bool ExtractInitialData(const std::u16string& selected_path);
  virtual bool RunRequest(IMachineCtrlIF* handle, SMCRequestBlock* block);
  // Three paths of kZELPathChars characters: DTC, MC1, MC2.
  virtual bool GetFWUpdateFilePath(char16_t (*paths)[1024]);
  virtual bool GetNVRAMBackupPath(std::u16string* out);
  virtual bool GetFirmwareBackupPath(std::u16string* out);
  virtual bool MakeFileName(int data_type, int use_backup, int paper_id, int quality, std::u16string* out);
  virtual bool MakeInitialDataFileName(int data_type, int paper_id, int file_number, std::u16string* out);
  virtual bool IsQualitySupported(int paper_id, int quality);

  // The paper-set tool's panel LED operations.
  virtual std::vector<std::int32_t> GetLEDInfo(IMachineCtrlIF* handle, std::int32_t source);
  virtual int SetLEDInfo(IMachineCtrlIF* handle, std::int32_t source, const std::vector<std::int32_t>& media_ids);
  virtual bool GetPrinterInfoFixed(IMachineCtrlIF* handle);

  // (kind << 16) | (total << 8) | current; 0x101 while idle.
  std::uint32_t ProgressWord() const;
  int ProgressKind() const { return progress_kind_; }
  int EmulatorFlag() const { return emulator_; }
  // The folder of the default data files and the archive key (the tool's
  // folder unless set).
  void SetToolFolder(const std::filesystem::path& folder) { tool_folder_ = folder; }
  const std::filesystem::path& GetToolFolder() const { return tool_folder_; }
  // Default files the last CB or BRS write sent in place of missing backups.
  int DefaultFilesSent() const { return default_files_sent_; }

  // Serial number of the printer whose NVRAM backup to prefer (the connected
  // one); empty: none known.
  void SetPreferredSerial(const std::u16string& serial) { preferred_serial_ = serial; }

 protected:
  // Binds the two entry points directly (a loaded library or test doubles).
  void BindEntryPoints(ZEL_MC_CreateInstance_t create, ZEL_MC_DeleteInstance_t destroy);
  // Initialize with MechDriver's file at that path.
  bool InitializeFrom(const std::filesystem::path& file);
  // Runs fn on a worker thread while this thread dispatches its messages;
  // false when the thread could not be started. exit_code: fn's result.
  bool RunOnWorker(const std::function<int()>& fn, int* exit_code);
  void SetProgress(int kind, int total, int current);
  void RaiseProgress() { ++progress_current_; }
  CMediaProperty* Media() { return media_.get(); }

 private:
  // Whether the media property file names a data file of the paper.
  bool NamesDataFile(int data_type, int paper_id, int quality);
  bool WriteAdjustData(IMachineCtrlIF* handle, int data_kind, int use_files, int from_initial_data);
  bool SendAdjustRecord(IMachineCtrlIF* handle, int paper_index, int data_kind, const std::u16string& first,
                        const std::u16string& second);
  bool SendPathRequest(IMachineCtrlIF* handle, std::uint32_t code, const std::u16string& path);
  bool RequestWithInt(IMachineCtrlIF* handle, std::uint32_t code, std::int32_t value);

  zel::ModuleHandle module_ = nullptr;
  ZEL_MC_CreateInstance_t create_ = nullptr;
  ZEL_MC_DeleteInstance_t delete_ = nullptr;
  int emulator_ = 0;
  std::unique_ptr<CMediaProperty> media_;
  std::atomic<int> progress_kind_{0};
  std::atomic<int> progress_total_{0};
  std::atomic<int> progress_current_{0};
  std::u16string preferred_serial_;
  int default_files_sent_ = 0;
  std::filesystem::path tool_folder_ = ToolFolder();
};

// Whether the file is an NVRAM image of the form (text or binary) with the
// right size and signature; records -1303, -1101 or -1302 otherwise.
bool CheckNVRAMFile(bool text_form, const std::u16string& path);

// Writes the binary file as upper-case hexadecimal text, two digits a byte.
bool ConvertToHexText(const std::u16string& binary_path, const std::u16string& text_path);
