#pragma once
// The service tools' message boxes: texts by message key from the tool's
// XML resource, details from the error record, never two boxes at once.
#include <atomic>
#include <string>

#include "platform/ui/window/window_types.h"

// The localized text of a message key ("Msg/" + key); the key itself when
// the resource has no such entry.
std::u16string MessageText(const std::u16string& key);

class CBUMessage {
 public:
  static CBUMessage& Instance();

  // Caption when the resource has none for the main panel.
  void SetApplicationName(const std::u16string& name) { app_name_ = name; }
  // The main panel's XML name, whose caption is the boxes' caption.
  void SetCaptionEntry(const std::u16string& entry) { caption_entry_ = entry; }
  // Error boxes dispatch the thread's queued messages first and trace
  // their text after they close (MediaSelector).
  void SetDispatchBeforeError(bool on) { dispatch_first_ = on; }

  // Shows the key's text, with the error record's details when asked
  // (taken out of the record). Nothing when a box is open.
  void Error(const std::u16string& key, bool with_details);
  // OK and Cancel, Cancel the default: 1 (OK) or 2; 2 at once when a box
  // is open.
  int Confirm(const std::u16string& key);

  // The text Error shows for the key (details taken out of the record).
  std::u16string ErrorText(const std::u16string& key, bool with_details);
  bool BoxOpen() const { return open_.load(); }

 private:
  std::u16string Caption();
  std::atomic<bool> open_{false};
  bool dispatch_first_ = false;
  std::u16string app_name_ = u"BoardRestoreTool";
  std::u16string caption_entry_ = u"PnlBoradUtility";
};
