#pragma once
// CPrinterCstmPage: the sheet's page of an installation that lets the user
// put the chosen model's printer on a local port or connect it to a network
// printer, name it and make it the default. While the page lives, worker
// threads look for the network printers; they talk to the page only by
// posted messages and global atoms.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/ui/classlib/property_sheet_object.h"
#include "setup/driverwizard/ui/ui_context.h"

namespace driverwizard {

class CPrinter;

inline constexpr unsigned kPrinterCstmPageTemplate = 104;
inline constexpr int kIdLocalRadio = 1100;
inline constexpr int kIdNetworkRadio = 1101;
inline constexpr int kIdNameLabel = 1102;
inline constexpr int kIdLocalPorts = 1103;
inline constexpr int kIdNetworkPrinters = 1104;
inline constexpr int kIdPrinterName = 1105;
inline constexpr int kIdDefaultBox = 1106;
inline constexpr int kIdNetworkBrowse = 1107;

// Messages of the search.
inline constexpr unsigned kMsgAddNetwork = 11029;
inline constexpr unsigned kMsgOutputLog = 11034;
inline constexpr unsigned kMsgSearchComplete = 11063;
inline constexpr unsigned kMsgStopSearch = 11064;

// Page flags.
inline constexpr std::uint16_t kCstmClosed = 0x2;
inline constexpr std::uint16_t kCstmWaiting = 0x4;
inline constexpr std::uint16_t kCstmNetwork = 0x20;
inline constexpr std::uint16_t kCstmSearching = 0x40;
inline constexpr std::uint16_t kCstmNoneFound = 0x100;
inline constexpr std::uint16_t kCstmNameFixed = 0x200;
inline constexpr std::uint16_t kCstmFilled = 0x400;
inline constexpr std::uint16_t kCstmFound = 0x800;
inline constexpr std::uint16_t kCstmNoEntry = 0x1000;

// A printer name the user may give a queue: not empty handled elsewhere;
// no double quote (it would end a print-UI value) and no "/" or "\" (a
// queue name is a folder name).
bool IsPrinterNameAllowed(std::u16string_view name);

// The owner-drawn list of local ports: "port\t(description)" in two
// columns, the second at 8 horizontal dialog base units.
class COwnerComboBox : public zel::ui::CWnd {
 public:
  zel::ui::BOOL OnChildNotify(zel::ui::UINT msg, zel::ui::WPARAM w, zel::ui::LPARAM l,
                              zel::ui::LRESULT* result) override;
};

class CPrinterCstmPage : public zel::ui::CPropertyPage {
 public:
  CPrinterCstmPage(const UiContext& ctx, zel::ui::HINSTANCE instance);
  ~CPrinterCstmPage() override;

  zel::ui::BOOL OnInitDialog() override;
  zel::ui::BOOL OnSetActive() override;
  zel::ui::BOOL OnKillActive() override;
  void OnOK() override;
  void OnCancel() override;
  zel::ui::BOOL OnCommand(zel::ui::WPARAM w, zel::ui::LPARAM l) override;
  zel::ui::LRESULT WindowProc(zel::ui::UINT msg, zel::ui::WPARAM w, zel::ui::LPARAM l) override;

  std::uint16_t PageFlags() const { return flags_; }
  CPrinter* Entry() const { return entry_; }
  const std::u16string& Placeholder() const { return placeholder_; }
  // Search threads of pages whose window went, still running.
  static int RunningSearches();

  struct Search;

 private:
  void StartSearch();
  void ChkAndWaitThread();
  void SetPrinterName();
  void OnLocalChecked();
  void OnNetworkChecked();
  void OnAddNetwork(zel::ui::WPARAM atom);
  void OnOutputLog(zel::ui::WPARAM function, zel::ui::LPARAM text);
  void OnComplete();
  void OnBnClickedCmdBrowse();
  void OnCbnDropdownCbNetwork();
  void OnCbnCloseupCbNetwork();
  void SetCustomData();
  int Message(std::uint16_t number, const char16_t* text1 = nullptr);
  zel::ui::LRESULT ToMain(zel::ui::UINT msg, zel::ui::WPARAM w, zel::ui::LPARAM l);
  zel::ui::HWND Item(int id) const;
  UiContext ctx_;
  std::uint16_t flags_ = 0;
  CPrinter* entry_ = nullptr;
  std::u16string placeholder_;
  std::shared_ptr<Search> search_;
  COwnerComboBox ports_;
};

}  // namespace driverwizard
