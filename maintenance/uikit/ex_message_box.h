#pragma once
// The maintenance programs' message box: the application's localized title
// as caption (from the registered client bridge), on top of every window,
// without a Close command, its owner disabled while it is up; and the
// process-wide registration of that bridge.
#include <string>

#include "platform/ui/classlib/wnd.h"

namespace zel::uikit {

// What the message box asks of the maintenance window's client bridge.
class CommonStringSource {
 public:
  virtual ~CommonStringSource() = default;
  // The localized common string of the key; FALSE when there is none.
  virtual ui::BOOL GetCommonString(const std::u16string& key, std::u16string* out) = 0;
};

// Registered by the printer-information window when it is made; null
// clears it. The source must outlive its registration.
void RegisterClientBridge(CommonStringSource* source);
CommonStringSource* GetClientBridge();

class CExMessageBox : public ui::CWnd {
  ZEL_DECLARE_DYNAMIC(CExMessageBox)

 public:
  explicit CExMessageBox(ui::CWnd* parent = nullptr);
  // The platform's answer (IDOK, IDYES, ...); type is a set of MB_* flags.
  int Show(const std::u16string& text, ui::UINT type, const char16_t* caption = nullptr);
  ui::HWND Owner() const { return owner_; }

  // The text with the blanks that widen the box to the caption's width,
  // measured in the message and caption fonts' heights.
  static std::u16string PadToCaption(const std::u16string& text, const std::u16string& caption);

 private:
  ui::HWND owner_ = nullptr;
};

}  // namespace zel::uikit
