#pragma once
// CAppCstmPage: one application's page of the sheet in install mode:
// whether the application goes in and into which folder. The folder is
// checked when the user leaves the page; the choices go into the
// application entry.
#include <cstdint>
#include <string>

#include "platform/ui/classlib/property_sheet_object.h"
#include "setup/driverwizard/ui/drop_edit.h"
#include "setup/driverwizard/ui/ui_context.h"

namespace driverwizard {

class CApplication;
class CPrinter;

inline constexpr unsigned kAppCstmPageTemplate = 101;
inline constexpr int kIdAppInstall = 1300;
inline constexpr int kIdAppFolderLabel = 1301;
inline constexpr int kIdAppFolder = 1302;
inline constexpr int kIdAppBrowse = 1303;
inline constexpr int kIdAppGroup = 1304;
inline constexpr int kIdAppExplanation = 1305;

// Page flags.
inline constexpr std::uint16_t kAppPageClosed = 0x1;
inline constexpr std::uint16_t kAppPageInstall = 0x2;
inline constexpr std::uint16_t kAppPageHidden = 0x4;

class CAppCstmPage : public zel::ui::CPropertyPage {
 public:
  CAppCstmPage(const UiContext& ctx, zel::ui::HINSTANCE instance, int app_index);

  zel::ui::BOOL OnInitDialog() override;
  zel::ui::BOOL OnSetActive() override;
  zel::ui::BOOL OnKillActive() override;
  void OnOK() override;
  void OnCancel() override;
  zel::ui::BOOL OnCommand(zel::ui::WPARAM w, zel::ui::LPARAM l) override;

  void EnableDirTextBox();
  // The first printer entry the user selected; none without.
  CPrinter* GetSpecificModel() const;
  std::uint16_t PageFlags() const { return page_flags_; }
  int AppIndex() const { return app_index_; }

 private:
  CApplication* Entry() const;
  bool Checked() const;
  // The folder checks; true when the folder may be taken.
  bool CheckFolder(const std::u16string& folder);
  int Message(std::uint16_t number, unsigned type, const char16_t* text1 = nullptr);
  void OnBnClickedChkInstall();
  void OnBnClickedCmdBrowse();
  UiContext ctx_;
  int app_index_;
  std::u16string label_;
  std::uint16_t page_flags_ = 0;
  CDropEdit folder_;
};

}  // namespace driverwizard
