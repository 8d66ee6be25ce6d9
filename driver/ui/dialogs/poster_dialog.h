#pragma once
// The poster dialog (template 5960): how many sheets one page is spread
// over, borderless printing, the assembly guides and the sheets left out,
// with a picture of the numbered sheets. It works on the live settings;
// Cancel writes the snapshot taken before the dialog's own flag was set.
#include <vector>

#include "driver/ui/draw/preview_layout.h"
#include "driver/ui/sheet/com_dlg.h"
#include "driver/ui/sheet/com_group.h"

class CSettingPainter;
class CBorderlessGroup;

class CDlgPoster : public CComDlg {
 public:
  static constexpr int kTemplate = 5960;
  static constexpr int kPicture = 5961, kTwoByOne = 5964, kTwoByTwo = 5965, kThreeByThree = 5966, kFourByFour = 5967;
  static constexpr int kBorderless = 5968, kGuides = 5969, kJoining = 5970, kFrames = 5971;
  static constexpr int kOk = 5972, kCancel = 5973, kHelp = 5974;
  static constexpr int kPageBitmap = 6000, kBorderlessPageBitmap = 6002;

  // The picture's geometry in pixels of control 5961.
  struct Geometry {
    zel::ui::RECT square{}, inner{}, sheet{};
    int tiles = 0;
    zel::ui::RECT tile[16] = {};
    int ratio = 1;  // long side / short side of the print frame, as limited
  };
  // The pieces of a page bitmap of width x height over the tiles of a
  // poster code, in bitmap pixels: neighbours overlap by two overlaps with
  // joining guides. wide: 2 x 1 with the sheets side by side.
  static std::vector<zel::ui::RECT> PagePieces(int width, int height, int code, bool wide, bool joining);

  static zel::ui::INT_PTR DialogProc(zel::ui::HWND, zel::ui::UINT, zel::ui::WPARAM, zel::ui::LPARAM);
  ~CDlgPoster() override;
  void OnInitDialog(zel::ui::HWND hwnd, CSheetSession* session) override;
  void OnCommand(int id);
  void Refresh();
  void DrawPicture();
  void OnTileClick();
  Geometry BuildPictureGeometry();

  CComGroup* kindGroup = nullptr;
  CComGroup* guideGroup = nullptr;
  CSettingPainter* picturePainter = nullptr;
  CBorderlessGroup* borderlessGroup = nullptr;

 private:
  void ChangeFlags(unsigned bits, int on);
};
