/*
 * Carries dropped files to a window and reads them out of a URI list. DropFilesAt finds the
 * target, builds a drop record, registers it as live and posts its pointer in WM_DROPFILES; the
 * receiver queries it and ends it with DragFinish. The set of live handles, guarded by its own
 * mutex, lets the queries and DragFinish turn away a handle that is unknown or already freed.
 * FilesOfUriList is independent of the handles and works on text alone.
 */
#include "platform/ui/window/drop_files.h"

#include <algorithm>
#include <mutex>
#include <set>

#include "platform/text.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/window.h"

namespace zel::ui {

struct DropFilesTag {
  std::vector<std::u16string> files;
  POINT point{};  // in the client area of the window it went to
  bool inside = false;
};

namespace {

std::mutex g_m;
std::set<HDROP> g_live;

// Looks the pointer up by value without dereferencing it, so a stale handle can be tested.
bool Live(HDROP d) {
  std::lock_guard<std::mutex> lock(g_m);
  return g_live.count(d) != 0;
}

}  // namespace

void DragAcceptFiles(HWND hwnd, BOOL accept) {
  const auto ex = static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_EXSTYLE));
  SetWindowLongPtrW(hwnd, GWL_EXSTYLE, accept ? (ex | WS_EX_ACCEPTFILES) : (ex & ~WS_EX_ACCEPTFILES));
}

UINT DragQueryFileW(HDROP drop, UINT index, char16_t* file, UINT size) {
  if (!Live(drop)) return 0;
  if (index == 0xFFFFFFFFu) return static_cast<UINT>(drop->files.size());
  if (index >= drop->files.size()) return 0;
  const std::u16string& f = drop->files[index];
  // Without a buffer the full length is returned, less the terminator; a buffer must therefore
  // hold one character more. A size of 4 takes three characters of a longer path.
  if (file == nullptr || size == 0) return static_cast<UINT>(f.size());
  const std::size_t n = std::min<std::size_t>(f.size(), size - 1);
  std::copy_n(f.data(), n, file);
  file[n] = 0;
  return static_cast<UINT>(n);
}

BOOL DragQueryPoint(HDROP drop, POINT* point) {
  if (!Live(drop) || point == nullptr) return FALSE;
  *point = drop->point;
  return drop->inside;
}

void DragFinish(HDROP drop) {
  {
    std::lock_guard<std::mutex> lock(g_m);
    // Erasing under the lock decides who deletes: of two calls with the same handle, just one
    // finds it in the set.
    if (g_live.erase(drop) == 0) return;
  }
  delete drop;
}

HWND DropTargetAt(POINT screen) {
  // Up through the parents, not to a pop-up's owner.
  for (HWND h = WindowFromPoint(screen); h != nullptr; h = GetParent(h)) {
    if (static_cast<DWORD>(GetWindowLongPtrW(h, GWL_EXSTYLE)) & WS_EX_ACCEPTFILES) return h;
    if (!(static_cast<DWORD>(GetWindowLongPtrW(h, GWL_STYLE)) & WS_CHILD)) break;
  }
  return nullptr;
}

bool DropFilesAt(POINT screen, const std::vector<std::u16string>& files) {
  HWND target = DropTargetAt(screen);
  if (target == nullptr || files.empty()) return false;
  auto* drop = new DropFilesTag;
  drop->files = files;
  POINT p = screen;
  ScreenToClient(target, &p);
  RECT c{};
  GetClientRect(target, &c);
  drop->point = p;
  // False when the point falls on the target's frame, as the target is found by window and not by
  // client area.
  drop->inside = p.x >= 0 && p.y >= 0 && p.x < c.right && p.y < c.bottom;
  {
    // Registered before posting, because the window's thread may query the handle before
    // PostMessageW returns here.
    std::lock_guard<std::mutex> lock(g_m);
    g_live.insert(drop);
  }
  // Once posted, the record belongs to the receiver; if posting fails it is freed here.
  if (PostMessageW(target, WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0)) return true;
  DragFinish(drop);
  return false;
}

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Ignores the case of ASCII letters only, whatever the locale; other bytes must match exactly.
bool EqualsAscii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace

std::vector<std::u16string> FilesOfUriList(std::string_view list, std::string_view host) {
  constexpr std::size_t kMaxFiles = 4096;
  std::vector<std::u16string> out;
  std::size_t start = 0;
  while (start < list.size() && out.size() < kMaxFiles) {
    std::size_t end = list.find('\n', start);
    if (end == std::string_view::npos) end = list.size();
    std::string_view line = list.substr(start, end - start);
    // For a last line without a newline this passes the end of the list, which ends the loop.
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line.front() == '#') continue;
    if (line.size() < 5 || !EqualsAscii(line.substr(0, 5), "file:")) continue;
    line.remove_prefix(5);
    // "file:///path", "file://host/path" or "file:/path".
    if (line.substr(0, 2) == "//") {
      line.remove_prefix(2);
      const std::size_t slash = line.find('/');
      if (slash == std::string_view::npos) continue;
      const std::string_view authority = line.substr(0, slash);
      if (!authority.empty() && !EqualsAscii(authority, "localhost") && !EqualsAscii(authority, host)) continue;
      line.remove_prefix(slash);
    }
    if (line.empty() || line.front() != '/') continue;
    std::string path;
    bool bad = false;
    for (std::size_t i = 0; i < line.size() && !bad; ++i) {
      char c = line[i];
      if (c == '%') {
        // Both digits must lie within the line. In "/a%20b" the digits 2 and 0 give 32, a space; a
        // cut-off "%2" or a non-hex digit discards the whole path.
        const int hi = i + 2 < line.size() ? HexValue(line[i + 1]) : -1;
        const int lo = i + 2 < line.size() ? HexValue(line[i + 2]) : -1;
        if (hi < 0 || lo < 0) {
          bad = true;
          break;
        }
        c = static_cast<char>(hi * 16 + lo);
        i += 2;
      }
      if (c == '\0') bad = true;
      path.push_back(c);
    }
    // Bytes are converted only once all are decoded, so a character spread over several escapes is
    // converted whole.
    if (!bad) out.push_back(ToUtf16(path));
  }
  return out;
}

}  // namespace zel::ui
