#pragma once
// The manual colour adjustment panel of the user colour window: slider
// groups with a sign button beside their edit, the colour circle kept in
// step with the stored colour balance, and the sample pictures rendered
// through the colour-adjustment engine.
#include <cstdint>

#include "driver/ui/sheet/com_group.h"
#include "platform/ui/gdi/device_context.h"
#include "platform/ui/window/input.h"
#include "platform/ui/window/window_types.h"

class CData;
class CNVComboBox;

// One slider with its edit and sign button.
struct CSliderGroup {
  enum Flags { kEnabled = 1, kMinus = 2, kWriting = 4 };
  int labelId = 0, editId = 0, signButtonId = 0, trackbarId = 0, plusLabelId = 0, minusLabelId = 0;
  std::uint16_t flags = 0;
  std::uint16_t kind = 0;
  int pendingMinus = 0;
};

// What a slider group's edit says after the user changed it.
struct SignedEditResult {
  int value = 0;
  int negative = 0;
  // The text differs from what the edit holds and is written back.
  int rewrite = 0;
  char16_t text[4] = {};
  // A lone minus sign: shown on the sign button at its next painting.
  int pendingMinus = 0;
};

// Reads the first three characters of an edit of range -25 to 25: signs and
// other characters are taken out (a sign sets the sign), a third character
// brings the current magnitude back and more than 25 is 25.
void ReadSignedEdit(const char16_t* text, int current_value, int negative, SignedEditResult* out);

// The colour circle's point and density from the stored balance (the cyan,
// magenta and yellow the panel shows); 0 and (0, 0, 0) when the balance
// lies off the circle.
int CircleFromSettings(const CData& settings, int* h, int* v, int* density);
// The balance of a circle point with a density; the density is reduced so
// that no colour passes 25. With store the balance is written; without, the
// answer is whether it differs from the stored one.
int CircleToSettings(CData& settings, int h, int v, int* density, int store);

class CManualColorPanel : public CComGroup {
 public:
  CManualColorPanel(zel::ui::HWND window, CSheetSession* session);
  ~CManualColorPanel();
  CManualColorPanel(const CManualColorPanel&) = delete;
  CManualColorPanel& operator=(const CManualColorPanel&) = delete;

  // The controls' ranges, buddies and the circle's square; then Refresh.
  void Setup();
  void Refresh();
  // Whether the command is one of the panel's controls.
  int OwnsCommand(int id) const;
  // 1 when the settings changed and the window refreshes everything.
  int OnCommand(int id, int notification);
  // A trackbar moved: 1 when it was one of the panel's.
  int OnSlider(zel::ui::HWND trackbar);
  void OnUpDown(zel::ui::HWND up_down);
  // 1 when a press or drag moved the circle point.
  int OnMouse(zel::ui::UINT message, zel::ui::WPARAM keys);
  void DrawItem(const zel::ui::DRAWITEMSTRUCT* item);
  // After every owner drawing of the window: the marker and the cursor.
  void AfterDrawing();
  // The dialog class's own cursor again (the window closes).
  void RestoreCursor();

  enum { kGroups = 7, kDensityKind = 10000 };
  CSliderGroup groups[kGroups];

  // The source (preview 0) or preview picture as a bitmap for the current
  // colour mode and settings, compatible with dc (the screen's when null);
  // null when there is none or the engine refuses (the plain sample is
  // drawn then).
  zel::ui::HBITMAP RenderPicture(int preview, zel::ui::HDC dc = nullptr) const;

  int circleH = 0, circleV = 0, density = 0;
  int circleSelected = 0, slidersSelected = 0, circleActive = 0, slidersActive = 0;
  int pictureKind = 0, shownPictureKind = 0;
  std::uint16_t horizontalFlags = 0, verticalFlags = 0;
  zel::ui::POINT lastCursorPos{-1, -1};
  zel::ui::HCURSOR defaultCursor = nullptr;
  int forceDefaultCursor = 0;
  CNVComboBox* gammaCombo = nullptr;
  CNVComboBox* methodCombo = nullptr;

 private:
  CSliderGroup* GroupOfEdit(int id);
  CSliderGroup* GroupOfSign(int id);
  int Value(const CSliderGroup& g) const;
  void Store(CSliderGroup& g, int v);
  void RefreshGroup(CSliderGroup& g, int shown);
  void SetGroupText(CSliderGroup& g, int magnitude);
  void RefreshCircle();
  void RefreshPictures(int manual);
  void WritePositionEdits();
  int CircleUpdate(int h, int v, int e, int force, int write_edits);
  void Marker(int draw);
  int CursorTest();
  void OnEdit(CSliderGroup& g, int notification);
  void OnPositionEdit(int id, int notification);
  void FillGamma();
  void FillMethods();
};
