#pragma once
// The painter of the current-settings list: three groups of labelled
// values drawn off screen into a control, and the texts of the settings as
// the list and the dialogs show them.
#include <cstdint>
#include <functional>
#include <string>

#include "driver/ui/draw/preview_layout.h"
#include "driver/ui/sheet/com_group.h"

class CData;

class CSettingPainter : public CComGroup {
 public:
  CSettingPainter(zel::ui::HWND window, CSheetSession* session);

  // The string id of a quality mode record's name: 1400 plus the first or
  // second name of its quality name record, by its variant kind and the
  // quality variant option (bit 4 of byte 428).
  static int GetQualityNameId(CData* settings, std::uint16_t quality_mode);

  // Draws the whole list into the client area of the control.
  void DrawSettingList(int control_id);
#if ZEL_DRIVER_QUEUE
  // The queue's list: one line per shown row of the settings item table.
  void DrawItemTable(int control_id);
#endif
  // List font of the language module's size and face; the caller deletes it.
  zel::ui::HFONT CreateListFont(zel::ui::HDC dc, int weight) const;
  // Side of the list's illustration box (0 without a feed picture).
  int GetFeedImageSide(zel::ui::HDC dc, const zel::ui::RECT& area);

  // ---- The sheet illustration (setting_preview.cpp) ----
  // Fills the record: mode 0 the list's box at *row (moved on), mode 2 the
  // layout button's square. 1, or 0 without settings, resources or window.
  int LayoutPreview(preview::PreviewLayout* record, int mode, int* row);
  // The three frames of a paper size ID: 1, or 0 (record untouched) when
  // no model or user paper has that ID.
  int GetOutputPaperFrame(std::int32_t paper_id, preview::PreviewLayout* record);
  int GetPrintFrame(std::int32_t paper_id, preview::PreviewLayout* record);
  int GetDocumentFrame(std::int32_t paper_id, preview::PreviewLayout* record);
  // The first 56 bytes of the model or user paper record of the ID; bit
  // 0x8000 set in the answer when none has it.
  std::uint16_t FindPaperRecord(std::int32_t paper_id, std::uint8_t record[56], int* user);
  // Width and length in 1/360 inch with the borderless extension.
  int GetPaperSize360(const std::uint8_t record[56], int user, std::int32_t size[2]);
  int GetPagesPerSheet();
  // Paints the record; 1, or 0 without settings, resources or window. An
  // illustration whose frame stayed 0 is not painted.
  int DrawPreview(zel::ui::HDC dc, preview::PreviewLayout* record);
  // The illustration of mode 2 on an owner-drawn button's face.
  void DrawPreviewButton(zel::ui::HDC dc, const zel::ui::RECT& item, int mode);
  // Ids of the sample pictures of the sheet's pages; returns how many.
  int GetSampleImageIds(int ids[4]);

  // ---- The paper-feed picture (setting_feed.cpp) ----
  void DrawFeedImage(zel::ui::HDC dc, const zel::ui::RECT& area, int* row);
  int GetFeedImageId(int* size_class);
  int GetFeedOverlayId(int size_class);
  int GetPaperClass();
  // 1 and a device-dependent bitmap of a palette bitmap of the bitmap
  // module, made with the painter's palette; 0 when it cannot be read.
  int LoadPaletteBitmap(int bitmap_id, zel::ui::HDC dc, zel::ui::HBITMAP* out);
  // A picture of the bitmap module: palette bitmaps through
  // LoadPaletteBitmap, deeper ones (and failures) through LoadBitmap.
  zel::ui::HBITMAP LoadPicture(int bitmap_id, zel::ui::HDC dc);

  ~CSettingPainter();

  std::int16_t rowOffset = 0;
  zel::ui::HPALETTE palette = nullptr;

 private:
  int RowTop(const zel::ui::RECT& area, int row, int height) const;
  int ListFontHeight(zel::ui::HDC dc) const;
  // Draws a list control through an off-screen bitmap of its client area,
  // cleared in the window colour: draw gets the bitmap's DC, the area and
  // the list font's row height; the result is copied inside the border.
  void PaintListControl(int control_id,
                        const std::function<void(zel::ui::HDC dc, const zel::ui::RECT& area, int height)>& draw);
  void FillPreviewInputs(preview::PreviewInputs* in);
  int PaperFrame(preview::Frame frame, std::int32_t paper_id, preview::PreviewLayout* record);
  void DrawPagePictures(zel::ui::HDC dc, preview::PreviewLayout& r, const preview::PreviewInputs& in);
  void DrawPosterPicture(zel::ui::HDC dc, preview::PreviewLayout& r, const preview::PreviewInputs& in);
  void DrawStamps(zel::ui::HDC dc, preview::PreviewLayout& r, const preview::PreviewInputs& in);
  int DrawLabel(zel::ui::HDC dc, const zel::ui::RECT& area, int row, int string_id, int height);
  void DrawValue(zel::ui::HDC dc, const zel::ui::RECT& area, int row, int left, const std::u16string& text,
                 int height);
  void DrawHeader(zel::ui::HDC dc, const zel::ui::RECT& area, int row, int string_id, int height);
  void DrawRow(zel::ui::HDC dc, const zel::ui::RECT& area, int row, int label_id, const std::u16string& value,
               int height);
  void DrawArrow(zel::ui::HDC dc, const zel::ui::RECT& area, int row, int height);
  std::u16string Text(int id) const;
  std::u16string ItemValue(int item) const;
  std::u16string BorderlessValue(bool* applies) const;
  std::u16string SourceValue() const;
  std::u16string LayoutValue() const;
  std::u16string CorrectionValue(int* label) const;
  std::u16string SmoothingValue() const;
  std::u16string GlossValue() const;
};
