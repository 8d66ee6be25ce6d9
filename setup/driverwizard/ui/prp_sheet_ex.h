#pragma once
// CPrpSheetEx: the setup's property sheet, a modeless sheet with tabs, OK
// and Cancel, in which the user chooses what the run does. Its pages are
// chosen once, at construction, from the printer entries; when its window
// goes it tells the main window how the run goes on.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/classlib/property_sheet_object.h"
#include "setup/driverwizard/ui/ui_context.h"

namespace driverwizard {

class CAppCstmPage;
class CAppListPage;
class CPrinterCstmPage;
class CIconListPage;

inline constexpr unsigned kMsgChangePageTitle = 11031;
inline constexpr unsigned kMsgSetEnableCtrl = 11032;
inline constexpr unsigned kMsgShowIconPage = 11033;
inline constexpr std::uint16_t kEnableModel = 0x001;
inline constexpr std::uint16_t kEnableApplications = 0x100;

class CPrpSheetEx : public zel::ui::CPropertySheet {
 public:
  // Chooses the pages and creates the window at once (hidden after its
  // initialisation); state bit 0x10000000 tells whether it was made.
  CPrpSheetEx(const UiContext& ctx, const std::u16string& caption, zel::ui::CWnd* parent);
  ~CPrpSheetEx() override;

  zel::ui::BOOL OnInitDialog() override;
  zel::ui::LRESULT WindowProc(zel::ui::UINT msg, zel::ui::WPARAM w, zel::ui::LPARAM l) override;

  CIconListPage* ModelPage() const { return model_page_.get(); }
  int CustomPageCount() const { return static_cast<int>(custom_pages_.size()); }
  CAppCstmPage* CustomPage(int i) const { return custom_pages_[static_cast<std::size_t>(i)].get(); }
  CAppListPage* ListPage() const { return list_page_.get(); }
  CPrinterCstmPage* PrinterPage() const { return printer_page_.get(); }
  std::uint16_t EnableBits() const { return enable_bits_; }
  std::uint16_t LastCommand() const { return last_command_; }

 private:
  void OnDestroyed();
  UiContext ctx_;
  std::unique_ptr<CIconListPage> model_page_;
  std::unique_ptr<CPrinterCstmPage> printer_page_;
  std::vector<std::unique_ptr<CAppCstmPage>> custom_pages_;
  std::unique_ptr<CAppListPage> list_page_;
  std::uint16_t enable_bits_ = 0;
  std::uint16_t last_command_ = 0;
};

}  // namespace driverwizard
