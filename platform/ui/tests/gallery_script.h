#pragma once
// The gallery: a dialog script with one of every control, shared by the
// gallery test and the presenter's smoke test.
namespace zel::ui::test {

inline constexpr const char* kGallery = R"(
1 DIALOGEX 0, 0, 300, 200
STYLE DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU
CAPTION "Gallery"
FONT 8, "MS Shell Dlg"
BEGIN
    LTEXT           "Name",100,7,7,40,8
    EDITTEXT        101,50,5,80,12,ES_AUTOHSCROLL
    AUTOCHECKBOX    "Borderless",102,7,22,70,10,WS_TABSTOP
    AUTORADIOBUTTON "Fine",103,7,36,50,10,WS_GROUP | WS_TABSTOP
    AUTORADIOBUTTON "Fast",104,60,36,50,10
    GROUPBOX        "Paper",105,140,2,150,60
    LISTBOX         106,145,12,60,45,LBS_NOTIFY | WS_TABSTOP
    COMBOBOX        107,210,12,75,60,CBS_DROPDOWNLIST | WS_TABSTOP
    CONTROL         "",108,"msctls_progress32",0x0,7,50,120,8
    CONTROL         "",109,"msctls_trackbar32",0x1 | WS_TABSTOP,7,62,120,16
    EDITTEXT        110,7,82,40,12,ES_NUMBER
    CONTROL         "",111,"msctls_updown32",0x16,0,0,10,12
    CONTROL         "",112,"SysTabControl32",WS_TABSTOP,140,66,150,14
    CONTROL         "",113,"SysListView32",0x5 | WS_BORDER | WS_TABSTOP,7,100,130,60
    CONTROL         "",114,"SysTreeView32",0x7 | WS_BORDER | WS_TABSTOP,145,84,145,76
    DEFPUSHBUTTON   "OK",IDOK,180,178,50,14
    PUSHBUTTON      "Cancel",IDCANCEL,240,178,50,14
END
)";

}  // namespace zel::ui::test
