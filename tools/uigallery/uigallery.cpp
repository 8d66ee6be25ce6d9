// The toolkit's gallery: one skinned dialog with every control of the
// toolkit (text, picture, push and image buttons, list and tree, combo box,
// edit, numeric edit with its spin, slider, image spin, check and radio
// buttons), dressed from its resource file, and a message box on a button.
// It shows through the X11 presenter when DISPLAY is set and ends with 0
// when it is closed.
//
//   uigallery [--layout]
//
// --layout prints each named control's rectangle in the dialog's client
// coordinates once the dialog shows ("rect <name> <left> <top> <right>
// <bottom>"), and at the end the texts of the two edits ("text <name>
// <text>"), for the gallery's own test.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "maintenance/uikit/ex_message_box.h"
#include "maintenance/uikit/img_button.h"
#include "maintenance/uikit/img_spin_ctrl.h"
#include "maintenance/uikit/numeric_edit.h"
#include "maintenance/uikit/nvf_button.h"
#include "maintenance/uikit/nvf_combo_box.h"
#include "maintenance/uikit/nvf_dialog.h"
#include "maintenance/uikit/nvf_edit.h"
#include "maintenance/uikit/nvf_list_ctrl.h"
#include "maintenance/uikit/nvf_picture.h"
#include "maintenance/uikit/nvf_slider.h"
#include "maintenance/uikit/nvf_text.h"
#include "maintenance/uikit/nvf_tree_ctrl.h"
#include "maintenance/uikit/xml_resource.h"
#include "platform/resource_bundle.h"
#include "platform/text.h"
#include "platform/ui/controls/common_controls.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/controls/list_view.h"
#include "platform/ui/dialogs/dialog.h"
#include "platform/ui/dialogs/message_box.h"
#include "platform/ui/gdi/png_io.h"
#include "platform/ui/gdi/surface.h"
#include "platform/ui/presenter/x11_presenter.h"
#include "platform/ui/resources/resource_sources.h"
#include "platform/ui/resources/resources.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/window.h"

namespace zel::uikit {
namespace {

// The template in kScript is headed by the same 100, so the two must change together.
constexpr ui::UINT kDialog = 100;

// The dialog: the left column the value controls, the right one the list,
// the tree and the buttons.
constexpr const char* kScript = R"(
100 DIALOGEX 0, 0, 330, 196
STYLE DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU
CAPTION "Gallery"
FONT 8, "MS Shell Dlg", 400, 0, 0x1
BEGIN
    LTEXT           "TxtHeading",1001,8,6,150,10
    LTEXT           "TxtNote",1002,8,22,58,8
    EDITTEXT        1003,68,20,92,12,ES_AUTOHSCROLL | WS_TABSTOP
    LTEXT           "TxtOffset",1004,8,38,58,8
    EDITTEXT        1005,68,36,50,12,ES_AUTOHSCROLL | WS_TABSTOP
    CONTROL         "",1006,"msctls_updown32",0x50000020,119,36,10,12
    LTEXT           "TxtPaper",1007,8,54,58,8
    COMBOBOX        1008,68,52,92,80,CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP
    LTEXT           "TxtDensity",1009,8,72,58,8
    CONTROL         "",1010,"msctls_trackbar32",0x50010001,68,68,92,16
    LTEXT           "TxtFeed",1011,8,92,58,8
    CONTROL         "",1012,"msctls_updown32",0x50000000,68,88,10,16
    CONTROL         "ChkCutter",1013,"Button",BS_AUTOCHECKBOX | WS_TABSTOP,8,110,100,10
    CONTROL         "RadGlossy",1014,"Button",BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP,8,124,58,10
    CONTROL         "RadMatte",1015,"Button",BS_AUTORADIOBUTTON,68,124,58,10
    LTEXT           "",1016,8,140,48,32
    CONTROL         "",1017,"SysListView32",0x50810405,170,6,152,78
    CONTROL         "",1018,"SysTreeView32",0x50810007,170,90,152,72
    PUSHBUTTON      "BtnMessage",1019,170,172,64,16,WS_TABSTOP
    PUSHBUTTON      "BtnPrint",1020,244,172,78,16,WS_TABSTOP
END
)";

// Texts, colours and images; the image files are written beside it.
constexpr const char* kXml = R"(<?xml version="1.0" encoding="UTF-8"?>
<Root>
  <DialogGallery>
    <Caption os="Com"><default>Toolkit gallery</default></Caption>
    <Color os="Com"><default>E8ECF0</default></Color>
    <TxtHeading>
      <Caption os="Com"><default>Every control of the toolkit</default></Caption>
      <FontStyle os="Com"><default>bold</default></FontStyle>
    </TxtHeading>
    <TxtNote><Caption os="Com"><default>Note</default></Caption></TxtNote>
    <TxtOffset><Caption os="Com"><default>Offset (mm)</default></Caption></TxtOffset>
    <TxtPaper><Caption os="Com"><default>Paper</default></Caption></TxtPaper>
    <TxtDensity><Caption os="Com"><default>Density</default></Caption></TxtDensity>
    <TxtFeed><Caption os="Com"><default>Feed</default></Caption></TxtFeed>
    <ComboPaper>
      <Item000 os="Com"><default>4x6 (10x15 cm)</default></Item000>
      <Item001 os="Com"><default>5x7 (13x18 cm)</default></Item001>
      <Item002 os="Com"><default>6x8 (15x20 cm)</default></Item002>
      <Item003 os="Com"><default>6x9 (15x23 cm)</default></Item003>
    </ComboPaper>
    <EdtNote><Caption os="Com"><default></default></Caption></EdtNote>
    <EdtOffset><Caption os="Com"><default></default></Caption></EdtOffset>
    <ChkCutter>
      <Caption os="Com"><default>Cut between prints</default></Caption>
      <Color os="Com"><default>E8ECF0</default></Color>
    </ChkCutter>
    <RadGlossy>
      <Caption os="Com"><default>Glossy</default></Caption>
      <Color os="Com"><default>E8ECF0</default></Color>
    </RadGlossy>
    <RadMatte>
      <Caption os="Com"><default>Matte</default></Caption>
      <Color os="Com"><default>E8ECF0</default></Color>
    </RadMatte>
    <PicSample><Image os="Com"><default>sample.png</default></Image></PicSample>
    <SpnFeed><Image os="Com"><default>spin_n.png,spin_u.png,spin_d.png,spin_x.png</default></Image></SpnFeed>
    <ListHistory>
      <Header>
        <Column000>
          <Caption os="Com"><default>Date</default></Caption>
          <Size os="Com"><default>80,20</default></Size>
        </Column000>
        <Column001>
          <Caption os="Com"><default>Prints</default></Caption>
          <Size os="Com"><default>60,20</default></Size>
          <Format os="Com"><default>right</default></Format>
        </Column001>
        <Column002>
          <Caption os="Com"><default>Media</default></Caption>
          <Size os="Com"><default>80,20</default></Size>
        </Column002>
      </Header>
    </ListHistory>
    <TreeParts>
      <Item000 os="Com"><default>Print head</default>
        <Item000 os="Com"><default>Resistance</default></Item000>
        <Item001 os="Com"><default>Temperature</default></Item001>
      </Item000>
      <Item001 os="Com"><default>Paper feed</default>
        <Item000 os="Com"><default>Cutter</default></Item000>
      </Item001>
      <Item002 os="Com"><default>Ink ribbon</default></Item002>
    </TreeParts>
    <BtnMessage><Caption os="Com"><default>Message...</default></Caption></BtnMessage>
    <BtnPrint>
      <Image os="Com"><default>btn_n.png,btn_p.png,btn_d.png,,,,btn_h.png,,,,</default></Image>
      <Caption os="Com"><default>Print test</default></Caption>
    </BtnPrint>
  </DialogGallery>
</Root>
)";

// The image files: a picture and the faces of the image button and spin,
// plain shaded shapes in the gallery's colours.
bool WriteImages(const std::filesystem::path& folder) {
  // Draws one image by asking colour for each pixel and gives true only when the file is written:
  // WritePngFile reports success as 0, hence the comparison.
  auto write = [&](const char* name, int w, int h, auto colour) {
    ui::Surface s;
    if (!s.Create(w, h)) return false;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) s.Set(x, y, colour(x, y, w, h));
    return ui::WritePngFile((folder / name).string(), s) == 0;
  };
  // Makes a colour function for a button face: a one-pixel dark frame around a vertical blend from
  // top to bottom.
  auto face = [](std::uint32_t top, std::uint32_t bottom) {
    return [top, bottom](int x, int y, int w, int h) -> std::uint32_t {
      if (x == 0 || y == 0 || x == w - 1 || y == h - 1) return 0x303840;
      // Blends one 8-bit channel and puts it back in its place. The channels are taken as signed
      // ints because b - a may be negative: 0xF4 to 0xC8 over 26 rows gives 244 + (-44) * 24 / 25
      // = 202 in row 24.
      auto mix = [&](int shift) {
        const int a = static_cast<int>((top >> shift) & 0xFF), b = static_cast<int>((bottom >> shift) & 0xFF);
        return static_cast<std::uint32_t>(a + (b - a) * y / std::max(1, h - 1)) << shift;
      };
      return mix(16) | mix(8) | mix(0);
    };
  };
  // Makes the colour function of a spin face: two halves, each with its own colour, so that a
  // pressed half can be darker than the other. In 26 rows the line between them is row 13.
  auto spin = [](std::uint32_t up, std::uint32_t down) {
    return [up, down](int x, int y, int w, int h) -> std::uint32_t {
      if (x == 0 || y == 0 || x == w - 1 || y == h - 1 || y == h / 2) return 0x303840;
      const bool upper = y < h / 2;
      // An arrow in each half.
      const int cx = w / 2, tip = upper ? h / 4 - 2 : h * 3 / 4 + 2, dy = upper ? y - tip : tip - y;
      if (dy >= 0 && dy < 4 && std::abs(x - cx) <= dy) return 0x202020;
      return upper ? up : down;
    };
  };
  // The file names must match the Image entries of kXml. The chain stops at the first image that
  // fails, and the whole result is then false.
  return write("sample.png", 72, 48,
               [](int x, int y, int w, int h) -> std::uint32_t {
                 // A small landscape: sky, sun and a hill.
                 const int sx = x - w * 3 / 4, sy = y - h / 4;
                 // The sun is a disc of radius just under 6 around x = 54, y = 12 in the 72 by 48
                 // picture.
                 if (sx * sx + sy * sy < 36) return 0xF0C020;
                 // The hill's edge is a parabola: in the middle column (x = 36) green starts below
                 // row 24, while at x = 0 the limit is 24 + 36 = 60, past the last row, so the sky
                 // reaches the bottom there.
                 if (y > h / 2 + (x - w / 2) * (x - w / 2) / (w / 2)) return 0x3C8C3C;
                 // The shifted term stays within the green byte: the last row, 47, gives 96 + 94 =
                 // 190.
                 return static_cast<std::uint32_t>(0x60 + y * 2) << 8 | 0x3060C0;
               }) &&
         write("btn_n.png", 117, 26, face(0xF4F6FA, 0xC8D0DC)) && write("btn_p.png", 117, 26, face(0xB8C0CC, 0xE0E4EA)) &&
         write("btn_d.png", 117, 26, face(0xE0E0E0, 0xE0E0E0)) && write("btn_h.png", 117, 26, face(0xFFFFFF, 0xD8E4F4)) &&
         write("spin_n.png", 15, 26, spin(0xE0E4EA, 0xE0E4EA)) && write("spin_u.png", 15, 26, spin(0xB0B8C4, 0xE0E4EA)) &&
         write("spin_d.png", 15, 26, spin(0xE0E4EA, 0xB0B8C4)) && write("spin_x.png", 15, 26, spin(0xD0D0D0, 0xD0D0D0));
}

// The dialog owns its controls as members. DoDataExchange ties them to the template's ids,
// PreApplyResources gives them their resource names, OnInitDialog fills them, and OnCancel is
// where the dialog and the message loop in Run come to their end.
class GalleryDialog : public CNvfDialog {
 public:
  explicit GalleryDialog(bool layout) : CNvfDialog(ApplyAll, kDialog, nullptr), layout_(layout) {}

  CNvfText heading, note_label, offset_label, paper_label, density_label, feed_label;
  CNvfEdit note;
  CDoubleEditSpinAdapt offset;
  ui::CSpinButtonCtrl offset_spin;
  CNvfComboBox paper;
  CNvfSlider density;
  CImgSpinCtrl feed;
  CNvfButton cutter, glossy, matte, message;
  CNvfPicture picture;
  CNvfListCtrl history;
  CNvfTreeCtrl parts;
  CImgButton print;

  // Each text set here is the name of an element under Root in kXml. The labels and push buttons
  // already carry such a name in kScript; the controls named here have none there, and the
  // dialog's own "Gallery" is replaced.
  void PreApplyResources() override {
    SetWindowText(u"DialogGallery");
    picture.SetWindowText(u"PicSample");
    feed.SetWindowText(u"SpnFeed");
    paper.SetWindowText(u"ComboPaper");
    history.SetWindowText(u"ListHistory");
    parts.SetWindowText(u"TreeParts");
    note.SetWindowText(u"EdtNote");
    offset.SetWindowText(u"EdtOffset");
  }

  BOOL OnInitDialog() override {
    // The base runs first: the lines below need the members attached to their windows, and their
    // values must come after whatever the base sets.
    CNvfDialog::OnInitDialog();
    // A head offset in millimetres, as the maintenance dialogs take it.
    offset.commit_delay = 5000;
    offset.SetFormat(u"%.1f");
    // A plain pointer to a sibling member, so both live exactly as long as the dialog. It is set
    // before AttachSpin.
    offset.spin = &offset_spin;
    offset_spin.SendMessage(ui::UDM_SETBUDDY, reinterpret_cast<ui::WPARAM>(offset.m_hWnd), 0);
    offset.AttachSpin();
    // One decimal and this range let an entry such as -12.5 stand as typed.
    offset.SetRange(-20.0, 20.0);
    offset.SetText(u"0.0");
    // The slider takes both ends in one parameter, minimum 0 in the low word and maximum 10 in the
    // high word; the feed spin below takes them as two separate parameters.
    density.SendMessage(ui::TBM_SETRANGE, TRUE, ui::MAKELPARAM(0, 10));
    density.SendMessage(ui::TBM_SETPOS, TRUE, 6);
    feed.SendMessage(ui::UDM_SETRANGE32, 0, 9);
    // The entries must be in the box by now: on an empty list CB_SETCURSEL selects nothing.
    paper.SendMessage(ui::CB_SETCURSEL, 0);
    cutter.SendMessage(ui::BM_SETCHECK, ui::BST_CHECKED);
    // BM_SETCHECK does not clear the other radio button of a group; one is checked here because
    // matte is left alone.
    glossy.SendMessage(ui::BM_SETCHECK, ui::BST_CHECKED);
    // The columns follow the order of Column000 to Column002 in kXml: date, prints, media.
    const char16_t* rows[][3] = {{u"2026-12-01", u"1240", u"4x6 glossy"},
                                 {u"2026-12-08", u"860", u"5x7 matte"},
                                 {u"2026-12-15", u"2015", u"6x8 glossy"},
                                 {u"2026-12-22", u"432", u"6x9 matte"}};
    for (const auto& row : rows) {
      ui::LVITEMW item;
      item.mask = ui::LVIF_TEXT;
      // The current count as index appends, so the rows keep the table's order: 0, 1, 2, 3.
      item.iItem = static_cast<int>(history.SendMessage(ui::LVM_GETITEMCOUNT));
      // pszText is a pointer to writable text, so the literal is copied into a string that lives
      // through the SendMessage call.
      std::u16string first = row[0];
      item.pszText = first.data();
      // The list answers with the index the row really got, and the other columns are set on that
      // one. Subitem 0 is the row's own text, so the inner loop starts at 1.
      const auto at = history.SendMessage(ui::LVM_INSERTITEMW, 0, reinterpret_cast<ui::LPARAM>(&item));
      for (int k = 1; k < 3; ++k) {
        std::u16string t = row[k];
        ui::LVITEMW sub;
        sub.iSubItem = k;
        sub.pszText = t.data();
        history.SendMessage(ui::LVM_SETITEMTEXTW, static_cast<ui::WPARAM>(at), reinterpret_cast<ui::LPARAM>(&sub));
      }
    }
    return TRUE;
  }

  // The layout lines, once the dialog shows.
  void PrintLayout() {
    if (!layout_) return;
    // GetWindowRect answers in screen coordinates; they are turned into the dialog's client
    // coordinates so that the lines hold wherever the window stands.
    auto line = [&](const char* name, ui::CWnd& c) {
      ui::RECT r{};
      c.GetWindowRect(&r);
      ScreenToClient(&r);
      std::printf("rect %s %d %d %d %d\n", name, static_cast<int>(r.left), static_cast<int>(r.top),
                  static_cast<int>(r.right), static_cast<int>(r.bottom));
    };
    line("EdtNote", note);
    line("EdtOffset", offset);
    line("ComboPaper", paper);
    line("ListHistory", history);
    line("BtnMessage", message);
    line("TxtHeading", heading);
    // The list's second row, in the dialog's client coordinates.
    ui::RECT row{};
    // The message reads row.left as the part to measure; the zero from row{} is LVIR_BOUNDS, the
    // whole row. The index 1 is the row dated 2026-12-08.
    history.SendMessage(ui::LVM_GETITEMRECT, 1, reinterpret_cast<ui::LPARAM>(&row));
    // The row's rectangle is relative to the list's client area, so the list's origin within the
    // dialog is added. If that origin were 256, 11, a row top of 36 would print as 47.
    ui::POINT o{0, 0};
    ui::ClientToScreen(history.m_hWnd, &o);
    ui::ScreenToClient(m_hWnd, &o);
    std::printf("rect ListRow1 %d %d %d %d\n", static_cast<int>(row.left + o.x), static_cast<int>(row.top + o.y),
                static_cast<int>(row.right + o.x), static_cast<int>(row.bottom + o.y));
    // This line stays last: the test reads up to "count" and then uses the rectangles it has
    // collected.
    std::printf("count ComboPaper %d\n", static_cast<int>(paper.SendMessage(ui::CB_GETCOUNT)));
    // On a pipe stdout is fully buffered; without the flush the lines would stay in the process
    // while the message loop runs, and the reader would wait in vain.
    std::fflush(stdout);
  }
  void PrintTexts() {
    if (!layout_) return;
    // The edits must still have their windows here, which is why OnCancel calls this before it
    // destroys the dialog. EdtOffset goes last, as the test stops reading at it.
    std::printf("text EdtNote %s\n", ToUtf8(note.GetWindowText()).c_str());
    std::printf("text EdtOffset %s\n", ToUtf8(offset.GetWindowText()).c_str());
    std::fflush(stdout);
  }

  BOOL OnCommand(ui::WPARAM w, ui::LPARAM l) override {
    // The low word is the control's id, 1019 for BtnMessage in kScript, and the high word the
    // notification. Everything else, BtnPrint's click included, goes to the base.
    if (ui::LOWORD(w) == 1019 && ui::HIWORD(w) == ui::BN_CLICKED) {
      CExMessageBox box(this);
      box.Show(u"The ink ribbon has 120 prints left.\nReplace it before the next long job.", ui::MB_OK | ui::MB_ICONINFORMATION,
               u"Gallery message");
      return TRUE;
    }
    return CNvfDialog::OnCommand(w, l);
  }
  // Spin notifications go on to the spin's buddy first.
  BOOL OnNotify(ui::WPARAM w, ui::LPARAM l, ui::LRESULT* result) override {
    const auto* hdr = reinterpret_cast<const ui::NMHDR*>(l);
    // Only the offset's spin is passed on; the feed spin has no buddy edit. The edit's answer is
    // dropped, and the base still sees the notification and settles the result.
    if (hdr != nullptr && hdr->idFrom == static_cast<ui::UINT_PTR>(offset_spin.GetDlgCtrlID()))
      ui::SendMessageW(offset.m_hWnd, ui::WM_NOTIFY, w, l);
    return CNvfDialog::OnNotify(w, l, result);
  }
  // Enter reaches a dialog as OK; the empty body keeps it from closing the gallery.
  void OnOK() override {}
  // The order matters: the texts are read while the edits exist, then the window goes. The dialog
  // is modeless, so the quit message is what ends the loop in Run, and its 0 becomes the exit
  // code.
  void OnCancel() override {
    PrintTexts();
    CNvfDialog::OnCancel();
    DestroyWindow();
    ui::PostQuitMessage(0);
  }

 protected:
  // The ids must agree with kScript, where 1001 to 1020 are each used once, and each member's
  // class must suit the control behind its id. The picture sits on a static text, 1016.
  void DoDataExchange(ui::CDataExchange* dx) override {
    ui::DDX_Control(dx, 1001, heading);
    ui::DDX_Control(dx, 1002, note_label);
    ui::DDX_Control(dx, 1003, note);
    ui::DDX_Control(dx, 1004, offset_label);
    ui::DDX_Control(dx, 1005, offset);
    ui::DDX_Control(dx, 1006, offset_spin);
    ui::DDX_Control(dx, 1007, paper_label);
    ui::DDX_Control(dx, 1008, paper);
    ui::DDX_Control(dx, 1009, density_label);
    ui::DDX_Control(dx, 1010, density);
    ui::DDX_Control(dx, 1011, feed_label);
    ui::DDX_Control(dx, 1012, feed);
    ui::DDX_Control(dx, 1013, cutter);
    ui::DDX_Control(dx, 1014, glossy);
    ui::DDX_Control(dx, 1015, matte);
    ui::DDX_Control(dx, 1016, picture);
    ui::DDX_Control(dx, 1017, history);
    ui::DDX_Control(dx, 1018, parts);
    ui::DDX_Control(dx, 1019, message);
    ui::DDX_Control(dx, 1020, print);
  }

 private:
  bool layout_;
};

// Prepares the resources, shows the dialog and pumps messages until the quit message. Gives 1 when
// a step of the preparation fails, otherwise the quit message's code.
int Run(bool layout) {
  // The resource file and its images, in a scratch folder of the run.
  std::error_code ec;
  // If there is no temporary directory the path comes back empty, and the folder is then made in
  // the current directory.
  std::string pattern = (std::filesystem::temp_directory_path(ec) / "uigallery-XXXXXX").string();
  // mkdtemp writes the real name over the X's in place, so pattern is the folder's path only after
  // this call.
  if (mkdtemp(pattern.data()) == nullptr) {
    std::fprintf(stderr, "uigallery: no scratch folder\n");
    return 1;
  }
  const std::filesystem::path folder = pattern;
  // Removes the folder on each return below. It is declared before the sources, the bundle and the
  // dialog and so is destroyed after them; the error_code form keeps remove_all from reporting a
  // failure by throwing.
  struct Cleanup {
    std::filesystem::path p;
    ~Cleanup() {
      std::error_code e;
      std::filesystem::remove_all(p, e);
    }
  } cleanup{folder};
  // The unnamed stream is closed at the end of this statement, so the file is complete when Load
  // reads it.
  std::ofstream(folder / "Gallery.xml") << kXml;
  if (!WriteImages(folder)) {
    std::fprintf(stderr, "uigallery: the images cannot be written\n");
    return 1;
  }
  ui::ResourceSources src;
  std::string error;
  if (!src.AddDialogScript(kScript, &error)) {
    std::fprintf(stderr, "uigallery: %s\n", error.c_str());
    return 1;
  }
  auto bundle = ResourceBundle::FromBytes(src.Bytes());
  if (bundle == nullptr) return 1;
  // Only a plain pointer is handed over: bundle must stay alive while the dialog uses it, and the
  // pointer is taken back before Run returns its code.
  ui::SetResourceInstance(bundle.get());
  XmlResAccessor& res = *XmlResAccessor::GetInstance(0);
  const std::u16string where = ToUtf16(folder.string());
  if (!res.Load(where, u"Gallery", CLocale(u"en", u"US", u""))) {
    std::fprintf(stderr, "uigallery: the resource file cannot be read\n");
    return 1;
  }
  // kXml gives bare file names for its images, so the folder has to be known before the dialog is
  // created.
  res.SetImageFolder(where);

  GalleryDialog dlg(layout);
  // Creation already runs OnInitDialog, so the template, texts and images must all be in place by
  // this point.
  if (!dlg.Create(kDialog, nullptr)) {
    std::fprintf(stderr, "uigallery: the dialog cannot be made\n");
    return 1;
  }
  dlg.ShowWindow(ui::SW_SHOW);
  ui::StartPresenterIfWanted();
  dlg.PrintLayout();
  // A copy, because the loop still needs a handle to ask about after OnCancel has destroyed the
  // window.
  const ui::HWND hwnd = dlg.m_hWnd;
  ui::MSG msg;
  int code = 0;
  for (;;) {
    // GetMessageW gives 0 for the quit message, whose wParam carries the value given to
    // PostQuitMessage.
    if (!ui::GetMessageW(&msg, nullptr, 0, 0)) {
      code = static_cast<int>(msg.wParam);
      break;
    }
    if (ui::WalkPreTranslateTree(&msg)) continue;
    // IsDialogMessageW handles the dialog keys such as Tab and dispatches what it accepts, so only
    // a message it refuses is dispatched here; otherwise it would arrive twice. Once the window is
    // gone, messages are dispatched directly.
    if (!ui::IsWindow(hwnd) || !ui::IsDialogMessageW(hwnd, &msg)) {
      ui::TranslateMessage(&msg);
      ui::DispatchMessageW(&msg);
    }
  }
  // The presenter stops first, while the dialog and the bundle still exist.
  ui::StopPresenter();
  ui::SetResourceInstance(nullptr);
  return code;
}

}  // namespace
}  // namespace zel::uikit

// Exit codes: 2 for an unknown argument, 1 for a failed start, 0 after a normal close.
int main(int argc, char** argv) {
  bool layout = false;
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--layout") {
      layout = true;
    } else {
      std::fprintf(stderr, "usage: uigallery [--layout]\n");
      return 2;
    }
  }
  return zel::uikit::Run(layout);
}
