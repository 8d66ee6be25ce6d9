/*
 * Passes files, URLs and help topics to xdg-open and turns the outcome into the handle values its
 * callers expect. ShellExecuteW and HtmlHelpW both build an argument vector for Run, which calls
 * the runner that was set or else the default one. A single mutex guards that runner and the help
 * window's handle.
 */
#include "platform/ui/shell_open.h"

#include <sys/stat.h>

#include <mutex>
#include <thread>

#include "platform/process.h"
#include "platform/text.h"
#include "platform/ui/def_window_proc.h"
#include "platform/ui/window.h"

namespace zel::ui {
namespace {

std::mutex g_m;
OpenRunner g_runner;
HWND g_help = nullptr;

// The answer 0 means the process started, not that the viewer succeeded; its exit status is
// dropped by the waiting thread.
int DefaultRunner(const std::vector<std::string>& argv) {
  SpawnOptions opts;
  opts.new_session = true;
  const pid_t pid = SpawnProcess(argv, opts);
  if (pid < 0) return -1;
  std::thread([pid] { WaitProcess(pid); }).detach();  // reaped when it ends
  return 0;
}

int Run(const std::vector<std::string>& argv) {
  // The runner is copied under the lock and called outside it, so it may itself call SetOpenRunner
  // without deadlock.
  OpenRunner runner;
  {
    std::lock_guard<std::mutex> lock(g_m);
    runner = g_runner;
  }
  try {
    return runner ? runner(argv) : DefaultRunner(argv);
  } catch (...) {
    return -1;
  }
}

// rfind from position 0 matches at the start alone; mailto needs its own test because it has no
// "://".
bool IsUrl(const std::string& s) { return s.find("://") != std::string::npos || s.rfind("mailto:", 0) == 0; }

// Made on first use, and again if the earlier window has been destroyed. Without WS_VISIBLE it
// stays hidden.
HWND HelpWindow() {
  std::lock_guard<std::mutex> lock(g_m);
  if (g_help == nullptr || !IsWindow(g_help)) {
    WNDCLASSEXW c;
    c.lpfnWndProc = DefWindowProcW;
    c.lpszClassName = u"HH Parent";
    RegisterClassExW(&c);
    g_help = CreateWindowExW(0, u"HH Parent", u"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  }
  return g_help;
}

}  // namespace

void SetOpenRunner(OpenRunner runner) {
  std::lock_guard<std::mutex> lock(g_m);
  g_runner = std::move(runner);
}

HINSTANCE ShellExecuteW(HWND, const char16_t* verb, const char16_t* file, const char16_t*, const char16_t* directory,
                        int) {
  if (verb != nullptr && std::u16string_view(verb) != u"open") return reinterpret_cast<HINSTANCE>(std::uintptr_t{31});
  if (file == nullptr || *file == 0) return reinterpret_cast<HINSTANCE>(std::uintptr_t{2});
  std::string target = ToUtf8(file);
  if (!IsUrl(target)) {
    // Relative names are joined to the directory before the check, so "a.txt" in "/docs" is looked
    // up as "/docs/a.txt".
    if (target[0] != '/' && directory != nullptr && *directory != 0) target = ToUtf8(directory) + "/" + target;
    struct stat st;
    if (::stat(target.c_str(), &st) != 0) return reinterpret_cast<HINSTANCE>(std::uintptr_t{2});
  }
  return reinterpret_cast<HINSTANCE>(std::uintptr_t{Run({"xdg-open", target}) == 0 ? 42u : 31u});
}

// The window name after ">" goes first; a path without "::" is then returned whole, extension
// included.
std::string HelpTopicFile(const std::u16string& path) {
  std::u16string p = path.substr(0, path.find(u'>'));
  const std::size_t sep = p.find(u"::");
  if (sep == std::u16string::npos) return ToUtf8(p);
  std::u16string file = p.substr(0, sep);
  std::u16string topic = p.substr(sep + 2);
  const std::size_t dot = file.rfind(u'.');
  const std::size_t slash = file.find_last_of(u"/\\");
  // A dot counts as an extension only after the last separator: "a.b/help" stays whole, while
  // "a.b/help.chm" loses ".chm".
  if (dot != std::u16string::npos && (slash == std::u16string::npos || dot > slash)) file.resize(dot);
  while (!topic.empty() && (topic[0] == u'/' || topic[0] == u'\\')) topic.erase(0, 1);
  for (auto& c : topic)
    if (c == u'\\') c = u'/';
  return ToUtf8(file) + "/" + ToUtf8(topic);
}

HWND HtmlHelpW(HWND, const char16_t* path, UINT command, std::uintptr_t) {
  switch (command) {
    case HH_DISPLAY_TOPIC: {
      if (path == nullptr) return nullptr;
      const std::string file = HelpTopicFile(path);
      if (Run({"xdg-open", file}) != 0) return nullptr;
      return HelpWindow();
    }
    case HH_GET_WIN_TYPE: return reinterpret_cast<HWND>(static_cast<std::intptr_t>(-1));  // no types here
    default: return nullptr;
  }
}

}  // namespace zel::ui
