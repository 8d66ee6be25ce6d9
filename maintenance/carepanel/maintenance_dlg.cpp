/*
 * Runs a printer's maintenance window: a tree of numbered items on one side, the page of the
 * chosen item on the other. A tree selection goes through OnSelectionChanged, which ends running
 * notices, settles unsaved settings and a pending restart, and then has ShowPage create or show
 * the page from the kPages row. Work that cannot finish at once stores the wanted item in the
 * settings file; a posted message, a reboot reply or timer 4 later picks it up through
 * ApplySharedSelection. The marks for the lock, the fixed tree and the pending timers are shared
 * by these paths, so their order matters. Closing runs through the same checks, then gives back
 * the printer's lock and tells the owner.
 */
#include "maintenance/carepanel/maintenance_dlg.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "common/module_path.h"
#include "common/registry_string.h"
#include "maintenance/carepanel/info/info_popup.h"
#include "maintenance/carepanel/media_info.h"
#include "maintenance/carepanel/modal_base.h"
#include "maintenance/core/bitmap_transform.h"
#include "maintenance/core/maintenance_xml.h"
#include "maintenance/uikit/ex_message_box.h"
#include "platform/module_loader.h"
#include "platform/text.h"
#include "platform/trace.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/dialogs/message_box.h"
#include "platform/ui/gdi/gdi_objects.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/system_metrics.h"
#include "platform/ui/window/ui_clock.h"
#include "platform/ui/window/window.h"

namespace carepanel {

namespace ui = zel::ui;

namespace {

// Ties an item code to a text control and a string key. PreApplyResources writes the key into the
// control, and GetItemName later reads back whatever text the control then holds.
struct ItemName {
  const char* code;
  int control;
  const char16_t* key;
};
// The hidden text controls whose texts name the items.
constexpr ItemName kItemNames[] = {
    {"01", 1321, u"StrMainteTree_System"},          {"011", 1322, u"StrMainteTree_PrnSetting"},
    {"012", 1323, u"StrMainteTree_Option"},         {"013", 1324, u"StrMainteTree_McHCtrl"},
    {"02", 1325, u"StrMainteTree_PrnCondition"},    {"021", 1326, u"StrMainteTree_PicMode"},
    {"022", 1327, u"StrMainteTree_PprSetting"},     {"03", 1328, u"StrMainteTree_AdjHead"},
    {"031", 1329, u"StrMainteTree_HeadClean"},      {"0311", 1330, u"StrMainteTree_AutoClean"},
    {"0312", 1331, u"StrMainteTree_NozzleChk"},     {"0313", 1332, u"StrMainteTree_NozzleChkSet"},
    {"032", 1333, u"StrMainteTree_HeadAdjust"},     {"0321", 1334, u"StrMainteTree_HeadRead"},
    {"0322", 1335, u"StrMainteTree_TiltSet"},       {"0323", 1336, u"StrMainteTree_TimingCorrection"},
    {"0324", 1337, u"StrMainteTree_QualityCorrection"}, {"0325", 1338, u"StrMainteTree_InkEmission"},
    {"033", 1339, u"StrMainteTree_InkAdjust"},      {"0331", 1340, u"StrMainteTree_InkChk"},
    {"034", 1341, u"StrMainteTree_ColorCalibration"}, {"0341", 1342, u"StrMainteTree_Calibration"},
    {"0342", 1343, u"StrMainteTree_CorrectionVW"},  {"0343", 1344, u"StrMainteTree_StandardVC"},
    {"035", 1345, u"StrMainteTree_GrayAdjustment"}, {"036", 2364, u"StrMainteTree_HeadMaintenance"},
    {"04", 1347, u"StrMainteTree_AdjData"},         {"041", 1348, u"StrMainteTree_PrnData"},
    {"042", 1349, u"StrMainteTree_InputChk"},       {"0421", 1350, u"StrMainteTree_InputChk1"},
    {"0422", 1351, u"StrMainteTree_InputChk2"},     {"0423", 1352, u"StrMainteTree_InputChk3"},
    {"043", 1353, u"StrMainteTree_OutputChk"},      {"0431", 1354, u"StrMainteTree_PfChk"},
    {"0432", 1355, u"StrMainteTree_InkSupplyChk"},  {"0433", 1356, u"StrMainteTree_OptionChk"},
    {"044", 1357, u"StrMainteTree_ActHistory"},     {"045", 1358, u"StrMainteTree_RppHistory"},
    {"0451", 1359, u"StrMainteTree_StoreRppHistory"}, {"0452", 1360, u"StrMainteTree_ClearCounter1"},
    {"0453", 1361, u"StrMainteTree_ClearCounter2"}, {"046", 1362, u"StrMainteTree_CutterAdj"},
    {"047", 1363, u"StrMainteTree_CarriageAdj"},    {"0471", 1364, u"StrMainteTree_CarrMotorAdj"},
    {"0472", 1365, u"StrMainteTree_SideAdj"},       {"048", 1366, u"StrMainteTree_PfSet"},
    {"0481", 1367, u"StrMainteTree_PfMotor"},       {"0482", 1368, u"StrMainteTree_PfAdj"},
    {"0483", 2247, u"StrMainteTree_DCCorrect"},     {"05", 1369, u"StrMainteTree_SetSoft"},
    {"051", 1370, u"StrMainteTree_UiSet"},          {"06", 1371, u"StrMainteTree_ChkNet"},
    {"061", 1372, u"StrMainteTree_ConnectChk"},     {"07", 1373, u"StrMainteTree_IniSet"},
};
// The table and the member array m_ItemNames are walked with the same index, so a row added here
// needs kItemNameCount raised with it.
static_assert(sizeof(kItemNames) / sizeof(kItemNames[0]) == kItemNameCount);

// Items 071 to 077 carry the names of the pages they open again.
constexpr std::pair<const char*, const char*> kNameAliases[] = {
    {"071", "0312"}, {"072", "051"}, {"073", "011"}, {"074", "022"},
    {"075", "012"},  {"076", "013"}, {"077", "021"},
};

// Page codes, their slots (shared by the second code of a pair), templates
// and flags.
constexpr PageRow kPages[] = {
    {"011", 0, 103, 0},   {"073", 0, 103, 1},   {"012", 1, 104, 0},   {"075", 1, 104, 1},   {"013", 2, 105, 0},
    {"076", 2, 105, 1},   {"021", 3, 106, 0},   {"077", 3, 106, 1},   {"022", 4, 107, 0},   {"074", 4, 107, 1},
    {"0311", 5, 109, 0},  {"0312", 6, 110, 0},  {"071", 6, 110, 1},   {"0313", 7, 111, 0},  {"0321", 8, 112, 0},
    {"0322", 9, 113, 0},  {"0323", 10, 114, 0}, {"0324", 11, 115, 0}, {"0325", 12, 116, 0}, {"0331", 13, 117, 0},
    {"0341", 14, 118, 0}, {"0342", 15, 119, 0}, {"0343", 16, 120, 0}, {"035", 17, 153, 0},  {"036", 18, 165, 0},
    {"041", 19, 121, 0},  {"0421", 20, 139, 0}, {"0422", 21, 140, 0}, {"0423", 22, 141, 0}, {"0431", 23, 124, 0},
    {"0432", 24, 125, 0}, {"0433", 25, 126, 0}, {"044", 26, 127, 0},  {"0451", 27, 128, 0}, {"0452", 28, 142, 0},
    {"0453", 29, 129, 0}, {"046", 30, 130, 0},  {"0471", 31, 131, 0}, {"0472", 32, 132, 0}, {"0481", 33, 133, 0},
    {"0482", 34, 134, 0}, {"0483", 35, 160, 0}, {"051", 36, 135, 0},  {"072", 36, 135, 1},  {"061", 37, 138, 0},
};

// Starts all null. A slot without a factory makes ShowPage return with no page and no message,
// while the item itself stays selectable.
PageFactory g_factories[kPageSlotCount] = {};

// Slots of the pages the notices concern (rows above).
constexpr int kSlotInputCheck1 = 20;
// These numbers repeat the slot column of kPages. The literal slots 6, 14 to 18 and 23 used
// further down do so too, so renumbering a row means changing them all together.
constexpr int kSlotInputCheck2 = 21;
constexpr int kSlotInputCheck3 = 22;
constexpr int kSlotOptionCheck = 25;
constexpr std::int32_t kTagSensorReadings = 7442;
constexpr std::int32_t kTagHeaterTemperatures = 7443;

// Trees: each item with its parent ("" for the root).
using Tree = std::vector<std::pair<const char*, const char*>>;

// A parent has to stand before its children, because BuildTree looks up the parent's handle among
// the items it has already inserted.
Tree ServiceTree(bool connection_check) {
  Tree t = {{"01", ""},     {"011", "01"},   {"012", "01"},   {"013", "01"},   {"02", ""},      {"021", "02"},
            {"022", "02"},  {"03", ""},      {"031", "03"},   {"0311", "031"}, {"0312", "031"}, {"0313", "031"},
            {"032", "03"},  {"0321", "032"}, {"0322", "032"}, {"0323", "032"}, {"0324", "032"}, {"0325", "032"},
            {"033", "03"},  {"0331", "033"}, {"034", "03"},   {"0341", "034"}, {"0342", "034"}, {"0343", "034"},
            {"035", "03"},  {"036", "03"},   {"04", ""},      {"041", "04"},   {"042", "04"},   {"0421", "042"},
            {"0422", "042"}, {"0423", "042"}, {"043", "04"},  {"0431", "043"}, {"0432", "043"}, {"0433", "043"},
            {"044", "04"},  {"045", "04"},   {"0451", "045"}, {"0452", "045"}, {"0453", "045"}, {"046", "04"},
            {"047", "04"},  {"0471", "047"}, {"0472", "047"}, {"048", "04"},   {"0481", "048"}, {"0482", "048"},
            {"0483", "048"}, {"05", ""},     {"051", "05"}};
  if (connection_check) {
    t.push_back({"06", ""});
    t.push_back({"061", "06"});
  }
  // "07" itself becomes a root item and the seven codes after it become its children; they open
  // pages that also have a place elsewhere in the tree.
  for (const char* c : {"07", "071", "072", "073", "074", "075", "076", "077"})
    t.push_back({c, std::strcmp(c, "07") == 0 ? "" : "07"});
  return t;
}

// With the brand value set, administrators also get 0483 under its branch 048; without it neither
// item is inserted.
Tree AdministratorTree(bool brand) {
  Tree t = {{"01", ""},     {"011", "01"},   {"012", "01"},   {"013", "01"},   {"02", ""},     {"021", "02"},
            {"022", "02"},  {"03", ""},      {"031", "03"},   {"0311", "031"}, {"0312", "031"}, {"0313", "031"},
            {"034", "03"},  {"0341", "034"}, {"0342", "034"}, {"0343", "034"}, {"035", "03"},  {"036", "03"},
            {"04", ""},     {"044", "04"},   {"045", "04"},   {"0451", "045"}, {"0452", "045"}};
  if (brand) {
    t.push_back({"048", "04"});
    t.push_back({"0483", "048"});
  }
  t.push_back({"05", ""});
  t.push_back({"051", "05"});
  return t;
}

Tree OperatorTree() {
  return {{"02", ""}, {"022", "02"}, {"03", ""}, {"031", "03"}, {"0311", "031"}, {"0312", "031"}, {"04", ""},
          {"044", "04"}};
}

// The brand value: the first character of the installer's "NORVO" value.
bool BrandValueSet() {
  char16_t value[kZELRegistryStringChars] = {};
  // An unreadable value, an empty one and one beginning with '0' all count as not set: "1" gives
  // true, "0" and "01" give false.
  if (ZELUtilReadRegistryString(kZELInstallerKey, u"NORVO", value, 0) != 0 || value[0] == 0) return false;
  return value[0] != u'0';
}

// Asks the tree control for a neighbour of the item: root, caret, next sibling or first child, as
// `how` says. Null means there is none, and that null ends the loops below.
ui::HTREEITEM TreeNext(ui::HWND tree, ui::HTREEITEM item, ui::WPARAM how) {
  return reinterpret_cast<ui::HTREEITEM>(
      ui::SendMessageW(tree, ui::TVM_GETNEXTITEM, how, reinterpret_cast<ui::LPARAM>(item)));
}

// A null item gives an empty text, which equals the initial m_strCurrentItem. Longer texts are cut
// to 259 characters by the buffer.
std::u16string TreeText(ui::HWND tree, ui::HTREEITEM item) {
  if (!item) return u"";
  char16_t buffer[260] = {};
  ui::TVITEMW it;
  it.mask = ui::TVIF_TEXT | ui::TVIF_HANDLE;
  it.hItem = item;
  it.pszText = buffer;
  it.cchTextMax = 260;
  ui::SendMessageW(tree, ui::TVM_GETITEMW, 0, reinterpret_cast<ui::LPARAM>(&it));
  return buffer;
}

// Depth first: an item, then everything below it, then its next sibling. `out` is left untouched
// when nothing matches, so the caller has to preset it.
bool SearchFrom(ui::HWND tree, ui::HTREEITEM item, const std::u16string& text, ui::HTREEITEM* out) {
  for (; item; item = TreeNext(tree, item, ui::TVGN_NEXT)) {
    if (TreeText(tree, item) == text) {
      *out = item;
      return true;
    }
    if (SearchFrom(tree, TreeNext(tree, item, ui::TVGN_CHILD), text, out)) return true;
  }
  return false;
}

}  // namespace

// Null for a branch code such as "031" and for an unknown or empty one; OnSelectionChanged then
// shows no page and leaves the code out of the caption.
const PageRow* FindPageRow(const std::string& code) {
  for (const PageRow& r : kPages)
    if (code == r.code) return &r;
  return nullptr;
}

// A slot outside the table is ignored, and a second registration replaces the first. Pages already
// created keep their class.
void SetPageFactory(int slot, PageFactory factory) {
  if (slot >= 0 && slot < kPageSlotCount) g_factories[slot] = factory;
}

// Compares the whole text, number and name together. With a start item the search covers that
// item, its later siblings and all their descendants, but not what comes before it.
void FindTreeItemByText(ui::HWND tree, const std::u16string& text, ui::HTREEITEM start, ui::HTREEITEM* out) {
  *out = nullptr;
  ui::HTREEITEM first = start ? start : TreeNext(tree, nullptr, ui::TVGN_ROOT);
  SearchFrom(tree, first, text, out);
}

// Follows the first child down until there is none: in the service tree "03" leads to "031" and on
// to "0311". A leaf gives itself, null gives null.
void GetFirstLeafItem(ui::HTREEITEM item, ui::HWND tree, ui::HTREEITEM* out) {
  *out = nullptr;
  while (item) {
    *out = item;
    item = TreeNext(tree, item, ui::TVGN_CHILD);
  }
}

// ---- the window ----

CMaintenanceDlg::CMaintenanceDlg(int* user_level, CDataInterface* bridge, ui::CWnd* owner, int function_code,
                                 std::int32_t printer, int level_value, int close_kind, int hidden_mode,
                                 int no_auto_maintenance)
    : CNvfDialog(zel::uikit::ApplyAll, kMaintenanceTemplate, owner),
      m_pOwner(owner),
      m_nUserLevel(user_level ? *user_level : 1),
      m_pBridge(bridge),
      m_nFunctionCode(function_code),
      m_nPrinterID(printer),
      m_nLevelValue(level_value),
      m_nCloseKind(close_kind),
      m_nHiddenMode(hidden_mode),
      m_nNoAutoMaintenance(no_auto_maintenance) {
  m_ColorCalibrationRight = zel::NamedSemaphore::Create(kColorCalibrationRight, 1, 1);
  // The throw leaves no half-built window behind; both exported functions catch it and simply open
  // nothing.
  if (!m_ColorCalibrationRight) throw std::bad_alloc();
}

// Pages still in their slots belong to this window and are deleted here, those kept hidden between
// selections included.
CMaintenanceDlg::~CMaintenanceDlg() {
  for (CMaintenancePage*& page : m_pPages) {
    if (!page) continue;
    // The page windows are children and may already have gone with the parent window, so the
    // handle is tested before it is destroyed; the object still has to be deleted.
    if (ui::IsWindow(page->m_hWnd)) page->DestroyWindow();
    delete page;
    page = nullptr;
  }
  m_StatusMessages.clear();
  m_strDeferredError.clear();
  delete m_pMediaInfo;
  m_pMediaInfo = nullptr;
  // The recoloured picture was written for this window alone, under a name with the printer's
  // number, so it goes when the window does.
  if (!m_strGuideBitmap.empty()) std::remove(zel::ToUtf8(m_strGuideBitmap).c_str());
}

// With an owner the window was made by CreateMaintenanceDlg on the heap and frees itself here.
// Without one it lives on the stack of DispMaintenanceDlg and must not be deleted.
void CMaintenanceDlg::PostNcDestroy() {
  if (m_pOwner) delete this;
}

// Puts string keys into the controls as their texts. The back button gets the closing key for
// close kind 2 together with hidden mode 2, and the back key otherwise.
void CMaintenanceDlg::PreApplyResources() {
  SetWindowText(u"DialogMaintenance");
  if (ui::CWnd* t = GetDlgItem(kTreeId)) t->SetWindowText(u"TreeFunction");
  if (ui::CWnd* p = GetDlgItem(kPanelId)) p->SetWindowText(u"StrPanel");
  if (ui::CWnd* b = GetDlgItem(kBackButtonId))
    b->SetWindowText(m_nCloseKind == 2 && m_nHiddenMode == 2 ? u"BtnClose" : u"BtnBack");
  for (int i = 0; i < kItemNameCount; ++i) {
    ui::CWnd* c = GetDlgItem(kItemNames[i].control);
    if (!c) continue;
    // The handle test keeps a second call from subclassing the same control again.
    if (!m_ItemNames[i].m_hWnd) m_ItemNames[i].SubclassWindow(c->m_hWnd);
    if (m_ItemNames[i].GetWindowText() != kItemNames[i].key) m_ItemNames[i].SetWindowText(kItemNames[i].key);
  }
}

// Sets the window up in a fixed order: controls hooked, tree built from the item names, media
// information created, and the saved item selected last, because that selection can already create
// a page.
ui::BOOL CMaintenanceDlg::OnInitDialog() {
  ZEL_TRACE_IN("CMaintenanceDlg::OnInitDialog");
  if (ui::CWnd* t = GetDlgItem(kTreeId)) m_Tree.SubclassWindow(t->m_hWnd);
  if (ui::CWnd* b = GetDlgItem(kBackButtonId)) m_BackButton.SubclassWindow(b->m_hWnd);
  CNvfDialog::OnInitDialog();
  const std::uint8_t* info = m_pBridge ? m_pBridge->GetClientInfo(m_nPrinterID, 1008) : nullptr;
  // Byte 10 of the client record decides whether the service tree gets the items 06 and 061;
  // BuildTree adds them for the value 1. No record counts as 0.
  m_bConnectionCheck = info ? info[10] : 0;
  WriteGuideBitmap();
  if (m_pOwner) {
    // Centred on the screen's work area.
    ui::RECT r{};
    GetWindowRect(&r);
    // The same as (screen width - window width) / 2: with left 100, right 900 and a screen of 1920
    // it gives (100 + 1920 - 900) / 2 = 560.
    const int x = (r.left + ui::GetSystemMetrics(ui::SM_CXFULLSCREEN) - r.right) / 2;
    const int y = (r.top + ui::GetSystemMetrics(ui::SM_CYFULLSCREEN) - r.bottom) / 2;
    ui::SetForegroundWindow(m_hWnd);
    ui::SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, ui::SWP_NOSIZE | ui::SWP_NOZORDER | ui::SWP_SHOWWINDOW);
  }
  BuildTree();
  const auto height = ui::SendMessageW(m_Tree.m_hWnd, ui::TVM_GETITEMHEIGHT, 0, 0);
  ui::SendMessageW(m_Tree.m_hWnd, ui::TVM_SETITEMHEIGHT, static_cast<ui::WPARAM>(height + 4), 0);
  // The panel is a placeholder: it stays hidden, but OnSelectionChanged takes its rectangle as the
  // place for the pages.
  if (ui::CWnd* p = GetDlgItem(kPanelId)) p->ShowWindow(ui::SW_HIDE);
  // To the top, with the input of the foreground window's thread joined.
  const ui::DWORD own_thread = ui::GetCurrentThreadId();
  const ui::DWORD foreground_thread = ui::GetWindowThreadProcessId(ui::GetForegroundWindow(), nullptr);
  // Windows limits which thread may bring a window forward, and sharing the foreground thread's
  // input state gets round that limit. Nothing is attached when there is no foreground window or
  // it belongs to this thread.
  const bool attach = foreground_thread != 0 && foreground_thread != own_thread;
  if (attach) ui::AttachThreadInput(own_thread, foreground_thread, ui::TRUE);
  ui::BringWindowToTop(m_hWnd);
  // Detached under the same condition as it was attached, so the two threads do not go on sharing
  // focus and key state.
  if (attach) ui::AttachThreadInput(own_thread, foreground_thread, ui::FALSE);
  // Has to precede ApplySharedSelection, whose selection may create a page that receives this
  // pointer. If memory runs out, the pages are handed null.
  m_pMediaInfo = new (std::nothrow) CMediaInfo(m_pBridge);
  if (!m_pMediaInfo) ZEL_TRACE_MSG("CMaintenanceDlg::OnInitDialog", "Memory Error");
  ApplySharedSelection();
  m_Tree.SetFocus();
  // FALSE tells the dialog manager that the focus has been set here; TRUE would move it to the
  // first control.
  return ui::FALSE;
}

// Makes this printer's own copy of the guide picture in the temporary folder, recoloured to the
// system's button face. Every failure just ends the work, leaving the window usable without the
// copy.
void CMaintenanceDlg::WriteGuideBitmap() {
  char16_t images[kZELPathChars] = {};
  char16_t temporary[kZELPathChars] = {};
  if (ZELUtilGetModulePath(ZELSide_Operator, 14, 1, images) != 0) return;
  const std::string source_path = zel::ToUtf8(zel::U16Field(images, kZELPathChars)) + "/" + kGuideBitmap;
  std::FILE* source = std::fopen(source_path.c_str(), "rb");
  if (!source) return;
  if (ZELUtilGetAppDataPath(1, temporary) == 0) {
    // The printer number in front keeps the windows of two printers from writing the same file:
    // printer 3 gets a name starting with "3_".
    const std::string path = zel::ToUtf8(zel::U16Field(temporary, kZELPathChars)) + "/" +
                             std::to_string(m_nPrinterID) + "_" + kGuideBitmap;
    // Stored before the file is opened, so the destructor also tries to remove it after a failed
    // or partial write.
    m_strGuideBitmap = zel::ToUtf16(path);
    if (std::FILE* destination = std::fopen(path.c_str(), "wb")) {
      // White becomes the button face (blue, green, red in the file), the
      // rest black.
      const ui::COLORREF face = ui::GetSysColor(ui::COLOR_BTNFACE);
      // A COLORREF holds red in its lowest byte, so red and blue change places: 0xC8D0D4 becomes
      // 0xD4D0C8.
      const std::uint32_t bgr = ((face & 0xFF) << 16) | (face & 0xFF00) | ((face >> 16) & 0xFF);
      RecolourBitmap(source, bgr, 1, destination);
      std::fclose(destination);
    }
  }
  std::fclose(source);
}

// Takes the part before the first dot: "0312.Name" gives "0312". A text without a dot comes back
// whole, and an empty one stays empty.
std::string CMaintenanceDlg::CodeOfText(const std::u16string& text) {
  const auto dot = text.find(u'.');
  return zel::ToUtf8(text.substr(0, dot));
}

// An aliased code is looked up under the page it reopens, so "071" shows the name of "0312". An
// unknown code, or a control that was not hooked, gives an empty name.
std::u16string CMaintenanceDlg::GetItemName(const std::string& code) {
  std::string named = code;
  for (const auto& a : kNameAliases)
    if (code == a.first) named = a.second;
  for (int i = 0; i < kItemNameCount; ++i)
    if (named == kItemNames[i].code) return m_ItemNames[i].m_hWnd ? m_ItemNames[i].GetWindowText() : u"";
  return u"";
}

// Level 93 gets the service tree, 92 the administrator's, any other value the operator's. Item
// texts are built as code, dot and name, the form that CodeOfText and ApplySharedSelection rely
// on.
void CMaintenanceDlg::BuildTree() {
  const Tree tree = m_nUserLevel == 93   ? ServiceTree(m_bConnectionCheck == 1)
                    : m_nUserLevel == 92 ? AdministratorTree(BrandValueSet())
                                         : OperatorTree();
  std::map<std::string, ui::HTREEITEM> items;
  ui::LPARAM position = 0;
  for (const auto& [code, parent] : tree) {
    std::u16string text = zel::ToUtf16(code) + u"." + GetItemName(code);
    ui::TVINSERTSTRUCTW ins;
    ins.hParent = *parent ? items[parent] : ui::TVI_ROOT();
    ins.hInsertAfter = ui::TVI_LAST();
    ins.item.mask = ui::TVIF_TEXT | ui::TVIF_PARAM | ui::TVIF_STATE;
    ins.item.pszText = text.data();
    ins.item.lParam = position++;
    // The handle is kept under its code so that the children following in the list can name it as
    // their parent.
    items[code] = reinterpret_cast<ui::HTREEITEM>(
        ui::SendMessageW(m_Tree.m_hWnd, ui::TVM_INSERTITEMW, 0, reinterpret_cast<ui::LPARAM>(&ins)));
  }
}

// Each group of levels has its own entry in the settings file, so an operator's last item does not
// replace the one of an administrator or of service.
std::string CMaintenanceDlg::SharedSelectionKey() const {
  if (m_nUserLevel == 2 || m_nUserLevel == 92) return "TreeItemName_AD";
  if (m_nUserLevel == 3 || m_nUserLevel == 93) return "TreeItemName_SS";
  return "TreeItemName_OP";
}

// Takes a string key, not a finished text. Without a bridge the key itself is shown and the
// caption stays empty.
int CMaintenanceDlg::MessageBox(const char16_t* key, ui::UINT type) {
  const std::u16string text = m_pBridge ? m_pBridge->GetCommonString(key) : std::u16string(key);
  const std::u16string caption = m_pBridge ? m_pBridge->GetCommonString(u"AppTitle") : u"";
  zel::uikit::CExMessageBox box(this);
  return box.Show(text, type, caption.c_str());
}

// The tree sends its selection notice before this call returns, so OnSelectionChanged has run in
// full by then. Callers use that: ApplySharedSelection reads the new m_strCurrentItem right
// afterwards.
void CMaintenanceDlg::SelectItem(ui::HTREEITEM item) {
  ui::SendMessageW(m_Tree.m_hWnd, ui::TVM_SELECTITEM, ui::TVGN_CARET, reinterpret_cast<ui::LPARAM>(item));
}

// Its outcome lies in m_bStay and m_bDeferredNavigation, which it clears first and which may be
// set while Apply runs; the return value is true on every path. Answering No drops the changed
// mark without applying.
bool CMaintenanceDlg::ConfirmUnsavedSettings() {
  m_bStay = 0;
  m_bDeferredNavigation = 0;
  if (m_bSettingsChanged == 1) {
    const int answer = MessageBox(u"Msg0011", ui::MB_YESNO);
    Invalidate(ui::TRUE);
    UpdateWindow();
    if (answer == ui::IDYES && m_nCurrentSlot >= 0 && m_pPages[m_nCurrentSlot]) {
      // The settings of 0483 are not finished when Apply returns. The mark makes the caller stop
      // here, and UM_RESUME_SELECTION later continues the move or the closing. Both marks are set
      // before Apply so that the page can see them.
      if (CodeOfText(m_strCurrentItem) == "0483") {
        m_bDeferredNavigation = 1;
        m_pPages[m_nCurrentSlot]->m_bApplyPending = 1;
      }
      m_pPages[m_nCurrentSlot]->Apply();
    }
    m_bSettingsChanged = 0;
  }
  return true;
}

// Destroys the page's window before its object and frees the slot, so the next visit builds the
// page anew. The pages of slots 6, 14, 15 and 16 are spared, since ShowPage does not record them
// as current.
void CMaintenanceDlg::CloseCurrentPage() {
  if (m_nCurrentSlot < 0) return;
  if (CMaintenancePage* page = m_pPages[m_nCurrentSlot]) {
    if (ui::IsWindow(page->m_hWnd)) page->DestroyWindow();
    delete page;
    m_pPages[m_nCurrentSlot] = nullptr;
  }
  m_nCurrentSlot = -1;
}

void CMaintenanceDlg::ShowPage(const PageRow& row, const ui::RECT& panel) {
  CloseCurrentPage();
  CMaintenancePage*& page = m_pPages[row.slot];
  if (!page) {
    // The slot is empty either on the first visit or because CloseCurrentPage emptied it; a kept
    // page skips this block and is shown again with its state.
    PageFactory factory = g_factories[row.slot];
    if (!factory) return;  // no class for this code yet: no page
    // Passes the address of this window's own copy of the level, which stays valid as long as the
    // window does.
    const PageArguments args{&m_nUserLevel, m_pBridge, m_pMediaInfo, m_nPrinterID, this, row.flag};
    page = factory(args);
    // A failed creation empties the slot again, so choosing the item once more makes a new
    // attempt.
    if (!page || !page->Create(row.template_id, this)) {
      delete page;
      page = nullptr;
      MessageBox(u"Msg0054", ui::MB_OK);
      return;
    }
    page->MoveWindow(panel, ui::TRUE);
  }
  // Two codes can share a slot, as "0312" and "071" share slot 6; the flag tells a kept page which
  // of them opened it this time.
  page->m_nModeFlag = row.flag;
  if (row.slot == 6) {
    page->Refresh(row.flag);
    page->ShowWindow(ui::SW_SHOW);
  } else if (row.slot == 14) {
    page->Start();
    page->Show(true);
  } else if (row.slot == 15) {
    page->Reset();
    page->ShowWindow(ui::SW_SHOW);
  } else if (row.slot == 16) {
    page->Prepare();
    page->Start();
    page->ShowWindow(ui::SW_SHOW);
  } else {
    page->ShowWindow(ui::SW_SHOW);
    // Recording the slot is what marks a page for deletion at the next change. The branches above
    // leave it at -1, so their pages survive and are merely hidden by OnSelectionChanged.
    m_nCurrentSlot = row.slot;
  }
}

void CMaintenanceDlg::UpdateCaption(const std::u16string& text, const std::string& code, bool with_code) {
  std::u16string caption = text;
  if (with_code) caption += u"  [" + zel::ToUtf16(code) + u"]";
  if (m_nUserLevel == 2 || m_nUserLevel == 92) caption += u"  [AD]";
  if (m_nUserLevel == 3 || m_nUserLevel == 93) caption += u"  [SS]";
  if (m_pBridge) {
    if (const std::uint8_t* rec = m_pBridge->FindSavedPrinter(m_nPrinterID)) {
      // The id takes 16 UTF-16 characters from byte 4, which is 32 bytes, so the name of 64
      // characters starts at byte 36.
      const std::u16string id = zel::U16Field(reinterpret_cast<const char16_t*>(rec + 4), 16);
      const std::u16string name = zel::U16Field(reinterpret_cast<const char16_t*>(rec + 36), 64);
      caption += u"  " + name + u"  (" + id + u")";
    }
  }
  SetWindowText(caption);
}

// Moves the window to the item's first leaf. Wherever the move is refused, the old item is
// selected again; that call comes back in here and ends at the comparison of texts, so it neither
// loops nor touches the page.
void CMaintenanceDlg::OnSelectionChanged(ui::HTREEITEM selected) {
  m_bClosingRequested = 0;
  ui::HTREEITEM leaf = nullptr;
  GetFirstLeafItem(selected, m_Tree.m_hWnd, &leaf);
  const std::u16string text = TreeText(m_Tree.m_hWnd, leaf);
  if (text == m_strCurrentItem) return;
  const std::string code = CodeOfText(text);
  bool with_code = false;
  // Notices belong to the page being left and have to stop first. A refusal the operator has been
  // told about keeps the old item.
  if (EndRealTimeNotices() != 0) {
    SelectItem(m_hCurrentItem);
    return;
  }
  try {
    ConfirmUnsavedSettings();
    if (m_bStay) {
      SelectItem(m_hCurrentItem);
      return;
    }
    if (m_bDeferredNavigation) {
      // Saves the item the operator wants, which is still the tree's caret, and so has to run
      // before SelectItem puts the caret back. ApplySharedSelection finds it there once the
      // pending work is done.
      SaveSharedSelection();
      SelectItem(m_hCurrentItem);
      return;
    }
    // Moves that end in one of these three checks skip the pending-restart test and do not store
    // the selection, so the operator can go from one to the next without rebooting the printer in
    // between.
    if (code == "0431" || code == "0432" || code == "0433") {
      if (CodeOfText(m_strCurrentItem) == "0431" && m_pPages[23]) m_pPages[23]->Leave();
    } else {
      // The sensor and motor check switches a fan it left on off first.
      if (CodeOfText(m_strCurrentItem) == "0431" && m_pPages[23]) m_pPages[23]->Leave();
      SaveSharedSelection();
      // A refusal can mean that a reboot is now running. The target saved just above is then
      // selected by OnRebootReply.
      if (!CheckFatalError()) {
        SelectItem(m_hCurrentItem);
        return;
      }
    }
    ShowDeferredError();
    // These two loops hide the four kept pages, each with the call that matches the way ShowPage
    // shows it.
    for (int slot : {6, 15}) {
      if (m_pPages[slot]) m_pPages[slot]->ShowWindow(ui::SW_HIDE);
    }
    for (int slot : {14, 16}) {
      if (m_pPages[slot]) m_pPages[slot]->Show(false);
    }
    ui::RECT panel{};
    if (ui::CWnd* p = GetDlgItem(kPanelId)) {
      // The rectangle arrives in screen coordinates, while the page is a child window and is
      // placed in client coordinates.
      p->GetWindowRect(&panel);
      ScreenToClient(&panel);
    }
    if (const PageRow* row = FindPageRow(code)) {
      int begun = 0;
      // The notices are ordered before the page appears, and an error that was shown to the
      // operator keeps the old item. Other errors come back as 0, and the page opens without
      // readings.
      if (code == "0421" || code == "0422") begun = BeginNotifyPrinterSensorInfo();
      if (code == "0423") begun = BeginNotifyHeaterTemperature();
      if (begun != 0) {
        SelectItem(m_hCurrentItem);
        return;
      }
      with_code = true;
      ShowPage(*row, panel);
    }
  } catch (...) {
    // An exception from creating a page ends here instead of passing through the window procedure.
    // The new item still becomes the current one below.
    ZEL_TRACE_MSG("CMaintenanceDlg::OnTvnSelchangedTree", "CMaintenanceDlg::OnTvnSelchangedTree Fail");
  }
  UpdateCaption(text, code, with_code);
  m_Tree.SetFocus();
  // Changed at the very end: while a page is being created or started, m_strCurrentItem still
  // names the item that was left.
  m_strCurrentItem = text;
  m_hCurrentItem = leaf;
}

// Stores the code at the tree's caret, not m_strCurrentItem; the two differ while a move is being
// refused or put off. A branch code is stored as it is and leads to its first leaf again when
// applied.
void CMaintenanceDlg::SaveSharedSelection() {
  const ui::HTREEITEM sel = TreeNext(m_Tree.m_hWnd, nullptr, ui::TVGN_CARET);
  std::u16string code = zel::ToUtf16(CodeOfText(TreeText(m_Tree.m_hWnd, sel)));
  if (code.size() > 15) code.resize(15);
  if (m_pBridge)
    WriteXmlValue(m_pBridge->m_szSettingsFile, zel::ToUtf16(SharedSelectionKey()).c_str(), code.c_str());
}

// Selects the item stored in the settings file and then deals with the FixedFunction entry. While
// refreshing is not allowed it only keeps timer 4 running, which calls it again every second until
// it may go on.
void CMaintenanceDlg::ApplySharedSelection() {
  if (!m_bRefreshAllowed) {
    if (!m_bPollTimerRunning) {
      SetTimer(4, 1000);
      m_bPollTimerRunning = 1;
    }
    return;
  }
  if (m_bPollTimerRunning) {
    KillTimer(4);
    m_bPollTimerRunning = 0;
  }
  const std::string current = CodeOfText(m_strCurrentItem);
  bool tree_allowed = false;
  for (const char* c : {"0311", "0312", "0341", "0343", "071", "036"})
    if (current == c) tree_allowed = true;
  if (!m_pBridge) return;
  char16_t value[kXmlValueChars] = {};
  if (ReadXmlValue(m_pBridge->m_szSettingsFile, zel::ToUtf16(SharedSelectionKey()).c_str(), value)) {
    const std::string code = zel::ToUtf8(value);
    ui::HTREEITEM found = nullptr;
    // The text is rebuilt exactly as BuildTree made it. A code that this level's tree does not
    // contain is not found, and the present selection stays.
    FindTreeItemByText(m_Tree.m_hWnd, zel::ToUtf16(code) + u"." + GetItemName(code), nullptr, &found);
    if (found) {
      SelectItem(found);
      // Read again because SelectItem may have changed the current item, or left it alone when the
      // move was refused.
      const std::string now = CodeOfText(m_strCurrentItem);
      tree_allowed = false;
      for (const char* c : {"0311", "0312", "0341", "0343", "071", "036"})
        if (now == c) tree_allowed = true;
      // The move was put off once more, so the polling goes on and the FixedFunction entry is left
      // for a later turn.
      if (m_bDeferredNavigation) {
        SetTimer(4, 1000);
        m_bPollTimerRunning = 1;
        return;
      }
      // Selecting the item has started a reboot. Tree and back button stay as they are until
      // OnRebootReply releases them.
      if (m_bOwnLock) return;
    }
  }
  if (ReadXmlIntValue(m_pBridge->m_szSettingsFile, u"FixedFunction") != 0) {
    // The entry is consumed: once reset to 0 it does not act again until something sets it anew.
    WriteXmlIntValue(m_pBridge->m_szSettingsFile, u"FixedFunction", 0);
    if (!m_bTreeFixed) {
      // The tree stays usable for the six listed codes. For any other item it is disabled and
      // m_bTreeFixed is set, after which ScheduleRefresh turns every request to enable it into a
      // disable.
      m_Tree.EnableWindow(tree_allowed ? ui::TRUE : ui::FALSE);
      if (!m_bOwnLock) {
        SetTimer(2, 1);
        m_bBackReenablePending = 1;
      }
      if (!tree_allowed) m_bTreeFixed = 1;
    }
  }
}

// Locks or releases the tree together with the right to apply the shared selection. It does
// nothing while m_bOwnLock is set, so callers lock through it before setting that mark and clear
// the mark before releasing.
void CMaintenanceDlg::ScheduleRefresh(int delay_ms, bool enable) {
  if (m_bOwnLock) return;
  if (m_bTreeFixed) enable = false;
  if (!enable) {
    m_bRefreshAllowed = 0;
    m_Tree.EnableWindow(ui::FALSE);
    // A timer 1 that is already on its way still fires, but finds this mark cleared and leaves the
    // tree disabled.
    m_bTreeReenablePending = 0;
    return;
  }
  if (!m_bPollTimerRunning) {
    SetTimer(1, 1);
    m_bTreeReenablePending = 1;
  } else {
    // The poll selects the shared item at its next second; the tree timer
    // still enables the tree, which nothing else would.
    if (delay_ms) ui::UiSleep(delay_ms);
    m_bRefreshAllowed = 1;
    m_bTreeReenablePending = 1;
    SetTimer(1, 1);
  }
}

// Registers a question to be asked before the window closes and returns the number with which
// PopStatusMessage takes it back. Null gives -1, which PopStatusMessage ignores; real numbers are
// positive.
int CMaintenanceDlg::PushStatusMessage(const char16_t* key) {
  if (!key) return -1;
  const std::u16string k = key;
  // These two keys also call for an action on closing: OnBnClickedBack sets the door sensor for
  // the first and aborts the page in slot 18 for the second.
  if (k == u"Msg0058") m_bDoorMessagePending = 1;
  if (k == u"Msg0112") m_bHeadMessagePending = 1;
  if (++m_nMessageCounter <= 0) m_nMessageCounter = 1;
  m_bStatusMessagesPending = 1;
  m_StatusMessages[m_nMessageCounter] = k;
  return m_nMessageCounter;
}

void CMaintenanceDlg::PopStatusMessage(int number) {
  if (number < 0) return;
  m_StatusMessages.erase(number);
  // The three marks fall together once no message is left; an unknown number erases nothing.
  if (m_StatusMessages.empty()) m_bStatusMessagesPending = m_bDoorMessagePending = m_bHeadMessagePending = 0;
}

// Sets the mark that makes OnSelectionChanged and OnBnClickedBack stay where they are.
// ConfirmUnsavedSettings clears it first, so for them it counts if it is set while the page
// applies its settings.
void CMaintenanceDlg::CheckFixedFunction() {
  if (m_pBridge && ReadXmlIntValue(m_pBridge->m_szSettingsFile, u"FixedFunction") == 0) m_bStay = 1;
}

// Topmost lasts only until timer 3 fires: that brings the window to the foreground, moves the
// focus if a control is waiting for it, and takes the topmost state off again.
void CMaintenanceDlg::RaiseTopmost() {
  ui::SetWindowPos(m_hWnd, ui::HWND_TOPMOST(), 0, 0, 0, 0, ui::SWP_NOMOVE | ui::SWP_NOSIZE | ui::SWP_SHOWWINDOW);
  SetTimer(3, 1);
}

// ---- real-time notices ----

namespace {
// The codes that are told to the operator and stop a move: -7013 to -7000 and -5003. Others, such
// as the -1999 of a missing entry point, are traced and treated as done.
bool NeedsMessage(int code) { return (code >= -7013 && code <= -7000) || code == -5003; }
}  // namespace

// Null both without an owner and when the owner window does not implement the CMaintenanceOwner
// interface, so each caller tests it.
CMaintenanceOwner* CMaintenanceDlg::Owner() const { return dynamic_cast<CMaintenanceOwner*>(m_pOwner); }

// Gives -1999 when there is no bridge or the entry point was not loaded; otherwise the client
// library's own result is passed on.
int CMaintenanceDlg::Order(std::uint32_t id) {
  if (!m_pBridge || !m_pBridge->m_pfnZEL_ClientOrderMaintenance) return -1999;
  return m_pBridge->m_pfnZEL_ClientOrderMaintenance(static_cast<std::uint32_t>(m_nPrinterID), id, nullptr, nullptr,
                                                    nullptr);
}

void CMaintenanceDlg::SetRealTimeSensor(std::uint8_t on) {
  m_bSensorNotices = on;
  // The owner has one relay switch for both kinds of notice, so it receives the two marks joined:
  // ending the sensor notices leaves the relay on while temperatures are still wanted.
  if (CMaintenanceOwner* owner = Owner())
    owner->SetRealTimeRelay(m_bSensorNotices || m_bTemperatureNotices);
  else
    ZEL_TRACE_MSG("CMaintenanceDlg::SetRealTimeSensor", "Fatal Error (Null adress acsess)");
}

void CMaintenanceDlg::SetRealTimeTemperature(std::uint8_t on) {
  m_bTemperatureNotices = on;
  if (CMaintenanceOwner* owner = Owner())
    owner->SetRealTimeRelay(m_bSensorNotices || m_bTemperatureNotices);
  else
    ZEL_TRACE_MSG("CMaintenanceDlg::SetRealTimeTemperature", "Fatal Error (Null adress acsess)");
}

// Starts one kind of notice. If it is already running, no second order is sent. The result is
// nonzero just for the codes of NeedsMessage, after the box has been shown.
int CMaintenanceDlg::Notices(std::uint32_t begin_id, const char* trace, std::uint8_t* flag, bool sensor) {
  if (*flag) return 0;
  const int rc = Order(begin_id);
  if (rc == 0) {
    sensor ? SetRealTimeSensor(1) : SetRealTimeTemperature(1);
    return 0;
  }
  ZEL_TRACE_MSG("CMaintenanceDlg::BeginNotify", "%s error : code = %d", trace, rc);
  sensor ? SetRealTimeSensor(0) : SetRealTimeTemperature(0);
  if (NeedsMessage(rc)) {
    MessageBox(u"Msg0029", ui::MB_OK);
    return rc;
  }
  return 0;
}

int CMaintenanceDlg::BeginNotifyPrinterSensorInfo() {
  return Notices(1200, "ZELMaintenanceID_SS_BeginNotifyPrinterSensorInfo", &m_bSensorNotices, true);
}

int CMaintenanceDlg::BeginNotifyHeaterTemperature() {
  return Notices(1202, "ZELMaintenanceID_SS_BeginNotifyHeaterTemperature", &m_bTemperatureNotices, false);
}

// Stops whatever notices are running, sensors first. Nonzero means the operator has been told of
// an error and the caller should stay on the page.
int CMaintenanceDlg::EndRealTimeNotices() {
  if (m_bSensorNotices) {
    // Switched off before the order is sent, so a reading that arrives meanwhile is dropped by
    // ReceiveRealTimeData.
    SetRealTimeSensor(0);
    const int rc = Order(1201);
    if (rc != 0) {
      ZEL_TRACE_MSG("CMaintenanceDlg::EndRealTimeNotices",
                    "ZELMaintenanceID_SS_EndNotifyPrinterSensorInfo error : code = %d", rc);
      if (NeedsMessage(rc)) {
        // The printer is taken to be still sending, so the mark and the relay come back on and a
        // later attempt orders the end again.
        SetRealTimeSensor(1);
        MessageBox(u"Msg0029", ui::MB_OK);
        return rc;
      }
    }
  }
  if (m_bTemperatureNotices) {
    SetRealTimeTemperature(0);
    const int rc = Order(1203);
    if (rc != 0) {
      ZEL_TRACE_MSG("CMaintenanceDlg::EndRealTimeNotices",
                    "ZELMaintenanceID_SS_EndNotifyHeaterTemperature error : code = %d", rc);
      if (NeedsMessage(rc)) {
        SetRealTimeTemperature(1);
        MessageBox(u"Msg0029", ui::MB_OK);
        return rc;
      }
    }
  }
  return 0;
}

// Sensor readings (7442) go to the input checks 1 and 2, heater
// temperatures (7443) to input check 3 and the option check.
void CMaintenanceDlg::ReceiveRealTimeData(std::int32_t tag) {
  // Data whose notices are switched off is dropped. These slots belong to pages that are deleted
  // on leaving, so at most one of the two is filled.
  if (tag == kTagSensorReadings && m_bSensorNotices) {
    for (int slot : {kSlotInputCheck1, kSlotInputCheck2})
      if (m_pPages[slot]) m_pPages[slot]->ReceiveRealTimeData(tag);
  } else if (tag == kTagHeaterTemperatures && m_bTemperatureNotices) {
    for (int slot : {kSlotInputCheck3, kSlotOptionCheck})
      if (m_pPages[slot]) m_pPages[slot]->ReceiveRealTimeData(tag);
  }
}

// Passes the two codes to the same pages as the readings, chosen by the kind of notice that is
// running; without notices nobody gets them.
void CMaintenanceDlg::ReceivePrinterEvent(std::int32_t code, std::int32_t argument) {
  if (code != 5001 && code != 5002) return;
  if (m_bSensorNotices) {
    for (int slot : {kSlotInputCheck1, kSlotInputCheck2})
      if (m_pPages[slot]) m_pPages[slot]->ReceivePrinterEvent(code, argument);
  }
  if (m_bTemperatureNotices) {
    for (int slot : {kSlotInputCheck3, kSlotOptionCheck})
      if (m_pPages[slot]) m_pPages[slot]->ReceivePrinterEvent(code, argument);
  }
}

// ---- fatal error, reboot and closing ----

bool CMaintenanceDlg::CheckFatalError() {
  // True lets the caller go on, false makes it stop, either because the operator declined or
  // because a reboot was ordered and its reply will continue the move.
  if (m_bRestartPending != 1) return true;
  if (EndRealTimeNotices() != 0) return false;
  std::uint8_t code[4] = {};
  // When the bridge can deliver the printer's error code, the pending restart, the heater setting,
  // the put-off error and all status messages are dropped, and the caller goes on without a
  // reboot.
  if (m_pBridge && m_pBridge->GetFatalErrorCode(m_nPrinterID, code) == 0) {
    ZEL_TRACE_MSG("CMaintenanceDlg::CheckFatalError", "GetFatalErrorCode : code = %02x%02x%02x%02x", code[0],
                  code[1], code[2], code[3]);
    m_nHeaterSetting = 0;
    m_bRestartPending = 0;
    m_bDeferredErrorPending = 0;
    m_strDeferredError.clear();
    m_StatusMessages.clear();
    m_bStatusMessagesPending = m_bDoorMessagePending = m_bHeadMessagePending = 0;
    return true;
  }
  CMaintenancePage* page = m_nCurrentSlot >= 0 ? m_pPages[m_nCurrentSlot] : nullptr;
  // Without a current page there is nothing to lock or ask about, so the caller goes on; the
  // restart mark stays set.
  if (!page) return true;
  page->EnableWindow(ui::FALSE);
  // Has to come before m_bOwnLock is set, since ScheduleRefresh returns at once under that mark
  // and the tree would stay usable.
  ScheduleRefresh(0, false);
  if (!m_bOwnLock) {
    m_BackButton.EnableWindow(ui::FALSE);
    // Withdraws a timer 2 that may still be due; otherwise it would enable the back button during
    // the reboot.
    m_bBackReenablePending = 0;
  }
  m_bOwnLock = 1;
  const std::string current = CodeOfText(m_strCurrentItem);
  const char16_t* key = u"";
  int abort_variant = 0;
  if (current == "0324") key = u"Msg0049";
  if (current == "0482") {
    key = u"Msg0049";
    // Item 0482 asks the same question as 0324 but orders the other variant of the reboot, with
    // 1050 instead of 1001 as the message parameter.
    abort_variant = 1;
  }
  if (current == "0431" || current == "0432" || current == "0433") key = u"Msg0023";
  int answer = ui::IDYES;
  // With the FixedFunction entry set, no question is asked and the preset Yes stands.
  if (!m_pBridge || ReadXmlIntValue(m_pBridge->m_szSettingsFile, u"FixedFunction") == 0)
    answer = MessageBox(key, ui::MB_YESNO);
  if (answer == ui::IDYES || answer == ui::IDOK) {
    m_pBusyMessage = new (std::nothrow) CWaitMessage(3000, m_pBridge, this);
    // The context is a member because the answer arrives after this method has returned, as
    // UM_ORDER_COMPLETE to this window. The preset -1999 counts as failure unless a result is
    // written over it.
    m_OrderContext.hReplyWindow = m_hWnd;
    m_OrderContext.nMessageParam = abort_variant ? 1050 : 1001;
    m_OrderContext.nResult = -1999;
    m_OrderContext.pOwner = m_pBridge;
    const int rc = m_pBridge ? m_pBridge->RebootPrinter(m_nPrinterID, m_nHeaterSetting, &m_OrderContext, abort_variant)
                             : -1999;
    if (rc != 0) {
      // An order that was not accepted is handled as if its reply had come, which removes the wait
      // message, lifts the lock and shows the error.
      m_OrderContext.nResult = rc;
      OnRebootReply();
    }
  } else {
    // Cleared first, because ScheduleRefresh does nothing while it is set. The restart stays
    // pending, so the next attempt to leave asks again.
    m_bOwnLock = 0;
    page->EnableWindow(ui::TRUE);
    ScheduleRefresh(0, true);
    SetTimer(2, 1);
    m_bBackReenablePending = 1;
  }
  return false;
}

// Ends the locked phase begun in CheckFatalError and then continues what the reboot interrupted, a
// closing or a change of item.
int CMaintenanceDlg::OnRebootReply() {
  delete m_pBusyMessage;
  m_pBusyMessage = nullptr;
  m_bOwnLock = 0;
  if (m_nCurrentSlot >= 0 && m_pPages[m_nCurrentSlot]) m_pPages[m_nCurrentSlot]->EnableWindow(ui::TRUE);
  if (m_pBridge && ReadXmlIntValue(m_pBridge->m_szSettingsFile, u"FixedFunction") != 0) {
    // Here the tree stays disabled; whether it opens again is decided by ApplySharedSelection,
    // which reads the same entry.
    m_bRefreshAllowed = 1;
  } else {
    ScheduleRefresh(0, true);
    SetTimer(2, 1);
    m_bBackReenablePending = 1;
  }
  if (m_OrderContext.nResult != 0) {
    ZEL_TRACE_MSG("CMaintenanceDlg::OnRebootReply", "ZELMaintenanceID_SS_RebootPrinter Fail : code = %d",
                  m_OrderContext.nResult);
    MessageBox(u"Msg0029", ui::MB_OK);
    // The restart mark is left set after a failure, so leaving the page brings up the question
    // again.
    return 1;
  }
  m_bRestartPending = 0;
  m_nHeaterSetting = 0;
  if (m_bClosingRequested) {
    // The operator confirmed these messages before the reboot; clearing them keeps the repeated
    // closing from asking a second time.
    m_StatusMessages.clear();
    OnBnClickedBack();
  } else {
    // If timer 1 has not yet allowed refreshing, this call starts the one-second poll, and the
    // saved item is selected on a later turn.
    ApplySharedSelection();
  }
  return 0;
}

// Asks one question per registered message and stops at the first No, which keeps the window open
// with all messages still registered.
bool CMaintenanceDlg::ConfirmStatusMessages() {
  if (!m_bStatusMessagesPending) return true;
  for (const auto& [number, key] : m_StatusMessages) {
    const int answer = MessageBox(key.c_str(), ui::MB_YESNO);
    if (answer != ui::IDYES && answer != ui::IDOK) return false;
  }
  return true;
}

// Shows the error once and then forgets it. The stored text is a string key, which MessageBox
// looks up.
void CMaintenanceDlg::ShowDeferredError() {
  if (m_bDeferredErrorPending != 1) return;
  MessageBox(m_strDeferredError.c_str(), ui::MB_OK);
  m_bDeferredErrorPending = 0;
  m_strDeferredError.clear();
}

// Closes the window step by step; until the unlock, each step can return and leave it open. The
// closing mark is set first so that a reboot reply or UM_RESUME_SELECTION starts this method
// again, while a change of selection clears it.
void CMaintenanceDlg::OnBnClickedBack() {
  m_bClosingRequested = 1;
  if (!ConfirmStatusMessages()) return;
  if (m_bStatusMessagesPending) {
    if (m_bDoorMessagePending && m_pBridge) m_pBridge->SetDoorSensor(m_nPrinterID);
    if (m_bHeadMessagePending && m_pPages[18]) {
      m_pPages[18]->Abort();
      // The abort has work still running; UM_RESUME_SELECTION continues the closing later.
      if (m_bDeferredNavigation) return;
    }
  }
  m_nCalibrationChartRunning[0] = m_nCalibrationChartRunning[1] = 0;
  ConfirmUnsavedSettings();
  if (m_bStay || m_bDeferredNavigation) return;
  if (CodeOfText(m_strCurrentItem) == "0431" && m_pPages[23]) m_pPages[23]->Leave();
  if (!CheckFatalError() || EndRealTimeNotices() != 0) return;
  ShowDeferredError();
  SaveSharedSelection();
  if (m_pBridge && ReadXmlIntValue(m_pBridge->m_szSettingsFile, u"FixedFunction") != 0)
    WriteXmlIntValue(m_pBridge->m_szSettingsFile, u"FixedFunction", 0);
  int rc = -1999;
  {
    // The inner block ends the wait message before an error box can appear below.
    CWaitMessage busy(m_nPrinterID, m_pBridge, 100);
    if (m_pBridge && m_pBridge->m_pfnZEL_ClientUnlock)
      rc = m_pBridge->m_pfnZEL_ClientUnlock(static_cast<std::uint32_t>(m_nPrinterID), 3);
  }
  // A failed unlock is told to the operator, but the window closes all the same.
  if (rc != 0) {
    ZEL_TRACE_MSG("CMaintenanceDlg::OnBnClickedBack", "ClientUnlock Fail : code = %d", rc);
    MessageBox(u"Msg0029", ui::MB_OK);
  }
  // Posted rather than sent, so the owner handles it after this method is through with the window.
  if (m_pOwner) ui::PostMessageW(m_pOwner->m_hWnd, UM_END_MAINTENANCE, static_cast<ui::WPARAM>(m_nPrinterID), 0);
  // With an owner this leads to PostNcDestroy, which deletes the object; no member may be used
  // after this line.
  DestroyWindow();
}

void CMaintenanceDlg::RequestClose() {
  if (m_pBridge && ReadXmlIntValue(m_pBridge->m_szSettingsFile, u"FixedFunction") != 0)
    WriteXmlIntValue(m_pBridge->m_szSettingsFile, u"FixedFunction", 0);
  // Copied to a local because the owner's close can delete this object, after which m_hWnd could
  // no longer be read.
  const ui::HWND self = m_hWnd;
  // The owner's close takes its owned windows with it, this one too (and
  // its object): then nothing is left to destroy.
  if (CMaintenanceOwner* owner = Owner()) owner->CloseOwner();
  if (ui::IsWindow(self)) ui::DestroyWindow(self);
}

// ---- paper sources ----

bool CMaintenanceDlg::UpdatePaperSourceCombo(ui::CWnd* combo, std::uint8_t* cache, bool include_upper_roll) {
  // Returns true when the list was emptied or rebuilt. The caller's cache has to hold 104 bytes,
  // two roll records of 52 bytes each.
  if (!combo || !cache) return false;
  const ui::HWND box = combo->m_hWnd;
  const auto printer = static_cast<std::uint32_t>(m_nPrinterID);
  const bool connected = m_pBridge && m_pBridge->m_pfnZEL_ClientIsConnected &&
                         m_pBridge->m_pfnZEL_ClientIsConnected(printer) == 1 && m_pBridge->m_pfnZEL_ClientGetPrinterState &&
                         m_pBridge->m_pfnZEL_ClientGetPrinterState(printer) != 0;
  if (!connected) {
    ui::SendMessageW(box, ui::CB_RESETCONTENT, 0, 0);
    // A zeroed cache makes the first record that is not all zero count as a change once the
    // printer is back.
    std::memset(cache, 0, 104);
    return true;
  }
  unsigned present = 0;
  const int count = static_cast<int>(ui::SendMessageW(box, ui::CB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    const auto data = ui::SendMessageW(box, ui::CB_GETITEMDATA, static_cast<ui::WPARAM>(i), 0);
    // Both masks use bit 1 for source 0, the upper roll, and bit 2 for source 1, the lower; a list
    // showing both gives 3.
    if (data == 0) present |= 1;
    if (data == 1) present |= 2;
  }
  // A record that cannot be read changes nothing.
  const std::uint8_t* info = m_pBridge->GetPaperSourceInfo(m_nPrinterID);
  if (!info) return false;
  if (std::memcmp(info, cache, 104) == 0) return false;
  std::memcpy(cache, info, 104);
  unsigned now = 0;
  for (int r = 0; r < 2; ++r) {
    const std::uint8_t* roll = info + 52 * r;
    if (roll[1] == 0 || roll[1] == 1) continue;
    if (roll[0] == 0) now |= 1;
    if (roll[0] == 1) now |= 2;
  }
  // The record changed in some other respect while the same sources are available, so the list and
  // its selection stay; the cache is already up to date.
  if (now == present) return false;
  const int selected = static_cast<int>(ui::SendMessageW(box, ui::CB_GETCURSEL, 0, 0));
  // The choice is remembered by source number because positions shift: if the lower roll was
  // second and the upper one disappears, it is found again at position 0. With nothing selected,
  // -1 matches no source and the first entry is taken.
  const ui::LRESULT remembered =
      selected >= 0 ? ui::SendMessageW(box, ui::CB_GETITEMDATA, static_cast<ui::WPARAM>(selected), 0) : -1;
  ui::SendMessageW(box, ui::CB_RESETCONTENT, 0, 0);
  int choose = 0;
  for (int r = 0; r < 2; ++r) {
    const std::uint8_t* roll = info + 52 * r;
    if (roll[1] == 0 || roll[1] == 1) continue;
    const char16_t* key = nullptr;
    if (roll[0] == 0 && include_upper_roll) key = u"StrUpperRoll";
    if (roll[0] == 1) key = u"StrLowerRoll";
    if (!key) continue;
    const std::u16string text = m_pBridge->GetCommonString(key);
    const auto at = ui::SendMessageW(box, ui::CB_ADDSTRING, 0, reinterpret_cast<ui::LPARAM>(text.c_str()));
    ui::SendMessageW(box, ui::CB_SETITEMDATA, static_cast<ui::WPARAM>(at), roll[0]);
    if (roll[0] == remembered) choose = static_cast<int>(at);
  }
  if (ui::SendMessageW(box, ui::CB_GETCOUNT, 0, 0) > 0)
    ui::SendMessageW(box, ui::CB_SETCURSEL, static_cast<ui::WPARAM>(choose), 0);
  return true;
}

ui::BOOL CMaintenanceDlg::PreTranslateMessage(ui::MSG* msg) {
  // The owner sees the message first. It has to come back through RelayPreTranslateMessage, since
  // calling this method from there would recurse without end.
  if (m_pOwner) return m_pOwner->PreTranslateMessage(msg);
  return RelayPreTranslateMessage(msg);
}

// Offers the message in turn to the child control it is meant for, the printer's information
// popup, its modal windows and the page in slot 17; the first to take it ends the chain. The
// dialog's own handling comes last.
ui::BOOL CMaintenanceDlg::RelayPreTranslateMessage(ui::MSG* msg) {
  if (msg->hwnd && ui::IsChild(m_hWnd, msg->hwnd)) {
    if (ui::CWnd* child = ui::CWnd::FromHandlePermanent(msg->hwnd); child && child != this)
      if (child->PreTranslateMessage(msg)) return ui::TRUE;
  }
  if (TranslateInfoPopupMessage(m_nPrinterID, msg)) return ui::TRUE;
  if (CModalBase::TranslateForPrinter(static_cast<unsigned>(m_nPrinterID), msg)) return ui::TRUE;
  if (m_pPages[17] && m_pPages[17]->PreTranslateMessage(msg)) return ui::TRUE;
  return CNvfDialog::PreTranslateMessage(msg);
}

ui::LRESULT CMaintenanceDlg::WindowProc(ui::UINT msg, ui::WPARAM w, ui::LPARAM l) {
  if (msg == ui::WM_NOTIFY) {
    auto* hdr = reinterpret_cast<ui::NMHDR*>(l);
    if (hdr && hdr->idFrom == kTreeId && hdr->code == ui::TVN_SELCHANGEDW) {
      OnSelectionChanged(reinterpret_cast<ui::NMTREEVIEWW*>(l)->itemNew.hItem);
      return 0;
    }
  }
  if (msg == UM_RESUME_SELECTION) {
    // Work that was put off is finished. If the operator was closing the window, the closing
    // starts over without repeating the questions; otherwise the stored item is selected.
    if (m_bClosingRequested) {
      m_StatusMessages.clear();
      OnBnClickedBack();
    } else {
      ApplySharedSelection();
    }
    return 0;
  }
  if (msg == UM_ORDER_COMPLETE) return OnRebootReply();
  // The upper word 0 is a button click; other notices of the same button go on to the base class.
  if (msg == ui::WM_COMMAND && (w & 0xFFFF) == static_cast<ui::WPARAM>(kBackButtonId) && (w >> 16) == 0) {
    OnBnClickedBack();
    return 0;
  }
  if (msg == ui::WM_TIMER) {
    switch (w) {
      case 1:
        KillTimer(1);
        // ScheduleRefresh may have withdrawn the release after starting the timer. With a fixed
        // tree the control stays disabled, but the shared selection may be applied again.
        if (m_bTreeReenablePending) {
          if (!m_bTreeFixed) m_Tree.EnableWindow(ui::TRUE);
          m_bRefreshAllowed = 1;
        }
        return 0;
      case 2:
        KillTimer(2);
        if (m_bBackReenablePending) m_BackButton.EnableWindow(ui::TRUE);
        return 0;
      case 3:
        KillTimer(3);
        ui::SetForegroundWindow(m_hWnd);
        if (m_pFocusControl) {
          // WM_NEXTDLGCTL moves the focus together with the default-button border, which a plain
          // focus change would leave behind. The control is cleared so that it is used once.
          SendMessage(ui::WM_NEXTDLGCTL, reinterpret_cast<ui::WPARAM>(m_pFocusControl->m_hWnd), ui::TRUE);
          m_pFocusControl = nullptr;
        }
        ui::SetWindowPos(m_hWnd, ui::HWND_NOTOPMOST(), 0, 0, 0, 0,
                         ui::SWP_NOMOVE | ui::SWP_NOSIZE | ui::SWP_SHOWWINDOW);
        return 0;
      case 4:
        // The timer is not stopped here; ApplySharedSelection kills it as soon as refreshing is
        // allowed.
        ApplySharedSelection();
        return 0;
      default:
        break;
    }
  }
  return CNvfDialog::WindowProc(msg, w, l);
}

}  // namespace carepanel

// ---- exports ----

extern "C" ZEL_EXPORT void CreateMaintenanceDlg(zel::ui::CWnd* owner, int* user_level, CDataInterface* bridge,
                                                int function_code, std::int32_t printer, int level_value,
                                                int close_kind, int hidden_mode, int no_auto_maintenance) {
  // Exceptions must not cross the C interface, so a failure shows itself merely by no window
  // appearing. The owner should not be null, because PostNcDestroy frees the object only when
  // there is one.
  try {
    auto* dlg = new carepanel::CMaintenanceDlg(user_level, bridge, owner, function_code, printer, level_value,
                                               close_kind, hidden_mode, no_auto_maintenance);
    if (!dlg->Create(carepanel::kMaintenanceTemplate, nullptr)) delete dlg;
  } catch (...) {
  }
}

extern "C" ZEL_EXPORT void DispMaintenanceDlg(int* user_level, CDataInterface* bridge, int function_code,
                                              std::int32_t printer, int level_value, int close_kind,
                                              int hidden_mode, int no_auto_maintenance) {
  try {
    // The null owner marks the modal form: the object lives on this stack until DoModal returns,
    // and no closing notice is posted to anyone.
    carepanel::CMaintenanceDlg dlg(user_level, bridge, nullptr, function_code, printer, level_value, close_kind,
                                   hidden_mode, no_auto_maintenance);
    dlg.DoModal();
  } catch (...) {
  }
}
