#include "maintenance/carepanel/model_dependence_app.h"
#include "platform/module_loader.h"

// The library's start routine: the application object's initialisation.
extern "C" ZEL_EXPORT bool ZelModuleStart() {
  try {
    static carepanel::CModelDependenceApp app;
    return app.InitInstance();
  } catch (...) {
    return false;
  }
}
