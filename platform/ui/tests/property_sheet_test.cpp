// Property sheets through the common property-sheet library staged in the
// system folder, with a sheet function shaped like the driver's: pages from a bundle's templates, the
// start page chosen by the sheet function, the PSN_* order on page
// switches, Apply reporting a result, Cancel with PSN_RESET and the result
// word.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/module_loader.h"
#include "platform/root.h"
#include "platform/ui/controls/common_controls.h"
#include "platform/ui/dialogs/dialog.h"
#include "platform/ui/dialogs/property_sheet.h"
#include "platform/ui/gdi/font_face.h"
#include "platform/ui/resources/resource_sources.h"
#include "platform/ui/resources/resources.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/window.h"
#include "testsupport/temp_root.h"

namespace zel::ui {
namespace {

// Runs a modal sheet and drives it from inside its own message loop. SheetFunction and PageProc
// append to g_log as the library calls them, while a timer runs the actions in g_steps, which add
// their own "--" markers, so one vector comparison checks how both sides interleave. The callbacks
// have no access to a test's locals, so the handles, the bundle and the current PROPSHEETUI_INFO
// travel through namespace-scope variables. That state outlives a test, and each test therefore
// empties g_log before it ends.
constexpr const char* kPages = R"(
900 DIALOG 0, 0, 200, 120
STYLE WS_CHILD | DS_SETFONT
CAPTION "Main"
FONT 8, "MS Shell Dlg"
BEGIN
    AUTOCHECKBOX "Borderless", 1001, 7, 7, 100, 10
END
901 DIALOG 0, 0, 180, 100
STYLE WS_CHILD | DS_SETFONT
CAPTION "Page Layout"
FONT 8, "MS Shell Dlg"
BEGIN
    LTEXT "Layout", -1, 7, 7, 100, 8
END
902 DIALOG 0, 0, 160, 90
STYLE WS_CHILD | DS_SETFONT
CAPTION "Environment"
FONT 8, "MS Shell Dlg"
BEGIN
    LTEXT "Environment", -1, 7, 7, 100, 8
END
)";

std::vector<std::string> g_log;
// Filled in the order 900, 901, 902. The order matters: index 0 is the page that reports the
// result and index 1 is the start page.
std::vector<HPROPSHEETPAGE> g_handles;
PROPSHEETUI_INFO* g_info = nullptr;
// One-shot: a step sets it, and PageProc clears it as it refuses the next PSN_KILLACTIVE.
bool g_refuse_leave = false;
// Owns the templates the pages name through hInstance, so it must stay alive until the sheet call
// has returned.
std::unique_ptr<ResourceBundle> g_bundle;

// Recognises a page by its caption, which must match the CAPTION lines in kPages. The caption is
// already set when WM_INITDIALOG arrives, so even the first log entry carries the right number.
std::string Name(HWND page) {
  for (int id : {900, 901, 902})
    if (GetWindowTextString(page) == (id == 900 ? u"Main" : id == 901 ? u"Page Layout" : u"Environment"))
      return std::to_string(id);
  return "?";
}

INT_PTR PageProc(HWND h, UINT m, WPARAM, LPARAM l) {
  if (m == WM_INITDIALOG) {
    const auto* psp = reinterpret_cast<const PROPSHEETPAGEW*>(l);
    // The two numbers come from different places, the caption and the lParam given at creation.
    // "901 init 901" therefore shows that a template was paired with its own page data.
    g_log.push_back(Name(h) + " init " + std::to_string(psp->lParam));
    return TRUE;
  }
  if (m != WM_NOTIFY) return FALSE;
  // The slot belongs to the window and keeps its value between messages. Without this, the TRUE
  // left by a refused leave would also refuse the next one.
  SetWindowLongPtrW(h, DWLP_MSGRESULT, 0);  // each answer set anew
  const auto* n = reinterpret_cast<const PSHNOTIFY*>(l);
  const char* what = n->hdr.code == PSN_SETACTIVE ? "setactive" : n->hdr.code == PSN_KILLACTIVE ? "killactive"
                     : n->hdr.code == PSN_APPLY   ? "apply"     : n->hdr.code == PSN_RESET    ? "reset"
                     : n->hdr.code == PSN_HELP    ? "help"      : nullptr;
  if (what == nullptr) return FALSE;
  g_log.push_back(Name(h) + " " + what);
  if (n->hdr.code == PSN_KILLACTIVE && g_refuse_leave) {
    g_refuse_leave = false;
    SetWindowLongPtrW(h, DWLP_MSGRESULT, TRUE);
    return TRUE;
  }
  // The call leads back into SheetFunction with the set-result reason before it returns, which is
  // why "reason set result 1" stands between "900 apply" and "901 apply".
  if (n->hdr.code == PSN_APPLY && Name(h) == "900") {
    // As the driver's main page does: the result goes to the common library.
    g_info->pfnComPropSheet(g_info->hComPropSheet, CPSFUNC_SET_RESULT, reinterpret_cast<LPARAM>(g_handles[0]), CPSUI_OK);
    SetWindowLongPtrW(h, DWLP_MSGRESULT, PSNRET_NOERROR);
  }
  return TRUE;
}

// The sheet function: three pages, the second one first.
LONG SheetFunction(PROPSHEETUI_INFO* info, LPARAM l) {
  g_info = info;
  switch (info->Reason) {
    case PROPSHEETUI_REASON_INIT:
      g_log.push_back("reason init " + std::to_string(l));
      for (int id : {900, 901, 902}) {
        PROPSHEETPAGEW psp;
        // Page 900 alone asks for help, which the check of the Help button on that page relies on.
        psp.dwFlags = PSP_USEICONID | (id == 900 ? PSP_HASHELP : 0);
        psp.hInstance = g_bundle.get();
        psp.pszTemplate = MAKEINTRESOURCEW(static_cast<unsigned>(id));
        psp.pfnDlgProc = PageProc;
        psp.lParam = id;
        HPROPSHEETPAGE page = CreatePropertySheetPageW(&psp);
        if (page == nullptr || info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_ADD_HPROPSHEETPAGE,
                                                     reinterpret_cast<LPARAM>(page), 0) == 0)
          return -1;
        g_handles.push_back(page);
      }
      info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_SET_HSTARTPAGE, reinterpret_cast<LPARAM>(g_handles[1]), 0);
      return 1;
    case PROPSHEETUI_REASON_GET_INFO: {
      auto* h = reinterpret_cast<PROPSHEETUI_INFO_HEADER*>(l);
      h->pTitle = u"Printing Preferences";
      g_log.push_back("reason get info");
      return 1;
    }
    case PROPSHEETUI_REASON_SET_RESULT: {
      const auto* r = reinterpret_cast<const SETRESULT_INFO*>(l);
      g_log.push_back("reason set result " + std::to_string(r->Result));
      // Hands the applied value on as the result of the whole sheet; the test expects it in place
      // of its initial 77.
      info->Result = static_cast<std::uintptr_t>(r->Result);
      return 1;
    }
    case PROPSHEETUI_REASON_DESTROY: g_log.push_back("reason destroy"); return 1;
    default: return -1;
  }
}

std::vector<std::function<bool()>> g_steps;
std::size_t g_next = 0;
// A step that returns false is tried again on the next tick, so a step can wait for a condition.
// Once all steps are done, further ticks do nothing.
void Tick(HWND, UINT, UINT_PTR, DWORD) {
  if (g_next < g_steps.size() && g_steps[g_next]()) ++g_next;
}

TEST(PropertySheet, ThreePagesThroughTheCommonSheetFunction) {
  zel::test::TempRoot root;
  UseTestFont(true);
  ResourceSources src;
  std::string error;
  ASSERT_TRUE(src.AddDialogScript(kPages, &error)) << error;
  g_bundle = ResourceBundle::FromBytes(src.Bytes());
  ASSERT_NE(g_bundle, nullptr);
  HWND sheet = nullptr;
  std::string current_name;
  bool apply_enabled_after_change = false, help_enabled_on_main = false;
  // Captures the sheet variable by reference, so it works only after the step has found the
  // window.
  auto current_page = [&] { return reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0)); };
  g_steps = {
      [&] {
        // The title is the one SheetFunction supplies for the get-info reason. Until that window
        // exists and is visible, the step asks to be run again.
        sheet = FindWindowW(nullptr, u"Printing Preferences");
        if (sheet == nullptr || !IsWindowVisible(sheet)) return false;
        current_name = Name(current_page());
        g_log.push_back("-- to 902");
        SendMessageW(sheet, PSM_SETCURSEL, 2, 0);
        g_log.push_back("-- to 900 refused once");
        g_refuse_leave = true;
        // The first request meets the refusal and leaves 902 active; the second, identical one
        // goes through. The log therefore shows "902 killactive" twice before "900 init 900".
        SendMessageW(sheet, PSM_SETCURSEL, 0, 0);
        SendMessageW(sheet, PSM_SETCURSEL, 0, 0);
        help_enabled_on_main = IsWindowEnabled(GetDlgItem(sheet, kSheetHelpId)) != 0;
        SendMessageW(sheet, PSM_CHANGED, reinterpret_cast<WPARAM>(current_page()), 0);
        apply_enabled_after_change = IsWindowEnabled(GetDlgItem(sheet, kSheetApplyId)) != 0;
        g_log.push_back("-- apply");
        SendMessageW(sheet, WM_COMMAND, MAKEWPARAM(kSheetApplyId, BN_CLICKED), 0);
        g_log.push_back("-- help");
        SendMessageW(sheet, WM_COMMAND, MAKEWPARAM(kSheetHelpId, BN_CLICKED), 0);
        g_log.push_back("-- cancel");
        // Posted rather than sent, so this step returns and Tick moves on before the sheet starts
        // to close.
        PostMessageW(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
        return true;
      },
  };
  g_next = 0;
  // The library staged in the system folder and loaded by path, as the
  // driver loads it.
  std::filesystem::create_directories(SystemFolder());
  const auto staged = SystemFolder() / "libcompstui.so";
  std::filesystem::copy_file(zel::test::LibDir() / "libcompstui.so", staged,
                             std::filesystem::copy_options::overwrite_existing);
  ModuleHandle library = LoadModule(staged);
  ASSERT_NE(library, nullptr) << LastModuleError();
  using SheetUi = LONG (*)(HWND, PFNPROPSHEETUI, LPARAM, DWORD*);
  auto sheet_ui = GetModuleFunction<SheetUi>(library, "CommonPropertySheetUIW");
  ASSERT_NE(sheet_ui, nullptr);
  // Set before the sheet call, which does not return until the sheet is closed. With no window of
  // its own, the timer reaches Tick through the sheet's message loop.
  const UINT_PTR timer = SetTimer(nullptr, 0, 1, Tick);
  DWORD result = 77;
  const LONG r = sheet_ui(nullptr, SheetFunction, 5, &result);
  KillTimer(nullptr, timer);
  EXPECT_EQ(r, CPSUI_OK);  // applied before the cancel
  EXPECT_EQ(result, static_cast<DWORD>(CPSUI_OK));
  EXPECT_EQ(current_name, "901");
  EXPECT_TRUE(apply_enabled_after_change);
  EXPECT_TRUE(help_enabled_on_main);
  // Pages are created on their first visit: 901 as the start page, then 902, then 900. Apply first
  // asks the active page whether it may be left, then notifies the pages in sheet order, as the
  // reset on cancel does.
  EXPECT_EQ(g_log, (std::vector<std::string>{
                       "reason init 5", "reason get info", "901 init 901", "901 setactive",
                       "-- to 902", "901 killactive", "902 init 902", "902 setactive",
                       "-- to 900 refused once", "902 killactive", "902 killactive", "900 init 900", "900 setactive",
                       "-- apply", "900 killactive", "900 apply", "reason set result 1", "901 apply", "902 apply",
                       "-- help", "900 help",
                       "-- cancel", "900 reset", "901 reset", "902 reset", "reason destroy"}));
  g_handles.clear();
  g_log.clear();
  g_bundle.reset();
  FreeModule(library);
}

// A negative answer to the init reason ends the call before any page or title is asked for, yet
// the destroy reason still follows. Any further reason would appear in the log as "other".
TEST(PropertySheet, RefusedInitialisationShowsNothing) {
  auto refuse = [](PROPSHEETUI_INFO* info, LPARAM) -> LONG {
    g_log.push_back(info->Reason == PROPSHEETUI_REASON_INIT ? "init" : info->Reason == PROPSHEETUI_REASON_DESTROY ? "destroy" : "other");
    return info->Reason == PROPSHEETUI_REASON_INIT ? -1 : 1;
  };
  DWORD result = 77;
  EXPECT_LT(CommonPropertySheetUIW(nullptr, refuse, 0, &result), 0);
  // 77 is no result the sheet function sets, so finding it intact shows that a refused call leaves
  // the caller's variable alone.
  EXPECT_EQ(result, 77u);
  EXPECT_EQ(g_log, (std::vector<std::string>{"init", "destroy"}));
  g_log.clear();
  EXPECT_LT(CommonPropertySheetUIW(nullptr, nullptr, 0, &result), 0);
  PROPSHEETHEADERW none;
  EXPECT_EQ(PropertySheetW(&none), -1);
}

}  // namespace
}  // namespace zel::ui
