#pragma once
// The queue's document sheet: one blank page (template 905) and nothing an
// operator could set up a job with.
#include "driver/ui/sheet/com_dlg.h"
#include "platform/ui/dialogs/property_sheet.h"

class CPropNull : public CComPropSheet {
 public:
  static constexpr int kTemplate = 905;
  // The page takes the version page's identifier and hides the same
  // control.
  static constexpr int kPageId = 31108, kOtherLayout = 31101;
  static zel::ui::INT_PTR DialogProc(zel::ui::HWND, zel::ui::UINT, zel::ui::WPARAM, zel::ui::LPARAM);
  void OnInitNull(zel::ui::HWND hwnd, const zel::ui::PROPSHEETPAGEW* page);
};

namespace zel::drvqueue {

// Adds the blank page to the document sheet and keeps its handle in the
// fourth page slot; 0 when the sheet or the resources refuse it.
int AddQueueDocumentPage(void* handle, zel::ui::PFNCOMPROPSHEET callback, CSheetSession* session, int has_help,
                         void* resource_module, void** slots);

}  // namespace zel::drvqueue
