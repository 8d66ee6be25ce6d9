// Under Xvfb: a service-level maintenance window shows as an X window with
// its caption, and its picture holds the item tree (written as a PNG into
// CAREPANEL_DUMP_DIR when set, for a look).
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "common/module_path.h"
#include "maintenance/carepanel/maintenance_dlg.h"
#include "maintenance/core/maintenance_xml.h"
#include "maintenance/uikit/xml_resource.h"
#include "platform/text.h"
#include "platform/ui/controls/common_controls.h"
#include "platform/ui/gdi/font_face.h"
#include "platform/ui/gdi/gdi_objects.h"
#include "platform/ui/gdi/surface.h"
#include "platform/ui/presenter/x11_presenter.h"
#include "platform/ui/resources/resources.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/painting.h"
#include "platform/ui/window/window.h"
#include "testsupport/staged_root.h"

// Last: Xlib's macros would break the headers above.
#include "maintenance/carepanel/xvfb/shown_title.h"

namespace fs = std::filesystem;
namespace ui = zel::ui;
using zel::ToUtf16;
using zel::ToUtf8;

namespace {

TEST(MaintenanceWindowXvfb, AServiceWindowShowsItsTreeAndCaption) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under xvfb-run -a";
  zel::test::StagedRoot root;
  // The real fonts: the picture is for a person to read.
  ui::UseTestFont(false);
  const fs::path maintenance = root.InstallFolder() / "Maintenance";
  // Unlike the fixtures that build a bundle from a dialog script, this test takes the dialogs from
  // the staged library itself.
  ui::SetResourceInstance(ui::ResourcesOfModule(maintenance / "libCarePanel.so"));
  ASSERT_TRUE(zel::uikit::Resources().Load(ToUtf16(maintenance.string()), u"MaintenanceResource",
                                           zel::uikit::CLocale(u"en", u"", u"")));
  char16_t path[kZELPathChars] = {};
  ASSERT_EQ(ZELUtilGetAppDataPath(7, path), 0);
  const std::u16string settings = zel::U16Field(path, kZELPathChars);
  fs::create_directories(fs::path(ToUtf8(settings)).parent_path());
  WriteXmlValue(settings.c_str(), u"Word", u"0x10000");
  // Has to be written before the window is made: the caption expected below shows that the window
  // opens on this item without any selection by the test.
  WriteXmlValue(settings.c_str(), u"TreeItemName_SS", u"0311");
  const std::u16string base = ToUtf16((maintenance / "MaintenanceResource").string());
  const std::u16string none = ToUtf16((root.path() / "none.so").string());
  CDataInterface bridge(settings.c_str(), base.c_str(), none.c_str());
  int level = 93;
  carepanel::CMaintenanceDlg dlg(&level, &bridge, nullptr, 0, 1, 0, 0, 0, 0);
  ASSERT_TRUE(dlg.Create(carepanel::kMaintenanceTemplate, nullptr));
  dlg.ShowWindow(ui::SW_SHOW);
  ASSERT_TRUE(ui::StartPresenter(nullptr));

  const ui::HWND hwnd = dlg.m_hWnd;
  std::string title;
  // Handles the window's messages until the X side has seen it, so the picture is taken only after
  // the window has shown.
  EXPECT_EQ(carepaneltest::WaitShownAndReadTitle(hwnd, &title), 0);
  EXPECT_EQ(title, "0311.Cleaning  [0311]  [SS]");
  ui::Surface picture;
  ASSERT_TRUE(ui::ComposeWindow(hwnd, &picture));
  EXPECT_GT(picture.width(), 300);
  // The selected item's highlight is one row of the tree's item height
  // high, at the item's place in the picture.
  const ui::HWND tree = dlg.m_Tree.m_hWnd;
  const auto rows = ui::SendMessageW(tree, ui::TVM_GETITEMHEIGHT, 0, 0);
  ui::RECT item{};
  *reinterpret_cast<ui::HTREEITEM*>(&item) =
      reinterpret_cast<ui::HTREEITEM>(ui::SendMessageW(tree, ui::TVM_GETNEXTITEM, ui::TVGN_CARET, 0));
  ASSERT_TRUE(ui::SendMessageW(tree, ui::TVM_GETITEMRECT, ui::FALSE, reinterpret_cast<ui::LPARAM>(&item)));
  ui::RECT window{};
  ui::GetWindowRect(hwnd, &window);
  ui::POINT origin{0, 0};
  ui::ClientToScreen(tree, &origin);
  // The item's rectangle is relative to the tree's client area, the picture to the window's
  // corner. With the window's top at 100, the tree's client area at 150 and the item at 36, top is
  // 150 - 100 + 36 = 86.
  const int left = origin.x - window.left, top = origin.y - window.top + item.top;
  const std::uint32_t highlight = ui::PixelFromColor(ui::GetSysColor(ui::COLOR_HIGHLIGHT));
  // One pixel of the highlight colour is enough, since the item's text covers part of the row.
  const auto highlighted = [&](int y) {
    for (int x = left; x < left + item.right && x < picture.width(); ++x)
      if (picture.Inside(x, y) && picture.At(x, y) == highlight) return true;
    return false;
  };
  int band = 0;
  // Looks four lines beyond each end, so a band that is too high is counted as such. For an item
  // height of 18 it looks at 26 lines and has to find 18.
  for (int y = top - 4; y < top + rows + 4; ++y) band += highlighted(y) ? 1 : 0;
  EXPECT_EQ(band, rows);
  // The count alone would also accept a band shifted by a few lines; its first and last line fix
  // the place.
  EXPECT_TRUE(highlighted(top));
  EXPECT_TRUE(highlighted(top + rows - 1));
  if (const char* dir = std::getenv("CAREPANEL_DUMP_DIR"))
    EXPECT_EQ(ui::DumpWindowPng(hwnd, (fs::path(dir) / "maintenance-window-ss.png").string()), 0);
  // The presenter stops while the window still exists, and the resource instance is dropped only
  // after the window is gone.
  ui::StopPresenter();
  dlg.DestroyWindow();
  ui::SetResourceInstance(nullptr);
}

}  // namespace
