#pragma once
// The sheet's message dialog (template 6380): a picture, the text, an
// optional do-not-show-again box that stores a UI flag bit, and one or two
// buttons by kind (1 to 14).
#include <cstdint>

#include "driver/ui/sheet/com_dlg.h"

inline constexpr int kMessageDialogTemplate = 6380;

// The lParam of dialog 6380.
struct MessageDialogRecord {
  CSheetSession* session = nullptr;
  zel::ui::HWND owner = nullptr;
  char16_t* text = nullptr;
  char16_t* caption = nullptr;
  int text_capacity = 0;
  int caption_capacity = 0;
  int kind = 0;
};

class CDlgMessage : public CComDlg {
 public:
  static constexpr int kPicture = 6381, kText = 6382, kCheck = 6383, kFirst = 6384, kSecond = 6385;

  static zel::ui::INT_PTR DialogProc(zel::ui::HWND hwnd, zel::ui::UINT message, zel::ui::WPARAM w,
                                     zel::ui::LPARAM l);
  void OnInitMessage(zel::ui::HWND hwnd, MessageDialogRecord* record);
  void OnCommand(int id, int code);
  // The picture: the information icon, or the kind's bitmap centred.
  void OnDrawItem(const zel::ui::DRAWITEMSTRUCT* item);

  // By kind: the stored bit of the check box (0 none), the bitmap id, whether
  // the bitmap is the picture (else the information icon), two buttons.
  static std::uint32_t StoredBit(int kind);
  static int BitmapId(int kind);
  static bool ShowsBitmap(int kind);
  static bool TwoButtons(int kind);

  MessageDialogRecord* record = nullptr;
  int bitmapId = 0;
  // The dialog's size and its controls' client rectangles at the start.
  int ownWidth = 0, ownHeight = 0;
  zel::ui::RECT textRect{}, checkRect{}, firstRect{}, secondRect{}, pictureRect{};
  // Growth of the text, the height given up without the box, the text's
  // offset beside a tall picture, the picture's excess width and the
  // height below a tall picture.
  int textWidthGrowth = 0, textHeightGrowth = 0, removedHeight = 0, textOffset = 0, pictureExcess = 0,
      belowPicture = 0;

 private:
  void LayOut();
  void Position(int width, int height);
};
