/*
 * Implements the display-language selector and two small pages, the utility page that shows it and
 * the version page. CLanguageUI fills its combo once from the list the settings return;
 * SelectCurrent then shows the stored language as often as needed, and Apply writes the selection
 * back when the sheet is applied. The main page uses the same class, so both selectors follow one
 * stored value. A page object lives from WM_INITDIALOG to WM_DESTROY.
 */
#include "driver/ui/pages/prop_pages.h"

#include <algorithm>
#include <string>
#include <vector>

#include "driver/settings/data.h"
#include "driver/support/nv_res.h"
#include "driver/ui/sheet/sheet_session.h"
#include "platform/locale_names.h"
#include "platform/private_profile.h"
#include "platform/text.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/painting.h"

namespace ui = zel::ui;

namespace {

// A page's static procedure: the object from WM_INITDIALOG to WM_DESTROY.
template <typename Page>
Page* PageFor(ui::HWND hwnd, ui::UINT message, ui::LPARAM l) {
  Page* page = DialogObjectFor<Page>(hwnd, message, Page::kTemplate);
  // Done before the caller's own switch, so a WM_INITDIALOG case can already use the page's
  // session.
  if (page && message == ui::WM_INITDIALOG) page->OnInitPage(hwnd, reinterpret_cast<const ui::PROPSHEETPAGEW*>(l));
  return page;
}

// The caller's page pointer is invalid after this. The slot is cleared so that later messages find
// no object.
template <typename Page>
ui::INT_PTR EndPage(Page* page, ui::HWND hwnd) {
  page->OnDestroy();
  delete page;
  ui::SetWindowLongPtrW(hwnd, ui::DWLP_USER, 0);
  return 0;
}

template <typename Page>
ui::INT_PTR PlainPageProc(ui::HWND hwnd, ui::UINT message, ui::WPARAM w, ui::LPARAM l) {
  Page* page = PageFor<Page>(hwnd, message, l);
  if (!page) return 0;
  switch (message) {
    case ui::WM_INITDIALOG: return 1;
    case ui::WM_DESTROY: return EndPage(page, hwnd);
    case ui::WM_USER: page->OnUser(w, l); return 1;
    default: return page->OnMessage(message, w, l);
  }
}

// Languages that have no entry of their own take another's.
struct Fallback {
  std::uint16_t language, substitute;
};
// Windows language identifiers: Chinese for Hong Kong and for Macao takes the Taiwan entry, and
// Chinese for Singapore the one for mainland China.
constexpr Fallback kFallbacks[] = {{0x0C04, 0x0404}, {0x1404, 0x0404}, {0x1004, 0x0804}};

// Gives the raw list, or an empty one on failure. If 400 bytes are wanted, the first round fails
// with size 400, the buffer grows from 256 to 400, and the second round fills it.
std::vector<std::uint8_t> Ask(CData* settings, int kind) {
  // The settings take no size question without a buffer: ask with room for
  // a long list, then once more with the size the module wants.
  std::vector<std::uint8_t> bytes(256);
  for (int round = 0; round < 2; ++round) {
    std::uint32_t size = static_cast<std::uint32_t>(bytes.size());
    const std::int32_t r = kind == 1 ? settings->LmwQueryKind1(bytes.data(), &size)
                                     : settings->LmwQueryKind8(bytes.data(), &size);
    if (r >= 0) {
      // Cuts the buffer to what was written; the minimum keeps a larger reported size from adding
      // zero bytes that would read as entries.
      bytes.resize(std::min<std::size_t>(size, bytes.size()));
      return bytes;
    }
    // A failure that does not ask for more room would only repeat itself, and a size above 65536
    // is refused.
    if (size <= bytes.size() || size > 65536) return {};
    bytes.resize(size);
  }
  return {};
}

}  // namespace

namespace UtilityTab {

// Both members and hasAutomatic_, which starts at 0, are set before Fill uses them.
CLanguageUI::CLanguageUI(ui::HWND window, CSheetSession* session) : group(window, session), combo(window, kCombo) {
  Fill();
}

// Adds to the combo without emptying it, so the constructor calls it just once. Returns 0 and
// hides label and combo when there is no language to offer.
int CLanguageUI::Fill() {
  const std::vector<std::uint8_t> list = group.settings ? Ask(group.settings, 1) : std::vector<std::uint8_t>();
  if (list.size() < 2 || !combo.Window()) {
    for (int id : {kLabel, kCombo}) ShowDlgItem(group.hwnd, id, 0);
    return 0;
  }
  std::uint32_t kind7 = 0;
  if (group.settings->IsLmwKind7Set(&kind7) >= 0 && kind7 != 0) {
    char16_t text[260] = {};
    if (group.resources) group.resources->LoadLanguageString(2882, text, 260);
    // Inserted at the top with a tag in place of a language. hasAutomatic_ records the extra row,
    // by which SelectCurrent shifts its positions.
    const auto at = ui::SendMessageW(combo.Window(), ui::CB_INSERTSTRING, 0, reinterpret_cast<ui::LPARAM>(text));
    combo.SetItemData(static_cast<int>(at), kAutomatic);
    hasAutomatic_ = 1;
  }
  for (std::size_t i = 0; i + 1 < list.size(); i += 2) {
    // Low byte first: the bytes 09 04 give 0x0409. An odd last byte is ignored.
    const std::uint16_t id = static_cast<std::uint16_t>(list[i] | list[i + 1] << 8);
    const zel::LanguageNames names = zel::LanguageNamesOf(id);
    const std::u16string text = names.native + u" (" + names.english + u")";
    // SelectCurrent turns list indexes straight into combo positions, so the rows have to stay in
    // the order of the list.
    const auto at = ui::SendMessageW(combo.Window(), ui::CB_ADDSTRING, 0, reinterpret_cast<ui::LPARAM>(text.c_str()));
    combo.SetItemData(static_cast<int>(at), id);
  }
  if (group.session && group.session->hasStartTag) {
    // The application that opened the sheet decided the language.
    ui::EnableWindow(ui::GetDlgItem(group.hwnd, kLabel), 0);
    ui::EnableWindow(combo.Window(), 0);
  }
  SelectCurrent();
  return 1;
}

// Tries in turn the automatic row, the exact language, and then either the substitute from
// kFallbacks or a relative of the same primary language.
void CLanguageUI::SelectCurrent() {
  if (!combo.Window() || !group.settings) return;
  CData* settings = group.settings;
  if (settings->TestBits292(0x10)) {
    combo.SelectByData(kAutomatic);
    return;
  }
  // Entries {language, flags}; the 16-bit list has no flags.
  std::vector<std::pair<std::uint16_t, std::uint16_t>> entries;
  // The index found here is used on a combo that Fill loaded from kind 1, so both lists must hold
  // the languages in the same order.
  const std::vector<std::uint8_t> four = Ask(settings, 8);
  const bool with_flags = four.size() >= 4;
  if (with_flags) {
    for (std::size_t i = 0; i + 3 < four.size(); i += 4)
      entries.emplace_back(static_cast<std::uint16_t>(four[i] | four[i + 1] << 8),
                           static_cast<std::uint16_t>(four[i + 2] | four[i + 3] << 8));
  } else {
    const std::vector<std::uint8_t> two = Ask(settings, 1);
    for (std::size_t i = 0; i + 1 < two.size(); i += 2)
      entries.emplace_back(static_cast<std::uint16_t>(two[i] | two[i + 1] << 8), 0);
  }
  if (entries.empty()) return;
  const std::uint16_t c = settings->GetDmUiLanguage();
  int k = -1, none_position = 0;
  for (std::size_t i = 0; i < entries.size() && k < 0; ++i)
    if (entries[i].first == c) k = static_cast<int>(i);
  if (k < 0) {
    const Fallback* row = nullptr;
    for (const Fallback& f : kFallbacks)
      if (f.language == c) row = &f;
    // For a language in the table the substitute comes first, then the first entry with flag 2. If
    // neither is there, the first real language is taken, below the automatic row if there is one.
    if (row) {
      for (std::size_t i = 0; i < entries.size() && k < 0; ++i)
        if (entries[i].first == row->substitute) k = static_cast<int>(i);
      for (std::size_t i = 0; with_flags && i < entries.size() && k < 0; ++i)
        if (entries[i].second & 2) k = static_cast<int>(i);
      none_position = hasAutomatic_;  // the list's first language
    } else {
      // The low 10 bits are the primary language and the upper 6 the sublanguage; the lowest
      // sublanguage wins. For 0x0C0A with entries 0x080A and 0x040A the sublanguages are 2 and 1,
      // so 0x040A is chosen. The start value 0x40 is above any 6-bit number.
      int best_sub = 0x40;
      for (std::size_t i = 0; i < entries.size(); ++i) {
        const int sub = entries[i].first >> 10;
        if ((entries[i].first & 0x3FF) == (c & 0x3FF) && sub < best_sub) {
          best_sub = sub;
          k = static_cast<int>(i);
        }
      }
    }
  }
  // Index 2 becomes row 3 when the automatic row is present. With no relative found either, row 0
  // is selected.
  const int position = k >= 0 ? k + hasAutomatic_ : none_position;
  ui::SendMessageW(combo.Window(), ui::CB_SETCURSEL, static_cast<ui::WPARAM>(position), 0);
}

void CLanguageUI::Apply() {
  // Nothing is stored when the opening application fixed the language, matching the combo that
  // Fill disabled.
  if (!combo.Window() || !group.settings || (group.session && group.session->hasStartTag)) return;
  const auto data = combo.GetSelectedData();
  // Negative means no row is selected. The automatic row's tag is passed on like a language.
  if (data < 0) return;
  group.settings->SetUiLanguage(static_cast<std::uint16_t>(data), 2);
}

}  // namespace UtilityTab

CPropEnvironment::~CPropEnvironment() { delete languageGroup; }

void CPropEnvironment::OnUser(ui::WPARAM w, ui::LPARAM l) {
  CComPropSheet::OnUser(w, l);
  if (w == 0 && languageGroup) languageGroup->SelectCurrent();
}

ui::INT_PTR CPropEnvironment::DialogProc(ui::HWND hwnd, ui::UINT message, ui::WPARAM w, ui::LPARAM l) {
  CPropEnvironment* page = PageFor<CPropEnvironment>(hwnd, message, l);
  if (!page) return 0;
  switch (message) {
    case ui::WM_INITDIALOG:
      // Without a session the pointer stays null, and the cases below skip the selector.
      if (page->session) page->languageGroup = new (std::nothrow) UtilityTab::CLanguageUI(hwnd, page->session);
      return 1;
    case ui::WM_DESTROY: return EndPage(page, hwnd);
    case ui::WM_DRAWITEM:
    case ui::WM_MEASUREITEM: return 1;
    case ui::WM_PAINT: {
      // Returning 0 leaves the painting to the dialog manager; BeginPaint is called only when this
      // case handles the message itself.
      if (!page->session || page->session->mayChange) return 0;
      ui::PAINTSTRUCT ps;
      ui::BeginPaint(hwnd, &ps);
      // The paper-name radios 7062 and 7063 where a template has them.
      for (int id : {UtilityTab::CLanguageUI::kCombo, 7062, 7063})
        if (ui::HWND control = ui::GetDlgItem(hwnd, id)) ui::EnableWindow(control, 0);
      ui::EndPaint(hwnd, &ps);
      return 1;
    }
    case ui::WM_NOTIFY: {
      const auto* header = reinterpret_cast<const ui::NMHDR*>(l);
      // Reselecting on entry picks up a language stored meanwhile through the main page.
      if (header && page->languageGroup) {
        if (header->code == ui::PSN_APPLY) page->languageGroup->Apply();
        if (header->code == ui::PSN_SETACTIVE) page->languageGroup->SelectCurrent();
      }
      return page->OnMessage(message, w, l);
    }
    case ui::WM_COMMAND:
      page->HideTip();
      if (ui::LOWORD(w) == UtilityTab::CLanguageUI::kCombo && ui::HIWORD(w) == ui::CBN_DROPDOWN && page->languageGroup)
        SetComboDroppedWidth(&page->languageGroup->group, &page->languageGroup->combo);
      return 1;
    case ui::WM_USER: page->OnUser(w, l); return 1;
    default: return page->OnMessage(message, w, l);
  }
}

// Sets window and session itself, because this page does not go through OnInitPage. The version
// stays 5.00 when the data file or its DriverVersion entry is missing.
void CPropVersion::OnInitVersion(ui::HWND window, const ui::PROPSHEETPAGEW* page) {
  if (!page) return;
  hwnd = window;
  session = reinterpret_cast<CSheetSession*>(page->lParam);
  std::u16string version = u"5.00";
  char16_t path[260] = {};
  if (session && session->settings && session->settings->GetDataFilePath(path, 260)) {
    if (auto v = zel::ProfileGet(zel::PathFromU16(path), u"VersionInformation", u"DriverVersion"))
      version = v->substr(0, 127);
  }
  char16_t text[260] = {};
  if (session && session->resources) session->resources->LoadLanguageString(14999, text, 260);
  std::u16string line = text;
  if (line.empty()) {
    // The version stands alone if no label text was loaded. A label of 7 characters and "5.00"
    // need 7 + 1 + 4 = 12, under 260, and are joined; if the sum is too long, the label is shown
    // without the version.
    line = version;
  } else if (line.size() + 1 + version.size() < 260) {
    line += u" " + version;
  }
  ui::SetDlgItemTextW(window, kVersionText, line.c_str());
  ui::ShowWindow(ui::GetDlgItem(window, kOtherLayout), ui::SW_HIDE);
}

// Makes its own object and stores it in the window before the start code runs; WM_DESTROY deletes
// it and clears the slot. All other messages are left to the dialog manager.
ui::INT_PTR CPropVersion::DialogProc(ui::HWND hwnd, ui::UINT message, ui::WPARAM, ui::LPARAM l) {
  if (message == ui::WM_INITDIALOG) {
    auto* page = new (std::nothrow) CPropVersion();
    if (!page) return 0;
    page->templateId = kTemplate;
    ui::SetWindowLongPtrW(hwnd, ui::DWLP_USER, reinterpret_cast<ui::LONG_PTR>(page));
    page->OnInitVersion(hwnd, reinterpret_cast<const ui::PROPSHEETPAGEW*>(l));
    return 1;
  }
  if (message == ui::WM_DESTROY) {
    delete DialogObject<CPropVersion>(hwnd);
    ui::SetWindowLongPtrW(hwnd, ui::DWLP_USER, 0);
  }
  return 0;
}
