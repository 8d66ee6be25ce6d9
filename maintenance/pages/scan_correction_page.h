#pragma once
// What the quality and the paper-feed correction pages share: five steps
// (restart the printer for the correction, the pattern on the lower roll,
// the drying wait, the scan through a scanner library loaded by module ID
// and polled, the write of the result file), the step flags that enable
// each button, the lower roll's paper texts and the window's pending mark
// of the correction.
#include <cstdint>
#include <string>
#include <vector>

#include "maintenance/pages/adjust_page.h"
#include "platform/module_loader.h"

namespace carepanel {

inline constexpr zel::ui::UINT_PTR kScanRollTimer = 0;
inline constexpr zel::ui::UINT_PTR kDryingTimer = 1;
inline constexpr zel::ui::UINT_PTR kScanPollTimer = 2;
inline constexpr zel::ui::UINT kDryingPeriod = 60000;
inline constexpr zel::ui::UINT kScanPollPeriod = 500;
inline constexpr std::int32_t kDefaultDryingMinutes = 5;
// Longest folder the libraries' setters take, and longest result path the
// request records hold (both without the terminator).
inline constexpr std::size_t kScanFolderChars = 259;
inline constexpr std::size_t kResultPathChars = 511;
inline constexpr std::uint32_t kScanStateFinished = 3;
inline constexpr std::uint32_t kScanStateFailed = 255;

// A folder in a cleared buffer of 260 characters, as the libraries' folder
// setters take it.
struct ScanFolderBuffer {
  char16_t text[kScanFolderChars + 1] = {};
  explicit ScanFolderBuffer(const std::u16string& folder);
};

// One entry of the scanner list: the key of its shown name and the
// configuration ID both libraries' parameter sets know it by.
struct ScannerModel {
  const char16_t* key;
  std::int32_t config_id;
};
// The supported scanner models, in list order.
const std::vector<ScannerModel>& ScannerModels();

// "DuringDryFmt" with the minutes in place of its one "%d"; a text with
// any other '%' is given back as it is.
std::u16string FormatDryingText(const std::u16string& format, std::int32_t minutes);
// The paper-feed table's first value corrected for the lower roll's width
// (-12 for 2540, -24 for 3050, else 0); false when the table is shorter
// than one value or the sum leaves the 16-bit range. value gets the sum.
bool CorrectFeedTable(std::string* table, std::int32_t paper_width, std::int32_t* value);

// Whether the libraries' folder setters take the work and the log folder
// whole and the request record holds the result path whole; an empty
// folder (not resolved) is no usable one.
bool ScanPathsFit(const std::u16string& work_folder, const std::u16string& log_folder,
                  const std::u16string& result_path);

class CScanCorrectionPage : public CAdjustPage {
 public:
  struct Setup {
    const char* page;  // class name for the traces
    const char* word;  // trace word: "QualityCorrection"
    std::int32_t start_id, pattern_id, write_id;
    std::int32_t adjust_kind;  // the media property file's adjustment
    int drying_kind;           // developer setting of the drying minutes
    int start_button, roll_combo, width_text, media_text, print_button, scanner_combo, scan_button, write_button,
        status_text, help_button;
    int guides[3];
    const char* folder_prefix;  // "BRS"
    const char* result_name;    // "BRSAdjust.dat"
    std::uint32_t module_id;
    const char16_t* write_running;
    const char16_t* write_done;
    const char16_t* write_failed;  // the box
    const char16_t* help_topic;
    bool feed_rules;  // the paper-feed page's differences
  };
  CScanCorrectionPage(const PageArguments& arguments, zel::ui::UINT template_id, const Setup& setup);
  ~CScanCorrectionPage() override;

  zel::ui::BOOL OnInitDialog() override;
  zel::ui::LRESULT WindowProc(zel::ui::UINT msg, zel::ui::WPARAM w, zel::ui::LPARAM l) override;

  void OnStartButton();
  void OnPrintButton();
  void OnScanButton();
  void OnWriteButton();
  zel::ui::LRESULT OnCallBackEvent(zel::ui::WPARAM notify) override;
  void OnRollTimer() override;
  void OnDryingTimer();
  void OnScanPollTimer();
  void OnAidPermissionOn();

  void EnableControls(int enable, bool keep_list);
  void UpdatePaperInfo();
  void UpdatePrintButton();
  void ShowDryingStatus();
  void OnScanFinished(bool ok);
  bool SaveScanResult(const std::string& block);

  zel::ModuleHandle m_hScanner = nullptr;
  std::int32_t m_nScannerIndex = 0;
  std::int32_t m_nMedia = 255;
  std::int32_t m_nDryingMinutes = 0;
  std::int32_t m_bRestartDone = 0;
  std::int32_t m_bWriteStarted = 0;
  std::int32_t m_bDryingDone = 0;
  std::int32_t m_bScanDone = 0;
  std::int32_t m_nControlsEnabled = 0;
  bool m_bDrying = false;
  // The automatic check's permission was refused back after a pattern.
  bool m_bAidOwed = false;
  std::u16string m_strResultPath;
  std::u16string m_strWorkFolder;
  std::u16string m_strLogFolder;
  std::u16string m_strMediaLabel;
  std::vector<std::int32_t> m_ScannerConfigs;

 protected:
  // The library part of each page.
  virtual void BindScanner() = 0;
  virtual bool ScannerBound() const = 0;
  // The calls up to the scan's start; the first code other than 0 (the
  // library closed again where it was opened).
  virtual int StartScan(std::int32_t config_id) = 0;
  // The status: the call's code, the state, the result size, the error.
  virtual int ScanStatus(std::uint32_t* state, std::uint32_t* size, std::uint32_t* error) = 0;
  virtual int FetchResult(void* buffer, std::uint32_t size) = 0;
  virtual void CloseScanner() = 0;
  // The result as stored: false fails the scan.
  virtual bool TakeResult(std::string* block) { (void)block; return true; }
  // The write order with the record of the roll and the result path.
  virtual int SendWrite(const std::uint8_t* roll_record) = 0;
  // The information buttons (enabled with Start) and their clicks.
  virtual std::vector<int> InfoButtons() const { return {}; }
  virtual bool OnInfoButton(int id) { (void)id; return false; }
  // Fills the path field of a record (1024 bytes): false when too long.
  bool PutResultPath(std::uint8_t* field) const;
  // The roll record of the selected list entry; false when none.
  bool SelectedRoll(std::uint8_t* out52) const;
  void SetStatus(const char16_t* key);
  // A step's readiness: when the printer is not ready, "Msg0029" and the
  // page enabled again.
  bool StepPrinterReady();
  // The libraries' two folder setters, log folder first; the first code
  // other than 0.
  template <class SetFolder>
  int SetScanFolders(SetFolder set_log, SetFolder set_work) const {
    constexpr int kMissing = 1;  // a missing entry point answers like a refusing library
    const ScanFolderBuffer logs(m_strLogFolder), work(m_strWorkFolder);
    const int rc = set_log ? static_cast<int>(set_log(logs.text, kScanFolderChars + 1)) : kMissing;
    if (rc != 0) return rc;
    return set_work ? static_cast<int>(set_work(work.text, kScanFolderChars + 1)) : kMissing;
  }
  std::string Method(const char* name) const { return std::string(m_Setup.page) + "::" + name; }

  Setup m_Setup;
  bool m_bPathsUsable = true;

 private:
  void OnPrintStartDone(std::int32_t result);
  void OnPatternPrintDone(std::int32_t result);
  void OnWriteDone(std::int32_t result);
  void StopDrying();
  void SelectRollText(const std::u16string& text);
  std::u16string SelectedRollText() const;
};

}  // namespace carepanel
