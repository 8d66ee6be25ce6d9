#pragma once
// The context of one open property sheet: the settings object every page
// and dialog works on, the resource and help objects, the theme library and
// the controllers of the sheet's two modeless windows. Its address is the
// lParam of every page and modal dialog of the sheet.
#include <cstdint>

#include "platform/ui/window/window_types.h"

struct SessionBlock;
class CData;
class CNVRes;
class CNVHelp;
class CThemeLib;
class CDlgControl;
class CUserColManageDlgControl;
class CWinObj;

// Start tags at byte 952: four letters, the first in the top byte.
inline constexpr std::uint32_t StartTag(char a, char b, char c, char d) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(a)) << 24 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b)) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(c)) << 8 | static_cast<unsigned char>(d);
}
inline constexpr std::uint32_t kTagNVAD = StartTag('N', 'V', 'A', 'D');
inline constexpr std::uint32_t kTagNVAW = StartTag('N', 'V', 'A', 'W');
inline constexpr std::uint32_t kTagNVBS = StartTag('N', 'V', 'B', 'S');
inline constexpr std::uint32_t kTagNVUT = StartTag('N', 'V', 'U', 'T');

// UI flags (byte 944, stored value 120).
inline constexpr std::uint32_t kShowCurrentSettingsAtStart = 0x20;
inline constexpr std::uint32_t kHintsOff = 0x100;

class CSheetSession {
 public:
  CSheetSession() = default;
  ~CSheetSession();
  CSheetSession(const CSheetSession&) = delete;
  CSheetSession& operator=(const CSheetSession&) = delete;

  // 1, or 0 with settings freed; block is set before.
  int Init(int may_change);
  int InitResources();

  CData* settings = nullptr;
  CNVRes* resources = nullptr;
  CNVHelp* help = nullptr;
  CThemeLib* theme = nullptr;
  SessionBlock* block = nullptr;
  int statusMonitorUsable = 0;
  std::uint32_t startTag = 0;
  int hasStartTag = 0;
  int mayChange = 0;
  // The stamp mark's thumbnail as loaded and the copy adjusted for display
  // (packed DIBs of stampSize bytes each, global memory, owned).
  void* stampSource = nullptr;
  void* stampPicture = nullptr;
  std::uint32_t stampSize = 0;
  CDlgControl* currentSettingsCtl = nullptr;
  CUserColManageDlgControl* userColorCtl = nullptr;
  zel::ui::HWND layoutPageWindow = nullptr;
  // The main page, which the quality details dialog refreshes.
  zel::ui::HWND mainPageWindow = nullptr;
  CWinObj* registry = nullptr;
  int comboItemHeight = -1;
  int optionOff = 0;
  int optionOn = 0;
};

// The printer option test of restore-defaults: 1 when the option is off
// (want_off 1) or on (want_off 0).
int RefreshOptionFlags(int want_off, CData* settings);

