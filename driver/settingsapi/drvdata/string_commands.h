#pragma once
// The string commands: texts of the settings (paper, source and media
// names, driver files and folders, string resources) in ANSI (213) or wide
// (1024) form.
#include <memory>

#include "driver/settingsapi/drvdata/command.h"

namespace zel::drvdata {

std::unique_ptr<CCommand> MakeStringCommand(void* record, bool wide);

}  // namespace zel::drvdata
