/*
 * Keeps one process-wide text behind a mutex, together with the thread that has it open.
 * OpenClipboard records the calling thread; emptying, setting, reading and closing then fail
 * unless that same thread calls, while the format and owner queries work from any thread. The text
 * outlasts the close.
 */
#include "platform/ui/window/clipboard.h"

#include <mutex>
#include <optional>
#include <thread>

namespace zel::ui {
namespace {

struct Board {
  std::mutex m;
  std::optional<std::thread::id> opener;
  HWND open_window = nullptr;
  HWND owner = nullptr;
  std::optional<std::u16string> text;
};

Board& TheBoard() {
  static auto* b = new Board();
  return *b;
}

bool OpenedHere(const Board& b) { return b.opener && *b.opener == std::this_thread::get_id(); }

}  // namespace

BOOL OpenClipboard(HWND owner) {
  Board& b = TheBoard();
  std::lock_guard<std::mutex> lock(b.m);
  // A second open by the same thread succeeds and just replaces the window; opens are not counted,
  // so one close ends them all.
  if (b.opener && !OpenedHere(b)) return 0;
  b.opener = std::this_thread::get_id();
  b.open_window = owner;
  return 1;
}

BOOL CloseClipboard() {
  Board& b = TheBoard();
  std::lock_guard<std::mutex> lock(b.m);
  if (!OpenedHere(b)) return 0;
  b.opener.reset();
  b.open_window = nullptr;
  return 1;
}

BOOL EmptyClipboard() {
  Board& b = TheBoard();
  std::lock_guard<std::mutex> lock(b.m);
  if (!OpenedHere(b)) return 0;
  b.text.reset();
  // Ownership changes here alone, so setting a text without emptying first leaves the previous
  // owner in place.
  b.owner = b.open_window;
  return 1;
}

BOOL IsClipboardFormatAvailable(UINT format) {
  Board& b = TheBoard();
  std::lock_guard<std::mutex> lock(b.m);
  return (format == CF_UNICODETEXT || format == CF_TEXT) && b.text.has_value();
}

HWND GetClipboardOwner() {
  Board& b = TheBoard();
  std::lock_guard<std::mutex> lock(b.m);
  return b.owner;
}

BOOL SetClipboardText(std::u16string_view text) {
  Board& b = TheBoard();
  std::lock_guard<std::mutex> lock(b.m);
  if (!OpenedHere(b)) return 0;
  b.text = std::u16string(text);
  return 1;
}

BOOL GetClipboardText(std::u16string* out) {
  Board& b = TheBoard();
  std::lock_guard<std::mutex> lock(b.m);
  if (out == nullptr || !OpenedHere(b) || !b.text) return 0;
  *out = *b.text;
  return 1;
}

}  // namespace zel::ui
