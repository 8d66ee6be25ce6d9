#include "platform/ui/dialogs/shell_open.h"

#include <sys/stat.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <thread>

#include "platform/private_profile.h"
#include "platform/process.h"
#include "platform/text.h"
#include "platform/ui/dialogs/help_text.h"
#include "platform/ui/gdi/device_context.h"
#include "platform/ui/gdi/gdi_objects.h"
#include "platform/ui/gdi/shapes.h"
#include "platform/ui/gdi/text_draw.h"
#include "platform/ui/window/def_window_proc.h"
#include "platform/ui/window/input.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/painting.h"
#include "platform/ui/window/system_metrics.h"
#include "platform/ui/window/window.h"

namespace zel::ui {
namespace {

std::mutex g_m;
OpenRunner g_runner;
HWND g_help = nullptr;

int DefaultRunner(const std::vector<std::string>& argv) {
  SpawnOptions opts;
  opts.new_session = true;
  const pid_t pid = SpawnProcess(argv, opts);
  if (pid < 0) return -1;
  std::thread([pid] { WaitProcess(pid); }).detach();  // reaped when it ends
  return 0;
}

int Run(const std::vector<std::string>& argv) {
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

// Window types as kept: the caller's structure with its strings owned.
struct KeptType {
  HH_WINTYPE type;
  std::u16string name, caption;
};
std::map<std::u16string, KeptType>& Types() {
  static auto* t = new std::map<std::u16string, KeptType>();
  return *t;
}
// The text each pop-up shows.
std::map<HWND, HelpText>& PopupTexts() {
  static auto* t = new std::map<HWND, HelpText>();
  return *t;
}

constexpr std::size_t kMaxTopicBytes = 1 << 20;

std::u16string StringOf(const void* p, bool wide) {
  if (p == nullptr) return {};
  if (wide) return U16Field(static_cast<const char16_t*>(p), 1024);
  const auto* c = static_cast<const char*>(p);
  std::size_t n = 0;
  while (n < 1024 && c[n] != 0) ++n;
  return ToUtf16(std::string_view(c, n));
}

LRESULT PopupProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  switch (m) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(h, &ps);
      if (dc != nullptr) {
        std::u16string body;
        {
          std::lock_guard<std::mutex> lock(g_m);
          auto it = PopupTexts().find(h);
          if (it != PopupTexts().end()) body = it->second.body;
        }
        RECT r;
        GetClientRect(h, &r);
        FillRect(dc, &r, GetSysColorBrush(COLOR_INFOBK));
        SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(COLOR_INFOTEXT));
        RECT tr{r.left + 4, r.top + 4, r.right - 4, r.bottom - 4};
        DrawTextW(dc, body, &tr, DT_WORDBREAK | DT_NOPREFIX);
      }
      EndPaint(h, &ps);
      return 0;
    }
    case WM_KEYDOWN:
      if (w == VK_ESCAPE) {
        DestroyWindow(h);
        return 0;
      }
      break;
    case WM_NCDESTROY: {
      std::lock_guard<std::mutex> lock(g_m);
      PopupTexts().erase(h);
      for (auto& [name, kept] : Types())
        if (kept.type.hwndHelp == h) kept.type.hwndHelp = nullptr;
      break;
    }
    default: break;
  }
  return DefWindowProcW(h, m, w, l);
}

// The topic in the type's pop-up: made at the type's position (beside the
// cursor when it has none), or the type's open one showing the new page.
HWND ShowPopup(HWND caller, const std::u16string& type_name, const std::string& file) {
  std::string html;
  {
    std::ifstream in(file, std::ios::binary);
    if (!in) return nullptr;
    html.resize(kMaxTopicBytes);
    in.read(html.data(), static_cast<std::streamsize>(html.size()));
    html.resize(static_cast<std::size_t>(in.gcount()));
  }
  HelpText text = ExtractHelpText(html);
  HWND window;
  RECT pos;
  std::u16string caption;
  {
    std::lock_guard<std::mutex> lock(g_m);
    auto it = Types().find(type_name);
    if (it == Types().end()) return nullptr;
    window = it->second.type.hwndHelp;
    pos = it->second.type.rcWindowPos;
    caption = it->second.caption;
  }
  if (caption.empty()) caption = text.title;
  if (window != nullptr && IsWindow(window)) {
    {
      std::lock_guard<std::mutex> lock(g_m);
      PopupTexts()[window] = std::move(text);
    }
    SetWindowTextW(window, caption.c_str());
    InvalidateRect(window, nullptr, TRUE);
    return window;
  }
  static std::once_flag registered;
  std::call_once(registered, [] {
    WNDCLASSEXW c;
    c.lpfnWndProc = PopupProc;
    c.lpszClassName = u"HH Popup";
    c.hCursor = LoadSystemCursor(IDC_ARROW);
    RegisterClassExW(&c);
  });
  if (pos.right <= pos.left || pos.bottom <= pos.top) {
    POINT at;
    GetCursorPos(&at);
    pos = RECT{at.x, at.y, at.x + 320, at.y + 200};
  }
  window = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, u"HH Popup", caption.c_str(),
                           WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME, pos.left, pos.top,
                           pos.right - pos.left, pos.bottom - pos.top, caller, nullptr, nullptr, nullptr);
  if (window == nullptr) return nullptr;
  {
    std::lock_guard<std::mutex> lock(g_m);
    PopupTexts()[window] = std::move(text);
    auto it = Types().find(type_name);
    if (it != Types().end()) it->second.type.hwndHelp = window;
  }
  ShowWindow(window, SW_SHOW);
  return window;
}

bool IsUrl(const std::string& s) { return s.find("://") != std::string::npos || s.rfind("mailto:", 0) == 0; }

// A topic file with an anchor ("t.htm#a") goes to the viewer as a file URL
// whose fragment is the anchor; a plain topic stays a path.
std::string TopicTarget(const std::string& file) {
  const std::size_t slash = file.find_last_of('/');
  const std::size_t hash = file.find('#', slash == std::string::npos ? 0 : slash);
  if (hash == std::string::npos) return file;
  std::string url = "file://";
  static const char kHex[] = "0123456789ABCDEF";
  for (std::size_t i = 0; i < hash; ++i) {
    const auto c = static_cast<unsigned char>(file[i]);
    if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
      url += static_cast<char>(c);
    } else {
      url += '%';
      url += kHex[c >> 4];
      url += kHex[c & 15];
    }
  }
  return url + file.substr(hash);
}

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
    if (target[0] != '/' && directory != nullptr && *directory != 0) target = ToUtf8(directory) + "/" + target;
    struct stat st;
    if (::stat(target.c_str(), &st) != 0) return reinterpret_cast<HINSTANCE>(std::uintptr_t{2});
  }
  return reinterpret_cast<HINSTANCE>(std::uintptr_t{Run({"xdg-open", target}) == 0 ? 42u : 31u});
}

std::u16string HelpPopupTopicTitle(HWND popup) {
  std::lock_guard<std::mutex> lock(g_m);
  auto it = PopupTexts().find(popup);
  return it == PopupTexts().end() ? std::u16string() : it->second.title;
}

std::string HelpTopicFile(const std::u16string& path) {
  std::u16string p = path.substr(0, path.find(u'>'));
  const std::size_t sep = p.find(u"::");
  if (sep == std::u16string::npos) return ToUtf8(p);
  std::u16string file = p.substr(0, sep);
  std::u16string topic = p.substr(sep + 2);
  const std::size_t dot = file.rfind(u'.');
  const std::size_t slash = file.find_last_of(u"/\\");
  if (dot != std::u16string::npos && (slash == std::u16string::npos || dot > slash)) file.resize(dot);
  while (!topic.empty() && (topic[0] == u'/' || topic[0] == u'\\')) topic.erase(0, 1);
  for (auto& c : topic)
    if (c == u'\\') c = u'/';
  return ToUtf8(file) + "/" + ToUtf8(topic);
}

namespace {

HWND NoType() { return reinterpret_cast<HWND>(static_cast<std::intptr_t>(-1)); }

// The window type a path names after '>', empty without one.
std::u16string TypeOf(const char16_t* path) {
  const std::u16string p = path != nullptr ? U16Field(path, 4096) : std::u16string();
  const std::size_t gt = p.find(u'>');
  return gt == std::u16string::npos ? std::u16string() : p.substr(gt + 1);
}

// A context-help pop-up: a type defined with the tool-window style.
bool IsPopupType(const std::u16string& name) {
  std::lock_guard<std::mutex> lock(g_m);
  auto it = Types().find(name);
  return it != Types().end() && (it->second.type.fsValidMembers & HHWIN_PARAM_EXSTYLES) &&
         (it->second.type.dwExStyles & WS_EX_TOOLWINDOW);
}

HWND SetType(const HH_WINTYPE* in) {
  if (in == nullptr) return nullptr;
  KeptType kept;
  kept.type = *in;
  kept.name = StringOf(in->pszType, in->fUniCodeStrings != 0);
  if (kept.name.empty()) return nullptr;
  kept.caption = StringOf(in->pszCaption, in->fUniCodeStrings != 0);
  // Only the type's own values are kept: no pointers into the caller.
  kept.type.fUniCodeStrings = 1;
  kept.type.pszCaption = kept.type.pszToc = kept.type.pszIndex = kept.type.pszFile = kept.type.pszHome = nullptr;
  std::lock_guard<std::mutex> lock(g_m);
  auto& slot = Types()[kept.name];
  kept.type.hwndHelp = slot.type.hwndHelp;  // a window of the type stays its window
  slot = std::move(kept);
  slot.type.pszType = slot.name.c_str();
  slot.type.pszCaption = slot.caption.empty() ? nullptr : slot.caption.c_str();
  return slot.type.hwndHelp;
}

// A window type the help file defines: section [name] of "windows.ini" in
// its topic folder, with Caption and Home (a topic path) and the
// navigation pane's Tab ("Contents" shows it).
bool ReadDefinedType(const char16_t* path, const std::u16string& name) {
  if (path == nullptr || name.empty()) return false;
  std::u16string p = U16Field(path, 4096);
  p = p.substr(0, p.find(u'>'));
  const std::string folder = HelpTopicFile(p + u"::/");
  const std::filesystem::path file = std::filesystem::path(folder) / "windows.ini";
  const auto caption = ProfileGet(file, name, u"Caption");
  if (!caption) return false;
  KeptType kept;
  kept.name = name;
  kept.caption = *caption;
  kept.type.fUniCodeStrings = 1;
  kept.type.fsValidMembers = HHWIN_PARAM_PROPERTIES;
  if (ProfileGet(file, name, u"Tab").value_or(u"") == u"Contents") kept.type.fsWinProperties = 0x2;
  std::lock_guard<std::mutex> lock(g_m);
  auto& slot = Types()[kept.name];
  if (!slot.name.empty()) return true;
  slot = std::move(kept);
  slot.type.pszType = slot.name.c_str();
  slot.type.pszCaption = slot.caption.c_str();
  return true;
}

HWND GetType(const char16_t* path, std::uintptr_t data) {
  const std::u16string name = TypeOf(path);
  bool known;
  {
    std::lock_guard<std::mutex> lock(g_m);
    known = Types().find(name) != Types().end();
  }
  if (!known) ReadDefinedType(path, name);
  std::lock_guard<std::mutex> lock(g_m);
  auto it = Types().find(name);
  if (it == Types().end()) return NoType();
  if (data != 0) *reinterpret_cast<const HH_WINTYPE**>(data) = &it->second.type;
  return it->second.type.hwndHelp;
}

}  // namespace

HWND HtmlHelpW(HWND caller, const char16_t* path, UINT command, std::uintptr_t data) {
  try {
    switch (command) {
      case HH_DISPLAY_TOPIC: {
        if (path == nullptr) return nullptr;
        const std::string file = HelpTopicFile(path);
        const std::u16string type = TypeOf(path);
        if (!type.empty() && IsPopupType(type)) return ShowPopup(caller, type, file);
        if (Run({"xdg-open", TopicTarget(file)}) != 0) return nullptr;
        return HelpWindow();
      }
      case HH_SET_WIN_TYPE: return SetType(reinterpret_cast<const HH_WINTYPE*>(data));
      case HH_GET_WIN_TYPE: return GetType(path, data);
      case HH_CLOSE_ALL: {
        std::vector<HWND> open;
        {
          std::lock_guard<std::mutex> lock(g_m);
          for (const auto& [h, text] : PopupTexts()) open.push_back(h);
        }
        for (HWND h : open) DestroyWindow(h);
        return nullptr;
      }
      default: return nullptr;
    }
  } catch (...) {
    return nullptr;
  }
}

}  // namespace zel::ui
