#pragma once
// CInfoDlg: the notice shown while a long step runs: a message and above
// it an animation or an icon. Each showing carries a function id; only a
// hide with the same id hides it again. While shown it disables one other
// window and shows the wait cursor.
#include <cstdint>
#include <string>
#include <vector>

#include "setup/driverwizard/ui/base_dlg.h"

namespace driverwizard {

inline constexpr unsigned kInfoDlgTemplate = 105;
inline constexpr int kIdInfoText = 1400;
inline constexpr int kIdInfoAnimation = 1401;
inline constexpr int kIdInfoIcon = 1402;
inline constexpr int kIdInfoCheckMark = 1057;
inline constexpr int kIdInfoRadioMark = 1058;
// Messages the dialog handles itself.
inline constexpr unsigned kMsgInfoExitWnd = 11062;
inline constexpr unsigned kMsgInfoPump = 11066;
// Display masks of a showing.
inline constexpr unsigned kInfoTextOnly = 0;
inline constexpr unsigned kInfoAnimation = 1;
inline constexpr unsigned kInfoIcon = 2;

class CInfoDlg : public CBaseDlg {
 public:
  explicit CInfoDlg(const UiContext& ctx) : CBaseDlg(ctx) {}
  ~CInfoDlg() override;

  // Modeless from its template; sets or clears state bit 0x10000000.
  bool CreateDlg(zel::ui::CWnd* parent);

  void SetMessage(const std::u16string& text);
  void SetParentWnd(zel::ui::HWND window);
  void ShowInfoDlg(std::uint32_t function_id, unsigned mask, unsigned type);
  void HideInfoDlg(std::uint32_t function_id, std::uint32_t delay_ms);

  // The animation of a type written into the work folder; its full path.
  bool OutputResAvi(unsigned type, std::u16string* path);
  static bool AviGetSize(const std::u16string& path, int* width, int* height);
  zel::ui::HICON GetIconHandle(unsigned type) const;
  zel::ui::RECT GetDlgRect(int id) const;
  void RemoveResFile();

  zel::ui::BOOL OnInitDialog() override;
  zel::ui::LRESULT WindowProc(zel::ui::UINT msg, zel::ui::WPARAM w, zel::ui::LPARAM l) override;
  void OnOK() override {}
  void OnCancel() override;

  bool Shown() const { return shown_; }
  std::uint32_t ShownId() const { return shown_id_; }
  const std::vector<std::u16string>& AnimationFiles() const { return files_; }

 private:
  void OnTimer();
  void Pump();

  std::uint32_t shown_id_ = 0;
  std::uint32_t hide_id_ = 0;
  bool shown_ = false;
  bool closing_ = false;
  zel::ui::HWND parent_wnd_ = nullptr;
  zel::ui::HFONT font_ = nullptr;
  std::vector<std::u16string> files_;
};

}  // namespace driverwizard
