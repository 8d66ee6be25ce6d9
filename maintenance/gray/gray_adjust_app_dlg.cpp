/*
 * Runs the gray adjustment window as a chain of asynchronous printer orders. Each order refills
 * the one shared order context and is answered by UM_ORDER_COMPLETE with the order number, so
 * orders must not overlap; the busy and disabled states hold the controls back meanwhile. Creation
 * checks the library and pictures and asks for the colour file; the reply loads the model, which
 * the pages and the graph then show. Apply saves the model into that same file and sends it. The
 * object lives on the heap and deletes itself when its window is destroyed.
 */
#include "maintenance/gray/gray_adjust_app_dlg.h"

#include <cstring>
#include <filesystem>
#include <new>

#include "common/module_path.h"
#include "maintenance/core/delayed_message.h"
#include "maintenance/core/maintenance_xml.h"
#include "maintenance/core/received_files.h"
#include "maintenance/gray/charts.h"
#include "maintenance/gray/color_adjust.h"
#include "maintenance/gray/color_pages.h"
#include "maintenance/gray/dll_gray.h"
#include "maintenance/gray/serializer.h"
#include "maintenance/uikit/ex_message_box.h"
#include "platform/text.h"
#include "platform/trace.h"
#include "platform/ui/controls/common_controls.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/dialogs/shell_open.h"
#include "platform/ui/window/input.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/window.h"

namespace ZELGray {

namespace ui = zel::ui;

namespace {

constexpr ui::UINT_PTR kPaperTimer = 1;
constexpr int kPaperPeriodMs = 5000;
// The order numbers go out in the order context and come back as wParam of UM_ORDER_COMPLETE,
// where they select the branch of OnOrderComplete.
constexpr std::int32_t kOrderGetColorInfo = 1055;
constexpr std::int32_t kOrderSetColorInfo = 1056;
constexpr std::int32_t kOrderGrayChartPrint = 1057;
// Quality mode (4 bytes), media ID (4 bytes) and a path of 512 UTF-16 units (1024 bytes): 4 + 4 +
// 1024 = 1032.
constexpr std::size_t kColorInfoRecordSize = 1032;
constexpr std::int32_t kReplyPathBytes = 1024;
constexpr std::uint32_t kModuleResources = 46, kModuleCheckChart = 47, kModuleSampleBase = 48;
constexpr ui::UINT kAppearanceChanged = zel::uikit::WM_APPLY_RESOURCE;

// The position here is the index into m_Buttons. The check print button has to stay first, because
// its state is set through m_Buttons[0].
constexpr int kButtonIds[8] = {kIdAppCheckPrint, kIdAppHelp,      kIdAppApply,     kIdAppCancel,
                               kIdAppCheckRed,   kIdAppCheckGreen, kIdAppCheckBlue, kIdAppCheckGroup};
// Also the list of controls that EnableAll switches, so a control added here is disabled during
// printing and sending too.
constexpr struct {
  int id;
  const char16_t* key;
} kControlKeys[] = {{kIdAppTabs, u"GrayAdjustAppTabMenu"},
                    {kIdAppPlaceholder, u"GrayAdjustAppStrPage"},
                    {kIdAppCheckGroup, u"GrayAdjustAppStrCheckGroup"},
                    {kIdAppGraph, u"GrayAdjustAppStrDrawGraph"},
                    {kIdAppGraphDst, u"GrayAdjustAppStrGraphDst"},
                    {kIdAppGraphSrc, u"GrayAdjustAppStrGraphSrc"},
                    {kIdAppCheckRed, u"GrayAdjustAppChkGraphRed"},
                    {kIdAppCheckGreen, u"GrayAdjustAppChkGraphGreen"},
                    {kIdAppCheckBlue, u"GrayAdjustAppChkGraphBlue"},
                    {kIdAppCheckPrintLabel, u"GrayAdjustAppStrCheckPrint"},
                    {kIdAppCheckPrint, u"GrayAdjustAppBtnCheckPrint"},
                    {kIdAppHelp, u"GrayAdjustAppBtnHelp"},
                    {kIdAppApply, u"GrayAdjustAppBtnApply"},
                    {kIdAppCancel, u"GrayAdjustAppBtnCancel"}};
// Indexed by the selected tab, so the order must follow that of the tabs.
constexpr const char16_t* kHelpAnchors[3] = {u"#S-00400-00500-00100", u"#S-00400-00500-00200",
                                             u"#S-00400-00500-00300"};

// Gives an empty string when the lookup reports an error; GetColorBase relies on that to tell
// which module is absent.
std::u16string ModulePath(std::uint32_t id, int full) {
  char16_t path[kZELPathChars] = {};
  if (ZELUtilGetModulePath(ZELSide_Operator, id, full, path) != 0) return {};
  return zel::U16Field(path, kZELPathChars);
}

bool Locked(int rc) { return rc == -9007 || rc == -5009; }
// Covers -7011, -5003 and the closed range -7004 to -7000; -7002 matches, -7005 does not.
bool NotPrinted(int rc) { return rc == -7011 || (rc >= -7004 && rc <= -7000) || rc == -5003; }

}  // namespace

// Without a bridge there is no settings file to read, so the default of 5000 ms applies.
ui::UINT PaperCheckPeriod(const CDataInterface* bridge) {
  return static_cast<ui::UINT>(bridge ? ReadXmlTimeValue(bridge->m_szSettingsFile, u"PaperCheckTime", kPaperPeriodMs)
                                      : kPaperPeriodMs);
}

CGrayAdjustAppDlg::CGrayAdjustAppDlg(GrayPrinterContext* context, GrayOrderBlock* orders, ui::CWnd* maintenance_window)
    : CNvfDialog(zel::uikit::ApplyAll, kGrayAdjustAppTemplate, nullptr),
      m_pBridge(context ? context->bridge : nullptr),
      m_pContext(context),
      m_pOrders(orders),
      m_pMaintenanceWindow(maintenance_window) {
  m_pFacade = ApplicationFacade::GetInstance();
  if (context && context->paper_record) {
    // The record is copied, so the window keeps the paper it was opened for even if the context's
    // record changes later.
    std::memcpy(m_PaperRecord, context->paper_record, sizeof m_PaperRecord);
    // Byte 11 is read as signed: 0xFF becomes -1, not 255.
    m_nMediaID = static_cast<std::int8_t>(m_PaperRecord[11]);
  }
}

CGrayAdjustAppDlg::~CGrayAdjustAppDlg() {
  ZEL_TRACE_IN("ZELGray::CGrayAdjustAppDlg::~CGrayAdjustAppDlg");
  // Both messages go first, so neither is still up while the pages and the graph are taken apart.
  // The facade from the constructor is released last.
  m_pPrintMessage.reset();
  m_pBusy.reset();
  for (CColorPage*& page : m_pPages) {
    delete page;
    page = nullptr;
  }
  delete m_pGraph;
  ApplicationFacade::Destroy();
}

// The object must come from new: on both failing paths it is already deleted when 0 is returned,
// and the caller must drop its pointer.
int CGrayAdjustAppDlg::Create(ui::UINT template_id, ui::CWnd* parent, int* error) {
  m_pParentPage = parent;
  // The handle is kept beside the pointer because IsWindow can test it at closing time, when the
  // page itself may be gone.
  m_hParentPage = parent ? parent->m_hWnd : nullptr;
  m_nStartResult = 0;
  if (!CNvfDialog::Create(template_id, parent)) {
    if (m_hWnd == nullptr) {
      if (error) *error = 0;
      // No window exists, so no PostNcDestroy will come to delete the object.
      delete this;
      return 0;
    }
  }
  // OnInitDialog has no way to return a failure to this point, so GetColorBase leaves it in
  // m_nStartResult. It is copied out before DestroyWindow, since the member dies with the object.
  if (m_nStartResult != 0) {
    if (error) *error = m_nStartResult;
    DestroyWindow();  // deletes the object
    return 0;
  }
  ShowWindow(ui::SW_SHOW);
  return 1;
}

void CGrayAdjustAppDlg::PostNcDestroy() {
  // A window whose start failed was never announced to the page.
  if (m_nStartResult == 0 && m_hParentPage && ui::IsWindow(m_hParentPage))
    ui::PostMessageW(m_hParentPage, UM_GRAY_WINDOW_CLOSED, 0, 0);
  // Last notification of the window's life; no member may be touched after this.
  delete this;
}

// Puts resource keys, not display texts, into the title and the controls.
void CGrayAdjustAppDlg::PreApplyResources() {
  SetWindowText(u"DialogGrayAdjustApp");
  for (const auto& c : kControlKeys)
    if (ui::CWnd* item = GetDlgItem(c.id)) item->SetWindowText(c.key);
}

std::u16string CGrayAdjustAppDlg::String(const char16_t* key) const {
  return m_pBridge ? m_pBridge->GetCommonString(key) : std::u16string();
}

int CGrayAdjustAppDlg::ShowMessage(const char16_t* key) {
  const std::u16string caption = String(u"AppTitle");
  zel::uikit::CExMessageBox box(this);
  return box.Show(String(key), 0, caption.c_str());
}

// Looks at two roll entries of 52 bytes each and tests the second byte of each, offsets 1 and 53.
// A value other than 0 and 1 in either one is enough; no information counts as no paper.
bool CGrayAdjustAppDlg::PaperReady() const {
  const std::uint8_t* info = m_pBridge && m_pContext ? m_pBridge->GetPaperSourceInfo(m_pContext->printer) : nullptr;
  if (info == nullptr) return false;
  for (int r = 0; r < 2; ++r)
    if (info[52 * r + 1] != 0 && info[52 * r + 1] != 1) return true;
  return false;
}

ui::BOOL CGrayAdjustAppDlg::OnInitDialog() {
  // A control that already has a permanent wrapper is skipped, because a window handle can be
  // attached to only one wrapper object.
  for (int i = 0; i < 8; ++i)
    if (ui::CWnd* item = GetDlgItem(kButtonIds[i]); item && !ui::CWnd::FromHandlePermanent(item->m_hWnd))
      m_Buttons[i].SubclassWindow(item->m_hWnd);
  if (ui::CWnd* tabs = GetDlgItem(kIdAppTabs)) m_Tabs.SubclassWindow(tabs->m_hWnd);
  m_pGraph = new (std::nothrow) CColorGraph;
  if (ui::CWnd* graph = GetDlgItem(kIdAppGraph); graph && m_pGraph) m_pGraph->SubclassWindow(graph->m_hWnd);
  DressControls(this, {kIdAppCheckGroup, kIdAppGraphDst, kIdAppGraphSrc, kIdAppCheckPrintLabel}, m_Dressed);
  CNvfDialog::OnInitDialog();
  // Stays on past the end of this method when the order was accepted: the reply in OnOrderComplete
  // switches it off. On a failed start GetColorBase does so itself.
  Busy(true);
  // Every path buffer of the order block gets the temporary folder before the first order is
  // issued.
  for (char16_t* path : m_pOrders->paths) {
    char16_t folder[kZELPathChars] = {};
    ZELUtilGetTemporaryFolder(folder, true);
    zel::U16Copy(path, 1024, zel::U16Field(folder, kZELPathChars));
  }
  // The rest of the set-up is pointless after a failed start. Create sees m_nStartResult and
  // destroys the window.
  if (!GetColorBase()) return ui::TRUE;
  for (int id : {kIdAppCheckRed, kIdAppCheckGreen, kIdAppCheckBlue}) CheckDlgButton(id, ui::BST_CHECKED);
  // The placeholder marks where the pages go. Its rectangle comes in screen coordinates and is
  // converted, because child windows are positioned in client coordinates.
  ui::RECT area{};
  if (ui::CWnd* placeholder = GetDlgItem(kIdAppPlaceholder)) {
    placeholder->GetWindowRect(&area);
    ScreenToClient(&area);
    placeholder->ShowWindow(ui::SW_HIDE);
  }
  const char16_t* tab_keys[3] = {u"GrayAdjustTab1", u"GrayAdjustTab2", u"GrayAdjustTab3"};
  for (int i = 0; i < 3; ++i) {
    // The tab item takes a pointer to writable text, so the string is a local that lives through
    // the SendMessage call.
    std::u16string text = String(tab_keys[i]);
    ui::TCITEMW item{};
    item.mask = ui::TCIF_TEXT;
    item.pszText = text.data();
    m_Tabs.SendMessage(ui::TCM_INSERTITEMW, static_cast<ui::WPARAM>(i), reinterpret_cast<ui::LPARAM>(&item));
  }
  m_pPages[0] = new (std::nothrow) CColorBalanceDlg(this);
  m_pPages[1] = new (std::nothrow) CColorDensityDlg(this);
  m_pPages[2] = new (std::nothrow) CColorGradateDlg(this);
  const ui::UINT templates[3] = {kColorBalanceTemplate, kColorDensityTemplate, kColorGradateTemplate};
  for (int i = 0; i < 3; ++i) {
    // A page that could not be created leaves its slot null or without a window, which is why
    // later loops test both.
    if (!m_pPages[i] || !m_pPages[i]->Create(templates[i], this)) continue;
    m_pPages[i]->SetWindowPos(nullptr, area.left, area.top, area.right - area.left, area.bottom - area.top,
                              ui::SWP_NOZORDER | ui::SWP_NOACTIVATE);
    m_pPages[i]->ShowWindow(i == 0 ? ui::SW_SHOWNOACTIVATE : ui::SW_HIDE);
  }
  // Without SWP_NOZORDER the null handle means the top of the Z order, so this raises the first
  // page above its siblings.
  if (m_pPages[0]) m_pPages[0]->SetWindowPos(nullptr, 0, 0, 0, 0, ui::SWP_NOMOVE | ui::SWP_NOSIZE | ui::SWP_NOACTIVATE);
  for (int c = 0; c < 3; ++c) m_pGraph->ShowCurve(c, true);
  m_Buttons[0].EnableWindow(PaperReady());
  if (m_pMaintenanceWindow && m_pMaintenanceWindow->m_hWnd) {
    ui::RECT outer{}, own{};
    m_pMaintenanceWindow->GetWindowRect(&outer);
    GetWindowRect(&own);
    const int w = own.right - own.left, h = own.bottom - own.top;
    // Centres on the maintenance window: with an outer left of 100, an outer width of 1000 and an
    // own width of 600, the left edge lands at 100 + (1000 - 600) / 2 = 300.
    SetWindowPos(nullptr, outer.left + (outer.right - outer.left - w) / 2, outer.top + (outer.bottom - outer.top - h) / 2,
                 0, 0, ui::SWP_NOSIZE | ui::SWP_NOZORDER);
  }
  m_nTimer = static_cast<int>(SetTimer(kPaperTimer, PaperPeriod()));
  return ui::TRUE;
}

// Stops at the first failing check, so the trace names one cause. Returns true when the order was
// accepted, not when the colour file has arrived; the model is still unfilled then.
bool CGrayAdjustAppDlg::GetColorBase() {
  const char* failure = nullptr;
  const std::u16string library = ModulePath(45, 1);
  const std::u16string resources = ModulePath(kModuleResources, 1);
  const std::u16string check = ModulePath(kModuleCheckChart, 0);
  const std::u16string sample = ModulePath(kModuleSampleBase, 0);
  if (library.empty()) {
    failure = "GetGrayDllPath Fail";
  } else if (!CDllGray(std::filesystem::path(zel::ToUtf8(library))).Usable()) {
    failure = "GrayDll load Fail";
  } else if (resources.empty()) {
    failure = "GetResDllPath Fail";
  } else if (check.empty()) {
    failure = "GetCheckChartImagePath Fail";
  } else if (sample.empty()) {
    failure = "GetSampleBaseImagePath Fail";
  } else {
    const CResourceLibrarySet set(resources);
    if (set.Empty())
      failure = "ResDll load Fail";
    else if (!set.LoadPicture(check, m_CheckPicture))
      failure = "CheckChartImage load Fail";
    else if (!set.LoadPicture(sample, m_SampleBase))
      failure = "SampleBaseImage load Fail";
  }
  if (failure != nullptr) {
    Busy(false);
    ZEL_TRACE_MSG("ZELGray::CGrayAdjustAppDlg::GetColorBase", "%s", failure);
    // The count limits this message to one per window.
    if (m_nMessageCount == 0) {
      ++m_nMessageCount;
      ShowMessage(u"Msg0092");
    }
    m_nStartResult = kGrayStartFailed;
    return false;
  }
  // The path part stays zero here, since the file name is what the reply delivers.
  std::uint8_t record[kColorInfoRecordSize] = {};
  const std::int32_t quality = m_pContext->quality_mode, media = m_nMediaID;
  std::memcpy(record, &quality, 4);
  std::memcpy(record + 4, &media, 4);
  // Must be complete before the order is issued, as the answer is read from this same block.
  m_pOrders->context = SOrderContext{m_hWnd, kOrderGetColorInfo, -1999, m_pBridge, 0, nullptr};
  const int rc = m_pBridge ? m_pBridge->GetColorInfoFile(m_pContext->printer, record, &m_pOrders->context) : -1999;
  if (rc != 0) {
    Busy(false);
    ZEL_TRACE_MSG("ZELGray::CGrayAdjustAppDlg::GetColorBase", "GetColorInfoFile error : code = %d", rc);
    ShowMessage(Locked(rc) || rc == -5001 ? u"Msg0084" : u"Msg0029");
    m_nStartResult = rc;
    return false;
  }
  return true;
}

// Blocks the whole window, unlike PrintBusy, which disables the single controls and leaves the
// window itself enabled.
void CGrayAdjustAppDlg::Busy(bool on) {
  ui::SetForegroundWindow(m_hWnd);
  if (on) {
    EnableWindow(ui::FALSE);
    if (m_pContext) m_pBusy = std::make_unique<CWaitMessage>(m_pContext->printer, m_pBridge, 100);
  } else {
    m_pBusy.reset();
    EnableWindow(ui::TRUE);
  }
}

// The flag is set along with the controls so that the paper timer knows to leave the print button
// alone.
void CGrayAdjustAppDlg::EnableAll(bool enable) {
  m_bControlsEnabled = enable;
  for (const auto& c : kControlKeys)
    if (c.id != kIdAppPlaceholder)
      if (ui::CWnd* item = GetDlgItem(c.id)) item->EnableWindow(enable);
  // The loop has just enabled the print button regardless of paper, so its real state is worked
  // out again.
  if (enable) m_Buttons[0].EnableWindow(PaperReady());
  for (CColorPage* page : m_pPages)
    if (page && page->m_hWnd) page->Enable(enable);
}

void CGrayAdjustAppDlg::PrintBusy(bool on) {
  ui::SetForegroundWindow(m_hWnd);
  if (on) {
    const ui::HWND focus = ui::GetFocus();
    // Focus is remembered only when it lies in this window or a child of it; otherwise nothing is
    // restored later.
    m_hSavedFocus = focus && (focus == m_hWnd || ui::IsChild(m_hWnd, focus)) ? focus : nullptr;
    if (ui::CWnd* help = GetDlgItem(kIdAppHelp)) help->SetFocus();
    EnableAll(false);
    if (!m_pPrintMessage) {
      // Static storage keeps the texts alive after this call returns, so the pointers given to the
      // message do not dangle while it is up.
      static thread_local std::u16string title, text;
      title = String(u"AppTitle");
      text = String(u"CLBPrint");
      m_pPrintMessage = std::make_unique<CDelayedMessage>(title.c_str(), text.c_str(), 8, nullptr, 0);
    }
  } else {
    // Controls come back before the focus does, because a disabled window fails the
    // IsWindowEnabled test below.
    EnableAll(true);
    if (m_hSavedFocus && ui::IsWindow(m_hSavedFocus) && ui::IsWindowEnabled(m_hSavedFocus)) ui::SetFocus(m_hSavedFocus);
    m_hSavedFocus = nullptr;
    m_pPrintMessage.reset();
  }
}

// Samples the model by sending a one-row ramp of 256 gray pixels through it. Pixel i starts as (i,
// i, i), so what comes out at i is each channel's response to input i.
void CGrayAdjustAppDlg::UpdateGraph() {
  RgbImage ramp;
  if (!WhiteBoard(ramp, 256, 1)) return;
  for (int i = 0; i < 256; ++i) std::memset(ramp.pixels.data() + i * 3, i, 3);
  m_pFacade->Model().Apply(ramp);
  // Scaled by 256, so an output of 128 gives 0.5 and 255 gives about 0.996; the curve never
  // reaches 1.
  for (int i = 0; i < 256; ++i)
    for (int c = 0; c < 3; ++c) m_Curves[c][i] = ramp.pixels[i * 3 + c] / 256.0f;
  if (m_pGraph) m_pGraph->SetCurves(m_Curves[0], m_Curves[1], m_Curves[2]);
}

void CGrayAdjustAppDlg::OnCheckChanged(int component) {
  ZEL_TRACE_IN("ZELGray::CGrayAdjustAppDlg::OnBnClickedCheck");
  // Relies on the red, green and blue check boxes having consecutive IDs: component 2 gives 2068 +
  // 2 = 2070.
  if (m_pGraph) m_pGraph->ShowCurve(component, IsDlgButtonChecked(kIdAppCheckRed + component) == ui::BST_CHECKED);
}

// Expects PrintBusy(true) to be in force. A failure here ends it at once; after an accepted order
// it lasts until the completion message.
void CGrayAdjustAppDlg::Print(int chart_type, const RgbImage& chart) {
  const RgbImage image = PrepareChartImage(chart, PaperWidthOf(m_PaperRecord));
  m_strChartFile = ChartDataFilePath(m_pContext->printer);
  if (m_strChartFile.empty() || !WriteChartDataFile(m_strChartFile, image)) {
    PrintBusy(false);
    ZEL_TRACE_MSG("ZELGray::CGrayAdjustAppDlg::Print", "file open error : path = %s", zel::ToUtf8(m_strChartFile).c_str());
    ShowMessage(u"Msg0029");
    return;
  }
  const ChartPrintRecord record =
      MakeChartPrintRecord(m_pContext->quality_mode, m_PaperRecord, m_strChartFile, image.width, image.height, chart_type);
  m_pBridge->SetDateFormat(m_pContext->printer, m_pBridge->m_iDateDisplaySetting);
  m_pOrders->context = SOrderContext{m_hWnd, kOrderGrayChartPrint, -1999, m_pBridge, 0, nullptr};
  // Cleared before the order goes out and set on refusal, so a completion for the same order does
  // not show a second message.
  m_bReported = false;
  const int rc = m_pBridge->GrayChartPrint(m_pContext->printer, record.data(), &m_pOrders->context);
  if (rc != 0) {
    PrintBusy(false);
    m_bReported = true;
    ZEL_TRACE_MSG("ZELGray::CGrayAdjustAppDlg::Print", "GrayChartPrint error : code = %d", rc);
    // The first match decides: -9007 gives Msg0084, -8014 gives Msg0075, -7003 gives Msg0079 and
    // an unlisted code Msg0029.
    ShowMessage(Locked(rc) || rc == -5001 ? u"Msg0084" : rc == -8014 ? u"Msg0075" : NotPrinted(rc) ? u"Msg0079" : u"Msg0029");
  }
}

void CGrayAdjustAppDlg::OnBnClickedCheckPrintButton() {
  ZEL_TRACE_IN("ZELGray::CGrayAdjustAppDlg::OnBnClickedCheckPrintButton");
  // Goes on before the chart is built, so the controls are already disabled during that work.
  PrintBusy(true);
  RgbImage chart;
  if (!BuildCheckChart(m_pFacade->Model(), m_CheckPicture, m_pContext->quality_mode, chart)) {
    PrintBusy(false);
    ShowMessage(u"Msg0029");
    return;
  }
  Print(kChartCheck, chart);
  Invalidate(ui::FALSE);
}

void CGrayAdjustAppDlg::SendColorInfoFile() {
  std::uint8_t record[kColorInfoRecordSize] = {};
  const std::int32_t quality = m_pContext->quality_mode, media = m_nMediaID;
  std::memcpy(record, &quality, 4);
  std::memcpy(record + 4, &media, 4);
  // The zeroed buffer is copied whole, which fills bytes 8 to 1031 and leaves no stray data behind
  // a short path.
  char16_t path[512] = {};
  zel::U16Copy(path, 512, m_strFilePath);
  std::memcpy(record + 8, path, sizeof path);
  m_pOrders->context = SOrderContext{m_hWnd, kOrderSetColorInfo, -1999, m_pBridge, 0, nullptr};
  const int rc = m_pBridge->SetColorInfoFile(m_pContext->printer, record, &m_pOrders->context);
  if (rc != 0) {
    ZEL_TRACE_MSG("ZELGray::CGrayAdjustAppDlg::SendColorInfoFile", "SetColorInfoFile error : code = %d", rc);
    ShowMessage(Locked(rc) || rc == -5001 ? u"Msg0084" : u"Msg0018");
    return;
  }
  // The controls stay disabled until the answer arrives. After a refused order this is not
  // reached, so the user can press Apply again.
  EnableAll(false);
}

void CGrayAdjustAppDlg::OnBnClickedApplyButton() {
  ZEL_TRACE_IN("ZELGray::CGrayAdjustAppDlg::OnBnClickedApplyButton");
  CSerializer serializer(m_strFilePath);
  // A setting that cannot be written is never sent.
  if (m_strFilePath.empty() || !m_pFacade->Model().SaveTo(serializer, PaperKindOfMedia(m_nMediaID))) {
    ZEL_TRACE_MSG("ZELGray::CGrayAdjustAppDlg::OnBnClickedApplyButton", "SaveTo error");
    ShowMessage(u"Msg0029");
    return;
  }
  SendColorInfoFile();
}

// Also the way out when the colour file fails to arrive or load. The object is deleted on return,
// so callers must leave without using members.
void CGrayAdjustAppDlg::OnBnClickedCancelButton() {
  if (IsLocalColorInfoFile(m_strFilePath)) {
    // With an error code the removal does not throw; a file that cannot be deleted does not stop
    // the window from closing.
    std::error_code ec;
    std::filesystem::remove(std::filesystem::path(zel::ToUtf8(m_strFilePath)), ec);
  }
  DestroyWindow();
}

void CGrayAdjustAppDlg::OnBnClickedHelpButton() {
  ZEL_TRACE_IN("ZELGray::CGrayAdjustAppDlg::OnBnClickedHelpButton");
  const int level = m_pContext ? m_pContext->user_level : 0;
  const std::u16string file = GetHelpFilePath(m_pBridge, level == 3 || level == 93);
  m_hSavedFocus = nullptr;
  if (file.empty()) return;
  int tab = static_cast<int>(m_Tabs.SendMessage(ui::TCM_GETCURSEL, 0, 0));
  // TCM_GETCURSEL gives -1 when no tab is selected; the first tab's topic is used then.
  if (tab < 0 || tab > 2) tab = 0;
  const std::u16string path = file + u"::html/M0030.htm" + kHelpAnchors[tab];
  ui::HtmlHelpW(ui::GetDesktopWindow(), path.c_str(), ui::HH_DISPLAY_TOPIC, 0);
}

void CGrayAdjustAppDlg::OnTabChanged() {
  const int tab = static_cast<int>(m_Tabs.SendMessage(ui::TCM_GETCURSEL, 0, 0));
  // All pages are hidden first, so at most one is visible, which PreTranslateMessage depends on.
  for (CColorPage* page : m_pPages)
    if (page && page->m_hWnd) page->ShowWindow(ui::SW_HIDE);
  if (tab < 0 || tab > 2 || !m_pPages[tab] || !m_pPages[tab]->m_hWnd) return;
  m_pPages[tab]->ShowWindow(ui::SW_SHOWNOACTIVATE);
  m_pPages[tab]->SetWindowPos(nullptr, 0, 0, 0, 0, ui::SWP_NOMOVE | ui::SWP_NOSIZE | ui::SWP_NOACTIVATE);
  m_pPages[tab]->SetFocus();
}

void CGrayAdjustAppDlg::OnTimerTick() {
  // Skipped while the controls are disabled; otherwise a tick during printing would enable the
  // print button and allow a second order.
  if (m_bControlsEnabled) m_Buttons[0].EnableWindow(PaperReady());
}

void CGrayAdjustAppDlg::OnOrderComplete(ui::WPARAM notify) {
  // Read before any branch runs, because a later order overwrites the context.
  const int rc = m_pOrders->context.nResult;
  switch (static_cast<std::int32_t>(notify)) {
    case kOrderGetColorInfo: {
      Busy(false);
      const int size = m_pOrders->context.nReplySize;
      // The size counts bytes and the path UTF-16 units: a reply of 80 bytes is read as at most 40
      // units. Zero, oversized or missing replies count as failures even when the result is 0.
      if (rc == 0 && size > 0 && size <= kReplyPathBytes && m_pOrders->context.pReplyData) {
        m_strFilePath = zel::U16Field(static_cast<const char16_t*>(m_pOrders->context.pReplyData),
                                      static_cast<std::size_t>(size) / 2);
        CSerializer serializer(m_strFilePath);
        if (!m_pFacade->Model().LoadFrom(serializer)) {
          // Nothing of an unreadable file is shown or sent back.
          ZEL_TRACE_MSG("ZELGray::CGrayAdjustAppDlg::OnCallBackEvent", "LoadFrom error");
          ShowMessage(u"Msg0029");
          OnBnClickedCancelButton();
          return;
        }
        // The order matters: the controls take the loaded values, the first page writes its own
        // back to the model, and the graph is then drawn from the result.
        for (CColorPage* page : m_pPages)
          if (page && page->m_hWnd) page->ModelToControls();
        if (m_pPages[0] && m_pPages[0]->m_hWnd) m_pPages[0]->ApplyToModel();
        UpdateGraph();
        EnableWindow(ui::TRUE);
      } else {
        if (rc == 0) ZEL_TRACE_MSG("ZELGray::CGrayAdjustAppDlg::OnCallBackEvent", "GetColorInfoFile reply size = %d", size);
        ShowMessage(Locked(rc) ? u"Msg0084" : u"Msg0029");
        OnBnClickedCancelButton();
        // Returning is required, since the window is gone and the Invalidate at the end would run
        // on a deleted object.
        return;
      }
      break;
    }
    case kOrderSetColorInfo:
      if (rc == 0) {
        // The local copy has served its purpose once the printer has accepted it. After a failure
        // it is kept, as another Apply writes to and sends the same path.
        if (IsLocalColorInfoFile(m_strFilePath)) {
          std::error_code ec;
          std::filesystem::remove(std::filesystem::path(zel::ToUtf8(m_strFilePath)), ec);
        }
        ShowMessage(u"Msg0061");
        EnableAll(true);
        DestroyWindow();
        return;
      }
      ZEL_TRACE_MSG("ZELGray::CGrayAdjustAppDlg::OnCallBackEvent", "SetColorInfoFile error : code = %d", rc);
      ShowMessage(Locked(rc) ? u"Msg0084" : u"Msg0029");
      EnableAll(true);
      break;
    case kOrderGrayChartPrint: {
      PrintBusy(false);
      std::error_code ec;
      // The chart file is a throwaway and is removed whether the print succeeded or not.
      if (!m_strChartFile.empty()) std::filesystem::remove(std::filesystem::path(zel::ToUtf8(m_strChartFile)), ec);
      if (rc != 0) {
        ZEL_TRACE_MSG("ZELGray::CGrayAdjustAppDlg::OnCallBackEvent", "GrayChartPrint error : code = %d", rc);
        if (!m_bReported) ShowMessage(Locked(rc) ? u"Msg0084" : NotPrinted(rc) ? u"Msg0079" : u"Msg0029");
      }
      break;
    }
    default:
      break;
  }
  Invalidate(ui::FALSE);
}

// Guards both places that delete the colour file, so a path outside the receive folder is left
// alone.
bool CGrayAdjustAppDlg::IsLocalColorInfoFile(const std::u16string& path) const {
  if (path.empty()) return false;
  return IsReceivedFile(path);
}

// The visible page sees the message before the dialog does, so its own keyboard handling wins;
// hidden pages are passed over.
ui::BOOL CGrayAdjustAppDlg::PreTranslateMessage(ui::MSG* msg) {
  for (CColorPage* page : m_pPages)
    if (page && page->m_hWnd && page->IsWindowVisible() && page->PreTranslateMessage(msg)) return ui::TRUE;
  return CNvfDialog::PreTranslateMessage(msg);
}

ui::LRESULT CGrayAdjustAppDlg::WindowProc(ui::UINT msg, ui::WPARAM w, ui::LPARAM l) {
  switch (msg) {
    // The handler may have deleted this object, so a constant is returned and no member is used
    // afterwards.
    case UM_ORDER_COMPLETE:
      OnOrderComplete(w);
      return 0;
    case ui::WM_TIMER:
      // Timers with another ID fall through to the base class.
      if (w == kPaperTimer) {
        OnTimerTick();
        return 0;
      }
      break;
    case ui::WM_NOTIFY:
      if (const auto* hdr = reinterpret_cast<const ui::NMHDR*>(l); hdr && hdr->idFrom == kIdAppTabs &&
                                                                   hdr->code == ui::TCN_SELCHANGE) {
        OnTabChanged();
        return 0;
      }
      break;
    // Passes the dialog's current font to the tab control when the font group changes, then still
    // hands the message to the base class. The null test comes first because wParam is read as a
    // string pointer.
    case kAppearanceChanged:
      // wParam names the group of resources.
      if (w != 0 && std::u16string_view(reinterpret_cast<const char16_t*>(w)) == zel::uikit::kGroupFont && m_Tabs.m_hWnd)
        m_Tabs.SendMessage(ui::WM_SETFONT, static_cast<ui::WPARAM>(ui::SendMessageW(m_hWnd, ui::WM_GETFONT, 0, 0)), 1);
      break;
    case ui::WM_COMMAND:
      if (ui::HIWORD(w) == ui::BN_CLICKED) {
        switch (ui::LOWORD(w)) {
          case kIdAppCheckPrint: OnBnClickedCheckPrintButton(); return 0;
          case kIdAppApply: OnBnClickedApplyButton(); return 0;
          // Deletes the object, so the return must follow directly.
          case kIdAppCancel: OnBnClickedCancelButton(); return 0;
          case kIdAppHelp: OnBnClickedHelpButton(); return 0;
          case kIdAppCheckRed:
            ZEL_TRACE_IN("ZELGray::CGrayAdjustAppDlg::OnBnClickedRCheck");
            OnCheckChanged(0);
            return 0;
          case kIdAppCheckGreen:
            ZEL_TRACE_IN("ZELGray::CGrayAdjustAppDlg::OnBnClickedGCheck");
            OnCheckChanged(1);
            return 0;
          case kIdAppCheckBlue:
            ZEL_TRACE_IN("ZELGray::CGrayAdjustAppDlg::OnBnClickedBCheck");
            OnCheckChanged(2);
            return 0;
          default: break;
        }
      }
      break;
    default:
      break;
  }
  return CNvfDialog::WindowProc(msg, w, l);
}

}  // namespace ZELGray
