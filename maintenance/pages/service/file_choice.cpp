/*
 * Shows an open or save dialog and returns the chosen path, with one buffer carrying the offered
 * name in and the chosen path out.
 */
#include "maintenance/pages/service/file_choice.h"

#include <algorithm>

#include "platform/text.h"
#include "platform/ui/dialogs/file_dialog.h"

namespace carepanel {

namespace ui = zel::ui;

std::u16string AskFilePath(ui::HWND owner, bool save, const std::u16string& filter_text, const char16_t* extension,
                           ui::DWORD flags, const std::u16string& initial) {
  std::u16string filter = filter_text;
  for (char16_t& c : filter)
    if (c == u'|') c = u'\0';
  // The dialog reads pairs of strings up to an empty one, so the list needs a double terminator.
  filter.push_back(u'\0');
  filter.push_back(u'\0');
  std::u16string buffer(1024, u'\0');
  // An offered name is cut at 1023 characters to keep a terminator.
  std::copy_n(initial.begin(), std::min<std::size_t>(initial.size(), buffer.size() - 1), buffer.begin());
  ui::OPENFILENAMEW ofn;
  ofn.hwndOwner = owner;
  ofn.lpstrFilter = filter.c_str();
  ofn.lpstrFile = buffer.data();
  ofn.nMaxFile = static_cast<ui::DWORD>(buffer.size());
  ofn.lpstrDefExt = extension;
  ofn.Flags = flags;
  if (!(save ? ui::GetSaveFileNameW(&ofn) : ui::GetOpenFileNameW(&ofn))) return {};
  return zel::U16Field(buffer.data(), buffer.size());
}

}  // namespace carepanel
