/*
 * Shows one printer's state, rolls, inks and counters in a dialog and starts maintenance from it.
 * OnInitDialog binds the controls, enters the window in the bridge's table and builds the picture
 * files; a timer then calls RefreshDiplayValue, which keeps caches so that unchanged values are
 * not written again. The branded class overrides the tank, ink and colour steps of that refresh.
 * Message boxes let messages run, so the window can be destroyed under one; m_pAlive tells the
 * code after the box. The exports at the end open the window modeless, owning itself, or modal,
 * owned by the export.
 */
#include "maintenance/carepanel/info/prn_info_dlg.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>

#include "common/maker_brand.h"
#include "common/module_path.h"
#include "common/registry_string.h"
#include "common/version_file.h"
#include "maintenance/carepanel/info/ink_images.h"
#include "maintenance/core/data_interface.h"
#include "maintenance/core/delayed_message.h"
#include "maintenance/core/maintenance_xml.h"
#include "maintenance/uikit/ex_message_box.h"
#include "platform/module_loader.h"
#include "platform/text.h"
#include "platform/trace.h"
#include "platform/ui/controls/common_controls.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/dialogs/message_box.h"
#include "platform/ui/dialogs/shell_open.h"
#include "platform/ui/gdi/gdi_objects.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/window.h"

namespace carepanel {

namespace ui = zel::ui;

namespace {

constexpr ui::UINT_PTR kRefreshTimer = 1;
// Set when a hidden window's maintenance start was refused. WM_TIMER does not test this number:
// its branch for m_nInfoVisible == 2 handles the tick.
constexpr ui::UINT_PTR kHiddenCloseTimer = 2;
constexpr ui::UINT_PTR kRaiseTimer = 3;
// The window shows the printer's values again every 5 s, or after the
// settings file's "InfoRefreshTime" in milliseconds (not in the shipped
// file: tests that wait on a refresh ask for less).
constexpr int kRefreshMs = 5000;

// Pairs a control with the key that PreApplyResources writes as its window text.
struct ControlKey {
  int id;
  const char16_t* key;
};
// Text controls of template 101 and their keys.
constexpr ControlKey kTexts[] = {
    {1601, u"StrPrinterName"},      {1600, u"EditPrinterName"},      {1603, u"StrPrinterStatus"},
    {1602, u"EditPrinterStatus"},   {1599, u"StrPictureMode"},       {1598, u"EditPictureMode"},
    {1617, u"StrVersion"},          {1613, u"StrURPaperType"},       {1608, u"StrURPaperClass"},
    {1615, u"StrURPaperWidth"},     {1610, u"StrURAmountPaper"},     {1612, u"EditURPaperType"},
    {1607, u"EditURPaperClass"},    {1614, u"EditURPaperWidth"},     {1609, u"EditURAmountPaper"},
    {1616, u"StrURPaperWidthUnit"}, {1611, u"StrURAmountPaperUnit"}, {1589, u"StrLRPaperType"},
    {1584, u"StrLRPaperClass"},     {1591, u"StrLRPaperWidth"},      {1586, u"StrLRAmountPaper"},
    {1588, u"EditLRPaperType"},     {1583, u"EditLRPaperClass"},     {1590, u"EditLRPaperWidth"},
    {1585, u"EditLRAmountPaper"},   {1592, u"StrLRPaperWidthUnit"},  {1587, u"StrLRAmountPaperUnit"},
    {1571, u"StrInk1"},             {1573, u"StrInk2"},              {1575, u"StrInk3"},
    {1577, u"StrInk4"},             {1579, u"StrInk5"},              {2256, u"StrInk6"},
    {1567, u"EditCutKuzu"},         {1594, u"EditMaintenance"},      {1581, u"Line1"},
};
constexpr int kTextCount = sizeof(kTexts) / sizeof(kTexts[0]);
// Group boxes and buttons (the close button's key depends on the caller).
constexpr ControlKey kButtons[] = {
    {1596, u"GroupPaperInfo"}, {1606, u"GroupUpperRoll"},   {1582, u"GroupLowerRoll"}, {1580, u"GroupInk"},
    {1568, u"GroupCutKuzu"},   {1595, u"GroupMaintenance"}, {1566, u"BtnRateOfUse"},   {1593, u"BtnMaintenance"},
    {1569, u"BtnHelp"},
};
// Same order as kInkPictureIds, since one index walks both.
constexpr const char16_t* kPictureKeys[6] = {u"PicInk1", u"PicInk2", u"PicInk3", u"PicInk4", u"PicInk5", u"PicInk6"};

// The per-printer file names, in the order of ImageFile.
constexpr const char16_t* kImageNames[] = {
    u"InkCartridge.bmp",         u"InkCartridge_Yellow.bmp",       u"InkCartridge_Cyan.bmp",
    u"InkCartridge_Magenta.bmp", u"InkCartridge_LightCyan.bmp",    u"InkCartridge_LightMagenta.bmp",
    u"InkCartridge_Black.bmp",   u"InkNo.bmp",                     u"UpdateInkCartridge.bmp",
    u"InkCartridgeWork.bmp",
};
// The cartridge file of each colour-slot kind.
constexpr int kKindFiles[6] = {
    CPrnInfoDlg::kCartridgeBlack,     CPrnInfoDlg::kCartridgeCyan,    CPrnInfoDlg::kCartridgeLightMagenta,
    CPrnInfoDlg::kCartridgeLightCyan, CPrnInfoDlg::kCartridgeMagenta, CPrnInfoDlg::kCartridgeYellow,
};
// Bar colours of the kinds (red, green, blue).
constexpr std::uint8_t kInkRgb[6][3] = {
    {0, 0, 0}, {0, 150, 255}, {255, 128, 255}, {128, 255, 255}, {255, 0, 255}, {255, 255, 0},
};

// A colour code of each kind, for pictures without a record.
constexpr int kColourOfKind[6] = {3, 0, 6, 5, 1, 2};

// The value texts of each roll: type, class, width, remaining.
constexpr int kRollValues[2][4] = {
    {kIdUpperType, kIdUpperClass, kIdUpperWidth, kIdUpperAmount},
    {kIdLowerType, kIdLowerClass, kIdLowerWidth, kIdLowerAmount},
};

// Copies the bytes because the records are plain byte buffers, where a field need not be aligned
// for an int. The value is taken in the machine's byte order.
std::int32_t Int32At(const std::uint8_t* p) {
  std::int32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// Rounds half away from 0.
double RoundHalfAway(double v) { return v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5); }

std::u16string Percent(int value) {
  char text[32];
  std::snprintf(text, sizeof text, "%d%%", value);
  return zel::ToUtf16(text);
}

// CarePanel's process-wide bridge for the message box's title.
class BridgeStrings : public zel::uikit::CommonStringSource {
 public:
  // An empty text counts as not found and gives FALSE, as does a call while no bridge is set.
  ui::BOOL GetCommonString(const std::u16string& key, std::u16string* out) override {
    CDataInterface* bridge = bridge_.load();
    if (!bridge || !out) return ui::FALSE;
    *out = bridge->GetCommonString(key.c_str());
    return out->empty() ? ui::FALSE : ui::TRUE;
  }
  void Set(CDataInterface* bridge) { bridge_.store(bridge); }

 private:
  std::atomic<CDataInterface*> bridge_{nullptr};
};

// The string source is static because its address is registered for the whole process. A later
// window only swaps the bridge inside it, so the bridge of the window constructed last serves them
// all.
void SetProcessBridge(CDataInterface* bridge) {
  static BridgeStrings strings;
  strings.Set(bridge);
  zel::uikit::RegisterClientBridge(&strings);
}

}  // namespace

// Maps a printer's colour code to the kind number that indexes kKindFiles, kInkRgb and the picture
// controls. kColourOfKind goes the other way: kind 2 has code 6, and code 6 gives 2 again. Codes
// without a case give 0, so the result can index those tables unchecked.
int InkSlotOfColour(int colour_code) {
  switch (colour_code) {
    case 0: return 1;  // cyan
    case 1: return 4;  // magenta
    case 2: return 5;  // yellow
    case 5: return 3;  // light cyan
    case 6: return 2;  // light magenta
    default: return 0;  // black (3, 4 and unknown codes)
  }
}

// The width comes in tenths of a millimetre. In unit 0 a width of 6096 is 609.6 and shows as
// "610"; otherwise 6096 * 1000 / 254 is 24000 thousandths of an inch and shows as "24.0".
std::u16string RollWidthText(std::int32_t width, int unit) {
  char text[32];
  if (unit == 0) {
    std::snprintf(text, sizeof text, "%.0f", width * 0.1);
  } else {
    const double n = RoundHalfAway(width * 1000.0 / 254.0);
    std::snprintf(text, sizeof text, "%.1f", n / 1000.0);
  }
  return zel::ToUtf16(text);
}

// The length comes in tenths of a millimetre too, and a started metre or foot is cut off, not
// rounded. 505000 gives 50 metres; for feet it becomes 1656824 ten-thousandths and then 165.
int RollLengthValue(std::int32_t remaining, int unit) {
  if (unit == 0) return static_cast<int>(remaining * 0.0001);
  return static_cast<int>(RoundHalfAway(remaining * 3.280839895013123) * 0.0001);
}

bool BrandedEdition() { return ZELUtilIsMakerBrand(); }

// ---- the window ----

CPrnInfoDlg::CPrnInfoDlg(CPrnInfoDlg** slot, ui::CWnd* parent, int* user_level, CDataInterface* bridge,
                         int request_kind, std::int32_t printer, int level, int select_visible, int info_visible,
                         int maintenance_visible)
    : CNvfDialog(zel::uikit::ApplyAll, kPrinterInfoTemplate, nullptr),
      m_ppSlot(slot),
      m_pParent(parent),
      m_pUserLevel(user_level),
      m_pBridge(bridge),
      m_nRequestKind(request_kind),
      m_nPrinterID(printer),
      m_nLevel(level),
      m_nSelectVisible(select_visible),
      m_nInfoVisible(info_visible),
      m_nMaintenanceVisible(maintenance_visible) {
  ZEL_TRACE_IN("CPrnInfoDlg::CPrnInfoDlg");
  // Done in the constructor, so a message box shown while the window is being created already has
  // a source for its strings.
  SetProcessBridge(bridge);
}

// Clears the shared flag first, so that a MessageBox call still on the stack sees that the object
// is gone, then deletes this printer's picture files. Paths are empty when OnInitDialog did not
// get as far as naming them. The error_code form of remove reports a missing or locked file
// without throwing out of the destructor.
CPrnInfoDlg::~CPrnInfoDlg() {
  *m_pAlive = false;
  for (const std::u16string& path : m_strImagePaths) {
    if (path.empty()) continue;
    std::error_code ec;
    std::filesystem::remove(zel::ToUtf8(path), ec);
  }
}

// With a parent the window is modeless and owns itself. Without one DoModalPrinterInfoDlg holds it
// in a unique_ptr, and deleting it here would free it twice.
void CPrnInfoDlg::PostNcDestroy() {
  if (m_pParent) delete this;
}

// Returns 0 only when the window was destroyed while the box was up; a caller that goes on to use
// members must return at once then. The local copy of m_pAlive outlives the object and makes that
// test possible. An answer of 0 with the window still there becomes IDOK, which keeps 0
// unambiguous. Without a bridge the key itself is shown.
int CPrnInfoDlg::MessageBox(const char16_t* key) {
  const std::u16string text = m_pBridge ? m_pBridge->GetCommonString(key) : std::u16string(key);
  const std::shared_ptr<bool> alive = m_pAlive;
  ++m_nBoxesOpen;
  int answer = 0;
  {
    zel::uikit::CExMessageBox box(this);
    answer = box.Show(text, ui::MB_OK);
  }
  if (!*alive) return 0;
  // The counter is a member, so it is touched only after the test above.
  --m_nBoxesOpen;
  return answer == 0 ? ui::IDOK : answer;
}

void CPrnInfoDlg::SetText(int id, const std::u16string& text) {
  if (ui::CWnd* c = GetDlgItem(id)) zel::uikit::SetTextIfChanged(c->m_hWnd, text.c_str());
}

// Gives 0 when the state cannot be asked. The window takes 0, 1 and 2 as off-line, so a missing
// bridge or function looks like an off-line printer.
std::int32_t CPrnInfoDlg::PrinterState() const {
  if (!m_pBridge || !m_pBridge->m_pfnZEL_ClientGetPrinterState) return 0;
  return m_pBridge->m_pfnZEL_ClientGetPrinterState(static_cast<std::uint32_t>(m_nPrinterID));
}

// An unknown kind falls back to 0, black, so the table is not read past its six entries.
const std::u16string& CPrnInfoDlg::KindImagePath(int kind) const {
  return m_strImagePaths[kKindFiles[kind >= 0 && kind < 6 ? kind : 0]];
}

// Adds a separator only when the folder lacks one; an empty folder leaves the bare name.
std::u16string CPrnInfoDlg::ImageFolderFile(const char16_t* name) const {
  std::u16string folder = m_strImageFolder;
  if (!folder.empty() && folder.back() != u'/' && folder.back() != u'\\') folder += u'/';
  return folder + name;
}

// Gives the dialog and its controls their keys as window texts. Controls that the template does
// not have are passed over.
void CPrnInfoDlg::PreApplyResources() {
  SetWindowText(u"DialogPrinterInfomation");
  for (const ControlKey& t : kTexts)
    if (ui::CWnd* c = GetDlgItem(t.id)) zel::uikit::SetTextIfChanged(c->m_hWnd, t.key);
  for (const ControlKey& b : kButtons) {
    ui::CWnd* c = GetDlgItem(b.id);
    if (!c) continue;
    c->SetWindowText(b.key);
    // The toolkit's group boxes give up their IDs once subclassed: named first.
    if (b.id == kIdMaintenance || b.id == kIdRateClear || b.id == kIdHelp ||
        ui::CWnd::FromHandlePermanent(c->m_hWnd))
      continue;
    // Group boxes get an object made here and kept in m_OwnedButtons; the three push buttons are
    // skipped because OnInitDialog binds them to members. When memory runs out the box stays a
    // plain control.
    auto* group = new (std::nothrow) zel::uikit::CNvfButton;
    if (!group) continue;
    group->SubclassWindow(c->m_hWnd);
    m_OwnedButtons.emplace_back(group);
  }
  for (int i = 0; i < 6; ++i)
    if (ui::CWnd* c = GetDlgItem(kInkPictureIds[i])) c->SetWindowText(kPictureKeys[i]);
  // A caller that passed 2 for m_nSelectVisible gets a Close button, others a Back button.
  if (ui::CWnd* c = GetDlgItem(kIdClose)) c->SetWindowText(m_nSelectVisible == 2 ? u"BtnClose" : u"BtnBack");
}

// The order matters: controls are bound before texts are set, and BuildBaseImages runs before the
// first refresh, because RefreshInkStatus draws on the files it makes.
ui::BOOL CPrnInfoDlg::OnInitDialog() {
  ZEL_TRACE_IN("CPrnInfoDlg::OnInitDialog");
  // Held through the slow part and dropped before the window is raised; the early return below
  // drops it too.
  auto busy = std::make_unique<CWaitMessage>(m_nPrinterID, m_pBridge, 100);
  // The toolkit's controls take their texts, fonts and colours from the skin.
  for (const ControlKey& t : kTexts) {
    ui::CWnd* c = GetDlgItem(t.id);
    // A control that already has a window object must not be subclassed a second time.
    if (!c || ui::CWnd::FromHandlePermanent(c->m_hWnd)) continue;
    auto* text = new (std::nothrow) zel::uikit::CExNvfText;
    if (!text) continue;
    text->SubclassWindow(c->m_hWnd);
    m_OwnedTexts.emplace_back(text);
  }
  for (const ControlKey& b : kButtons) {
    ui::CWnd* c = GetDlgItem(b.id);
    if (!c || ui::CWnd::FromHandlePermanent(c->m_hWnd)) continue;
    if (b.id == kIdMaintenance) m_MaintenanceButton.SubclassWindow(c->m_hWnd);
    if (b.id == kIdRateClear) m_RateClearButton.SubclassWindow(c->m_hWnd);
    if (b.id == kIdHelp) m_HelpButton.SubclassWindow(c->m_hWnd);
  }
  if (ui::CWnd* c = GetDlgItem(kIdClose)) m_CloseButton.SubclassWindow(c->m_hWnd);
  for (int i = 0; i < 6; ++i)
    if (ui::CWnd* c = GetDlgItem(kInkPictureIds[i])) m_InkPictures[i].SubclassWindow(c->m_hWnd);
  CNvfDialog::OnInitDialog();

  if (m_pBridge) {
    // The table is shared through the bridge, so a free slot is sought and taken under one lock.
    // When none is free, m_nTableIndex stays at kBridgeSlots and the window works without an
    // entry.
    std::lock_guard lock(m_pBridge->m_PrinterWindowsLock);
    m_nTableIndex = kBridgeSlots;
    for (int i = 0; i < kBridgeSlots; ++i) {
      if (m_pBridge->m_PrinterWindows[i].hWindow) continue;
      m_pBridge->m_PrinterWindows[i] = SPrinterWindow{m_nPrinterID, m_hWnd};
      m_nTableIndex = i;
      break;
    }
  }

  // The version line.
  SetText(kIdVersion, u"");
  char16_t version_file[kZELPathChars] = {};
  // A failure at any of these steps leaves the version line blank. Major 1, minor 2 and revision 3
  // print as " :  1.02.3" after the label.
  if (ZELUtilGetModulePath(ZELSide_Operator, 100, 1, version_file) == 0) {
    CZELVersionFile file;
    SZELSystemVersionInfo whole{};
    if (file.Open(version_file) == 0 && file.GetWholeSystemVersion(whole) == 0) {
      const std::u16string label = m_pBridge ? m_pBridge->GetCommonString(u"StrSystemVersion") : u"";
      char numbers[32];
      std::snprintf(numbers, sizeof numbers, " :  %d.%02d.%d", whole.nMajor, whole.nMinor, whole.nRevision);
      SetText(kIdVersion, label + zel::ToUtf16(numbers));
    }
  }

  // The bridge's unit is copied once; the unit labels below and the roll values in RefreshRoll
  // read this copy.
  m_nUnit = m_pBridge ? m_pBridge->m_iUnit : 0;
  for (int id : {kIdPrinterName, kIdUpperType, kIdUpperClass, kIdUpperWidth, kIdUpperAmount, kIdLowerType,
                 kIdLowerClass, kIdLowerWidth, kIdLowerAmount})
    SetText(id, u"");
  SetText(kIdCutKuzu, Percent(0));
  SetText(kIdMaintenanceTank, Percent(0));
  if (m_pBridge) {
    const std::u16string length = m_pBridge->GetCommonString(m_nUnit == 1 ? u"UnitFeet" : u"UnitMetre");
    const std::u16string width = m_pBridge->GetCommonString(m_nUnit == 1 ? u"UnitInch" : u"UnitMilli");
    SetText(kIdUpperWidthUnit, width);
    SetText(kIdLowerWidthUnit, width);
    SetText(kIdUpperAmountUnit, length);
    SetText(kIdLowerAmountUnit, length);
  }

  char16_t images[kZELPathChars] = {};
  char16_t temporary[kZELPathChars] = {};
  if (ZELUtilGetModulePath(ZELSide_Operator, 14, 1, images) != 0 || ZELUtilGetAppDataPath(1, temporary) != 0) {
    ZEL_TRACE_MSG("CPrnInfoDlg::OnInitDialog", "ZELModuleID_MaintenanceAppImage get Fail");
    return ui::FALSE;
  }
  m_strImageFolder = zel::U16Field(images, kZELPathChars);
  m_strTemporaryFolder = zel::U16Field(temporary, kZELPathChars);
  std::u16string folder = m_strTemporaryFolder;
  if (!folder.empty() && folder.back() != u'/' && folder.back() != u'\\') folder += u'/';
  // The printer number leads the file name, so windows of different printers do not overwrite each
  // other's pictures: printer 12 gets "12_InkCartridge.bmp".
  for (int i = 0; i < kImageFileCount; ++i)
    m_strImagePaths[i] = folder + zel::ToUtf16(std::to_string(m_nPrinterID)) + u"_" + kImageNames[i];
  BuildBaseImages();

  // Kept before the first refresh, which builds every title from this text; taken later, it would
  // already contain the printer's name.
  m_strSavedTitle = GetWindowText();
  RefreshDiplayValue();
  if (m_nMaintenanceVisible == 0) ShowMaintenanceDlg();
  SetTimer(kRefreshTimer, static_cast<ui::UINT>(m_pBridge ? ReadXmlTimeValue(m_pBridge->m_szSettingsFile,
                                                                            u"InfoRefreshTime", kRefreshMs)
                                                           : kRefreshMs));
  busy.reset();
  // Raises the window from a timer tick, that is, once this function has returned and messages run
  // again.
  SetTimer(kRaiseTimer, 1);
  return ui::TRUE;
}

// Puts the cartridge and the "no cartridge" picture on the dialog's background colour. Where the
// mask is white, And keeps the picture and the recoloured mask is black, so Or yields the picture.
// Where the mask is black, And yields black and Or puts in the button face colour.
void CPrnInfoDlg::BuildBaseImages() {
  const std::u16string cartridge = ImageFolderFile(u"InkCartridge.bmp");
  const std::u16string mask = ImageFolderFile(u"INk_Mask.bmp");
  const std::u16string update = m_strImagePaths[kUpdateCartridge];
  const std::u16string work = m_strImagePaths[kCartridgeWork];
  CombineBitmapFiles(BitmapStep::And, cartridge, mask, update);
  FillBitmapFile(mask, ui::GetSysColor(ui::COLOR_BTNFACE), work);
  CombineBitmapFiles(BitmapStep::Or, update, work, m_strImagePaths[kCartridge]);
  // The update file is free again and is reused; the work file must still hold the coloured
  // background, which both pictures share.
  CombineBitmapFiles(BitmapStep::And, ImageFolderFile(u"InkNo.bmp"), mask, update);
  CombineBitmapFiles(BitmapStep::Or, update, work, m_strImagePaths[kNoCartridge]);
}

// Makes the next on-line refresh write the values again after dashes replaced them on the screen.
// The ink caches are left out because RefreshInkStatus records the off-line state in them itself.
void CPrnInfoDlg::ResetCaches() {
  m_nQualityCache = 0xFF;
  for (RollCache& r : m_Rolls) r = RollCache{};
  m_nCutKuzuCache = 0xFF;
  m_strTankCache.clear();
}

// Runs once at the start, on each refresh tick and after maintenance. It goes from title and name
// to state, rolls, operation record and maintenance button. Each box in between may end with the
// window gone, which is why a result of 0 leaves the function at once.
void CPrnInfoDlg::RefreshDiplayValue() {
  ZEL_TRACE_IN("CPrnInfoDlg::RefreshDiplayValue");
  // The level behind the pointer can change while the window is open, so it is read at each
  // refresh; m_nLevel serves when there is no pointer.
  const int user_level = m_pUserLevel ? *m_pUserLevel : m_nLevel;
  std::u16string title = m_strSavedTitle + u"  [P0010]";
  if (user_level == 3 || user_level == 93) title += u"  [SS]";
  if (user_level == 2 || user_level == 92) title += u"  [AD]";
  if (m_pBridge) m_pBridge->GetSavedPrinters();
  // Without the printer in the table nothing of it can be read: its absence
  // is the one thing told.
  bool found = false;
  // In the saved record the printer's id takes 16 UTF-16 units from byte 4, so it ends at byte 36,
  // where the name of up to 64 units begins.
  if (const std::uint8_t* rec = m_pBridge ? m_pBridge->FindSavedPrinter(m_nPrinterID) : nullptr) {
    const std::u16string name = zel::U16Field(reinterpret_cast<const char16_t*>(rec + 36), 64);
    const std::u16string id = zel::U16Field(reinterpret_cast<const char16_t*>(rec + 4), 16);
    title += u" " + name + u"  (" + id + u")";
    if (name != m_strNameCache) {
      SetText(kIdPrinterName, name);
      m_strNameCache = name;
    }
    // The printer is back, so a later absence may be told again.
    m_bMissingTold = false;
    found = true;
  } else {
    ZEL_TRACE_MSG("CPrnInfoDlg::RefreshDiplayValue", "GetPrinterInfo Fail");
    // Told once per absence, and never over another box of this window:
    // the 5 s refresh runs while a box is up.
    if (!m_bMissingTold && m_nBoxesOpen == 0) {
      m_bMissingTold = true;
      if (MessageBox(u"Msg0029") == 0) return;
    }
  }
  if (title != m_strTitleCache) {
    SetWindowText(title);
    m_strTitleCache = title;
  }

  const std::int32_t state = PrinterState();
  if (state != m_nStateCache && m_pBridge) {
    SetText(kIdPrinterStatus, m_pBridge->GetPrinterStateText(state));
    m_nStateCache = state;
  }
  const bool online = state != 0 && state != 1 && state != 2;
  // The dashes are written on the first off-line refresh only; m_nBlankShown is 1 from then until
  // the printer is on-line again.
  if (!online && m_nBlankShown != 1) {
    SetText(kIdPictureMode, u"-");
    for (const auto& roll : kRollValues)
      for (int id : roll) SetText(id, u"-");
  }
  if (online && m_pBridge) {
    const std::uint8_t* quality = m_pBridge->GetClientInfo(m_nPrinterID, 1012);
    // 0xFF stands for a missing record. ResetCaches sets the same value, so right after a reset a
    // missing record leaves the text alone.
    const std::uint8_t mode = quality ? quality[0] : 0xFF;
    if (mode != m_nQualityCache) {
      SetText(kIdPictureMode, m_pBridge->GetQualityText(static_cast<std::int8_t>(mode)));
      m_nQualityCache = mode;
    }
    const std::uint8_t* rolls = m_pBridge->GetPaperSourceInfo(m_nPrinterID);
    if (!rolls) {
      ZEL_TRACE_MSG("CPrnInfoDlg::RefreshDiplayValue", "GetPaperSourceInfo Fail");
      // With found false the absence was already dealt with above, so this box stays away. The box
      // count keeps timer ticks from piling up boxes.
      if (found && m_nBoxesOpen == 0 && MessageBox(u"Msg0029") == 0) return;
    } else {
      // Two records of 52 bytes follow each other. The first byte of a record, not its place, says
      // which roll it describes.
      for (int entry = 0; entry < 2; ++entry) RefreshRoll(entry, rolls + 52 * entry);
    }
  }

  // Layout as read below: six ink entries of 12 bytes from byte 4, which end at 76, the tank state
  // as an int at 140, the cut value at 144 and the tank usage at 145.
  const std::uint8_t* operation = m_pBridge ? m_pBridge->GetClientInfo(m_nPrinterID, 1013) : nullptr;
  if (!operation) {
    ZEL_TRACE_MSG("CPrnInfoDlg::RefreshDiplayValue", "GetPrinterOperationInfo Fail");
    if (found && m_nBoxesOpen == 0 && MessageBox(u"Msg0029") == 0) return;
    if (!online && m_nBlankShown != 1) {
      // Without the record the off-line values still show as blanks.
      SetText(kIdCutKuzu, u"-");
      m_RateClearButton.EnableWindow(ui::FALSE);
      // -1 is none of the states that show a usage, so the base class writes a dash.
      RefreshMaintenanceTank(-1, 0, false);
      RefreshInkStatus(nullptr, nullptr, false);
    }
  } else {
    const auto cut = operation[144];
    if (online) {
      // The clear button is enabled only together with a changed value. That works because
      // ResetCaches put 0xFF in the cache when the printer went off-line, so the first on-line
      // reading differs from it and enables the button again.
      if (cut != m_nCutKuzuCache) {
        SetText(kIdCutKuzu, Percent(static_cast<std::int8_t>(cut)));
        m_RateClearButton.EnableWindow(ui::TRUE);
        m_nCutKuzuCache = cut;
      }
    } else if (m_nBlankShown != 1) {
      SetText(kIdCutKuzu, u"-");
      m_RateClearButton.EnableWindow(ui::FALSE);
    }
    // Called off-line as well: tank states 1 and 2 show their usage even then, and the inks must
    // change to the empty picture.
    RefreshMaintenanceTank(Int32At(operation + 140), static_cast<std::int8_t>(operation[145]), online);
    RefreshInkStatus(operation + 4, operation + 76, online);
  }
  UpdateMaintenanceButton();
  // Comes after the steps above, which compare with the caches; from here on the caches would no
  // longer match the dashes on the screen.
  if (!online && m_nBlankShown != 1) ResetCaches();
  m_nBlankShown = online ? 0 : 1;
}

// Shows one roll record. Byte 0 picks the upper (0) or lower (1) texts, and other values write
// nothing. Status 1 blanks the roll; otherwise media, width and length are compared with the cache
// one by one. The bridge must be set, which the caller has checked.
void CPrnInfoDlg::RefreshRoll(int entry, const std::uint8_t* record) {
  RollCache& cache = m_Rolls[entry];
  const std::uint8_t roll = record[0];
  const std::uint8_t status = record[1];
  const int* values = roll == 0 ? kRollValues[0] : roll == 1 ? kRollValues[1] : nullptr;
  if (status == 1) {
    // Dashes are written only on the change to status 1. Emptying the cache makes the values
    // appear again when the status changes back, even if they are the same as before.
    if (status != cache.status && values) {
      for (int i = 0; i < 4; ++i) SetText(values[i], u"-");
      cache = RollCache{};
    }
  } else if (values) {
    const std::uint8_t media = record[11];
    // Name and class both follow from the media byte, so one comparison covers the two texts.
    if (media != cache.media) {
      SetText(values[0], m_pBridge->GetMediaNameById(static_cast<std::int8_t>(media)));
      cache.value = Int32At(record + 12);
      SetText(values[1], m_pBridge->GetCommonStringById(static_cast<std::int8_t>(media)));
      cache.media = media;
    }
    // Compares the text shown, not the raw width: in millimetres 6096 and 6097 both read "610" and
    // cause no write.
    const std::u16string width = RollWidthText(Int32At(record + 16), m_nUnit);
    if (width != cache.width) {
      SetText(values[2], width);
      cache.width = width;
    }
    const int length = RollLengthValue(Int32At(record + 20), m_nUnit);
    if (length != cache.remaining) {
      SetText(values[3], zel::ToUtf16(std::to_string(length)));
      cache.remaining = length;
    }
  }
  cache.status = status;
}

// State 0 shows the usage only on-line, states 1 and 2 also off-line, and other states show a
// dash. With state 1 and usage 85 the text is "85%" even when the printer is off.
void CPrnInfoDlg::RefreshMaintenanceTank(std::int32_t tank_state, int usage, bool online) {
  const bool shown = (online && tank_state == 0) || tank_state == 1 || tank_state == 2;
  const std::u16string text = shown ? Percent(usage) : u"-";
  if (text != m_strTankCache) {
    SetText(kIdMaintenanceTank, text);
    m_strTankCache = text;
  }
}

// The table is in red, green, blue order but bitmaps store blue first, so kind 1 (0, 150, 255)
// comes out as 255, 150, 0. A kind out of range leaves the caller's bytes as they were.
void CPrnInfoDlg::GetInkColour(std::uint8_t* bgr, int kind) {
  if (!bgr || kind < 0 || kind >= 6) return;
  bgr[0] = kInkRgb[kind][2];
  bgr[1] = kInkRgb[kind][1];
  bgr[2] = kInkRgb[kind][0];
}

// A picture that cannot be loaded must not end the refresh, so the exception stops here and
// becomes a trace and false. The kind indexes the controls unchecked and must be 0 to 5.
bool CPrnInfoDlg::LoadInkPicture(int kind, const std::u16string& path, const char* method) {
  try {
    m_InkPictures[kind].SetImage(path);
    return true;
  } catch (...) {
    ZEL_TRACE_MSG(method, "Image Bmp not found");
    return false;
  }
}

// Lays a warning or end mark over the kind's own picture file. It goes through the work file
// because a step empties its output on opening, so the picture cannot be input and output of the
// same step.
void CPrnInfoDlg::ApplyOverlay(int kind, const char16_t* mask, const char16_t* overlay) {
  const std::u16string& file = KindImagePath(kind);
  CombineBitmapFiles(BitmapStep::Select, file, ImageFolderFile(mask), m_strImagePaths[kCartridgeWork]);
  CombineBitmapFiles(BitmapStep::Or, m_strImagePaths[kCartridgeWork], ImageFolderFile(overlay), file);
}

// Works out a state for each of the six inks and redraws the pictures that changed. An entry of 12
// bytes holds the state as an int at 4, the colour code at 8 and the level at 9. Without entries
// the state is 3 and the colours come from kColourOfKind, so that each control still gets its
// picture.
void CPrnInfoDlg::RefreshInkStatus(const std::uint8_t* inks, const std::uint8_t* rest, bool online) {
  (void)rest;
  std::int32_t status[6];
  std::int8_t level[6];
  int colour[6];
  for (int i = 0; i < 6; ++i) {
    status[i] = inks ? Int32At(inks + 12 * i + 4) : 3;
    colour[i] = inks ? inks[12 * i + 8] : kColourOfKind[i];
    level[i] = inks ? static_cast<std::int8_t>(inks[12 * i + 9]) : 0;
  }
  bool any_unknown = false;
  for (std::int32_t s : status) any_unknown = any_unknown || s == 3;
  // One unknown ink makes the others unknown too, except those at 2: on-line, 0, 1, 3, 2, 0, 0
  // becomes 3, 3, 3, 2, 3, 3. Off-line all six become 3.
  for (std::int32_t& s : status) {
    if (!online) s = 3;
    else if (any_unknown && s != 2) s = 3;
  }
  for (int i = 0; i < 6; ++i) {
    // The caches go by the entry's place in the record, while the picture control and file below
    // go by the kind from the colour code.
    if (status[i] == m_nInkStatusCache[i] && static_cast<std::uint8_t>(level[i]) == m_nInkLevelCache[i]) continue;
    const int kind = InkSlotOfColour(colour[i]);
    std::u16string picture = KindImagePath(kind);
    if (status[i] != 3) {
      std::uint8_t bgr[3] = {0, 0, 0};
      GetInkColour(bgr, kind);
      // Starts from the base picture each time, so the former bar and mark disappear before the
      // new ones are drawn.
      BuildInkLevelImage(m_strImagePaths[kCartridge], picture, bgr, level[i]);
      if (status[i] == 1) ApplyOverlay(kind, u"InkWarning_Mask.bmp", u"InkWarning.bmp");
      if (status[i] == 2) ApplyOverlay(kind, u"InkEnd_Mask.bmp", u"InkEnd.bmp");
    } else {
      picture = m_strImagePaths[kNoCartridge];
    }
    LoadInkPicture(kind, picture, "CPrnInfoDlg::RefreshInkStatus");
    m_nInkStatusCache[i] = status[i];
    m_nInkLevelCache[i] = static_cast<std::uint8_t>(level[i]);
  }
}

// The button needs both the permission, which is withdrawn while maintenance is being started, and
// a printer that is on-line.
void CPrnInfoDlg::UpdateMaintenanceButton() {
  const std::int32_t state = PrinterState();
  const bool enable = m_bMaintenanceAllowed && state != 0 && state != 1 && state != 2;
  m_MaintenanceButton.EnableWindow(enable ? ui::TRUE : ui::FALSE);
}

// ---- maintenance ----

int CPrnInfoDlg::ShowMaintenanceDlg() {
  ZEL_TRACE_IN("CPrnInfoDlg::ShowMaintenanceDlg");
  // Gives 1 when the maintenance window is open at the end, and 0 when a start is running already,
  // the printer refused or the window could not be made. An open window is brought forward and not
  // created twice.
  if (m_pMaintenance) {
    ZEL_TRACE_MSG("CPrnInfoDlg::ShowMaintenanceDlg", "Maintenance dialog already exists. Setting it to foreground.");
    ui::SetForegroundWindow(m_pMaintenance->m_hWnd);
    // ForcedSwitching is a request for one switch: it is set back to 0 after use, so that the next
    // call leaves the tree as it is.
    if (m_pBridge && ReadXmlIntValue(m_pBridge->m_szSettingsFile, u"ForcedSwitching") != 0) {
      ZEL_TRACE_MSG("CPrnInfoDlg::ShowMaintenanceDlg", "Changing tree item.");
      m_pMaintenance->ApplySharedSelection();
      WriteXmlIntValue(m_pBridge->m_szSettingsFile, u"ForcedSwitching", 0);
    }
    return 1;
  }
  // The boxes and the window creation below let messages run, so a second request can arrive
  // before the first is done. It only raises this window.
  if (m_bStartRunning) {
    ZEL_TRACE_MSG("CPrnInfoDlg::ShowMaintenanceDlg", "ShowMaintenanceDlg is running. Bring window to top and exit.");
    ui::BringWindowToTop(m_hWnd);
    return 0;
  }
  m_bStartRunning = true;
  m_bMaintenanceAllowed = false;
  UpdateMaintenanceButton();
  auto busy = std::make_unique<CWaitMessage>(m_nPrinterID, m_pBridge, 100);
  const auto printer = static_cast<std::uint32_t>(m_nPrinterID);
  const std::int32_t state = PrinterState();
  bool refused = false;
  int code = 0;
  // In states 4 and 8 a start is refused unless a forced switch was asked for and the tree item
  // stored for the user's level is 0311. The request is cleared in either case.
  if (state == 4 || state == 8) {
    refused = true;
    if (m_pBridge && ReadXmlIntValue(m_pBridge->m_szSettingsFile, u"ForcedSwitching") != 0) {
      WriteXmlIntValue(m_pBridge->m_szSettingsFile, u"ForcedSwitching", 0);
      const int user_level = m_pUserLevel ? *m_pUserLevel : m_nLevel;
      const char16_t* key = (user_level == 2 || user_level == 92)   ? u"TreeItemName_AD"
                            : (user_level == 3 || user_level == 93) ? u"TreeItemName_SS"
                                                                    : u"TreeItemName_OP";
      char16_t item[kXmlValueChars] = {};
      if (ReadXmlValue(m_pBridge->m_szSettingsFile, key, item) && std::u16string(item) == u"0311") refused = false;
    }
  }
  if (!refused) {
    // Without a lock function the code is -1999, so this case takes the same way out as a failed
    // lock.
    code = m_pBridge && m_pBridge->m_pfnZEL_ClientLock ? m_pBridge->m_pfnZEL_ClientLock(printer, 3) : -1999;
    if (code != 0) ZEL_TRACE_MSG("CPrnInfoDlg::ShowMaintenanceDlg", "ClientLock Fail : code = %d", code);
  }
  if (refused || code != 0) {
    // The wait message goes away before the box, so that the two are not on the screen together.
    busy->CancelMessage();
    busy.reset();
    if (m_pBridge) WriteXmlIntValue(m_pBridge->m_szSettingsFile, u"FixedFunction", 0);
    // With m_nSelectVisible 2 the text is Msg0035 whatever the reason; otherwise lock code -5008
    // has its own text and the rest share Msg0013.
    if (MessageBox(m_nSelectVisible == 2 ? u"Msg0035" : code == -5008 ? u"Msg0082" : u"Msg0013") == 0) return 0;
    m_bMaintenanceAllowed = true;
    UpdateMaintenanceButton();
    // A hidden information window has nothing to wait for after a refusal, so a 1 ms timer closes
    // it from the message loop instead of destroying it inside this call.
    if (m_nInfoVisible == 2) SetTimer(kHiddenCloseTimer, 1);
    m_bStartRunning = false;
    return 0;
  }

  if (m_pParent) ui::PostMessageW(m_pParent->m_hWnd, UM_START_MAINTENANCE, static_cast<ui::WPARAM>(m_nPrinterID), 0);
  CMaintenanceDlg* window = nullptr;
  try {
    window = new CMaintenanceDlg(m_pUserLevel, m_pBridge, this, m_nRequestKind, m_nPrinterID, m_nLevel,
                                 m_nSelectVisible, m_nInfoVisible, m_nMaintenanceVisible);
  } catch (...) {
    window = nullptr;
  }
  // Set before Create, so code that runs during the creation already finds the window through this
  // member.
  m_pMaintenance = window;
  if (window && !window->Create(kMaintenanceTemplate, nullptr)) {
    delete window;
    m_pMaintenance = nullptr;
  }
  int result = 1;
  if (!m_pMaintenance) {
    // The lock taken above is given back here because no maintenance window exists to work under
    // it, and before the box, so the printer is not held while the user reads.
    if (m_pBridge && m_pBridge->m_pfnZEL_ClientUnlock) m_pBridge->m_pfnZEL_ClientUnlock(printer, 3);
    busy.reset();
    if (MessageBox(u"Msg0054") == 0) return 0;
    result = 0;
  } else {
    ui::SetForegroundWindow(m_pMaintenance->m_hWnd);
  }
  busy.reset();
  m_bMaintenanceAllowed = true;
  UpdateMaintenanceButton();
  RefreshDiplayValue();
  m_bStartRunning = false;
  ZEL_TRACE_MSG("CPrnInfoDlg::ShowMaintenanceDlg", "Exitting ShowMaintenanceDlg.");
  return result;
}

void CPrnInfoDlg::EndMaintenance(ui::WPARAM w) {
  // Cleared before anything else: the close and timer paths take a set pointer as maintenance
  // still being open.
  m_pMaintenance = nullptr;
  m_nRealTimeRelay = 0;
  m_bMaintenanceAllowed = true;
  UpdateMaintenanceButton();
  m_CloseButton.EnableWindow(ui::TRUE);
  // The user closed the information window while maintenance was open, and the closing put off
  // then is done now. The object may be deleted inside the call, so nothing of it is used
  // afterwards.
  if (m_nInfoVisible == 2) {
    CloseRelationWnd();
    return;
  }
  if (m_pParent) ui::PostMessageW(m_pParent->m_hWnd, UM_END_MAINTENANCE, w, 0);
  RefreshDiplayValue();
}

// Ends either kind of window. A modeless one tells its parent, empties the parent's slot and only
// then destroys itself, since DestroyWindow leads to PostNcDestroy and the delete there; members
// must not be used after it. A modal one just ends its dialog loop.
void CPrnInfoDlg::CloseRelationWnd() {
  KillTimer(kRefreshTimer);
  if (m_pParent) {
    ui::PostMessageW(m_pParent->m_hWnd, UM_END_PRNINFO, static_cast<ui::WPARAM>(m_nPrinterID), 0);
    if (m_ppSlot) *m_ppSlot = nullptr;
    DestroyWindow();  // the object goes with its window
  } else {
    EndDialog(ui::IDOK);
  }
}

// While maintenance is open or starting, this window must stay because the maintenance window was
// created with it. It is hidden and marked with 2, and EndMaintenance or a timer tick closes it
// later.
void CPrnInfoDlg::OnBnClickedClose() {
  if (m_pMaintenance || m_bStartRunning) {
    m_nInfoVisible = 2;
    ShowWindow(ui::SW_HIDE);
    return;
  }
  CloseRelationWnd();
}

// Locks the printer, sends order 4, shows the new value and unlocks. A failed lock ends it with a
// box; a failed order is only traced.
void CPrnInfoDlg::OnBnClickedRateClear() {
  ZEL_TRACE_IN("CPrnInfoDlg::OnBnClickedRateClear");
  if (!m_pBridge || !m_pBridge->m_pfnZEL_ClientLock) return;
  const auto printer = static_cast<std::uint32_t>(m_nPrinterID);
  int code = m_pBridge->m_pfnZEL_ClientLock(printer, 3);
  if (code != 0) {
    ZEL_TRACE_MSG("CPrnInfoDlg::OnBnClickedRateClear", "ClientLock Fail : code = %d", code);
    MessageBox(code == -5008 ? u"Msg0082" : u"Msg0085");
    return;
  }
  code = m_pBridge->m_pfnZEL_ClientOrderMaintenance(printer, 4, nullptr, nullptr, nullptr);
  if (code != 0) {
    ZEL_TRACE_MSG("CPrnInfoDlg::OnBnClickedRateClear", "ClearTrashBox Fail : code = %d", code);
  } else if (const std::uint8_t* operation = m_pBridge->GetClientInfo(m_nPrinterID, 1013)) {
    // The cache is set along with the text, so the next refresh does not write the same value
    // again.
    m_nCutKuzuCache = operation[144];
    SetText(kIdCutKuzu, Percent(static_cast<std::int8_t>(operation[144])));
  }
  // Reached after a failed order as well, so the lock does not stay behind.
  code = m_pBridge->m_pfnZEL_ClientUnlock(printer, 3);
  if (code != 0) {
    ZEL_TRACE_MSG("CPrnInfoDlg::OnBnClickedRateClear", "ClientUnlock Fail : code = %d", code);
    MessageBox(u"Msg0029");
  }
}

void CPrnInfoDlg::OnBnClickedHelpButton() {
  const int user_level = m_pUserLevel ? *m_pUserLevel : m_nLevel;
  const std::u16string file = GetHelpFilePath(m_pBridge, user_level == 3 || user_level == 93);
  if (file.empty()) return;
  // "::" separates the compiled help file from the page inside it.
  const std::u16string topic = file + u"::html/M0010.htm";
  ui::HtmlHelpW(ui::GetDesktopWindow(), topic.c_str(), ui::HH_DISPLAY_TOPIC, 0);
}

// ---- messages ----

int CPrnInfoDlg::RelayPreTranslateMessage(ui::MSG* msg) {
  // Offers the message to the maintenance window first and takes it here only if that returns 0.
  // It ends in the base class, not in PreTranslateMessage, which would hand the message back to
  // the parent.
  if (!msg) return 0;
  if (m_pMaintenance) {
    if (const int handled = m_pMaintenance->RelayPreTranslateMessage(msg)) return handled;
  }
  return CNvfDialog::PreTranslateMessage(msg);
}

ui::BOOL CPrnInfoDlg::PreTranslateMessage(ui::MSG* msg) {
  // A parent decides about the messages of all its windows; a modal window has none and handles
  // its own.
  if (m_pParent) return m_pParent->PreTranslateMessage(msg);
  return CNvfDialog::PreTranslateMessage(msg);
}

ui::LRESULT CPrnInfoDlg::WindowProc(ui::UINT msg, ui::WPARAM w, ui::LPARAM l) {
  switch (msg) {
    case UM_SHOW_MAINTENANCE:
      ShowMaintenanceDlg();
      return 0;
    case UM_END_MAINTENANCE:
      EndMaintenance(w);
      return 0;
    case UM_BRING_TO_TOP:
      ShowWindow(ui::SW_SHOW);
      ui::BringWindowToTop(m_hWnd);
      return 0;
    case UM_MAINTENANCE_DATA:
      // Only the data messages 7442 and 7443 are passed on, and only while the relay is 1;
      // EndMaintenance sets it back to 0.
      if (m_pMaintenance && m_nRealTimeRelay == 1 && (w == 7442 || w == 7443))
        m_pMaintenance->ReceiveRealTimeData(static_cast<std::int32_t>(w));
      return 0;
    case UM_PRINTER_EVENT:
      if (m_pMaintenance) {
        if (m_nRealTimeRelay == 1)
          m_pMaintenance->ReceivePrinterEvent(static_cast<std::int32_t>(w), static_cast<std::int32_t>(l & 0xFF));
        // The head maintenance page follows every event of its sequence.
        if (CMaintenancePage* head = m_pMaintenance->Page(18)) head->ReceivePrinterEvent(static_cast<std::int32_t>(w), 0);
      }
      return 0;
    case ui::WM_TIMER:
      // While the window is marked hidden, a tick of any timer leads here and closes it as soon as
      // no maintenance is open. The object may be gone after that, hence the direct return.
      if (m_nInfoVisible == 2) {
        if (!m_pMaintenance) CloseRelationWnd();
        return 0;
      }
      if (w == kRefreshTimer) {
        RefreshDiplayValue();
      } else if (w == kRaiseTimer) {
        // Killed on its first tick, as the window is to be raised once and not again and again.
        KillTimer(kRaiseTimer);
        ui::BringWindowToTop(m_hWnd);
      }
      return 0;
    case ui::WM_WINDOWPOSCHANGING:
      // Showing the window by whatever way takes back the hidden mark, so that a later tick does
      // not close a window the user can see. The message still goes on to the base class.
      if (const auto* pos = reinterpret_cast<const ui::WINDOWPOS*>(l); pos && (pos->flags & ui::SWP_SHOWWINDOW))
        m_nInfoVisible = 0;
      break;
    case ui::WM_COMMAND:
      // The high word holds the notification code; 0 is a click, and other notifications go to the
      // base class.
      if ((w >> 16) == 0) {
        switch (static_cast<int>(w & 0xFFFF)) {
          case kIdMaintenance: OnBnClickedMaintenance(); return 0;
          case kIdRateClear: OnBnClickedRateClear(); return 0;
          case kIdClose: OnBnClickedClose(); return 0;
          case kIdHelp: OnBnClickedHelpButton(); return 0;
          default: break;
        }
      }
      break;
    case ui::WM_DESTROY:
      if (m_pBridge) {
        // The entry is looked up by window handle, which is still valid in WM_DESTROY but no
        // longer in the destructor.
        for (int i = 0; i < kBridgeSlots; ++i) {
          if (m_pBridge->m_PrinterWindows[i].hWindow != m_hWnd) continue;
          m_pBridge->RemovePrinterWindow(i);
          break;
        }
      }
      break;
    default:
      break;
  }
  return CNvfDialog::WindowProc(msg, w, l);
}

// ---- the branded edition ----

void CPrnInfoNBrandDlg::PreApplyResources() {
  // Adds the two controls that the template lacks before the base class names the rest. The handle
  // tests keep a second call from creating them again. The sizes are provisional, as OnInitDialog
  // moves both.
  if (!m_hProgress) {
    m_hProgress = ui::CreateWindowExW(0, u"msctls_progress32", u"PrgMaintenance",
                                      ui::WS_CHILD | ui::WS_VISIBLE | ui::PBS_SMOOTH, 264, 246, 80, 14, m_hWnd,
                                      reinterpret_cast<ui::HMENU>(static_cast<std::intptr_t>(kIdTankProgress)),
                                      nullptr, nullptr);
  }
  if (!m_hInkAlert) {
    // Created without WS_VISIBLE, so it stays hidden until RefreshInkStatus finds an alert.
    m_hInkAlert = ui::CreateWindowExW(0, u"Static", u"StrInkAlert", ui::WS_CHILD, 0, 0, 10, 10, m_hWnd,
                                      reinterpret_cast<ui::HMENU>(static_cast<std::intptr_t>(kIdInkAlert)), nullptr,
                                      nullptr);
    if (m_hInkAlert) m_InkAlert.SubclassWindow(m_hInkAlert);
  }
  CPrnInfoDlg::PreApplyResources();
}

ui::BOOL CPrnInfoNBrandDlg::OnInitDialog() {
  const ui::BOOL result = CPrnInfoDlg::OnInitDialog();
  // The bar takes the place of the tank text; the alert goes below the inks.
  if (ui::CWnd* tank = GetDlgItem(kIdMaintenanceTank)) {
    ui::RECT r{};
    tank->GetWindowRect(&r);
    // MoveWindow wants a child's place in client coordinates, but GetWindowRect gives screen
    // coordinates.
    ScreenToClient(&r);
    tank->ShowWindow(ui::SW_HIDE);
    if (m_hProgress) ui::MoveWindow(m_hProgress, r.left, r.top, r.right - r.left, r.bottom - r.top, ui::TRUE);
  }
  if (ui::CWnd* group = GetDlgItem(1580); group && m_hInkAlert) {
    ui::RECT r{};
    group->GetWindowRect(&r);
    ScreenToClient(&r);
    // A strip 14 high inside the ink group: a group from 10 to 210 with its bottom at 200 puts it
    // at 16, 184 with a width of 188.
    ui::MoveWindow(m_hInkAlert, r.left + 6, r.bottom - 16, r.right - r.left - 12, 14, ui::TRUE);
  }
  // The low word is the minimum and the high word the maximum, so the bar runs from 0 to 100 and
  // takes a percentage as it is.
  if (m_hProgress) ui::SendMessageW(m_hProgress, ui::PBM_SETRANGE, 0, static_cast<ui::LPARAM>(100) << 16);
  return result;
}

// Replaces the text of the base class by the bar. Off-line and in state 3 the bar is empty. Asking
// the control for its position does the work of a cache and saves a redraw when nothing changed.
void CPrnInfoNBrandDlg::RefreshMaintenanceTank(std::int32_t tank_state, int usage, bool online) {
  if (!m_hProgress) return;
  const int position = online && tank_state != 3 ? usage : 0;
  if (ui::SendMessageW(m_hProgress, ui::PBM_GETPOS, 0, 0) != position)
    ui::SendMessageW(m_hProgress, ui::PBM_SETPOS, static_cast<ui::WPARAM>(position), 0);
}

// Differs from the base class in kind 1 only, where the bar is pure cyan: 255, 255, 0 in blue,
// green, red order instead of 255, 150, 0.
void CPrnInfoNBrandDlg::GetInkColour(std::uint8_t* bgr, int kind) {
  CPrnInfoDlg::GetInkColour(bgr, kind);
  if (bgr && kind == 1) {
    bgr[0] = 255;
    bgr[1] = 255;
    bgr[2] = 0;
  }
}

void CPrnInfoNBrandDlg::RefreshInkStatus(const std::uint8_t* inks, const std::uint8_t* rest, bool online) {
  (void)rest;
  if (!online || !inks) {
    // Goes by kind and not by entry, because the colour codes may be missing here; six kinds cover
    // the six controls.
    for (int kind = 0; kind < 6; ++kind) LoadInkPicture(kind, m_strImagePaths[kNoCartridge], "CPrnInfoNBrandDlg::RefreshInkStatus");
    if (m_hInkAlert) ui::ShowWindow(m_hInkAlert, ui::SW_HIDE);
    for (int i = 0; i < 6; ++i) {
      // -1 is a status the code below does not produce itself, so the next on-line record draws
      // the pictures again.
      m_nInkStatusCache[i] = -1;
      m_nInkLevelCache[i] = 0xFF;
      m_nAlertCache[i] = 0xFF;
    }
    return;
  }
  std::int32_t status[6];
  bool any_missing = false;
  for (int i = 0; i < 6; ++i) {
    status[i] = Int32At(inks + 12 * i + 4);
    any_missing = any_missing || status[i] == 2 || status[i] == 3;
  }
  // Here an ink at 2 is enough to make the others unknown, unlike in the base class: 0, 1, 2, 0,
  // 0, 0 becomes 3, 3, 2, 3, 3, 3.
  if (any_missing)
    for (std::int32_t& s : status)
      if (s != 2) s = 3;
  const bool japanese = m_pBridge && m_pBridge->m_iRegion == 0x20000;
  bool any_alert = false;
  for (int i = 0; i < 6; ++i) {
    const std::uint8_t* entry = inks + 12 * i;
    const std::uint8_t level = entry[9];
    const std::uint8_t alert = entry[10];
    // Gathered before the test for unchanged entries, which skips the rest of the loop; otherwise
    // the alert line would vanish on the next refresh with the same values.
    any_alert = any_alert || alert == 1;
    if (status[i] == m_nInkStatusCache[i] && level == m_nInkLevelCache[i] && alert == m_nAlertCache[i]) continue;
    const int kind = InkSlotOfColour(entry[8]);
    std::u16string picture = KindImagePath(kind);
    // An ink with alert 1 is shown without a cartridge, except when the bridge's region is
    // 0x20000.
    if (status[i] == 3 || (!japanese && alert == 1)) {
      picture = m_strImagePaths[kNoCartridge];
    } else {
      std::uint8_t bgr[3] = {0, 0, 0};
      GetInkColour(bgr, kind);
      // An ink at 2 is drawn with level 1 whatever was reported: 1 * 78 / 100 is 0, so the bar is
      // the single row 3.
      BuildInkLevelImage(m_strImagePaths[kCartridge], picture, bgr,
                         status[i] == 2 ? 1 : static_cast<std::int8_t>(level));
      if (status[i] == 1) {
        // Goes through the work file, since the picture cannot be read and written in one step.
        CombineBitmapFiles(BitmapStep::Select, picture, ImageFolderFile(u"InkWarning_Mask.bmp"),
                           m_strImagePaths[kCartridgeWork]);
        CombineBitmapFiles(BitmapStep::Or, m_strImagePaths[kCartridgeWork], ImageFolderFile(u"InkWarning.bmp"),
                           picture);
      } else if (status[i] == 2) {
        CombineBitmapFiles(BitmapStep::Select, picture, ImageFolderFile(u"InkEnd_Mask.bmp"),
                           m_strImagePaths[kCartridgeWork]);
        CombineBitmapFiles(BitmapStep::Or, m_strImagePaths[kCartridgeWork], ImageFolderFile(u"InkEnd.bmp"),
                           picture);
      }
    }
    LoadInkPicture(kind, picture, "CPrnInfoNBrandDlg::RefreshInkStatus");
    m_nInkStatusCache[i] = status[i];
    m_nInkLevelCache[i] = level;
    m_nAlertCache[i] = alert;
  }
  if (m_hInkAlert) ui::ShowWindow(m_hInkAlert, any_alert ? ui::SW_SHOW : ui::SW_HIDE);
}

}  // namespace carepanel

// ---- exports ----

namespace {

// Both exports create their window here, so the choice between the plain and the branded class is
// made in one place.
carepanel::CPrnInfoDlg* MakeInfoWindow(carepanel::CPrnInfoDlg** slot, zel::ui::CWnd* parent, int* user_level,
                                       CDataInterface* bridge, int kind, std::int32_t printer, int level,
                                       int select_visible, int info_visible, int maintenance_visible) {
  if (carepanel::BrandedEdition())
    return new carepanel::CPrnInfoNBrandDlg(slot, parent, user_level, bridge, kind, printer, level, select_visible,
                                            info_visible, maintenance_visible);
  return new carepanel::CPrnInfoDlg(slot, parent, user_level, bridge, kind, printer, level, select_visible,
                                    info_visible, maintenance_visible);
}

// Also runs inside the catch blocks of the exports, so it lets no exception of its own out. The
// box has no parent, as the window it speaks of does not exist.
void ShowOpenFailure(CDataInterface* bridge) {
  try {
    const std::u16string text = bridge ? bridge->GetCommonString(u"Msg0054") : std::u16string(u"Msg0054");
    zel::uikit::CExMessageBox box(nullptr);
    box.Show(text, zel::ui::MB_OK);
  } catch (...) {
  }
}

}  // namespace

extern "C" ZEL_EXPORT void CreatePrinterInfoDlg(carepanel::CPrnInfoDlg** slot, zel::ui::CWnd* parent,
                                                int* user_level, CDataInterface* bridge, int kind,
                                                std::int32_t printer, int level, int select_visible,
                                                int info_visible, int maintenance_visible) {
  carepanel::CPrnInfoDlg* dlg = nullptr;
  try {
    dlg = MakeInfoWindow(slot, parent, user_level, bridge, kind, printer, level, select_visible, info_visible,
                         maintenance_visible);
    // The slot is filled before Create, so it is already set while the window initialises. It goes
    // back to null when the opening fails, and CloseRelationWnd empties it when the window closes.
    if (slot) *slot = dlg;
    if (!dlg->Create(carepanel::kPrinterInfoTemplate, nullptr)) {
      if (slot) *slot = nullptr;
      delete dlg;
      ShowOpenFailure(bridge);
    }
  } catch (...) {
    if (slot) *slot = nullptr;
    ShowOpenFailure(bridge);
  }
}

extern "C" ZEL_EXPORT void DoModalPrinterInfoDlg(int* user_level, CDataInterface* bridge, int kind,
                                                 std::int32_t printer, int level, int select_visible,
                                                 int info_visible, int maintenance_visible) {
  try {
    // No slot and no parent make the window modal: it ends through EndDialog, does not delete
    // itself and is freed by this pointer.
    std::unique_ptr<carepanel::CPrnInfoDlg> dlg(MakeInfoWindow(nullptr, nullptr, user_level, bridge, kind, printer,
                                                               level, select_visible, info_visible,
                                                               maintenance_visible));
    const zel::ui::INT_PTR result = dlg->DoModal();
    // These two results count as a failed opening; a normal close gives IDOK.
    if (result == -1 || result == 3) ShowOpenFailure(bridge);
  } catch (...) {
    ShowOpenFailure(bridge);
  }
}
