#pragma once
// The table of system metrics, parameters and colours that windows read:
// screen, one monitor's work area, non-client sizes and fonts, the
// double-click time. Tests set entries and put the defaults back.
#include "platform/ui/gdi/gdi_types.h"
#include "platform/ui/window/window_types.h"

namespace zel::ui {

constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;
constexpr int SM_CXVSCROLL = 2;
constexpr int SM_CYHSCROLL = 3;
constexpr int SM_CYCAPTION = 4;
constexpr int SM_CXBORDER = 5;
constexpr int SM_CYBORDER = 6;
constexpr int SM_CXDLGFRAME = 7;
constexpr int SM_CYDLGFRAME = 8;
constexpr int SM_CXICON = 11;
constexpr int SM_CYICON = 12;
constexpr int SM_CXCURSOR = 13;
constexpr int SM_CYCURSOR = 14;
constexpr int SM_CXFULLSCREEN = 16;
constexpr int SM_CYFULLSCREEN = 17;
constexpr int SM_CXFRAME = 32;
constexpr int SM_CYFRAME = 33;
constexpr int SM_CXDOUBLECLK = 36;
constexpr int SM_CYDOUBLECLK = 37;
constexpr int SM_CXEDGE = 45;
constexpr int SM_CYEDGE = 46;
constexpr int SM_CXSMICON = 49;
constexpr int SM_CYSMICON = 50;
constexpr int SM_CXMAXTRACK = 59;
constexpr int SM_CYMAXTRACK = 60;
// Bit 0 set: a network is present (this machine's loopback always is).
constexpr int SM_NETWORK = 63;
constexpr int SM_CMONITORS = 80;
// Padded window border; 0 here, as on systems without the extra padding.
constexpr int SM_CXPADDEDBORDER = 92;
constexpr int kSystemMetricCount = 100;

int GetSystemMetrics(int index);
// Sets one entry (SM_CXSCREEN and SM_CYSCREEN also set the screen DC's
// size); ResetSystemMetrics puts every entry and parameter back.
void SetSystemMetric(int index, int value);
void ResetSystemMetrics();

// The screen windows lie on (the X display's while the presenter is
// connected): sets the screen and full-screen sizes, the largest window,
// the work area, the default monitor and the screen DC's size; a work area
// that does not lie on the screen counts as the whole screen. Later
// ResetSystemMetrics calls keep it. ResetScreen puts back the screen of no
// display: 1920 x 1080 with a 40-pixel taskbar at the bottom.
void SetScreen(int width, int height, const RECT& work);
void ResetScreen();

struct NONCLIENTMETRICSW {
  UINT cbSize = sizeof(NONCLIENTMETRICSW);
  int iBorderWidth = 0;
  int iScrollWidth = 0;
  int iScrollHeight = 0;
  int iCaptionWidth = 0;
  int iCaptionHeight = 0;
  LOGFONTW lfCaptionFont;
  int iSmCaptionWidth = 0;
  int iSmCaptionHeight = 0;
  LOGFONTW lfSmCaptionFont;
  int iMenuWidth = 0;
  int iMenuHeight = 0;
  LOGFONTW lfMenuFont;
  LOGFONTW lfStatusFont;
  LOGFONTW lfMessageFont;
  int iPaddedBorderWidth = 0;
};

constexpr UINT SPI_GETNONCLIENTMETRICS = 0x0029;
constexpr UINT SPI_GETWORKAREA = 0x0030;
// SPI_GETWORKAREA fills a RECT, SPI_GETNONCLIENTMETRICS a
// NONCLIENTMETRICSW whose cbSize is set; other actions answer FALSE.
BOOL SystemParametersInfoW(UINT action, UINT param, void* out, UINT flags);
void SetWorkArea(const RECT& r);
void SetNonClientMetrics(const NONCLIENTMETRICSW& m);
UINT GetDoubleClickTime();
void SetDoubleClickTime(UINT ms);

}  // namespace zel::ui
