#pragma once
// The base of every dialog and embedded page of the maintenance programs:
// dressed from the resource file at initialisation, painting its own
// background (colour, fitted image) with a cache, keeping its controls in
// place on resize and switching embedded pages with radio buttons.
#include <memory>
#include <string>
#include <vector>

#include "maintenance/uikit/bkg_drawers.h"
#include "maintenance/uikit/layout.h"
#include "maintenance/uikit/mem_dc.h"
#include "platform/ui/classlib/dialog_object.h"

namespace zel::uikit {

// The toolkit's message that makes a window read one group of its
// resources: wParam the group's name (a char16_t string), lParam 0 or 1.
inline constexpr ui::UINT WM_APPLY_RESOURCE = ui::WM_USER + 1000;
inline constexpr char16_t kGroupCaption[] = u"Caption";
inline constexpr char16_t kGroupFont[] = u"Font";
inline constexpr char16_t kGroupImage[] = u"Image";
inline constexpr char16_t kGroupBgColor[] = u"BgColor";
inline constexpr char16_t kGroupLContainer[] = u"LContainer";
inline constexpr char16_t kGroupOther[] = u"Other";

inline constexpr ui::DWORD ApplyText = 1;
inline constexpr ui::DWORD ApplyLayout = 2;
inline constexpr ui::DWORD ApplyFont = 4;
inline constexpr ui::DWORD ApplyAll = 7;

inline constexpr char16_t kNoImage[] = u"NoImage";

class CNvfDialog : public ui::CDialog {
  ZEL_DECLARE_DYNCREATE(CNvfDialog)

 public:
  struct TooltipEntry {
    ui::UINT id;
    std::u16string text;
    BOOL no_prefix;
  };
  struct MoveEntry {
    ui::CWnd* control;
    std::unique_ptr<MovePolicy> policy;
  };
  struct RadioPage {
    ui::UINT radio_id;
    ui::CWnd* page;
    std::u16string title;
    ui::UINT template_id;
  };

  // Resource flags 0: nothing is applied.
  CNvfDialog();
  CNvfDialog(ui::DWORD resource_flags, ui::UINT template_id, ui::CWnd* parent);
  ~CNvfDialog() override;

  ui::LRESULT WindowProc(ui::UINT msg, ui::WPARAM w, ui::LPARAM l) override;
  BOOL OnInitDialog() override;
  void DoDataExchange(ui::CDataExchange*) override {}
  void OnOK() override;
  void OnCancel() override;

  virtual void PreApplyResources() {}
  virtual void PostApplyFonts() {}
  virtual void OnPaintOver(ui::CDC* dc, const ui::RECT& update) {
    (void)dc;
    (void)update;
  }
  virtual void DrawBackground(ui::CDC* dc, const ui::RECT& area);
  virtual void ReleaseBackground(BOOL recurse);
  // Parent-drawn pictures among the children, into the DC.
  virtual void DrawPictures(ui::CDC* dc, const ui::RECT& client, const ui::RECT& clip);
  virtual void SetMovePolicy(ui::CWnd* control, const MovePolicy& prototype);
  virtual void RemoveMovePolicy(ui::CWnd* control);
  virtual void AddClipChild(ui::CWnd* child);
  virtual void RemoveClipChild(ui::CWnd* child);
  virtual void AddRadioPage(ui::UINT radio_id, ui::CWnd* page, ui::UINT template_id, const std::u16string& title);
  virtual void AddRadioPage(ui::UINT radio_id, ui::CWnd* page);
  virtual void UpdateRadioPages();
  virtual void OnRadioPageChanged() {}
  virtual ui::UINT GetSelectedRadio();
  virtual void SelectRadio(ui::UINT radio_id);
  virtual BOOL ReservedQuery() { return TRUE; }
  virtual ui::CWnd* GetActivePage();

  void ApplyXmlResources(ui::CWnd* root);
  void SetToolTip(ui::UINT id, const std::u16string& text, BOOL no_prefix);
  BOOL CreateWithTitle(const std::u16string& title, ui::UINT template_id, ui::CWnd* parent);
  void SetBackgroundColor(COLORREF color);
  void SetBackgroundDrawer(const BkgDrawer& drawer);
  // Throws the image errors of the factory.
  void LoadBackgroundImage(const std::u16string& path);

  ui::DWORD ResourceFlags() const { return resource_flags_; }
  const std::u16string& BackgroundImageName() const { return image_name_; }
  const std::vector<TooltipEntry>& Tooltips() const { return tooltips_; }
  const std::vector<MoveEntry>& MoveTable() const { return moves_; }
  const std::vector<ui::CWnd*>& ClipList() const { return clip_list_; }
  const std::vector<RadioPage>& RadioPages() const { return radio_pages_; }
  const BkgDrawer* Drawer() const { return drawer_.get(); }
  const CMemDC* ComposedDC() const { return composed_dc_.get(); }
  COLORREF BackgroundColor() const;

 protected:
  // The dialog's own answer to WM_APPLY_RESOURCE.
  virtual ui::LRESULT OnApplyResource(const char16_t* group, ui::LPARAM l);
  void ComposeBackground(const ui::RECT& client);

 private:
  void OnSize(int cx, int cy);
  ui::LRESULT OnNeedText(ui::NMHDR* hdr);
  void OnDestroyWindow();
  void SendToChildren(const char16_t* group, ui::LPARAM l);
  void SendToSelf(const char16_t* group, ui::LPARAM l);

  ui::RECT image_rect_{};
  ui::RECT cached_client_{};
  std::unique_ptr<CMemDC> image_dc_;
  std::unique_ptr<CMemDC> composed_dc_;
  std::unique_ptr<BkgDrawer> drawer_;
  std::vector<TooltipEntry> tooltips_;
  std::vector<MoveEntry> moves_;
  ui::DWORD resource_flags_ = 0;
  int back_index_ = ui::COLOR_BTNFACE;
  BOOL back_set_ = FALSE;
  COLORREF back_color_ = 0;
  std::u16string image_name_ = kNoImage;
  std::vector<ui::CWnd*> clip_list_;
  bool first_erase_ = true;
  std::vector<RadioPage> radio_pages_;
  ui::UINT first_radio_ = 0;
  ui::UINT last_radio_ = 0;
  ui::UINT last_selected_ = 0;
  std::vector<std::uint8_t> title_template_;  // kept while the page is made from it
};

}  // namespace zel::uikit
