#pragma once
// CIconListPage: the printer model page, the sheet's first tab. The
// printer entries as large icons: in install mode the script's models, one
// of which stays selected; in a removal the printers, network printers and
// drivers found, any number of them.
#include <cstdint>
#include <string>

#include "platform/ui/classlib/property_sheet_object.h"
#include "platform/ui/controls/image_list.h"
#include "platform/ui/controls/list_view.h"
#include "setup/driverwizard/ui/ui_context.h"

namespace driverwizard {

class CPrinter;

inline constexpr unsigned kIconListPageTemplate = 103;
inline constexpr int kIdModelList = 1000;
inline constexpr int kIdModelExplanation = 1001;
inline constexpr int kIdModelVersion = 1002;
// Images of the list: the shell's icons by id, in this order.
inline constexpr unsigned kModelImageIds[6] = {17, 140, 168, 169, 177, 184};

class CIconListPage : public zel::ui::CPropertyPage {
 public:
  CIconListPage(const UiContext& ctx, zel::ui::HINSTANCE instance);
  ~CIconListPage() override;

  zel::ui::BOOL OnInitDialog() override;
  void OnOK() override;
  zel::ui::BOOL OnNotify(zel::ui::WPARAM w, zel::ui::LPARAM l, zel::ui::LRESULT* result) override;
  zel::ui::LRESULT WindowProc(zel::ui::UINT msg, zel::ui::WPARAM w, zel::ui::LPARAM l) override;

  bool AddListIcon(int image, const std::u16string& name, int entry_index);
  bool AddListIconWithChoice(const CPrinter& entry, const std::u16string& name, int image, int entry_index);
  void ArangeListIcon();
  // The version line's text, as OnInitDialog puts it into 1002.
  std::u16string VersionLine(bool* extended) const;

 private:
  bool Removal() const;
  zel::ui::HWND List() const;
  void OnItemChanged(const zel::ui::NMLISTVIEW* nm);
  UiContext ctx_;
  zel::ui::HIMAGELIST images_ = nullptr;
};

// "prn - srv" of a network printer "\\srv\prn"; the name itself otherwise.
std::u16string NetworkDisplayName(const std::u16string& queue);

}  // namespace driverwizard
