// The driver's document properties dialog on the caller's window, opening
// at the page the caller asks for.
#include "driver/settingsapi/instance/pic_exception.h"
#include "driver/settingsapi/instance/pic_instance.h"
#include "driver/settingsapi/records/pic_records.h"
#include "driver/settingsapi/wrapper/data_wrapper_for_pic.h"

namespace {

using zel::pic::ThrowIf;

// DM_IN_BUFFER | DM_IN_PROMPT | DM_OUT_BUFFER.
constexpr std::uint32_t kDialogMode = 14;
// The start kind of the advanced black-and-white page, offered while the
// colour mode (item 8) is advanced black and white.
constexpr std::int32_t kLayoutPage = 4;
constexpr std::int32_t kAdvancedMonochrome = 4;

// Passes code 4 on unchanged and turns every other code into 10, so it fits results already known
// to be non-zero; 0 would come out as 10 as well.
std::int32_t Failed(std::int32_t code) { return code == 4 ? 4 : 10; }

}  // namespace

// The state is preset to 2 before the checks and becomes 1 only after an accepted dialog has been
// loaded and refreshed, so every early return reads as cancelled or not shown.
std::int32_t PicInstance::ShowPropertyPage(PageRequest* request) {
  if (request == nullptr) return 5;
  request->state = 2;
  if (!wrapper_) return 8;
  if (request->window == nullptr) return 5;
  const std::int32_t kind = request->start_kind;
  if (kind < 1 || kind > kLayoutPage) return 5;
  if (kind == kLayoutPage && settings_record_.slots[zel::pic::SlotOfItem(8)].value != kAdvancedMonochrome) return 5;
  return zel::pic::Guard([&]() -> std::int32_t {
    std::vector<std::uint8_t> before, tagged;
    // This copy must precede SetStartTag, because it is the untagged record that a cancelled
    // dialog loads back.
    ThrowIf(SnapshotDevMode(&before));
    const std::int32_t tag = wrapper_->SetStartTag(kind);
    if (tag != 0) return Failed(tag);
    ThrowIf(SnapshotDevMode(&tagged));
    zel::spooler::PrinterHandle handle = printer_;
    bool opened = false;
    if (handle == 0) {
      ThrowIf(OpenPrinterRetry(bound_name_, &handle));
      opened = true;
    }
    struct Closer {
      zel::spooler::PrinterHandle h;
      bool own;
      ~Closer() {
        if (own) zel::spooler::ClosePrinter(h);
      }
    } closer{handle, opened};
    std::int32_t answer = -1;
    // With no hook installed the answer stays -1 and the call gives 10. Input and output are the
    // same buffer, so tagged holds the dialog's result afterwards.
    if (DocumentPropertiesFn fn = DocumentPropertiesHook())
      answer = fn(request->window, handle, bound_name_.c_str(), tagged.data(), tagged.data(), kDialogMode);
    if (answer != 1 && answer != 2) return 10;
    const bool ok = answer == 1;
    // OK loads the dialog's record with keep 0, cancel loads the earlier one with keep 1.
    const std::int32_t loaded = SetDevMode(ok ? tagged.data() : before.data(), false, 0, 0, ok ? 0 : 1);
    if (loaded != 0) return loaded;
    const std::int32_t cleared = wrapper_->ClearStartTag();
    if (cleared != 0) return Failed(cleared);
    if (!ok) return 0;
    struct Flag {
      std::int32_t& f;
      ~Flag() { f = 0; }
    } flag{property_page_};
    // The guard above resets the flag on each way out, including a failing Refresh.
    property_page_ = 1;
    const std::int32_t r = Refresh();
    if (r != 0) return r;
    request->state = 1;
    return 0;
  });
}
