#pragma once
// The state of one ShadeMapper session: the four parameter records and
// their loaders, the status block under its lock, the progress steps, the
// run event SHM_THREAD_EVENT, the session log and the shading table.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <semaphore>

#include "scancorrect/shademapper/param_file.h"
#include "scancorrect/shademapper/shm_table.h"

namespace zel {
class NamedEvent;
}

namespace scancorrect {
class CConfigFile;
class CLog;
}  // namespace scancorrect

namespace scancorrect::shademapper {

inline constexpr char kRunEventName[] = "SHM_THREAD_EVENT";
inline constexpr char kIniFileName[] = "SHMINITLRS";

inline constexpr int kNoMemory = 21;
inline constexpr int kIniFileMissing = 61;
inline constexpr int kIniKeyBad = 62;
inline constexpr int kParamFileMissing = 63;
inline constexpr int kParamKeyBad = 64;
inline constexpr int kConfigIdBad = 62;
inline constexpr ParamCodes kParamCodes{kIniFileMissing, kIniKeyBad, kParamFileMissing, kParamKeyBad, kConfigIdBad};
// The scanner's properties without a parameter record.
inline constexpr int kParamMissing = 10002;

using scancorrect::kMaxConfigCount;

// Status items.
inline constexpr int kStatusState = 0;
inline constexpr int kStatusProgress = 1;
inline constexpr int kStatusTableSize = 2;
inline constexpr int kStatusError = 3;
inline constexpr int kStatusPrinterId = 4;
inline constexpr std::size_t kPrinterIdSize = 24;

inline constexpr std::uint32_t kIdRecognitionStep = 4;
inline constexpr std::uint32_t kScanProgressStep = 25;

// The name tables of the initial file; IniData points into them.
struct ParamNameTables : NameTables {
  // Frees all three and clears the pointers in ini.
  void Free(IniData* ini);
};

class CInfo {
 public:
  static constexpr std::size_t kFolderSize = 260;

  // Folders with their trailing '/'; longer texts are cut. Without memory
  // for the log it stays null.
  CInfo(const char* param_folder, const char* log_folder);
  virtual ~CInfo();
  CInfo(const CInfo&) = delete;
  CInfo& operator=(const CInfo&) = delete;

  // The whole load for configuration id: the initial file, the ID check
  // (62) and the three files. 0 or the first failure.
  virtual int LoadParamFile(std::uint32_t id);
  virtual int LoadIniFile(CConfigFile& config);
  virtual int LoadInfFile(CConfigFile& config, std::uint32_t id);
  virtual int LoadDefFile(CConfigFile& config, std::uint32_t id);
  // The check-effect file: ShadeMapper has none.
  virtual int LoadChkFile(CConfigFile& config, std::uint32_t id);
  virtual int LoadRidFile(CConfigFile& config, std::uint32_t id);
  virtual int LoadLogSetting();

  ParamFile* GetParamFilePnt() { return &param_; }
  const ParamFile* GetParamFilePnt() const { return &param_; }
  const char* ParamFolder() const { return param_folder_; }
  const char* LogFolder() const { return log_folder_; }

  // The analysis step from the correction record; the ID step is 4.
  void InitProgressInfo();
  std::uint32_t AnalysisStep() const { return analysis_step_; }
  std::uint32_t IdRecognitionStep() const { return id_step_; }

  // The empty table for the correction record; 0, or 21 (logged).
  int AllocateTableBuffer();
  void ReleaseTable() { table_.Release(); }
  CSHMTable& Table() { return table_; }

  // Status items 0 to 4 (item 4 a text of up to 23 characters and the 0,
  // kPrinterIdSize bytes at dest); 1 when handled, 0 for any other item.
  // Callers hold the status lock.
  int SetStatus(int index, const void* value);
  int GetStatus(int index, void* dest) const;
  void LockStatus();
  void UnlockStatus();
  // Adds step to the progress under the lock (at most 100).
  void AddProgress(std::uint32_t step);

  bool RunEventSet() const;
  void ResetRunEvent();

  CLog* GetLog() const { return log_.get(); }
  void SetLog(std::unique_ptr<CLog> log);

  // Scanner progress events: the threshold and the step.
  std::atomic<std::uint32_t>& ProgressThreshold() { return progress_threshold_; }
  std::atomic<std::uint32_t>& ProgressStep() { return progress_step_; }

 protected:
  enum class Loader { kIni, kInf, kDef, kRid, kLogSetting };
  int RunLoader(Loader loader, CConfigFile* config, const char* folder, std::uint32_t id);

 private:
  std::uint32_t state_ = 0;
  std::uint32_t error_ = 0;
  std::uint32_t table_size_ = 0;
  mutable std::binary_semaphore status_lock_{1};
  char printer_id_[kPrinterIdSize] = {};

  ParamFile param_{};
  ParamNameTables tables_;
  CSHMTable table_;
  char param_folder_[kFolderSize] = {};
  char log_folder_[kFolderSize] = {};
  std::uint32_t analysis_step_ = 0;
  std::uint32_t id_step_ = kIdRecognitionStep;
  std::unique_ptr<zel::NamedEvent> run_event_;
  std::uint32_t progress_ = 0;
  std::atomic<std::uint32_t> progress_threshold_{0};
  std::atomic<std::uint32_t> progress_step_{kScanProgressStep};
  std::unique_ptr<CLog> log_;
};

// The loaders on the files of folder. The per-configuration ones log their
// "Loading ..." line first; 63 / 64, the log's code, or 62 for an id the
// name tables do not hold.
int LoadLogSetting(CConfigFile& config, const char* folder, IniData* ini);
int LoadIniFile(CConfigFile& config, const char* folder, ParamFile* param, ParamNameTables* tables);
int LoadInfFile(CConfigFile& config, CLog& log, const char* folder, std::uint32_t id, ParamFile* param);
int LoadDefFile(CConfigFile& config, CLog& log, const char* folder, std::uint32_t id, ParamFile* param);
int LoadRidFile(CConfigFile& config, CLog& log, const char* folder, std::uint32_t id, ParamFile* param);
// The checks of a correction record: 0, or 64 with its text under
// "LoadDefFile".
int CheckDefData(CLog& log, const DefData& def);
// 0 when id lies within both counts, else 62 reported under function.
int CheckConfigId(CLog& log, const char* function, const IniData& ini, std::uint32_t id);

inline constexpr int kInfTable = 0;
inline constexpr int kCorrectTable = 1;
inline constexpr int kRidTable = 2;
// Entry id (from 1) of a name table; null when there is none.
const char* ParamFileName(const IniData& ini, int table, std::uint32_t id);

}  // namespace scancorrect::shademapper
