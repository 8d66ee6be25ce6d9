#pragma once
// What every page and dialog of the setup's user interface takes from the
// running application: the options record, the setup log, the script
// reader (the source of every text) and the marks' sizes measured by the
// information dialog.
#include <cstdint>
#include <string>

#include "setup/driverwizard/common/window_functions.h"

namespace driverwizard {

class CSetupOptions;
class CLogFile;
class CScriptFileIF;

struct UiContext {
  CSetupOptions* options = nullptr;
  CLogFile* log = nullptr;
  CScriptFileIF* script = nullptr;
  LayoutMetrics* metrics = nullptr;
};

// The text of a message number ("" when the script has none).
std::u16string UiMessage(const UiContext& ctx, std::uint16_t number);

}  // namespace driverwizard
