#pragma once
// What DevicePicker's windows share: the private messages, the bundle its
// templates come from, the message box by key and the saved-printer
// record's fields.
#include <cstdint>
#include <string>

#include "platform/ui/classlib/wnd.h"

class CDataInterface;

namespace devicepicker {

enum : zel::ui::UINT {
  UM_END_MAINTENANCE = 0x8002,
  UM_SHOW_PASSWORD = 0x8003,
  UM_STARTUP_STATUS = 0x8006,
  UM_END_STARTUP = 0x8007,
  UM_SHUTDOWN_STATUS = 0x8008,
  UM_END_SHUTDOWN = 0x8009,
  UM_REFRESH = 0x800A,
  UM_END_PRNINFO = 0x800B,
  UM_END_ENDCHECK = 0x800C,
  UM_SHOW_MAINTENANCE = 0x800D,
  UM_START_MAINTENANCE = 0x800E,
  UM_BRING_TO_TOP = 0x800F,
  UM_FORCE_SHUTDOWN = 0x8010,
  UM_STARTUP_PHASE = 0x8011,
  UM_TO_FOREGROUND = 0x8017,
  UM_END_SAVELOG = 0x8018,
};

// The skin family of the maintenance programs' dialogs.
inline constexpr zel::ui::DWORD kSkinFamily = 7;

// DevicePicker's own bundle (beside module ID 15) and CarePanel's (beside
// module ID 16); null when missing.
zel::ui::HINSTANCE PickerBundle();
zel::ui::HINSTANCE CarePanelBundle();

// DevicePicker's and CarePanel's templates share numbers and one process
// finds templates in one bundle: a dialog of DevicePicker is made inside
// this scope, which puts the bundle before it back when it ends (or at
// Restore, which a modal dialog calls once its template is read).
class PickerResourceScope {
 public:
  PickerResourceScope();
  ~PickerResourceScope() { Restore(); }
  PickerResourceScope(const PickerResourceScope&) = delete;
  PickerResourceScope& operator=(const PickerResourceScope&) = delete;
  void Restore();

 private:
  zel::ui::HINSTANCE previous_;
  bool active_ = true;
};

// The process's bridge, which the message boxes take their title from.
void SetPickerBridge(CDataInterface* bridge);

// The text of a key through the bridge (the key itself without one).
std::u16string PickerText(CDataInterface* bridge, const char16_t* key);
// The localized box of a key, caption "AppTitle"; its answer.
int ShowPickerMessage(zel::ui::CWnd* owner, CDataInterface* bridge, const char16_t* key,
                      zel::ui::UINT type = 0);

// Fields of the saved-printer record.
std::int32_t RecordPrinterId(const std::uint8_t* record);
std::u16string RecordIdText(const std::uint8_t* record);      // 16 characters at byte 4
std::u16string RecordName(const std::uint8_t* record);        // 64 characters at byte 36
std::u16string RecordSecondText(const std::uint8_t* record);  // 64 characters at byte 164
std::u16string RecordThirdText(const std::uint8_t* record);   // 64 characters at byte 292
std::uint32_t RecordAddress(const std::uint8_t* record);      // the control PC's IPv4 address
std::int64_t RecordTime(const std::uint8_t* record);          // seconds since 1970

// The saved record of a printer, or null.
const std::uint8_t* SavedRecordOf(CDataInterface* bridge, std::int32_t printer);

// -7000 to -7004, -7011, -5003 (and where asked, -9007 and -5009).
bool IsNetworkCode(int code, bool with_server_codes = false);

// The caption suffix of a level: "  [SS]" for 3 and 93, "  [AD]" for 2 and 92.
const char16_t* LevelSuffix(int level);

}  // namespace devicepicker
