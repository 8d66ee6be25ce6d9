#pragma once
// ServiceConsole's run: the checks, the client bridge, the request and its
// access code, then either DevicePicker's selection window until it closes
// or, with a launcher already running, the hand-over of the request to it.
#include <string>

class CDataInterface;

namespace servicecons {

// The process's exit code for the arguments after the program name: 0
// done, handed over or access code not given; -1 a failure.
int ExecuteMaintenance(const std::u16string& arguments);

// A message by key through the bridge (caption "AppTitle"), or the text
// itself under the fixed caption when there is no bridge.
void ShowLauncherMessage(const char16_t* text_or_key, CDataInterface* bridge);

// The fixed caption of messages shown before the bridge exists.
inline constexpr const char16_t* kFixedCaption = u"NORVO QM-8200 Maintenance Utility";
inline constexpr const char16_t* kStartupFileMissing = u"Cannot find the necessary startup file.";
inline constexpr const char* kSingleInstanceName = "ZEL_Maintenance_B";

}  // namespace servicecons
