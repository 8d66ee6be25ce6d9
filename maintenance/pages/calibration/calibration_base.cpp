/*
 * Carries the work shared by the colour calibration pages: printing charts, measuring them,
 * sending correction values and keeping the bookkeeping of targets and correction files. A print
 * run is driven by messages: Print builds the target list and posts UM_CALIB_PRINT_NEXT, OnPrint
 * sends one chart, and the completion event marks it printed and posts the next round or the end.
 * Targets, folders and file names all follow m_nCurrentTarget, so moving that index redirects
 * every path asked for afterwards. LoadInfo fills the lists that measuring, SaveInfo and
 * WriteCorrectionValue work on.
 */
#include "maintenance/pages/calibration/calibration_base.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <system_error>
#include <thread>

#include <pugixml.hpp>

#include "common/module_path.h"
#include "maintenance/calibration/info/xml_accesser.h"
#include "maintenance/carepanel/media_info.h"
#include "maintenance/core/maintenance_utility.h"
#include "platform/text.h"
#include "platform/trace.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/window/messages.h"

namespace carepanel {

namespace ui = zel::ui;
namespace fs = std::filesystem;

namespace {

// Fifty attempts with 100 ms after each hold the calling thread for about five seconds, plus the
// time of the calls themselves.
constexpr int kAidAttempts = 50;
constexpr auto kAidRetryStep = std::chrono::milliseconds(100);

void PutI32(std::uint8_t* at, std::int32_t v) { std::memcpy(at, &v, 4); }

// Writes no terminator and relies on the caller having zeroed the record. At most kCalibPathChars
// - 1 characters are copied, so a zero always remains at the end.
void PutPath(std::uint8_t* at, const std::u16string& path) {
  const std::size_t n = std::min(path.size(), kCalibPathChars - 1);
  std::memcpy(at, path.data(), n * sizeof(char16_t));
}

// Reports failure as an empty string, since the error code is dropped here.
std::u16string DataPath(int id) {
  char16_t out[kZELPathChars] = {};
  if (ZELUtilGetAppDataPath(id, out) != 0) return {};
  return zel::U16Field(out, kZELPathChars);
}

std::u16string WithSlash(std::u16string path) {
  // An empty path stays empty instead of becoming the root folder. GetFolderPath relies on this
  // when it tests for a failed DataPath after adding the slash.
  if (!path.empty() && path.back() != u'/') path += u'/';
  return path;
}

// Numbers of the information file: leading blanks, a sign, digits.
std::int32_t ReadNumber(const char* text) {
  if (!text) return 0;
  // Text without leading digits gives 0. Where long has 64 bits, a value above the signed 32-bit
  // range is read whole and then narrowed, so 4294967295 becomes -1.
  return static_cast<std::int32_t>(std::strtol(text, nullptr, 10));
}

}  // namespace

// The error_code form makes a path that cannot be examined count as missing instead of throwing. A
// directory of that name does not count as a file either.
bool CalibFileExists(const std::u16string& path) {
  std::error_code ec;
  return !path.empty() && fs::is_regular_file(fs::path(zel::ToUtf8(path)), ec);
}

// The first failed test decides the answer, so an empty name is reported as Empty and never
// reaches the search for duplicates. Titles are compared without regard to case: "Matte" clashes
// with an existing "matte".
CalibNameCheck CheckCalibrationName(const std::u16string& name, const char16_t* extension,
                                    const std::vector<std::u16string>& existing_titles) {
  if (name.empty()) return CalibNameCheck::Empty;
  if (!IsFileNameText(name.c_str())) return CalibNameCheck::NotAFileName;
  // The file system counts the name's bytes.
  if (zel::ToUtf8(name + (extension ? extension : u"")).size() > NAME_MAX) return CalibNameCheck::NotAFileName;
  for (const std::u16string& title : existing_titles)
    if (zel::EqualsNoCase(title, name)) return CalibNameCheck::Existing;
  return CalibNameCheck::Good;
}

// These words are folder names on disk. TargetFileExists spells out the same two, so they have to
// change together.
const char16_t* CalibModeName(std::int32_t mode) { return mode == 2 ? u"Quality" : u"Standard"; }

// The mask keeps the low byte, so the code has two digits for negative numbers as well: 10 gives
// "0a" and -1 gives "ff", not eight digits. Folder names are built from this text, so another
// format would no longer find the files already stored.
std::u16string CalibMediaCode(std::int32_t media) {
  char hex[8];
  std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned>(media) & 0xFFu);
  return zel::ToUtf16(hex);
}

// Lays out a user class at offset 0 and, from offset 4, fixed-size entries of mode, media and
// path. Entries that are not used stay zero. With more values than kCalibInfoEntries it returns
// false before writing any of them, and the record is all zero.
bool BuildCalibrationInfoRecord(int user_level, const std::vector<const CorrectionValueInfo*>& values,
                                std::uint8_t (&record)[kCalibInfoRecordSize]) {
  std::memset(record, 0, sizeof record);
  if (values.size() > kCalibInfoEntries) return false;
  const std::int32_t user_class = (user_level == 2 || user_level == 92) ? 1 : (user_level == 3 || user_level == 93) ? 2 : 0;
  PutI32(record, user_class);
  for (std::size_t n = 0; n < values.size(); ++n) {
    std::uint8_t* entry = record + 4 + kCalibInfoEntrySize * n;
    PutI32(entry, values[n]->mode);
    PutI32(entry + 4, values[n]->media);
    PutPath(entry + 8, values[n]->path);
  }
  return true;
}

// The offsets are fixed: mode at 0, paper source at 4, correction path at 56, size at 1080 and
// 1084, image path at 1088. From 56 to 1080 there are 1024 bytes, room for 512 UTF-16 characters,
// so kCalibPathChars must not grow past 512. A null paper source or with_correction false leaves
// that part zero.
void BuildChartRecord(const PrintTargetInfo& target, const std::uint8_t* paper_source, bool with_correction,
                      std::uint8_t (&record)[kChartRecordSize]) {
  std::memset(record, 0, sizeof record);
  PutI32(record, target.mode);
  if (paper_source) std::memcpy(record + 4, paper_source, 52);
  if (with_correction) PutPath(record + 56, target.correction_file);
  PutI32(record + 1080, target.width);
  PutI32(record + 1084, target.height);
  PutPath(record + 1088, target.chart_image);
}

CCalibrationBase::CCalibrationBase(const PageArguments& a, ui::UINT template_id)
    : CMaintenanceOrderPage(a, template_id) {
  LoadDLL();
}

// Gives the right back first, so a page closed in the middle of a run does not keep the semaphore
// taken.
CCalibrationBase::~CCalibrationBase() {
  GiveCalibrationRightBack();
  FreeDLL();
}

// Tries all three libraries even when an earlier one fails, so the trace names each failure. One
// failed load is enough for kNoResult, but the constructor goes on regardless and the page is
// still built.
int CCalibrationBase::LoadDLL() {
  static constexpr const char* kMethod = "CCalibrationBase::LoadDLL";
  bool failed = false;
  int rc = m_MakeChart.Load();
  if (rc != 0) {
    ZEL_TRACE_MSG(kMethod, "CMakeColorChart::Load error : code = %d", rc);
    failed = true;
  }
  m_MeasurePatch.SetRegionCode(m_pBridge ? static_cast<std::uint32_t>(m_pBridge->m_iRegion) : 0);
  rc = m_MeasurePatch.Load();
  if (rc != 0) {
    ZEL_TRACE_MSG(kMethod, "CMeasurePatch::Load error : code = %d", rc);
    failed = true;
  }
  rc = m_CreateCalibration.Load();
  if (rc != 0) {
    ZEL_TRACE_MSG(kMethod, "CCreateCalibration::Load error : code = %d", rc);
    return kNoResult;
  }
  return failed ? kNoResult : 0;
}

// The steps free their libraries with themselves.
void CCalibrationBase::FreeDLL() {}

// Tries the semaphore without waiting and shows Msg0091 when it is taken or there is no window. A
// page that already holds the right gets true at once and takes no second count, which matters
// because GiveCalibrationRightBack releases only one.
bool CCalibrationBase::TakeCalibrationRight(const char* method, const char* refusal) {
  if (m_bRightHeld) return true;
  zel::NamedSemaphore* right = m_pWindow ? m_pWindow->m_ColorCalibrationRight.get() : nullptr;
  if (!right || right->Wait(0) != zel::WaitResult::Signaled) {
    ZEL_TRACE_MSG(method, "%s", refusal);
    ShowMessage(u"Msg0091");
    return false;
  }
  m_pWindow->m_bColorCalibrationRightHeld = 1;
  m_bRightHeld = 1;
  return true;
}

// The m_bRightHeld test makes a second call do nothing. Another Release would raise the
// semaphore's count for a right that this page no longer holds.
void CCalibrationBase::GiveCalibrationRightBack() {
  if (!m_bRightHeld) return;
  if (m_pWindow) {
    if (m_pWindow->m_ColorCalibrationRight) m_pWindow->m_ColorCalibrationRight->Release();
    m_pWindow->m_bColorCalibrationRightHeld = 0;
  }
  m_bRightHeld = 0;
}

// Does nothing while the page is hidden. Disabling greys the Back button at once, while enabling
// only starts timer 2 and marks the change as pending, so the button is not yet usable when this
// returns. If the window has its own lock, the button is left alone.
void CCalibrationBase::TellWindow(bool enable) {
  if (!m_pWindow || !ui::IsWindowVisible(m_hWnd)) return;
  m_pWindow->ScheduleRefresh(0, enable);
  if (m_pWindow->m_bOwnLock) return;
  if (enable) {
    m_pWindow->SetTimer(2, 1);
    m_pWindow->m_bBackReenablePending = 1;
  } else {
    m_pWindow->m_BackButton.EnableWindow(ui::FALSE);
    m_pWindow->m_bBackReenablePending = 0;
  }
}

void CCalibrationBase::SetStatusLine(int id, const std::u16string& text) {
  zel::uikit::SetTextIfChanged(ui::GetDlgItem(m_hWnd, id), text.c_str());
}

// A null or empty key clears the line without looking up a string.
void CCalibrationBase::SetStatusKey(int id, const char16_t* key) {
  SetStatusLine(id, key && *key ? String(key) : std::u16string());
}

// Puts the number in by text replacement and not through a printf call, so a string without "%d"
// is returned unchanged. Only the first marker is replaced.
std::u16string CCalibrationBase::DryingText(int minutes) const {
  std::u16string text = String(u"DuringDryFmt");
  const std::size_t at = text.find(u"%d");
  const std::u16string number = zel::ToUtf16(std::to_string(minutes));
  if (at != std::u16string::npos) text.replace(at, 2, number);
  return text;
}

// Finds the roll whose displayed name equals the selected combo text, copies its 52-byte record
// into m_PaperSource and shows its width and kind. When nothing is selected, the printer is not
// ready or no roll matches, it returns false, zeroes m_PaperSource and shows "-" for both.
// PrintChart and ApplySettings read m_PaperSource later, so this has to run before them.
bool CCalibrationBase::ShowPaperInfo(int combo, int width_id, int kind_id, int unit, const std::u16string& width_label,
                                     const std::u16string& kind_label) {
  const ui::HWND box = ui::GetDlgItem(m_hWnd, combo);
  const int selected = static_cast<int>(ui::SendMessageW(box, ui::CB_GETCURSEL, 0, 0));
  std::u16string chosen;
  if (selected >= 0) {
    const int length = static_cast<int>(ui::SendMessageW(box, ui::CB_GETLBTEXTLEN, static_cast<ui::WPARAM>(selected), 0));
    if (length > 0) {
      // CB_GETLBTEXTLEN does not count the terminator, but CB_GETLBTEXT writes it. The buffer is
      // therefore one character longer and is cut back afterwards; a trailing null left in the
      // string would make the comparison with the roll names fail.
      chosen.resize(static_cast<std::size_t>(length) + 1);
      ui::SendMessageW(box, ui::CB_GETLBTEXT, static_cast<ui::WPARAM>(selected), reinterpret_cast<ui::LPARAM>(chosen.data()));
      chosen.resize(static_cast<std::size_t>(length));
    }
  }
  const std::uint8_t* info = m_pBridge && IsPrinterReady() ? m_pBridge->GetPaperSourceInfo(m_nPrinterID) : nullptr;
  const std::uint8_t* roll = nullptr;
  if (info && !chosen.empty()) {
    for (int r = 0; r < 2 && !roll; ++r) {
      const std::uint8_t* rec = info + 52 * r;
      // Byte 0 tells the upper roll (0) from the lower one (1), and a record with another value is
      // skipped. Text is compared and not the index, so the order of the combo's entries does not
      // matter.
      const char16_t* key = rec[0] == 0 ? u"StrUpperRoll" : rec[0] == 1 ? u"StrLowerRoll" : nullptr;
      if (key && String(key) == chosen) roll = rec;
    }
  }
  if (!roll) {
    std::memset(m_PaperSource, 0, sizeof m_PaperSource);
    SetItemText(width_id, width_label + u"-");
    SetItemText(kind_id, kind_label + u"-");
    return false;
  }
  std::memcpy(m_PaperSource, roll, sizeof m_PaperSource);
  std::int32_t width = 0;
  std::memcpy(&width, m_PaperSource + 16, 4);
  char number[32];
  if (unit == 0) {
    // A width of 6100 shows as 610 here. In the other branch 6100 / 254 is 24.0157, which is
    // rounded to 24.016 and printed as 24.0.
    std::snprintf(number, sizeof number, "%.0f", width * 0.1);
  } else {
    // Tenths of a millimetre to inches, to the nearest thousandth.
    const double inches = std::round(width / 254.0 * 1000.0) / 1000.0;
    std::snprintf(number, sizeof number, "%.1f", inches);
  }
  SetItemText(width_id, width_label + zel::ToUtf16(number) + u" " + String(unit == 0 ? u"UnitMilli" : u"UnitInch"));
  // The byte is read as signed, so 0xFF is looked up as -1 and not as 255.
  const char16_t* name = m_pBridge->GetCommonStringById(static_cast<std::int8_t>(m_PaperSource[11]));
  SetItemText(kind_id, kind_label + (name && *name ? std::u16string(name) : std::u16string(u"-")));
  return true;
}

// Returns true only for kLockedByOther, so the caller can tell that case from the other failures.
// With the general message it also sets m_bQuietOnce, so that a failure in the next OnAIDEnable
// does not put up a second message.
bool CCalibrationBase::ShowChartFailure(int rc) {
  const char16_t* key = rc == -8016 ? u"Msg0074" : rc == -5514 ? u"Msg0051" : rc == kLockedByOther ? u"Msg0084" : u"Msg0079";
  if (std::u16string(key) == u"Msg0079") m_bQuietOnce = 1;
  ShowMessage(key);
  return rc == kLockedByOther;
}

// One picture, named after the printer number, goes into every listed control. If the data folder
// or the file is missing, the controls stay as they are.
void CCalibrationBase::LoadGuidePictures(std::initializer_list<int> ids, const char* method) {
  const std::u16string folder = DataPath(1);
  if (folder.empty()) return;
  const std::u16string arrow =
      WithSlash(folder) + zel::ToUtf16(std::to_string(m_nPrinterID)) + u"_" + zel::ToUtf16(kGuideBitmap);
  if (!CalibFileExists(arrow)) return;
  for (int id : ids) LoadPicture(id, arrow, method);
}

const char16_t* CCalibrationBase::InstrumentOfIndex(int index) {
  return index >= 0 && index < 4 ? kCalibInstruments[index] : nullptr;
}

// An unknown name gives 0, the same answer as for the first instrument, so the result cannot be
// used to test whether a name is known. The bound of 4, here and in InstrumentOfIndex, has to
// follow the length of kCalibInstruments.
int CCalibrationBase::IndexOfInstrument(const std::u16string& instrument) {
  for (int n = 0; n < 4; ++n)
    if (instrument == kCalibInstruments[n]) return n;
  return 0;
}

// Stores the chart kind, which later decides how the target list is built, which order PrintChart
// sends and whether a correction file goes with it. It must therefore run before Print. The end of
// the order is handled in OnCallBackEvent, which posts UM_CALIB_PREPRINT_END.
int CCalibrationBase::PrePrint(std::int32_t kind) {
  m_nChartKind = kind;
  const std::int32_t id = kind == kChartBase ? 1029 : kind == kChartCreation ? 1024 : 1026;
  PrepareOrder(id);
  return m_pBridge ? m_pBridge->CalibrationPreChartStart(m_nPrinterID, &m_OrderContext) : kNoResult;
}

// The list is built first, so a run that is refused there leaves the printer's AID permission
// untouched. The permission set to 0 here is set back to 1 by OnAIDEnable, which FinishChartPrint
// triggers. The first chart is started by a posted message, so a return of 0 means only that the
// run has begun.
int CCalibrationBase::Print() {
  int rc = SetPrintTargetList();
  if (rc != 0) {
    ZEL_TRACE_MSG("CCalibrationBase::Print", "SetPrintTargetList error : code = %d", rc);
    return rc;
  }
  rc = SetAIDPermissionBounded(0);
  if (rc == 0) PostMessage(UM_CALIB_PRINT_NEXT, 0, 0);
  return rc;
}

// Posts the message because OnAIDEnable may retry for several seconds and show a message. The
// caller can finish its own work first.
int CCalibrationBase::FinishChartPrint() {
  PostMessage(UM_CALIB_AID_ENABLE, 0, 0);
  return 0;
}

// Handles one target per message. The steps build on each other: SetPrintTarget moves
// m_nCurrentTarget, CreateChart stores the image path and size in that target, and PrintChart
// sends them. Only a failure ends the run from here; after success the completion event carries it
// on.
void CCalibrationBase::OnPrint() {
  static constexpr const char* kMethod = "CCalibrationBase::OnPrint";
  int rc = SetPrintTarget();
  if (rc != 0) {
    ZEL_TRACE_MSG(kMethod, "SetPrintTarget error : code = %d", rc);
  } else if ((rc = CreateChart()) != 0) {
    ZEL_TRACE_MSG(kMethod, "CreateChart error : code = %d", rc);
  } else if ((rc = PrintChart()) != 0) {
    ZEL_TRACE_MSG(kMethod, "PrintChart error : code = %d", rc);
  }
  if (rc != 0) PostMessage(UM_CALIB_PRINT_END, static_cast<ui::WPARAM>(rc), 0);
}

namespace {

// Unlike PutPath this writes the terminator itself. The capacity counts characters, not bytes, and
// must be at least 1, since 0 - 1 would wrap to a huge length.
void CopyField(char16_t* out, std::size_t capacity, const std::u16string& text) {
  const std::size_t n = std::min(text.size(), capacity - 1);
  std::memcpy(out, text.data(), n * sizeof(char16_t));
  out[n] = 0;
}

}  // namespace

// Has the library draw the chart as a TIFF file and then turns that file into the raw image that
// is sent to the printer. The size and image path are stored in the target last, after both steps
// have succeeded. Exceptions are turned into kNoResult and do not reach the message handler.
int CCalibrationBase::CreateChart() {
  static constexpr const char* kMethod = "CCalibrationBase::CreateChart";
  PrintTargetInfo* target = CurrentTarget();
  if (!target) return kNoResult;
  try {
    std::u16string resource, defaults, tiff_library, chart_tiff, raw;
    int rc = GetFolderPath(resource, eResourceFolder);
    if (rc != 0) {
      ZEL_TRACE_MSG(kMethod, "GetFolderPath error(eResourceFolder) : code = %d", rc);
      return rc;
    }
    rc = GetFolderPath(defaults, m_bGroupMode ? eDefaultTargetMeasureFolderAll : eDefaultTargetMeasureFolderEach);
    if (rc != 0) {
      ZEL_TRACE_MSG(kMethod, "GetFolderPath error(eDeaultTargetMeasureFolder) : code = %d", rc);
      return rc;
    }
    if ((rc = GetFileName(tiff_library, eTiffLibFile)) != 0) {
      ZEL_TRACE_MSG(kMethod, "GetFileName error(eTiffLibFile) : code = %d", rc);
      return rc;
    }
    if ((rc = GetFileName(chart_tiff, eTempChartImageFile)) != 0) {
      ZEL_TRACE_MSG(kMethod, "GetFileName error(eTempChartImageFile) : code = %d", rc);
      return rc;
    }
    if ((rc = GetFileName(raw, eTempRAWFile)) != 0) {
      ZEL_TRACE_MSG(kMethod, "GetFileName error(eTempRAWFile) : code = %d", rc);
      return rc;
    }
    // The structure holds several fields of 1024 characters, so it goes on the heap. make_unique
    // value-initialises it, and fields skipped below, such as the model when no saved printer is
    // found, keep their initial values.
    auto p = std::make_unique<zel::calib::ChartParameters>();
    p->chart_kind = static_cast<std::int16_t>(m_nChartKind);
    // StartMeasChart makes the same choice, 720 for mode 1 and 1440 otherwise. The two must stay
    // equal, or a chart would be measured at another resolution than it was drawn for.
    const std::int16_t resolution = target->mode == 1 ? 720 : 1440;
    p->resolution_x = p->resolution_y = resolution;
    p->media_id = static_cast<std::int16_t>(target->media);
    CopyField(p->resource_folder, 1024, resource);
    CopyField(p->default_target_folder, 1024, defaults);
    CopyField(p->tiff_library, 1024, tiff_library);
    CopyField(p->chart_tiff, 1024, chart_tiff);
    CopyField(p->instrument, 64, m_strInstrument);
    if (const std::uint8_t* rec = m_pBridge ? m_pBridge->FindSavedPrinter(m_nPrinterID) : nullptr) {
      // In the saved record the serial number starts at byte 4 and takes 16 characters of two
      // bytes, so it ends at 4 + 32 = 36, where the model begins.
      CopyField(p->model, 64, zel::U16Field(reinterpret_cast<const char16_t*>(rec + 36), 64));
      CopyField(p->serial, 33, zel::U16Field(reinterpret_cast<const char16_t*>(rec + 4), 16));
    }
    if (const char16_t* name = m_pBridge ? m_pBridge->GetCommonStringById(static_cast<std::int8_t>(m_nChosenMedia)) : nullptr)
      CopyField(p->medium_name, 32, name);
    p->target.media = target->media;
    p->target.mode = target->mode;
    p->target.printed = target->printed;
    p->target.shared = target->shared;
    p->target.adjust_media = target->adjust_media;
    p->target.base_media = target->base_media;
    rc = m_MakeChart.MakeChart(p.get());
    if (rc != 0) {
      ZEL_TRACE_MSG(kMethod, "MakeChart error : code = %d", rc);
      return rc;
    }
    std::int32_t width = 0, height = 0;
    rc = m_MakeChart.MakeRawFile(chart_tiff.c_str(), raw.c_str(), &width, &height);
    if (rc != 0) {
      ZEL_TRACE_MSG(kMethod, "MakeRawFile error : code = %d", rc);
      return rc;
    }
    target->width = width;
    target->height = height;
    target->chart_image = raw;
    return 0;
  } catch (...) {
    return kNoResult;
  }
}

// Sends the chart that CreateChart left in the current target. The correction file goes along only
// with a verification chart; for the other kinds that part of the record is zero. The order
// numbers 1025, 1027 and 1030 are the ones OnCallBackEvent treats as printed charts.
int CCalibrationBase::PrintChart() {
  const PrintTargetInfo* target = CurrentTarget();
  if (!target || !m_pBridge) return kNoResult;
  std::uint8_t record[kChartRecordSize];
  BuildChartRecord(*target, m_PaperSource, m_nChartKind == kChartVerification, record);
  switch (m_nChartKind) {
    case kChartBase:
      PrepareOrder(1030);
      return m_pBridge->CalibrationPrintBaseChart(m_nPrinterID, record, &m_OrderContext);
    case kChartCreation:
      PrepareOrder(1025);
      return m_pBridge->CalibrationPrintPreChart(m_nPrinterID, record, &m_OrderContext);
    case kChartVerification:
      PrepareOrder(1027);
      return m_pBridge->CalibrationPrintCheckChart(m_nPrinterID, record, &m_OrderContext);
    default:
      return 0;
  }
}

// Builds the path without checking that the file exists. The folder depends on the instrument and
// on the current target's media and mode, and GetFolderPath creates it if needed.
int CCalibrationBase::UserTargetFile(std::u16string& out, const std::u16string& title) {
  out.clear();
  std::u16string folder;
  const int rc = GetFolderPath(folder, eTargetMeasureFolder);
  if (rc != 0) return rc;
  out = folder + title + u".bin";
  return 0;
}

// m_nCurrentTarget is itself the loop counter, because StartMeasChart and the path functions find
// their target through it. On a non-zero code the index stays at the target that stopped the loop.
// After a full pass it equals the list size, and CurrentTarget gives null until the index is set
// again.
int CCalibrationBase::MeasureTargets(std::int32_t kind) {
  try {
    for (m_nCurrentTarget = 0; m_nCurrentTarget < m_lstPrintTarget.size(); ++m_nCurrentTarget) {
      const int rc = StartMeasChart(kind);
      if (rc != 0) return rc;
    }
    return 0;
  } catch (...) {
    return kNoResult;
  }
}

// Measures the current target and returns the library's code. The reference is the default file
// for all media in group mode; otherwise it is the user's own target file, or the default file for
// the single medium if there is none. Shared targets return 0 at once, as they are not printed
// either.
int CCalibrationBase::StartMeasChart(std::int32_t kind) {
  static constexpr const char* kMethod = "CCalibrationBase::StartMeasChart";
  PrintTargetInfo* target = CurrentTarget();
  if (!target) return kNoResult;
  if (target->shared) return 0;
  try {
    auto p = std::make_unique<zel::calib::MeasurementParameters>();
    p->owner = m_pWindow ? m_pWindow->m_hWnd : m_hWnd;
    p->x = 0;
    p->y = 0;
    p->width = 1024;
    p->height = 768;
    p->locale = 0x0409;  // the system default locale of this platform layer
    p->kind = static_cast<std::int16_t>(kind);
    const std::int16_t resolution = target->mode == 1 ? 720 : 1440;
    p->resolution_x = p->resolution_y = resolution;
    p->page = 1;
    p->media_id = static_cast<std::int16_t>(target->media);
    CopyField(p->instrument, 64, m_strInstrument);
    std::u16string path;
    int rc = GetFolderPath(path, eResourceFolder);
    if (rc != 0) {
      ZEL_TRACE_MSG(kMethod, "GetFolderPath error(eResourceFolder) : code = %d", rc);
      return rc;
    }
    CopyField(p->resource_folder, 1024, path);
    rc = GetFolderPath(path, m_bGroupMode ? eDefaultTargetMeasureFolderAll : eDefaultTargetMeasureFolderEach);
    if (rc != 0) {
      ZEL_TRACE_MSG(kMethod, "GetFolderPath error(eDeaultTargetMeasureFolder) : code = %d", rc);
      return rc;
    }
    CopyField(p->default_target_folder, 1024, path);
    // Each chart kind is measured into its own file, so measuring one kind does not overwrite the
    // result of another.
    const int measure_kind = kind == kChartBase ? eTempTargetFile : kind == kChartCreation ? eTempCorrectFile : eTempVerifyFile;
    rc = GetFileName(path, measure_kind);
    if (rc != 0) {
      ZEL_TRACE_MSG(kMethod, "GetFileName error(eTempMeasureFile) : code = %d", rc);
      return rc;
    }
    CopyField(p->measurement_file, 1024, path);
    if (m_bGroupMode) {
      rc = GetFileName(path, eDefaultTargetMeasureFileAll);
      if (rc != 0) {
        ZEL_TRACE_MSG(kMethod, "GetFileName error(eDeaultTargetMeasureFile_forALL) : code = %d", rc);
        return rc;
      }
    } else {
      // Only a base chart takes the title from the selected user target, and if several match, the
      // last one counts. The other kinds use the title already held in m_strUserTargetTitle.
      if (kind == kChartBase) {
        for (const UserTargetInfo& t : m_lstUserTargetInfo[m_strInstrument])
          if (t.selected && t.media == target->media) m_strUserTargetTitle = t.title;
      }
      path.clear();
      if (!m_strUserTargetTitle.empty()) {
        rc = UserTargetFile(path, m_strUserTargetTitle);
        if (rc != 0) {
          ZEL_TRACE_MSG(kMethod, "GetFolderPath error(eTargetMeasureFolder) : code = %d", rc);
          return rc;
        }
        if (!CalibFileExists(path)) {
          // For a base chart a missing user file means falling back to the default target. The
          // other kinds stop here, so the reference does not change unnoticed between the charts
          // of one calibration.
          if (kind != kChartBase) {
            ZEL_TRACE_MSG(kMethod, "No User Target File. error : code = %d", kCalibFileMissing);
            return kCalibFileMissing;
          }
          m_strUserTargetTitle.clear();
          path.clear();
        }
      }
      if (path.empty()) {
        rc = GetFileName(path, eDefaultTargetMeasureFileEach);
        if (rc != 0) {
          ZEL_TRACE_MSG(kMethod, "GetFileName error(eDeaultTargetMeasureFile_forEach) : code = %d", rc);
          return rc;
        }
      }
    }
    CopyField(p->target_file, 1024, path);
    CopyField(p->serial, 33, SerialNumber());
    // Brings the selection flags in line with the reference in use. Group mode works with the
    // default file, so the flags of the whole group are cleared; otherwise only the entry with the
    // title in use stays selected for the chosen medium. SaveInfo later writes these flags.
    if (kind != kChartBase) {
      std::vector<UserTargetInfo>& targets = m_lstUserTargetInfo[m_strInstrument];
      if (m_bGroupMode) {
        std::vector<std::int32_t> group;
        rc = m_pMediaInfo ? m_pMediaInfo->GetGroupeMedia(4, group, m_nChosenMedia) : kNoResult;
        if (rc != 0) {
          ZEL_TRACE_MSG(kMethod, "GetGroupeMedia error : code = %d", rc);
          return rc;
        }
        for (UserTargetInfo& t : targets)
          if (std::find(group.begin(), group.end(), t.media) != group.end()) t.selected = 0;
      } else {
        for (UserTargetInfo& t : targets)
          if (t.media == m_nChosenMedia) t.selected = zel::EqualsNoCase(t.title, m_strUserTargetTitle) ? 1 : 0;
      }
    }
    rc = m_MeasurePatch.MeasureColorPatch(p.get());
    // Codes 2 and -1 are left out of the trace but are still returned, so MeasureTargets stops on
    // them like on any other non-zero code.
    if (rc != 0 && rc != 2 && rc != -1) ZEL_TRACE_MSG(kMethod, "MeasureColorPatch error : code = %d", rc);
    return rc;
  } catch (...) {
    return kNoResult;
  }
}

int CCalibrationBase::SaveInfo() {
  static constexpr const char* kMethod = "CCalibrationBase::SaveInfo";
  try {
    zel::calib::XMLAccesser xml;
    for (const char16_t* instrument : kCalibInstruments) {
      const auto it = m_lstUserTargetInfo.find(instrument);
      if (it == m_lstUserTargetInfo.end()) continue;
      for (const UserTargetInfo& t : it->second) {
        xml.DelSelectedTarget({instrument, t.media, 0});
        xml.AddSelectedTarget({instrument, t.media, t.selected ? t.id : 0});
      }
    }
    // Collects the media of every value under its file title, whether marked or not. Two values
    // titled "A" for media 5 and 9 give one title with the list 5, 9, and this list goes into the
    // single entry written below.
    std::vector<std::pair<std::u16string, std::vector<std::int32_t>>> titles;
    for (const CorrectionValueInfo& v : m_lstCibFileInfo) {
      std::u16string title;
      GetFileTitleFromPath(title, v.path);
      auto found = std::find_if(titles.begin(), titles.end(), [&](const auto& e) { return e.first == title; });
      if (found == titles.end()) {
        titles.push_back({title, {}});
        found = titles.end() - 1;
      }
      if (std::find(found->second.begin(), found->second.end(), v.media) == found->second.end())
        found->second.push_back(v.media);
    }
    std::vector<std::u16string> written;
    int result = 0;
    const std::u16string serial = SerialNumber();
    for (const CorrectionValueInfo& v : m_lstCibFileInfo) {
      if (!v.marked || !v.valid) continue;
      std::u16string title;
      GetFileTitleFromPath(title, v.path);
      // Values that differ only in media or mode share a title, so the first marked and valid one
      // writes the entry and the rest are skipped.
      if (std::find(written.begin(), written.end(), title) != written.end()) continue;
      written.push_back(title);
      const auto found = std::find_if(titles.begin(), titles.end(), [&](const auto& e) { return e.first == title; });
      zel::calib::OutputfileInfo file;
      // Counted up before use: with 7 as the highest number from LoadInfo, the next entry gets 8.
      // A failed entry uses up its number, the loop goes on, and the first error code is the one
      // returned.
      file.number = ++m_nMaxOutputID;
      file.name = title;
      file.time = v.time;
      file.media = found->second;
      const int rc = xml.AddOutputfile(serial, file);
      if (rc != 0 && result == 0) result = rc;
    }
    if (result != 0) ZEL_TRACE_MSG(kMethod, "SaveInfo error : code = %d", result);
    return result;
  } catch (...) {
    ZEL_TRACE_MSG(kMethod, "SaveInfo error : code = %d", kNoResult);
    return kNoResult;
  }
}

std::u16string CCalibrationBase::SerialNumber() const {
  if (!m_pBridge) return {};
  const std::uint8_t* rec = m_pBridge->FindSavedPrinter(m_nPrinterID);
  return rec ? zel::U16Field(reinterpret_cast<const char16_t*>(rec + 4), 16) : std::u16string();
}

// Gives null for an empty list or an index past the end, so callers have to test it. The pointer
// leads into m_lstPrintTarget and must not be kept across SetPrintTargetList, which may rebuild
// the list.
PrintTargetInfo* CCalibrationBase::CurrentTarget() {
  return m_nCurrentTarget < m_lstPrintTarget.size() ? &m_lstPrintTarget[m_nCurrentTarget] : nullptr;
}

int CCalibrationBase::MakeDirectoryPathExists(const std::u16string& path) {
  std::error_code ec;
  const fs::path p(zel::ToUtf8(path));
  if (fs::is_directory(p, ec)) return 0;
  fs::create_directories(p, ec);
  // Looks at the disk again because create_directories also returns false when the folder already
  // exists, for example when another process made it in the meantime.
  return fs::is_directory(p, ec) ? 0 : -1;
}

// Paths follow the current target; without one, the chosen media and the Standard mode are used.
// Each result ends with a slash, so callers append a file name directly. The temporary, correction
// and target folders are created on demand, the program's own folders are not. On failure out
// stays empty.
int CCalibrationBase::GetFolderPath(std::u16string& out, int kind) {
  out.clear();
  const PrintTargetInfo* target = CurrentTarget();
  const std::u16string media = CalibMediaCode(target ? target->media : m_nChosenMedia);
  const std::u16string mode = CalibModeName(target ? target->mode : 1);
  std::u16string path;
  bool create = false;
  switch (kind) {
    case eResourceFolder:
    case eDefaultTargetMeasureFolderAll:
    case eDefaultTargetMeasureFolderEach: {
      char16_t folder[kZELPathChars] = {};
      const int rc = ZELUtilGetModulePath(ZELSide_Operator, 24, 1, folder);
      if (rc != 0) return rc;
      path = WithSlash(zel::U16Field(folder, kZELPathChars)) + u"ColorCalibration/";
      if (kind != eResourceFolder)
        path += m_strInstrument + (kind == eDefaultTargetMeasureFolderAll ? u"/All/" : u"/Each/") + media + u"/" +
                mode + u"/";
      break;
    }
    case eCalibrationTempFolder:
      path = WithSlash(DataPath(1));
      if (path.empty()) return kCalibFileMissing;
      path += SerialNumber() + u"/" + m_strInstrument + u"/" + media + u"/" + mode + u"/";
      create = true;
      break;
    case eCorrectionValueFolder:
      path = WithSlash(DataPath(27));
      if (path.empty()) return kCalibFileMissing;
      path += SerialNumber() + u"/" + media + u"/" + mode + u"/";
      create = true;
      break;
    // User targets are stored by instrument without a serial number, so printers share them.
    // Correction files above are stored by serial number and belong to one printer.
    case eTargetMeasureFolder:
      path = WithSlash(DataPath(27));
      if (path.empty()) return kCalibFileMissing;
      path += m_strInstrument + u"/" + media + u"/" + mode + u"/";
      create = true;
      break;
    default:
      return kNoResult;
  }
  if (create && MakeDirectoryPathExists(path) != 0) return -1;
  out = path;
  return 0;
}

// Looks the kind up in a table of folder and file name, while the TIFF library and the initial
// correction file are asked from the utility functions. The folder depends on the current target,
// so the same kind gives another path once m_nCurrentTarget moves. Asking for a temporary file
// also creates its folder. On failure out stays empty.
int CCalibrationBase::GetFileName(std::u16string& out, int kind) {
  out.clear();
  static const struct {
    int kind;
    int folder;
    const char16_t* name;
  } files[] = {{eTempChartImageFile, eCalibrationTempFolder, u"Chart.tif"},
               {eTempRAWFile, eCalibrationTempFolder, u"Chart.img"},
               {eTempCorrectFile, eCalibrationTempFolder, u"Correct.bin"},
               {eTempVerifyFile, eCalibrationTempFolder, u"Verify.bin"},
               {eTempTargetFile, eCalibrationTempFolder, u"Target.bin"},
               {eTempCorrectionBaseFile, eCalibrationTempFolder, u"CorrectionBase.clb"},
               {eDefaultTargetMeasureFileAll, eDefaultTargetMeasureFolderAll, u"Target.bin"},
               {eDefaultTargetMeasureFileEach, eDefaultTargetMeasureFolderEach, u"Target.bin"}};
  if (kind == eTiffLibFile) {
    // The TIFF library lies in the colour-base folder with the plug-ins.
    char16_t folder[kZELPathChars] = {};
    char16_t name[kZELPathChars] = {};
    int rc = ZELUtilGetModulePath(ZELSide_Operator, 24, 1, folder);
    if (rc == 0) rc = ZELUtilGetModulePath(ZELSide_Operator, 32, 0, name);
    if (rc == 0) out = zel::calib::JoinPath(zel::U16Field(folder, kZELPathChars), zel::U16Field(name, kZELPathChars));
    return rc;
  }
  if (kind == eInitialCorrectionFile) {
    const PrintTargetInfo* target = CurrentTarget();
    char16_t path[kZELPathChars] = {};
    const int rc = ZELUtilGetInitialCBFilePath(SerialNumber().c_str(), target ? target->media : m_nChosenMedia,
                                               target ? target->mode : 1, path);
    if (rc == 0) out = zel::U16Field(path, kZELPathChars);
    return rc;
  }
  for (const auto& f : files) {
    if (f.kind != kind) continue;
    std::u16string folder;
    const int rc = GetFolderPath(folder, f.folder);
    if (rc != 0) return rc;
    out = folder + f.name;
    return 0;
  }
  return kNoResult;
}

// Accepts both kinds of slash and drops only the last extension: "/a/b/Photo.v2.clb" gives
// "Photo.v2". A name without a dot is returned whole. SaveInfo groups the correction files by this
// title.
void CCalibrationBase::GetFileTitleFromPath(std::u16string& out, const std::u16string& path) {
  std::size_t start = path.find_last_of(u"/\\");
  start = start == std::u16string::npos ? 0 : start + 1;
  std::u16string name = path.substr(start);
  const std::size_t dot = name.rfind(u'.');
  if (dot != std::u16string::npos) name.resize(dot);
  out = name;
}

// A target counts as present only with its Standard file and, for media that can print in high
// quality, its Quality file too. GetFolderPath would not serve here, as it follows the current
// target and creates folders. The layout must match its eTargetMeasureFolder case.
bool CCalibrationBase::TargetFileExists(const UserTargetInfo& target, const std::u16string& instrument) {
  const std::u16string base = WithSlash(DataPath(27)) + instrument + u"/" + CalibMediaCode(target.media) + u"/";
  if (!CalibFileExists(base + u"Standard/" + target.title + u".bin")) return false;
  if (m_pMediaInfo && m_pMediaInfo->IsHighQualityPrint(target.media))
    return CalibFileExists(base + u"Quality/" + target.title + u".bin");
  return true;
}

// Takes over the paper and instrument that the target list and the paths are built from.
// ShowPaperInfo has to have found a roll first, because a zeroed record gives media 0.
void CCalibrationBase::ApplySettings() {
  m_nChosenMedia = static_cast<std::int8_t>(m_PaperSource[11]);
  m_strInstrument = m_strPendingInstrument;
}

// A verification run keeps the existing list and only clears the printed flags, so what the
// targets already hold, such as the correction file that PrintChart sends, is not lost. The other
// kinds build the list anew, for the chosen medium or for its whole group.
int CCalibrationBase::SetPrintTargetList() {
  if (m_nChartKind == kChartVerification) {
    for (PrintTargetInfo& t : m_lstPrintTarget) t.printed = 0;
    return 0;
  }
  m_lstPrintTarget.clear();
  // Adds one entry for a medium, or two when it can print in high quality. A group of three media
  // of which two can do so gives 1 + 2 + 2 = 5 entries.
  const auto add = [this](std::int32_t media, std::int32_t adjust, std::int32_t base, bool shared) {
    for (std::int32_t mode : {1, 2}) {
      if (mode == 2 && !(m_pMediaInfo && m_pMediaInfo->IsHighQualityPrint(media))) break;
      PrintTargetInfo t;
      t.media = media;
      t.mode = mode;
      t.adjust_media = adjust;
      t.base_media = base;
      t.shared = shared ? 1 : 0;
      m_lstPrintTarget.push_back(t);
    }
  };
  if (!m_bGroupMode) {
    add(m_nChosenMedia, m_nChosenMedia, m_nChosenMedia, false);
    return 0;
  }
  std::vector<std::int32_t> group;
  const int rc = m_pMediaInfo ? m_pMediaInfo->GetGroupeMedia(4, group, m_nChosenMedia) : kNoResult;
  if (rc != 0) {
    ZEL_TRACE_MSG("CCalibrationBase::SetPrintTargetList", "GetGroupeMedia error : code = %d", rc);
    return rc;
  }
  for (std::int32_t media : group) {
    // m_pMediaInfo cannot be null here, since a null pointer gave kNoResult above. A medium whose
    // first ID names another medium is added as shared and is then neither printed nor measured.
    const std::int32_t adjust = m_pMediaInfo->GetMediaID(media, 0);
    const std::int32_t base = m_pMediaInfo->GetMediaID(media, 1);
    add(media, adjust, base, adjust != media);
  }
  // The correction record and the verification results hold ten: a larger
  // run is refused before anything is printed.
  std::size_t unshared = 0;
  // Shared entries take no room: twelve entries of which three are shared count as nine and are
  // accepted.
  for (const PrintTargetInfo& t : m_lstPrintTarget) unshared += t.shared ? 0 : 1;
  if (unshared > kCalibInfoEntries) {
    ZEL_TRACE_MSG("CCalibrationBase::SetPrintTargetList", "Too many print targets : code = %d", kNoResult);
    m_lstPrintTarget.clear();
    return kNoResult;
  }
  return 0;
}

// Picks the first target that is neither printed nor shared and then looks on only until it finds
// another one. With the states printed, open, shared, open it picks index 1 and clears
// m_bLastTarget, because index 3 is still waiting. OnCallBackEvent uses that flag to choose
// between the next chart and the end. With nothing left, the index is unchanged and kNoResult is
// returned.
int CCalibrationBase::SetPrintTarget() {
  bool found = false;
  m_bLastTarget = 1;
  for (std::uint32_t n = 0; n < m_lstPrintTarget.size(); ++n) {
    const PrintTargetInfo& t = m_lstPrintTarget[n];
    if (t.printed || t.shared) continue;
    if (!found) {
      m_nCurrentTarget = n;
      found = true;
    } else {
      m_bLastTarget = 0;
      break;
    }
  }
  return found ? 0 : kNoResult;
}

// Repeats only while the answer is kClientBusy; any other code, good or bad, ends the loop and is
// returned. The calling thread sleeps between attempts, so no messages are handled on it
// meanwhile.
int CCalibrationBase::SetAIDPermissionBounded(std::uint8_t value) {
  int rc = kNoResult;
  for (int attempt = 0; attempt < kAidAttempts; ++attempt) {
    rc = m_pBridge ? m_pBridge->SetAIDPermission(m_nPrinterID, value) : kNoResult;
    if (rc != kClientBusy) break;
    std::this_thread::sleep_for(kAidRetryStep);
  }
  return rc;
}

void CCalibrationBase::OnAIDEnable() {
  const int rc = SetAIDPermissionBounded(1);
  if (rc != 0) {
    ZEL_TRACE_MSG("CCalibrationBase::OnAIDEnable", "SetAIDPermission error : code = %d", rc);
    if (!m_bQuietOnce) ShowMessage(u"Msg0029");
  }
  // Cleared after success as well, so the silence covers one call and a later failure is shown
  // again.
  m_bQuietOnce = 0;
}

// Sends all marked values in one record, and nothing at all if one of their files is missing. The
// code returned here is that of sending the order; its completion comes later as event 1028 and is
// passed on as UM_CALIB_WRITE_END.
int CCalibrationBase::WriteCorrectionValue() {
  static constexpr const char* kMethod = "CCalibrationBase::WriteCorrectionValue";
  std::vector<const CorrectionValueInfo*> marked;
  for (const CorrectionValueInfo& v : m_lstCibFileInfo) {
    if (!v.marked) continue;
    if (!CalibFileExists(v.path)) {
      ZEL_TRACE_MSG(kMethod, "No File : code = %d", kCalibFileMissing);
      return kCalibFileMissing;
    }
    // The pointers lead into m_lstCibFileInfo, which must not change until the record has been
    // built from them.
    marked.push_back(&v);
  }
  std::uint8_t record[kCalibInfoRecordSize];
  if (!BuildCalibrationInfoRecord(m_pUserLevel ? *m_pUserLevel : 0, marked, record)) {
    // The record has no room for more: nothing is sent.
    ZEL_TRACE_MSG(kMethod, "Too many correction values : code = %d", kNoResult);
    return kNoResult;
  }
  PrepareOrder(1028);
  const int rc = m_pBridge ? m_pBridge->CalibrationSetData(m_nPrinterID, record, &m_OrderContext) : kNoResult;
  if (rc != 0) ZEL_TRACE_MSG(kMethod, "CalibrationSetData error : code = %d", rc);
  return rc;
}

// Works on its arguments alone, so LoadInfo can take over the result once it is complete. Returns
// false only when the document does not load; one without a ColorCalibration node gives true and
// empty lists.
bool ReadCalibrationInfo(std::string_view xml, const std::u16string& serial, const std::u16string& calib_folder,
                         const std::function<bool(std::int32_t)>& high_quality, CalibrationInfoImage& out) {
  out = CalibrationInfoImage{};
  pugi::xml_document doc;
  if (!doc.load_buffer(xml.data(), xml.size())) return false;
  const pugi::xml_node cc = doc.child("Root").find_node(
      [](pugi::xml_node n) { return std::strcmp(n.name(), "ColorCalibration") == 0; });
  if (!cc) return true;
  for (const char16_t* instrument : kCalibInstruments) {
    const std::string id = zel::ToUtf8(instrument);
    // The subscript creates an entry for each instrument, so all of them have a list and a highest
    // number afterwards, empty and 0 when the document holds no files for them.
    std::vector<UserTargetInfo>& targets = out.targets[instrument];
    std::int32_t& highest = out.max_target[instrument];
    for (pugi::xml_node spec : cc.child("Target").children("Spectrometer")) {
      if (id != spec.attribute("id").value()) continue;
      for (pugi::xml_node f : spec.children("File")) {
        UserTargetInfo t;
        t.id = ReadNumber(f.attribute("id").value());
        t.media = ReadNumber(f.attribute("media").value());
        t.title = zel::ToUtf16(f.text().get());
        // A file is selected when an entry agrees in instrument, media and file number. The
        // numbers are compared as values, so "07" matches 7.
        for (pugi::xml_node sel : cc.child("SelectedTarget").children("File"))
          if (id == sel.attribute("id").value() && ReadNumber(sel.attribute("media").value()) == t.media &&
              ReadNumber(sel.text().get()) == t.id)
            t.selected = 1;
        highest = std::max(highest, t.id);
        targets.push_back(t);
      }
    }
  }
  const std::string serial_text = zel::ToUtf8(serial);
  for (pugi::xml_node printer : cc.child("Output").children("PrinterSerial")) {
    if (serial_text != printer.attribute("id").value()) continue;
    for (pugi::xml_node f : printer.children("File")) {
      const std::int32_t number = ReadNumber(f.attribute("id").value());
      // Done before the media list is read, so a file without any media still counts and SaveInfo
      // does not give its number out again.
      out.max_output = std::max(out.max_output, number);
      const std::u16string name = zel::ToUtf16(f.child("Name").text().get());
      // Written as the low 32 bits, read back with their sign.
      const std::int64_t time = ReadNumber(f.child("Time").text().get());
      const std::string media_text = f.child("Media").text().get();
      std::size_t pos = 0;
      // For "5,,9" the passes read "5", an empty item that is skipped, and "9". After the last
      // item pos is one past the text's length, which ends the loop.
      while (pos <= media_text.size()) {
        const std::size_t comma = std::min(media_text.find(',', pos), media_text.size());
        const std::string item = media_text.substr(pos, comma - pos);
        pos = comma + 1;
        if (item.empty()) continue;
        const std::int32_t media = ReadNumber(item.c_str());
        for (std::int32_t mode : {1, 2}) {
          // One stored file stands for a Standard value and, if the medium can print in high
          // quality, a Quality value as well. Without a high_quality function only the Standard
          // value is added.
          if (mode == 2 && !(high_quality && high_quality(media))) break;
          CorrectionValueInfo v;
          v.output_id = number;
          v.serial = serial;
          v.time = time;
          v.media = media;
          v.mode = mode;
          // Has to match the layout of the eCorrectionValueFolder case in GetFolderPath, or the
          // stored corrections would not be found.
          v.path = WithSlash(calib_folder) + serial + u"/" + CalibMediaCode(media) + u"/" + CalibModeName(mode) + u"/" +
                   name + u".clb";
          out.values.push_back(v);
        }
      }
    }
  }
  return true;
}

// Clears the lists first, so an early return leaves them empty and not filled with old entries. A
// missing file or a document that does not load is no error; only a missing data folder or an
// exception is. The highest output number read here is where SaveInfo goes on counting.
int CCalibrationBase::LoadInfo() {
  static constexpr const char* kMethod = "CCalibrationBase::LoadInfo";
  m_lstCibFileInfo.clear();
  m_lstUserTargetInfo.clear();
  m_nMaxTargetID.clear();
  m_nMaxOutputID = 0;
  const std::u16string calib_folder = DataPath(27);
  if (calib_folder.empty()) {
    ZEL_TRACE_MSG(kMethod, "ZELUtilGetAppDataPath error : code = %d", kCalibFileMissing);
    return kCalibFileMissing;
  }
  try {
    const std::u16string file = DataPath(7);
    std::ifstream in(fs::path(zel::ToUtf8(file)), std::ios::binary);
    if (file.empty() || !in) return 0;  // no bookkeeping yet
    const std::string xml{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    CalibrationInfoImage image;
    if (!ReadCalibrationInfo(xml, SerialNumber(), calib_folder,
                             [this](std::int32_t media) { return m_pMediaInfo && m_pMediaInfo->IsHighQualityPrint(media); },
                             image))
      return 0;  // a document that does not load holds no entries
    m_lstCibFileInfo = std::move(image.values);
    m_lstUserTargetInfo = std::move(image.targets);
    m_nMaxTargetID = std::move(image.max_target);
    m_nMaxOutputID = image.max_output;
    return 0;
  } catch (...) {
    ZEL_TRACE_MSG(kMethod, "LoadInfo error : code = %d", kNoResult);
    return kNoResult;
  }
}

// Turns a finished order into the next message: 1028 ends the writing of values, 1024, 1026 and
// 1029 end a pre-print, and 1025, 1027 and 1030 are printed charts. Messages are posted, so this
// handler returns before the next chart is created.
void CCalibrationBase::OnCallBackEvent(std::int32_t id) {
  if (id < 1024 || id > 1030) return;
  const int rc = m_OrderContext.nResult;
  if (id == 1028) {
    PostMessage(UM_CALIB_WRITE_END, static_cast<ui::WPARAM>(rc), 0);
  } else if (id == 1024 || id == 1026 || id == 1029) {
    PostMessage(UM_CALIB_PREPRINT_END, static_cast<ui::WPARAM>(rc), 0);
  } else {
    if (rc != 0) {
      ZEL_TRACE_MSG("CCalibrationBase::OnCallBackEvent", "error1 : code = %d", rc);
      PostMessage(UM_CALIB_PRINT_END, static_cast<ui::WPARAM>(rc), 0);
      return;
    }
    // Has to come before the next round is handled, because SetPrintTarget skips printed targets
    // and would otherwise choose the same chart again.
    if (PrintTargetInfo* t = CurrentTarget()) t->printed = 1;
    if (m_bLastTarget)
      PostMessage(UM_CALIB_PRINT_END, 0, 0);
    else
      PostMessage(UM_CALIB_PRINT_NEXT, 0, 0);
  }
}

// UM_CALIB_PREPRINT_END, UM_CALIB_PRINT_END and UM_CALIB_WRITE_END are not handled here and go on
// to the base class. A derived page that needs them has to catch them before it calls this method.
ui::LRESULT CCalibrationBase::WindowProc(ui::UINT msg, ui::WPARAM w, ui::LPARAM l) {
  if (msg == UM_ORDER_COMPLETE) {
    OnCallBackEvent(static_cast<std::int32_t>(w));
    return 0;
  }
  if (msg == UM_CALIB_AID_ENABLE) {
    OnAIDEnable();
    return 0;
  }
  if (msg == UM_CALIB_PRINT_NEXT) {
    OnPrint();
    return 0;
  }
  return CMaintenanceOrderPage::WindowProc(msg, w, l);
}

}  // namespace carepanel
