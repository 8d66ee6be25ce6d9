#pragma once
// CAppListPage: the sheet's page of a removal that lists the installed
// applications with check boxes; a checked application is removed. What
// is checked follows the printers chosen on the model page.
#include <string>

#include "platform/ui/classlib/check_list_box.h"
#include "platform/ui/classlib/property_sheet_object.h"
#include "setup/driverwizard/ui/ui_context.h"

namespace driverwizard {

class CApplication;
class CPrinter;

inline constexpr unsigned kAppListPageTemplate = 102;
inline constexpr int kIdAppList = 1200;
inline constexpr int kIdAppListGroup = 1201;
inline constexpr int kIdAppListExplanation = 1202;

class CAppListPage : public zel::ui::CPropertyPage {
 public:
  CAppListPage(const UiContext& ctx, zel::ui::HINSTANCE instance);
  ~CAppListPage() override;

  zel::ui::BOOL OnInitDialog() override;
  zel::ui::BOOL OnSetActive() override;
  zel::ui::BOOL OnCommand(zel::ui::WPARAM w, zel::ui::LPARAM l) override;

  // Adds the entry's item when the run's printer choice lets it in.
  bool AddListAppWithChoice(const std::u16string& text, const CApplication& entry, int entry_index);
  // Whether an application entry may be listed (the check without a list).
  bool Accepts(const CApplication& entry) const;
  zel::ui::CCheckListBox& List() { return list_; }

 private:
  // Every printer entry offered for removal is selected (and there is one).
  bool AllInstalledSelected() const;
  // The printer entry owns the application through the list its flags name.
  static bool Owns(const CPrinter& printer, const CApplication& entry);
  CApplication* EntryOfItem(int item) const;
  void ShowExplanation(int item);
  void OnAppListChkCange();
  UiContext ctx_;
  zel::ui::CCheckListBox list_;
};

}  // namespace driverwizard
