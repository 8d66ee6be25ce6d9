#pragma once
// What the colour calibration pages share: the calibration folders and
// files, the charts of one run (print targets), the correction values of
// the printer and their transfer to it (order 1028), and the completion of
// the calibration orders, posted on to the page as messages of its own.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <string_view>
#include <string>
#include <vector>

#include "maintenance/calibration/steps/create_calibration.h"
#include "maintenance/calibration/steps/make_color_chart.h"
#include "maintenance/calibration/steps/measure_patch.h"
#include "maintenance/pages/page_base.h"

namespace carepanel {

// Messages the base posts to its page (wParam: the result).
inline constexpr zel::ui::UINT UM_CALIB_PREPRINT_END = 0x8019;
inline constexpr zel::ui::UINT UM_CALIB_PRINT_END = 0x801A;
inline constexpr zel::ui::UINT UM_CALIB_WRITE_END = 0x801B;
inline constexpr zel::ui::UINT UM_CALIB_PRINT_NEXT = 0x0401;
inline constexpr zel::ui::UINT UM_CALIB_AID_ENABLE = 0x0402;

inline constexpr std::int32_t kCalibFileMissing = -1012;
inline constexpr std::int32_t kCalibCopyFailed = -1001;

// The record of tag 7149 has room for this many correction values.
inline constexpr std::size_t kCalibInfoEntries = 10;
inline constexpr std::size_t kCalibInfoRecordSize = 10324;
inline constexpr std::size_t kCalibInfoEntrySize = 1032;
inline constexpr std::size_t kChartRecordSize = 2112;
inline constexpr std::size_t kCalibPathChars = 512;

// Chart kinds of a run.
enum : std::int32_t { kChartBase = 2, kChartCreation = 3, kChartVerification = 4 };

// Instruments in the order of every loop over them.
inline constexpr const char16_t* kCalibInstruments[4] = {u"i1", u"i1(UV Cut)", u"i1iSis", u"i1Pro2"};
// What the instrument lists show for them.
inline constexpr const char16_t* kCalibInstrumentNames[4] = {u"i1Pro", u"i1Pro(UV-Cut)", u"i1iSis", u"i1Pro2"};

// One chart of a run.
struct PrintTargetInfo {
  std::int32_t media = 0;
  std::int32_t mode = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::uint8_t printed = 0;
  std::uint8_t shared = 0;  // uses the chart of its adjust-data medium
  std::int32_t adjust_media = 0;
  std::int32_t base_media = 0;
  std::u16string chart_image;
  std::u16string correction_file;
};

// One base file (standard value) of an instrument.
struct UserTargetInfo {
  std::int32_t id = 0;
  std::int32_t media = 0;
  std::u16string title;
  std::uint8_t selected = 0;
  std::uint8_t added = 0;  // new: to be added to the information file
};

// One correction file of the printer.
struct CorrectionValueInfo {
  std::int32_t output_id = 0;
  std::u16string serial;
  std::int64_t time = 0;
  std::int32_t media = 0;
  std::int32_t mode = 0;
  std::u16string path;
  std::uint8_t marked = 0;
  std::uint8_t valid = 1;
};

// Folder kinds of GetFolderPath.
enum : int {
  eResourceFolder = 1,
  eCalibrationTempFolder = 2,
  eCorrectionValueFolder = 3,
  eDefaultTargetMeasureFolderAll = 4,
  eDefaultTargetMeasureFolderEach = 5,
  eTargetMeasureFolder = 6,
};

// File kinds of GetFileName.
enum : int {
  eTempChartImageFile = 1,
  eTempRAWFile = 2,
  eTempCorrectFile = 3,
  eTempVerifyFile = 4,
  eTempTargetFile = 5,
  eTempCorrectionBaseFile = 6,
  eTiffLibFile = 7,
  eInitialCorrectionFile = 8,
  eDefaultTargetMeasureFileAll = 9,
  eDefaultTargetMeasureFileEach = 10,
};

// A regular file is at the path.
bool CalibFileExists(const std::u16string& path);
// "Standard" (mode 1) or "Quality" (mode 2).
const char16_t* CalibModeName(std::int32_t mode);
// The low byte of a media ID as two lowercase hexadecimal digits.
std::u16string CalibMediaCode(std::int32_t media);
// The record of tag 7149: the user class of the level, then one entry per
// value (mode, media, path). false when more values than the record holds.
bool BuildCalibrationInfoRecord(int user_level, const std::vector<const CorrectionValueInfo*>& values,
                                std::uint8_t (&record)[kCalibInfoRecordSize]);
// The record of tag 7148 for a target.
void BuildChartRecord(const PrintTargetInfo& target, const std::uint8_t* paper_source, bool with_correction,
                      std::uint8_t (&record)[kChartRecordSize]);

// The calibration information file's bookkeeping as the pages hold it.
struct CalibrationInfoImage {
  std::map<std::u16string, std::vector<UserTargetInfo>> targets;  // by instrument
  std::map<std::u16string, std::int32_t> max_target;
  std::vector<CorrectionValueInfo> values;  // of one printer, mode 2 where high_quality says so
  std::int32_t max_output = 0;
};
// Reads the ColorCalibration element of the information file's text; the
// correction files' paths are below calib_folder. false when the text is no
// XML document (out then holds nothing).
bool ReadCalibrationInfo(std::string_view xml, const std::u16string& serial, const std::u16string& calib_folder,
                         const std::function<bool(std::int32_t)>& high_quality, CalibrationInfoImage& out);

// What a name typed for a correction (".clb") or a standard value (".bin")
// may be: empty, not a file name (a character a file name cannot hold, or
// longer with its extension than the file system allows), the title of an
// existing file (compared without regard to case), or good.
enum class CalibNameCheck { Good, Empty, NotAFileName, Existing };
CalibNameCheck CheckCalibrationName(const std::u16string& name, const char16_t* extension,
                                    const std::vector<std::u16string>& existing_titles);

class CCalibrationBase : public CMaintenanceOrderPage {
 public:
  CCalibrationBase(const PageArguments& arguments, zel::ui::UINT template_id);
  ~CCalibrationBase() override;

  zel::ui::LRESULT WindowProc(zel::ui::UINT msg, zel::ui::WPARAM w, zel::ui::LPARAM l) override;

  // Orders the chart start of the kind; its end arrives as 0x8019.
  virtual int PrePrint(std::int32_t kind);
  // Builds the print target list, withdraws the AID permission and starts
  // printing the targets; the end of the run arrives as 0x801A.
  virtual int Print();
  // Gives the AID permission back (posted, 0x402).
  virtual int FinishChartPrint();
  virtual int WriteCorrectionValue();
  // Measures the current target's chart: 0, 2 or -1 (the operator stopped),
  // or the failure's code.
  virtual int StartMeasChart(std::int32_t kind);
  // Every print target's chart of that kind measured in turn; the first
  // result that is not 0 ends it.
  int MeasureTargets(std::int32_t kind);
  virtual int MakeDirectoryPathExists(const std::u16string& path);
  virtual int GetFileName(std::u16string& out, int kind);
  virtual int GetFolderPath(std::u16string& out, int kind);
  virtual int SaveInfo();
  virtual int LoadInfo();
  virtual void GetFileTitleFromPath(std::u16string& out, const std::u16string& path);
  virtual bool TargetFileExists(const UserTargetInfo& target, const std::u16string& instrument);
  virtual void ApplySettings();

  int LoadDLL();
  void FreeDLL();
  int CreateChart();
  int PrintChart();
  int SetPrintTargetList();
  int SetPrintTarget();
  // The right to calibrate (the window's semaphore), tried without
  // waiting; a refusal is traced with the text and shows "Msg0091".
  bool TakeCalibrationRight(const char* method, const char* refusal);
  void GiveCalibrationRightBack();
  // The user target file of the title for the current target.
  int UserTargetFile(std::u16string& out, const std::u16string& title);

  // What the wizard and the standard value page show alike.
  // The window greys or restores its own controls with the page's state.
  void TellWindow(bool enable);
  // The status line: the common string of the key (empty key: empty).
  void SetStatusKey(int id, const char16_t* key);
  void SetStatusLine(int id, const std::u16string& text);
  // "DuringDryFmt" with its one "%d" replaced by the minutes; the text is
  // never used as a format.
  std::u16string DryingText(int minutes) const;
  // Copies the roll chosen in the combo (by its name) into the paper
  // source record and shows the width and medium texts; false (record
  // cleared, both texts ending in "-") without information or choice.
  bool ShowPaperInfo(int combo, int width_id, int kind_id, int unit, const std::u16string& width_label,
                     const std::u16string& kind_label);
  // The message of a failed chart run; true when it was a printer locked
  // by another client (-5001).
  bool ShowChartFailure(int rc);
  // The printer's recoloured guide arrow for the pictures, when present.
  void LoadGuidePictures(std::initializer_list<int> ids, const char* method);
  // The instrument of an entry of the instrument list (0 to 3).
  static const char16_t* InstrumentOfIndex(int index);
  static int IndexOfInstrument(const std::u16string& instrument);
  // The printer's serial number from the bridge's printer table.
  std::u16string SerialNumber() const;
  // The AID permission order, repeated every 100 ms while the client is
  // busy, at most 50 times.
  int SetAIDPermissionBounded(std::uint8_t value);

  std::uint8_t m_bGroupMode = 0;
  std::int32_t m_nChartKind = 0;
  std::vector<PrintTargetInfo> m_lstPrintTarget;
  std::uint32_t m_nCurrentTarget = 0;
  std::uint8_t m_bLastTarget = 0;
  std::uint8_t m_bQuietOnce = 0;
  std::u16string m_strUserTargetTitle;
  std::vector<CorrectionValueInfo> m_lstCibFileInfo;
  std::int32_t m_nMaxOutputID = 0;
  std::map<std::u16string, std::vector<UserTargetInfo>> m_lstUserTargetInfo;
  std::map<std::u16string, std::int32_t> m_nMaxTargetID;
  std::int32_t m_nChosenMedia = -2;
  std::u16string m_strInstrument = u"i1";
  std::u16string m_strPendingInstrument = u"i1";
  std::uint8_t m_PaperSource[52] = {};
  int m_bRightHeld = 0;
  zel::calib::CMakeColorChart m_MakeChart;
  zel::calib::CMeasurePatch m_MeasurePatch;
  zel::calib::CCreateCalibration m_CreateCalibration;

 protected:
  virtual void OnCallBackEvent(std::int32_t maintenance_id);
  void OnAIDEnable();
  void OnPrint();
  PrintTargetInfo* CurrentTarget();
};

}  // namespace carepanel
