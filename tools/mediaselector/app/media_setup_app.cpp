#include "tools/mediaselector/app/media_setup_app.h"

#include <filesystem>

#include "maintenance/uikit/locale.h"
#include "maintenance/uikit/xml_resource.h"
#include "platform/text.h"
#include "platform/trace.h"
#include "platform/ui/classlib/wnd.h"
#include "platform/ui/dialogs/message_box.h"
#include "platform/ui/presenter/x11_presenter.h"
#include "platform/ui/resources/resources.h"
#include "tools/mediaselector/media/media_set.h"
#include "tools/mediaselector/window/media_setup_dlg.h"
#include "tools/servicetools/emulator/emulator_marker.h"
#include "tools/servicetools/error/bu_error.h"
#include "tools/servicetools/message/bu_message.h"
#include "tools/servicetools/password/access_codes.h"
#include "tools/servicetools/password/password_dlg.h"

namespace ui = zel::ui;
namespace fs = std::filesystem;

bool CMediaSetupApp::InitResource() {
  const fs::path tool = ToolFolder();
  if (tool.empty()) return false;
  ui::HINSTANCE resources = ui::ResourcesOfModule(tool / "MediaSelector");
  if (!resources) return false;
  ui::SetResourceInstance(resources);
  auto* res = zel::uikit::XmlResAccessor::GetInstance(0);
  if (!res || !res->Load(tool.u16string(), u"ZELPTConfig", zel::uikit::CLocale())) {
    ZEL_TRACE_MSG("CMediaSetupApp::InitResource", "Failed to set resource file \"%s\",\"%s\".", tool.string().c_str(),
                  "ZELPTConfig");
    return false;
  }
  res->SetImageFolder((tool / "Image").u16string());
  if (!CMediaSet().IsLoaded()) {
    ZEL_TRACE_MSG("CMediaSetupApp::InitResource", "Failed to read the paper set definition file");
    return false;
  }
  return true;
}

bool CMediaSetupApp::InitNegotiator() {
  if (!negotiator_.Initialize()) return false;
  if (EmulatorMarkerPresent()) negotiator_.SetEmulatorMode(1);
  return true;
}

int CMediaSetupApp::InitInstance() {
  ZEL_TRACE_IN("CMediaSetupApp::InitInstance");
  const bool presented = ui::StartPresenterIfWanted();
  struct PresenterStop {
    bool on;
    ~PresenterStop() {
      if (on) ui::StopPresenter();
    }
  } stop{presented};
  CBUMessage& boxes = CBUMessage::Instance();
  boxes.SetApplicationName(u"MediaSelector");
  boxes.SetCaptionEntry(u"PnlMediaSetup");
  boxes.SetDispatchBeforeError(true);
  if (!InitResource()) {
    ui::MessageBoxW(nullptr, u"A fatal error has occurred.\nThis application will be closed.", u"MediaSelector",
                    ui::MB_OK | ui::MB_ICONERROR);
    return 1;
  }
  std::u16string key;
  bool existed = false;
  single_ = zel::NamedMutex::Create(kMediaSetupMutex, &existed);
  if (!single_ || existed) {
    CBUError::Instance().SetError(kBUErrorMultiBoot);
    key = u"ErrorMultiBoot";
  } else if (!InitNegotiator()) {
    key = u"ErrorInitializingProcess";
  }
  if (!key.empty()) {
    boxes.Error(key, true);
    return 1;
  }
  CPasswordDlg code(kAccessStartUp, nullptr, kMediaSelectorPassword);
  if (code.DoModal() != ui::IDOK) return 0;
  CMediaSetupDlg main(&negotiator_);
  // Only a dialog whose paper sets did not load ends with cancel.
  if (main.DoModal() == ui::IDCANCEL) boxes.Error(u"ErrorInitializingProcess", true);
  return ExitInstance();
}

int main() {
  CMediaSetupApp app;
  return app.InitInstance();
}
