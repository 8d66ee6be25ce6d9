#pragma once
// The live alert windows: at most one per printer and dialog kind.
#include <cstdint>
#include <list>
#include <mutex>

#include "platform/ui/window/window_types.h"

namespace alertcenter {

class CMessageDialog;

// Messages to the hidden main window: wParam the alert dialog object.
inline constexpr zel::ui::UINT UM_SHOW_ALERT = 0x465;     // lParam the event code
inline constexpr zel::ui::UINT UM_DESTROY_ALERT = 0x466;  // lParam 0

class CSelector {
 public:
  CSelector() = default;
  virtual ~CSelector();
  CSelector(const CSelector&) = delete;
  CSelector& operator=(const CSelector&) = delete;

  // 2350 and 2351 have windows of their own; every other code is -1.
  static int KindOf(std::uint32_t code);

  CMessageDialog* Find(std::int32_t printer, std::uint32_t code);
  // 0; -1003 when no object results, -1999 for a failed creation.
  int Create(std::int32_t printer, std::uint32_t code);
  // Takes an emptied dialog out of the list, has the owner destroy its
  // window and deletes it. 0.
  int DestroyIfEmpty(std::int32_t printer, std::uint32_t code);
  void DestroyAll();
  int Count();

  zel::ui::HWND m_hOwner = nullptr;

 private:
  std::recursive_mutex lock_;
  std::list<CMessageDialog*> list_;
};

}  // namespace alertcenter
