// SuitePatcher: replaces the suite's files during a software update.
#include "platform/text.h"
#include "platform/ui/window/window_remote.h"
#include "tools/suitepatcher/suite_patcher.h"

namespace {

// A window of that class in a program of this root that serves window messages.
bool CloseWindowOfClass(const char* window_class) {
  const std::u16string cls = zel::ToUtf16(window_class);
  zel::ui::HWND h = zel::ui::FindWindowOfOtherProcesses(cls.c_str());
  if (h == nullptr) return false;
  zel::ui::PostCloseToOtherProcess(h);
  return true;
}

}  // namespace

int main(int argc, char** argv) { return zel::patcher::RunSuitePatcher(argc, argv, CloseWindowOfClass); }
