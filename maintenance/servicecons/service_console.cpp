/*
 * Carries one launch from the file checks to the exit code. ExecuteMaintenance owns the client
 * bridge and calls Run, which resolves the paths, creates the bridge, reads and corrects the
 * request and gets the access code where the level needs one. A named mutex then decides the
 * route: the first launcher loads the picker library and runs its window, a later one sends its
 * record to the window noted in the settings file. Each step uses results of the earlier ones, so
 * their order matters.
 */
#include "maintenance/servicecons/service_console.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <new>
#include <system_error>

#include "common/module_path.h"
#include "maintenance/core/data_interface.h"
#include "maintenance/core/maintenance_xml.h"
#include "maintenance/servicecons/launch_request.h"
#include "maintenance/uikit/ex_message_box.h"
#include "platform/module_loader.h"
#include "platform/named_objects.h"
#include "platform/text.h"
#include "platform/trace.h"
#include "platform/ui/dialogs/message_box.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/window.h"

namespace servicecons {

namespace ui = zel::ui;

namespace {

constexpr const char* kMethod = "ExecuteMaintenance";

using DispPassWordDlgFn = std::int32_t (*)(std::int32_t*);
using DispSelectPrinterDlgFn = void (*)(std::int32_t*, CDataInterface*, std::int32_t, std::int32_t, std::int32_t,
                                        std::int32_t, std::int32_t, std::int32_t);

std::filesystem::path PathOf(const char16_t* text) { return std::filesystem::path(zel::ToUtf8(text)); }

// DevicePicker's access-code dialog; 2 when the library or entry is missing.
int AskAccessCode(const char16_t* picker, std::int32_t* level) {
  // The entry is called between load and free, since its address is valid only while the library
  // stays loaded.
  zel::ModuleHandle module = zel::LoadModule(PathOf(picker));
  if (!module) {
    ZEL_TRACE_MSG("DispPassWordDlg", "LoadLibrary Fail : %s", zel::LastModuleError().c_str());
    return 2;
  }
  // Stays 2 when the entry is not found. Run accepts only 1, so a missing library or entry ends
  // like a code not given.
  int result = 2;
  if (auto fn = zel::GetModuleFunction<DispPassWordDlgFn>(module, "DispPassWordDlg")) result = fn(level);
  zel::FreeModule(module);
  return result;
}

void RunSelectPrinter(const char16_t* picker, std::int32_t* level, CDataInterface* bridge, const SCtrlData& r) {
  zel::ModuleHandle module = zel::LoadModule(PathOf(picker));
  if (!module) {
    ZEL_TRACE_MSG("DispSelectPrinterDlg", "LoadLibrary Fail : %s", zel::LastModuleError().c_str());
    return;
  }
  if (auto fn = zel::GetModuleFunction<DispSelectPrinterDlgFn>(module, "DispSelectPrinterDlg"))
    fn(level, bridge, r.kind, r.printer, r.level, r.select_visible, r.info_visible, r.maintenance_visible);
  zel::FreeModule(module);
}

// "Word" and the AlertCenter message file of the chosen language.
int SetLocalizingInfo(CDataInterface* bridge, const char16_t* settings) {
  WriteXmlHexValue(settings, u"Word", bridge->m_iRegion);
  char16_t source[kZELPathChars] = {};
  char16_t target[kZELPathChars] = {};
  // The upper 16 bits of the region select the language variant of path 21: region 0x10000 asks
  // for 0x10015. The target is plain 21.
  const std::uint32_t selector = static_cast<std::uint32_t>(bridge->m_iRegion) & 0xFFFF0000u;
  std::error_code ec;
  if (ZELUtilGetModulePath(ZELSide_Operator, 21u | selector, 1, source) != 0 ||
      ZELUtilGetModulePath(ZELSide_Operator, 21, 1, target) != 0 ||
      (PathOf(source) != PathOf(target) &&
       !std::filesystem::copy_file(PathOf(source), PathOf(target), std::filesystem::copy_options::overwrite_existing,
                                   ec))) {
    ZEL_TRACE_MSG("SetLocalizingInfo",
                  "Failed to copy a message file for the AlertDesk while setting localizing info.");
    return -1;
  }
  return 0;
}

// The request handed to the running launcher's selection window.
void HandOver(const char16_t* settings, const SCtrlData& record) {
  const std::uintptr_t number = ReadXmlHwnd(settings);
  const ui::HWND window = reinterpret_cast<ui::HWND>(number);
  if (!window) return;
  ui::SetForegroundWindow(window);
  // lpData is not const, so a local copy is sent. It may live on the stack because SendMessageW
  // returns only after the receiver has handled the message.
  SCtrlData copy = record;
  ui::COPYDATASTRUCT data;
  data.dwData = 0;
  data.cbData = sizeof copy;
  data.lpData = &copy;
  ui::SendMessageW(window, ui::WM_COPYDATA, 0, reinterpret_cast<ui::LPARAM>(&data));
}

// The bridge is the caller's, so it outlives every return from here and is still there when an
// exception leaves this function.
int Run(const std::u16string& arguments, std::unique_ptr<CDataInterface>& bridge) {
  char16_t resource[kZELPathChars] = {};
  char16_t client[kZELPathChars] = {};
  if (ZELUtilGetModulePath(ZELSide_Operator, 13, 1, resource) != 0 ||
      ZELUtilGetModulePath(ZELSide_Operator, 3, 1, client) != 0) {
    ZEL_TRACE_MSG(kMethod, "Failed to get file path name");
    // No bridge exists yet, so the text itself is passed instead of a message key.
    ShowLauncherMessage(kStartupFileMissing, nullptr);
    return -1;
  }
  char16_t settings[kZELPathChars] = {};
  if (ZELUtilGetAppDataPath(7, settings) != 0) {
    ZEL_TRACE_MSG(kMethod, "Failed to get application init file path.");
    return -1;
  }
  char16_t picker[kZELPathChars] = {};
  // Both files must exist before anything is loaded, but only the path of 15 is kept, for the
  // access code and the selection window.
  for (std::uint32_t id : {15u, 16u}) {
    char16_t path[kZELPathChars] = {};
    const bool resolved = ZELUtilGetModulePath(ZELSide_Operator, id, 1, path) == 0;
    std::error_code ec;
    if (!resolved || !std::filesystem::exists(PathOf(path), ec)) {
      ZEL_TRACE_MSG(kMethod, "File not found \"%s\"", zel::ToUtf8(path).c_str());
      return -1;
    }
    if (id == 15) std::char_traits<char16_t>::copy(picker, path, kZELPathChars);
  }
  // nothrow covers only the allocation of the object itself. A bad_alloc thrown inside the
  // constructor reaches the handler in ExecuteMaintenance.
  bridge.reset(new (std::nothrow) CDataInterface(settings, resource, client));
  if (!bridge) {
    ZEL_TRACE_MSG(kMethod, "Insufficient memory for CDataInterface (by NULL)");
    return -1;
  }
  // One known text serves as the probe for the whole text file. If it is empty, keys cannot be
  // relied on, so the message goes out without the bridge although it exists.
  if (bridge->GetCommonString(u"Msg0001").empty()) {
    ShowLauncherMessage(kStartupFileMissing, nullptr);
    ZEL_TRACE_MSG(kMethod, "XML for localizing may be broken.");
    return -1;
  }
  if (bridge->m_iClientInitState != 0) {
    ShowLauncherMessage(u"Msg0035", bridge.get());
    return -1;
  }
  CommandRequest request;
  if (ParseCommandLine(arguments, &request) != 0) {
    ShowLauncherMessage(u"Msg0035", bridge.get());
    return -1;
  }
  // Kept as a statement of its own: as an argument of the next call, it could be evaluated after
  // the count was read.
  const std::uint8_t* saved = bridge->GetSavedPrinters();  // refreshes the count
  if (!CorrectRequest(saved, bridge->m_iSavedPrinterCount, &request)) {
    ZEL_TRACE_MSG(kMethod, "Failed to get printer info in CorrectCommand()");
    return -1;
  }
  // The parser has already refused unknown level words, so 0 is not expected here.
  std::int32_t level = UserLevelOfText(request.level_text);
  if (level == 0) {
    ZEL_TRACE_MSG(kMethod, "Incorrect user level string is found = \"%s\"",
                  zel::ToUtf8(request.level_text).c_str());
    return -1;
  }
  // The dialog gets a pointer to level, and the record is built afterwards from whatever value it
  // then holds. The operator level skips the dialog. Any answer but 1 shows the message and still
  // exits with 0.
  if (LevelAsksAccessCode(level) && AskAccessCode(picker, &level) != 1) {
    ShowLauncherMessage(u"Msg0035", bridge.get());
    return 0;
  }
  SCtrlData record{};
  if (!MakeLaunchRequest(request.operation, request.printer, level, &record)) {
    ZEL_TRACE_MSG(kMethod, "Incorrect operation request string is found = \"%s\"",
                  zel::ToUtf8(request.operation).c_str());
    return -1;
  }
  bool existed = false;
  // Created only once the record is complete, so a second launcher has a full request to hand
  // over. The mutex is held while the selection window runs.
  std::unique_ptr<zel::NamedMutex> once = zel::NamedMutex::Create(kSingleInstanceName, &existed);
  if (existed) {
    HandOver(settings, record);
    return 0;
  }
  RunSelectPrinter(picker, &level, bridge.get(), record);
  // Released before the end steps, so a launcher started from now on opens its own window instead
  // of handing over to one that has closed.
  once.reset();
  WriteXmlUserLevel(settings);
  return SetLocalizingInfo(bridge.get(), settings);
}

}  // namespace

void ShowLauncherMessage(const char16_t* text_or_key, CDataInterface* bridge) {
  if (!text_or_key) return;
  // Nothing thrown while looking up or showing a message gets out, so the caller still returns its
  // own exit code.
  try {
    std::u16string text = text_or_key;
    std::u16string caption = kFixedCaption;
    if (bridge) {
      text = bridge->GetCommonString(text_or_key);
      caption = bridge->GetCommonString(u"AppTitle");
    }
    zel::uikit::CExMessageBox box(nullptr);
    box.Show(text, ui::MB_OK, caption.c_str());
  } catch (...) {
  }
}

int ExecuteMaintenance(const std::u16string& arguments) {
  // Declared outside the try block so that it is destroyed at one place, after either a normal
  // return or a caught bad_alloc.
  std::unique_ptr<CDataInterface> bridge;
  int result = -1;
  try {
    result = Run(arguments, bridge);
  } catch (const std::bad_alloc&) {
    ZEL_TRACE_MSG(kMethod, "Insufficient memory in ExecuteMaintenance for CDataInterface instance (by exception).");
    result = -1;
  }
  bridge.reset();
  return result;
}

}  // namespace servicecons
