// The only file of the layer compiled with a path of the checkout, so that
// the compiler cache serves the others to every clone.
#include "platform/ui/gdi/source_data.h"

#ifndef ZEL_UI_DATA_DIR
#define ZEL_UI_DATA_DIR ""
#endif

namespace zel::ui {

const char* SourceDataFolder() { return ZEL_UI_DATA_DIR; }

}  // namespace zel::ui
