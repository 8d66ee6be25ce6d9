#include "tools/boardrestoretool/app/board_utility_app.h"
#include "tools/servicetools/emulator/emulator_marker.h"

#include <filesystem>

#include "maintenance/uikit/locale.h"
#include "maintenance/uikit/xml_resource.h"
#include "platform/root.h"
#include "platform/trace.h"
#include "platform/ui/classlib/wnd.h"
#include "platform/ui/dialogs/message_box.h"
#include "platform/ui/presenter/x11_presenter.h"
#include "platform/ui/resources/resources.h"
#include "tools/boardrestoretool/window/board_utility_dlg.h"
#include "tools/servicetools/error/bu_error.h"
#include "tools/servicetools/message/bu_message.h"
#include "tools/servicetools/password/access_codes.h"
#include "tools/servicetools/password/password_dlg.h"

namespace ui = zel::ui;
namespace fs = std::filesystem;

bool CBoardUtilityApp::InitResource() {
  const fs::path tool = ToolFolder();
  if (tool.empty()) return false;
  ui::HINSTANCE resources = ui::ResourcesOfModule(tool / "BoardRestoreTool");
  if (!resources) return false;
  ui::SetResourceInstance(resources);
  auto* res = zel::uikit::XmlResAccessor::GetInstance(0);
  if (!res || !res->Load(tool.u16string(), u"ZELRUConfig", zel::uikit::CLocale())) return false;
  res->SetImageFolder((tool / "Image").u16string());
  return true;
}

bool CBoardUtilityApp::InitNegotiator() {
  if (!negotiator_.Initialize()) return false;
  if (EmulatorMarkerPresent()) negotiator_.SetEmulatorMode(1);
  return true;
}

int CBoardUtilityApp::InitInstance() {
  ZEL_TRACE_IN("CBoardUtilityApp::InitInstance");
  const bool presented = ui::StartPresenterIfWanted();
  struct PresenterStop {
    bool on;
    ~PresenterStop() {
      if (on) ui::StopPresenter();
    }
  } stop{presented};
  if (!InitResource()) {
    ui::MessageBoxW(nullptr, u"A fatal error has occurred.\nThis application will be closed.", u"BoardRestoreTool",
                    ui::MB_OK | ui::MB_ICONERROR);
    return 1;
  }
  std::u16string key;
  bool existed = false;
  single_ = zel::NamedMutex::Create(kSingleInstanceMutex, &existed);
  if (!single_ || existed) {
    CBUError::Instance().SetError(kBUErrorMultiBoot);
    key = u"ErrorMultiBoot";
  } else if (!InitNegotiator()) {
    key = u"ErrorInitializingProcess";
  }
  if (!key.empty()) {
    CBUMessage::Instance().Error(key, true);
    return 1;
  }
  CPasswordDlg code(kAccessStartUp, nullptr);
  if (code.DoModal() != ui::IDOK) return 0;
  CBoardUtilityDlg main(&negotiator_);
  main.DoModal();
  return ExitInstance();
}

int main() {
  CBoardUtilityApp app;
  return app.InitInstance();
}
