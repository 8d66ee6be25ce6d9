#include "tools/servicetools/message/bu_message.h"

#include "maintenance/uikit/xml_resource.h"
#include "platform/text.h"
#include "platform/trace.h"
#include "platform/ui/dialogs/message_box.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/window.h"
#include "tools/servicetools/error/bu_error.h"

namespace {

namespace ui = zel::ui;

std::u16string Caption(const std::u16string& entry) {
  auto* res = zel::uikit::XmlResAccessor::GetInstance(0);
  return res ? res->GetAttribute(entry, zel::uikit::kAttrCaption, 0) : std::u16string();
}

bool Missing(const std::u16string& text) {
  return text.empty() || text == u"RESOURCE_FILE_NOT_FOUND" || text == zel::uikit::kResourceNotFound;
}

// The active window of this thread, else none.
ui::HWND SafeOwner() {
  ui::HWND active = ui::GetActiveWindow();
  return active && ui::IsWindow(active) ? active : nullptr;
}

}  // namespace

std::u16string MessageText(const std::u16string& key) {
  const std::u16string text = Caption(u"Msg/" + key);
  return text == u"RESOURCE_FILE_NOT_FOUND" || text == zel::uikit::kResourceNotFound ? key : text;
}

CBUMessage& CBUMessage::Instance() {
  static CBUMessage message;
  return message;
}

std::u16string CBUMessage::Caption() {
  const std::u16string caption = ::Caption(caption_entry_);
  return Missing(caption) ? app_name_ : caption;
}

std::u16string CBUMessage::ErrorText(const std::u16string& key, bool with_details) {
  std::u16string text = MessageText(key);
  if (!with_details) return text;
  CBUError& e = CBUError::Instance();
  const int last = e.TakeLastError();
  const int data = e.TakeErrorData();
  const std::u16string error_text = e.TakeErrorString();
  std::u16string details;
  if (last < 0) {
    details = u"Error Code : [" + zel::ToUtf16(std::to_string(last)) + u"]";
    if (data != 0) details += u"\nError Data : [" + zel::ToUtf16(std::to_string(data)) + u"]";
    if (!error_text.empty()) details += u"\nError Data : [" + error_text + u"]";
  }
  if (!details.empty()) text += u"\n\n" + details;
  return text;
}

void CBUMessage::Error(const std::u16string& key, bool with_details) {
  bool expected = false;
  if (!open_.compare_exchange_strong(expected, true)) return;
  const std::u16string text = ErrorText(key, with_details);
  std::string traced = zel::ToUtf8(text);
  if (traced.size() > 511) traced.resize(511);
  if (dispatch_first_) {
    ui::MSG msg{};
    while (ui::PeekMessageW(&msg, nullptr, 0, 0, ui::PM_REMOVE)) {
      if (msg.message == ui::WM_QUIT) {  // left for the loop that waits for it
        ui::PostQuitMessage(static_cast<int>(msg.wParam));
        break;
      }
      ui::TranslateMessage(&msg);
      ui::DispatchMessageW(&msg);
    }
  } else {
    ZEL_TRACE_MSG("CBUMessage::Error", "Error \"%s\"\n", traced.c_str());
  }
  ui::MessageBoxW(SafeOwner(), text.c_str(), Caption().c_str(), ui::MB_OK | ui::MB_ICONERROR);
  if (dispatch_first_) ZEL_TRACE_MSG("CBUMessage::Error", "Error \"%s\"\n", traced.c_str());
  open_ = false;
}

int CBUMessage::Confirm(const std::u16string& key) {
  bool expected = false;
  if (!open_.compare_exchange_strong(expected, true)) return ui::IDCANCEL;
  const std::u16string text = MessageText(key);
  const int result = ui::MessageBoxW(SafeOwner(), text.c_str(), Caption().c_str(),
                                     ui::MB_OKCANCEL | ui::MB_ICONQUESTION | ui::MB_DEFBUTTON2);
  ZEL_TRACE_MSG("CBUMessage::Confirm", "Confirming \"%s\" : %d.\n", zel::ToUtf8(key).c_str(), result);
  open_ = false;
  return result;
}
