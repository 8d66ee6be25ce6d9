// The resource object's pages of an open sheet: the page records of the
// document pages and the printer page, made from the language module's
// templates with the pages' own dialog procedures.
#include "driver/support/nv_res.h"
#include "driver/ui/pages/prop_pages.h"
#include "driver/ui/sheet/sheet_session.h"
#if ZEL_DRIVER_QUEUE
#include "driver/queue/prop_null.h"
#endif

namespace ui = zel::ui;

namespace {

// What differs between the document pages; an icon of 0 means the page tab has none.
struct DocumentPage {
  int template_id;
  ui::DLGPROC procedure;
  int icon;
};
// The position here is the index BuildPageRecord takes and the slot in pages, so reordering the
// rows also changes which page SetStartPage selects.
constexpr DocumentPage kDocumentPages[] = {{CPropMain::kTemplate, &CPropMain::DialogProc, 920},
                                           {CPropPageLayout::kTemplate, &CPropPageLayout::DialogProc, 921},
                                           {CPropEnvironment::kTemplate, &CPropEnvironment::DialogProc, 0}};

// A page that could not be created is not passed to the callback and counts as a failure.
bool Add(void* handle, ui::PFNCOMPROPSHEET callback, ui::HPROPSHEETPAGE page) {
  return page && callback(handle, ui::CPSFUNC_ADD_HPROPSHEETPAGE, reinterpret_cast<ui::LPARAM>(page), 0) != 0;
}

}  // namespace

// An index outside 0 to 2 leaves the record untouched.
void CNVRes::BuildPageRecord(ui::PROPSHEETPAGEW* record, CSheetSession* session, int index, int has_help) const {
  if (!record || index < 0 || index > 2) return;
  const DocumentPage& page = kDocumentPages[index];
  *record = ui::PROPSHEETPAGEW{};
  // The property sheet reads the icon field only when PSP_USEICONID is set, so flag and field
  // depend on the same test.
  record->dwFlags = (page.icon ? ui::PSP_USEICONID : 0) | (has_help ? ui::PSP_HASHELP : 0);
  record->hInstance = language_ ? language_->Module() : nullptr;
  record->pszTemplate = ui::MAKEINTRESOURCEW(static_cast<unsigned>(page.template_id));
  if (page.icon) record->pszIcon = ui::MAKEINTRESOURCEW(static_cast<unsigned>(page.icon));
  record->pfnDlgProc = page.procedure;
  // The page carries the bare session pointer, so the session must outlive the page.
  record->lParam = reinterpret_cast<ui::LPARAM>(session);
}

// Context and callback are kept for SetStartPage, even when the checks below then return 0.
int CNVRes::AddDocumentPages(void* handle, ui::PFNCOMPROPSHEET callback, CSheetSession* session, int has_help) {
  sheet_context = handle;
  sheet_callback = reinterpret_cast<void*>(callback);
  if (!callback || !language_ || !language_->Module()) return 0;
#if ZEL_DRIVER_QUEUE
  return zel::drvqueue::AddQueueDocumentPage(handle, callback, session, has_help, language_->Module(), pages);
#endif
  for (int i = 0; i < 3; ++i) {
    ui::PROPSHEETPAGEW record;
    BuildPageRecord(&record, session, i, has_help);
    ui::HPROPSHEETPAGE page = ui::CreatePropertySheetPageW(&record);
    // The first failure ends the loop; pages added before it stay with the sheet and in their
    // slots.
    if (!Add(handle, callback, page)) return 0;
    pages[i] = page;
  }
  return 1;
}

// The page is not entered in pages, so SetStartPage cannot select it.
int CNVRes::AddPrinterPage(void* handle, ui::PFNCOMPROPSHEET callback, CSheetSession* session) {
  if (!callback || !language_ || !language_->Module()) return 0;
  ui::PROPSHEETPAGEW record;
  record.hInstance = language_->Module();
  record.pszTemplate = ui::MAKEINTRESOURCEW(static_cast<unsigned>(CPropVersion::kTemplate));
  record.pfnDlgProc = &CPropVersion::DialogProc;
  record.lParam = reinterpret_cast<ui::LPARAM>(session);
  return Add(handle, callback, ui::CreatePropertySheetPageW(&record)) ? 1 : 0;
}

// Counts from 1: index 2 selects pages[1], the layout page. It does nothing until AddDocumentPages
// has stored a callback and that page.
void CNVRes::SetStartPage(int index) const {
  if (index < 1 || index > 3 || !sheet_callback || !pages[index - 1]) return;
  auto callback = reinterpret_cast<ui::PFNCOMPROPSHEET>(sheet_callback);
  callback(sheet_context, ui::CPSFUNC_SET_HSTARTPAGE, reinterpret_cast<ui::LPARAM>(pages[index - 1]), 0);
}
