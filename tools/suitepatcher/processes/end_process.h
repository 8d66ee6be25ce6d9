#pragma once
// Ending a program of this machine root before its files are replaced.
#include <functional>

namespace zel::patcher {

// Posts WM_CLOSE to a top-level window of that class; true when one was found.
using CloseWindowOfClass = std::function<bool(const char* window_class)>;

// A window of that class gets WM_CLOSE (nothing is waited for); otherwise
// every process of this root whose program name is the value is killed and
// waited for. 0, or 1 when the process list cannot be read.
int EndSuiteProcess(const char* value, const CloseWindowOfClass& close_window);

}  // namespace zel::patcher
