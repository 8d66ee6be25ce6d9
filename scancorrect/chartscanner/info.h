#pragma once
// The state of one ChartScanner session: the parameter block and its
// loaders, the status block under its lock, the progress weights, the run
// event, the session and timing logs, the dust-limit and line-limit results
// and the inputs of the running operation.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <semaphore>

#include "scancorrect/chartscanner/correct_table.h"
#include "scancorrect/chartscanner/dust_limit.h"
#include "scancorrect/chartscanner/param_file.h"
#include "scancorrect/chartscanner/param_loader.h"

namespace zel {
class NamedEvent;
}

namespace scancorrect {

class CConfigFile;
class CLog;
class CPerformance;

inline constexpr char kRunEventName[] = "QSCN_THREAD_EVENT";
inline constexpr int kParamMissing = 10002;
inline constexpr int kNoDustLimit = 1302;
inline constexpr int kNoLineLimit = 1502;

// Status items.
inline constexpr int kStatusState = 0;
inline constexpr int kStatusTotal = 1;
inline constexpr int kStatusDone = 2;
inline constexpr int kStatusProgress = 3;
inline constexpr int kStatusResultSize = 4;
inline constexpr int kStatusError = 5;
inline constexpr int kStatusIdArea = 6;
inline constexpr int kStatusPrinterId = 7;
inline constexpr int kStatusDustSize = 9;
inline constexpr int kStatusDustData = 10;
inline constexpr std::size_t kPrinterIdSize = 24;

// Progress weights, by index.
enum ProgressWeight {
  kWeightScanStep,
  kWeightInkStep,
  kWeightScaleStep,
  kWeightLocationStep,
  kWeightCheckStep,
  kWeightDispersionStep,
  kWeightIdScanStep,
  kWeightIdStep,
  kWeightLineLimitScan,
  kWeightLineStep,
  kWeightCount
};

// The debug words of the session: the function the image output of the
// analysis calls (or 0) and flags read by the workers.
struct DebugParams {
  std::uintptr_t image_callback;
  std::uint32_t flags;
};

class CInfo {
 public:
  static constexpr std::size_t kFolderSize = 260;

  // Folders with their trailing '/'; texts of kFolderSize or more bytes are
  // cut. A failure to create the log or the timing log leaves it null.
  CInfo(const char* param_folder, const char* log_folder);
  virtual ~CInfo();
  CInfo(const CInfo&) = delete;
  CInfo& operator=(const CInfo&) = delete;

  // The whole load: the initial file, the ID check (201), the four files of
  // the configurations and the progress weights. 0 or the first failure.
  virtual int LoadParamFile(std::uint32_t scanner_id, std::uint32_t ink_id);
  virtual int LoadIniFile(CConfigFile& config);
  virtual int LoadInfFile(CConfigFile& config, std::uint32_t id);
  virtual int LoadDefFile(CConfigFile& config, std::uint32_t id);
  virtual int LoadChkFile(CConfigFile& config, std::uint32_t id);
  virtual int LoadRidFile(CConfigFile& config, std::uint32_t id);
  virtual int LoadLogSetting();

  // Steps 3 and 4 of the whole load, also the reload on new IDs: the ID
  // check (reported under function) and the four files.
  int LoadConfigFiles(CConfigFile& config, const char* function, std::uint32_t scanner_id,
                      std::uint32_t ink_id);

  ParamFile* GetParamFilePnt() { return &param_; }
  const char* ParamFolder() const { return param_folder_; }
  const char* LogFolder() const { return log_folder_; }

  // 0, or 10002 (logged) when InkCnt or ScanCnt is 0; the weights then stay.
  int InitProgressInfo();
  std::uint32_t ProgressWeight(int index) const;

  // Status items 0 to 7, 9 and 10; 1 when handled, 0 for item 8, item 4 on
  // set and above 10. Items 0 to 3, 5, 6 and 9 are 32-bit values, item 7 a
  // text (up to 23 characters and the 0; a destination of kPrinterIdSize
  // bytes), item 10 an address. Callers hold the status lock.
  int SetStatus(int index, const void* value);
  int GetStatus(int index, void* dest);
  void LockStatus();
  void UnlockStatus();

  // No record: 1; else both words are kept and 0 returned.
  int SetDebugParam(const DebugParams* params);
  const DebugParams* GetDebugParam() const { return &debug_; }

  // The run event: set while a worker may go on.
  bool RunEventSet() const;
  void ResetRunEvent();
  zel::NamedEvent* RunEvent() const { return run_event_.get(); }

  CLog* GetLog() const { return log_.get(); }
  // Replaces the session log (by the encrypted one).
  void SetLog(std::unique_ptr<CLog> log);
  CPerformance* GetPerformance() const { return performance_.get(); }

  // Dust-limit block, built from the parameter block (10002 without ink
  // count, 23 without memory), replacing an earlier one.
  int AllocDustLimit();
  void FreeDustLimit();
  // Setters: 1 when set; getter: the group-0 value. 0 when there is no
  // block, the index is out of range or part is not 0, 1 or 2.
  int SetDustLimit(std::uint32_t ink, std::uint32_t pattern, std::uint32_t part, std::uint32_t value);
  int SetLightDust(std::uint32_t ink, std::uint32_t pattern, std::uint32_t part, std::uint32_t value);
  int SetDarkDust(std::uint32_t ink, std::uint32_t pattern, std::uint32_t part, std::uint32_t value);
  std::uint32_t GetDustLimit(std::uint32_t ink, std::uint32_t pattern, std::uint32_t part) const;
  std::size_t DustLimitSize() const { return dust_size_; }
  // 1302 without a block, 23 for no or a too small destination, else the
  // block with its addresses rebased to dest, and 0.
  int CopyDustLimit(void* dest, std::size_t size) const;

  // Line-limit block of four words (10002 without ink count, 23 without
  // memory), replacing an earlier one.
  int AllocLineLimit();
  void FreeLineLimit();
  bool HasLineLimit() const { return line_limit_ != nullptr; }
  static constexpr std::size_t LineLimitSize() { return sizeof(QSCN_LINELIMIT_DATA); }
  int SetLineLimit(int word, std::uint32_t value);
  // Word 0, or 0xFFFFFFFF without a block.
  std::uint32_t GetLineLimit() const;
  // 1502 without a block, 23 for no or a too small destination, else 0.
  int CopyLineLimit(void* dest, std::size_t size) const;

  // Scanner progress events: the threshold and the step.
  std::atomic<std::uint32_t>& ProgressThreshold() { return progress_threshold_; }
  std::atomic<std::uint32_t>& ProgressStep() { return progress_step_; }
  // The pattern being analysed, counted over all sheets.
  std::uint32_t CurrentInk() const { return current_ink_; }
  void SetCurrentInk(std::uint32_t ink) { current_ink_ = ink; }

  // Inputs of the operations.
  void SetDustLimitInputs(const std::uint32_t margins[3], const std::uint32_t measure[10]);
  const std::uint32_t* DustMargins() const { return dust_margins_; }
  const std::uint32_t* DustMeasure() const { return dust_measure_; }
  // The name is cut to kFolderSize - 1 bytes.
  void SetScanImageInputs(std::uint32_t scan_index, const char* file_name);
  std::uint32_t ScanImageIndex() const { return scan_image_index_; }
  const char* ScanImageFile() const { return scan_image_file_; }
  void SetLineLimitInputs(std::uint32_t first, std::uint32_t second);
  const std::uint32_t* LineLimitInputs() const { return line_inputs_; }

  // The correction table and its shortcuts: build from the correction
  // file's keys (0 or the table's code), release, finished or not.
  CCorrectTable& CorrectTable() { return correct_table_; }
  int BuildCorrectTable();
  void ReleaseCorrectTable() { correct_table_.CorrectDataDelete(); }
  bool HasCorrectTable() const { return correct_table_.HasBlock(); }
  // QSCN_Get: the result into the record's buffer (501, 502, 503 logged
  // under "ResourceGet"); on success the size is stored, the table released
  // and items 0, 1, 2, 3 and 5 set to 0.
  int ResourceGet(void* buffer, std::uint32_t* size);

 protected:
  enum class Loader { kIni, kInf, kDef, kChk, kRid, kLogSetting };
  // The loader on the files of folder.
  int RunLoader(Loader loader, CConfigFile* config, const char* folder, std::uint32_t id);
  ParamNameTables& NameTables() { return tables_; }

 private:
  int SetDust(int group, std::uint32_t ink, std::uint32_t pattern, std::uint32_t part, std::uint32_t value);

  std::uint32_t state_ = 0;
  std::uint32_t total_ = 0;
  std::uint32_t done_ = 0;
  std::uint32_t progress_ = 0;
  std::uint32_t error_ = 0;
  std::uint32_t id_area_ = 0;
  char printer_id_[kPrinterIdSize] = {};
  std::binary_semaphore status_lock_{1};

  ParamFile param_{};
  ParamNameTables tables_;
  DebugParams debug_{};

  std::unique_ptr<unsigned char[]> dust_block_;
  std::size_t dust_size_ = 0;
  void* dust_address_ = nullptr;  // status item 10
  std::uint32_t dust_size_item_ = 0;  // status item 9
  std::unique_ptr<QSCN_LINELIMIT_DATA> line_limit_;

  char param_folder_[kFolderSize] = {};
  char log_folder_[kFolderSize] = {};

  std::uint32_t weights_[kWeightCount] = {};
  std::atomic<std::uint32_t> progress_threshold_{0};
  std::atomic<std::uint32_t> progress_step_{0};
  std::unique_ptr<zel::NamedEvent> run_event_;
  std::uint32_t current_ink_ = 0;
  std::unique_ptr<CPerformance> performance_;
  std::unique_ptr<CLog> log_;

  std::uint32_t dust_margins_[3] = {};
  std::uint32_t dust_measure_[10] = {};
  std::uint32_t scan_image_index_ = 0;
  char scan_image_file_[kFolderSize] = {};
  std::uint32_t line_inputs_[2] = {};
  CCorrectTable correct_table_;
};

}  // namespace scancorrect
