/*
 * Supplies what the picker's dialogs share: the resource bundle for their templates, localized
 * texts and message boxes through the bridge, and typed reads from the raw saved-printer record.
 * The resource instance and the bridge string source are process-wide state, so a change made here
 * reaches other windows too. The record readers take a null record as zero or empty text, which
 * lets callers pass SavedRecordOf's result straight in.
 */
#include "maintenance/devicepicker/picker_common.h"

#include <atomic>
#include <cstring>

#include "common/module_path.h"
#include "maintenance/core/data_interface.h"
#include "maintenance/uikit/ex_message_box.h"
#include "platform/text.h"
#include "platform/ui/resources/resources.h"

namespace devicepicker {

namespace ui = zel::ui;

namespace {

ui::HINSTANCE BundleOfModule(std::uint32_t id) {
  char16_t path[kZELPathChars] = {};
  if (ZELUtilGetModulePath(ZELSide_Operator, id, 1, path) != 0) return nullptr;
  return ui::ResourcesOfModule(zel::ToUtf8(path));
}

class BridgeStrings : public zel::uikit::CommonStringSource {
 public:
  ui::BOOL GetCommonString(const std::u16string& key, std::u16string* out) override {
    CDataInterface* bridge = bridge_.load();
    if (!bridge || !out) return ui::FALSE;
    *out = bridge->GetCommonString(key.c_str());
    // Empty text is reported as not found.
    return out->empty() ? ui::FALSE : ui::TRUE;
  }
  // Atomic, so a lookup on another thread reads the old or the new pointer whole while
  // SetPickerBridge replaces it.
  std::atomic<CDataInterface*> bridge_{nullptr};
};

}  // namespace

void SetPickerBridge(CDataInterface* bridge) {
  // Static, so the address given to RegisterClientBridge stays valid after this returns; a later
  // call swaps the pointer inside the same object.
  static BridgeStrings strings;
  strings.bridge_.store(bridge);
  zel::uikit::RegisterClientBridge(&strings);
}

ui::HINSTANCE PickerBundle() { return BundleOfModule(15); }
ui::HINSTANCE CarePanelBundle() { return BundleOfModule(16); }

PickerResourceScope::PickerResourceScope() : previous_(ui::GetResourceInstance()) {
  ui::SetResourceInstance(PickerBundle());
}

void PickerResourceScope::Restore() {
  // The destructor calls this again after a dialog has restored early. Without the flag that
  // second call would undo an instance set in between, such as CarePanel's bundle.
  if (!active_) return;
  active_ = false;
  ui::SetResourceInstance(previous_);
}

std::u16string PickerText(CDataInterface* bridge, const char16_t* key) {
  if (!key) return {};
  return bridge ? bridge->GetCommonString(key) : std::u16string(key);
}

int ShowPickerMessage(ui::CWnd* owner, CDataInterface* bridge, const char16_t* key, ui::UINT type) {
  try {
    const std::u16string caption = PickerText(bridge, u"AppTitle");
    zel::uikit::CExMessageBox box(owner);
    return box.Show(PickerText(bridge, key), type, caption.c_str());
  } catch (...) {
    return 0;
  }
}

std::int32_t RecordPrinterId(const std::uint8_t* record) {
  std::int32_t id = 0;
  if (record) std::memcpy(&id, record, 4);
  return id;
}

namespace {
std::u16string TextAt(const std::uint8_t* record, std::size_t offset, std::size_t chars) {
  if (!record) return {};
  std::u16string s(chars, u'\0');
  std::memcpy(s.data(), record + offset, chars * 2);
  // A field filled to its last character has no terminator and is returned whole. The name takes
  // 64 x 2 = 128 bytes from 36, so it ends at 164, where the second text starts.
  const std::size_t end = s.find(u'\0');
  if (end != std::u16string::npos) s.resize(end);
  return s;
}
}  // namespace

std::u16string RecordIdText(const std::uint8_t* record) { return TextAt(record, 4, 16); }
std::u16string RecordName(const std::uint8_t* record) { return TextAt(record, 36, 64); }
std::u16string RecordSecondText(const std::uint8_t* record) { return TextAt(record, 164, 64); }
std::u16string RecordThirdText(const std::uint8_t* record) { return TextAt(record, 292, 64); }

std::uint32_t RecordAddress(const std::uint8_t* record) {
  std::uint32_t v = 0;
  if (record) std::memcpy(&v, record + 580, 4);
  return v;
}

std::int64_t RecordTime(const std::uint8_t* record) {
  std::int64_t v = 0;
  if (record) std::memcpy(&v, record + 584, 8);
  return v;
}

const std::uint8_t* SavedRecordOf(CDataInterface* bridge, std::int32_t printer) {
  if (!bridge) return nullptr;
  // The slot limit keeps a larger count from reading past the array.
  for (int i = 0; i < bridge->m_iSavedPrinterCount && i < kBridgeSlots; ++i)
    if (RecordPrinterId(bridge->m_SavedPrinters[i]) == printer) return bridge->m_SavedPrinters[i];
  return nullptr;
}

bool IsNetworkCode(int code, bool with_server_codes) {
  if ((code <= -7000 && code >= -7004) || code == -7011 || code == -5003) return true;
  return with_server_codes && (code == -9007 || code == -5009);
}

const char16_t* LevelSuffix(int level) {
  if (level == 3 || level == 93) return u"  [SS]";
  if (level == 2 || level == 92) return u"  [AD]";
  return u"";
}

}  // namespace devicepicker
