// DevicePicker's start (CSelectPrinterApp): the window core's library start
// (language from "Word", the layout resource, the image folder); a failure
// is told and fails the library's load.
#include "maintenance/carepanel/model_dependence_app.h"
#include "maintenance/servicecons/service_console.h"
#include "maintenance/uikit/ex_message_box.h"
#include "platform/module_loader.h"
#include "platform/ui/dialogs/message_box.h"

namespace devicepicker {

class CSelectPrinterApp {
 public:
  bool InitInstance() {
    carepanel::CModelDependenceApp start;
    if (start.InitInstance()) return true;
    zel::uikit::CExMessageBox box(nullptr);
    box.Show(servicecons::kStartupFileMissing, zel::ui::MB_OK, servicecons::kFixedCaption);
    return false;
  }
};

}  // namespace devicepicker

extern "C" ZEL_EXPORT bool ZelModuleStart() {
  try {
    static devicepicker::CSelectPrinterApp app;
    return app.InitInstance();
  } catch (...) {
    return false;
  }
}
