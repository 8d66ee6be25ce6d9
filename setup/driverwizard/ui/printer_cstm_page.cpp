/*
 * Lets the user choose port, queue name and default state for one selected printer and stores them
 * in its entry. OnInitDialog fills the lists and starts a network search on two detached threads;
 * results come back as posted messages, with strings in global atoms that the receiver deletes.
 * OnSetActive picks entry_ and shows its values, OnKillActive stores them through SetCustomData,
 * and the kCstm bits in flags_ record how far page and search have come. On destruction the page
 * waits a limited time for the search. The options must be set; log and metrics may be null.
 */
#include "setup/driverwizard/ui/printer_cstm_page.h"

#include <chrono>
#include <thread>
#include <vector>

#include "platform/text.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/dialogs/browse_folder.h"
#include "platform/ui/dialogs/dialog.h"
#include "platform/ui/dialogs/message_box.h"
#include "platform/ui/dialogs/network_enum.h"
#include "platform/ui/gdi/text_draw.h"
#include "platform/ui/window/atoms.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/system_metrics.h"
#include "platform/ui/window/window.h"
#include "setup/driverwizard/app/setup_options.h"
#include "setup/driverwizard/common/ptr_array_ex.h"
#include "setup/driverwizard/common/window_functions.h"
#include "setup/driverwizard/install/printer.h"
#include "setup/driverwizard/log/log_file.h"
#include "setup/driverwizard/spooler/printer_func.h"
#include "setup/driverwizard/ui/prp_sheet_ex.h"

namespace ui = zel::ui;

namespace driverwizard {

namespace {

constexpr char kClass[] = "CPrinterCstmPage";
constexpr unsigned kMsgSetInfoDlgMsg = 11024;
constexpr unsigned kMsgSetInfoDlgWnd = 11025;
constexpr unsigned kMsgShowInfoDlg = 11026;
constexpr unsigned kMsgHideInfoDlg = 11027;
constexpr unsigned kMsgInfoPump = 11066;
// How long the page waits for a search to end when it goes, and between
// its looks (the enumeration looks at the stop flag between resources).
constexpr auto kStopWait = std::chrono::milliseconds(30000);
constexpr auto kStopPoll = std::chrono::milliseconds(100);

// Counts the searches of all pages in the process. StartSearch adds one before the thread exists
// and SearchThread takes it off as its last step, so a search that outlives its page still counts.
std::atomic<int> g_running{0};

// The length excludes the terminator, so the buffer has one more character for CB_GETLBTEXT to
// write and is cut back afterwards. A bad index makes the length CB_ERR, which is negative, and
// gives an empty text.
std::u16string ComboText(ui::HWND combo, int index) {
  const auto len = ui::SendMessageW(combo, ui::CB_GETLBTEXTLEN, static_cast<ui::WPARAM>(index), 0);
  if (len < 0) return u"";
  std::u16string t(static_cast<std::size_t>(len) + 1, u'\0');
  ui::SendMessageW(combo, ui::CB_GETLBTEXT, static_cast<ui::WPARAM>(index), reinterpret_cast<ui::LPARAM>(t.data()));
  t.resize(static_cast<std::size_t>(len));
  return t;
}

// The index of the item with exactly this text; -1 when none.
int FindExact(ui::HWND combo, std::u16string_view text) {
  // The comparison is done here and respects case, unlike CB_FINDSTRINGEXACT: "Printer" and
  // "PRINTER" count as two different items.
  const int n = static_cast<int>(ui::SendMessageW(combo, ui::CB_GETCOUNT, 0, 0));
  for (int i = 0; i < n; ++i)
    if (ComboText(combo, i) == text) return i;
  return -1;
}

// CB_FINDSTRING ignores case and, started at -1, searches from the first item. A port name finds
// its line although a tab and the description follow: "LPT1:" finds the item that begins with
// "LPT1:".
int FindPrefix(ui::HWND combo, const std::u16string& text) {
  const auto r = ui::SendMessageW(combo, ui::CB_FINDSTRING, static_cast<ui::WPARAM>(-1),
                                  reinterpret_cast<ui::LPARAM>(text.c_str()));
  return r == ui::CB_ERR ? -1 : static_cast<int>(r);
}

// Drops every '&', so "&Name" becomes "Name". OnInitDialog uses it for the label of a disabled
// field, which needs no access key.
std::u16string WithoutMnemonics(std::u16string text) {
  std::u16string out;
  for (char16_t c : text)
    if (c != u'&') out += c;
  return out;
}

ui::RECT RectIn(ui::HWND parent, ui::HWND control) {
  ui::RECT r{};
  ui::GetWindowRect(control, &r);
  ui::POINT a{r.left, r.top}, b{r.right, r.bottom};
  ui::ScreenToClient(parent, &a);
  ui::ScreenToClient(parent, &b);
  return ui::RECT{a.x, a.y, b.x, b.y};
}

// Preselects the item given (data, or 0) and shows each selection's path
// as the status text.
int BrowseCallback(ui::HWND dialog, ui::UINT msg, ui::LPARAM l, ui::LPARAM data) {
  if (msg == ui::BFFM_INITIALIZED && data != 0) {
    // FALSE in the first parameter says that data is an item list; TRUE would mean a path string.
    ui::SendMessageW(dialog, ui::BFFM_SETSELECTIONW, ui::FALSE, data);
  } else if (msg == ui::BFFM_SELCHANGED) {
    char16_t path[1024] = {};
    ui::SHGetParsingNameW(reinterpret_cast<ui::PCIDLIST_ABSOLUTE>(l), path, 1024);
    ui::SendMessageW(dialog, ui::BFFM_SETSTATUSTEXTW, 0, reinterpret_cast<ui::LPARAM>(path));
  }
  return 0;
}

}  // namespace

// What the page and its two threads share; the threads keep it alive when
// the page has gone.
struct CPrinterCstmPage::Search {
  // Becomes false after the search's last post to the page; ChkAndWaitThread waits for this.
  std::atomic<bool> running{true};
  // Raised by SearchThread on kMsgStopSearch and read by EnumerateLevel before each resource, at
  // every depth.
  std::atomic<bool> stop{false};
  // Stays 0 until the search thread has a message queue; a thread message posted before that would
  // be lost.
  std::atomic<ui::DWORD> thread_id{0};
};

namespace {

using Names = std::vector<std::u16string>;

// One level of the neighbourhood: connectable printers' remote names are
// taken, containers are entered with the global scope.
void EnumerateLevel(ui::DWORD scope, ui::DWORD usage, const ui::NETRESOURCEW* start,
                    const std::shared_ptr<CPrinterCstmPage::Search>& search, Names* names) {
  // A container that cannot be opened is passed over, and the level above goes on with its next
  // resource.
  ui::HNETENUM e = nullptr;
  if (ui::WNetOpenEnumW(scope, ui::RESOURCETYPE_PRINT, usage, start, &e) != ui::kErrorSuccess) return;
  // Each depth needs a buffer of its own: r points into it and is the starting point of the deeper
  // enumeration while that runs.
  alignas(8) unsigned char buffer[8192];
  while (!search->stop) {
    // One resource per call, so the stop flag is looked at between any two. Both values are set
    // again each time because the call writes to them.
    ui::DWORD count = 1, size = sizeof buffer;
    if (ui::WNetEnumResourceW(e, &count, buffer, &size) != ui::kErrorSuccess || count == 0) break;
    const auto* r = reinterpret_cast<const ui::NETRESOURCEW*>(buffer);
    // A container is entered even if it is connectable as well, and its own name is then not
    // taken.
    if (r->dwUsage & ui::RESOURCEUSAGE_CONTAINER) {
      EnumerateLevel(ui::RESOURCE_GLOBALNET, ui::RESOURCEUSAGE_ATTACHED, r, search, names);
    } else if ((r->dwUsage & ui::RESOURCEUSAGE_CONNECTABLE) && r->lpRemoteName != nullptr) {
      names->emplace_back(r->lpRemoteName);
    }
    std::this_thread::yield();
  }
  // Reached at the end of the list, on an error and on a stop, so the handle is closed in each
  // case.
  ui::WNetCloseEnum(e);
}

// Hands results to the page in a fixed order: log line, names, completion. An inner thread does
// the blocking enumeration, which leaves this one free to receive kMsgStopSearch. Posts from one
// thread to one window keep their order, so OnComplete runs after the last OnAddNetwork and can
// rely on kCstmFound.
void SearchThread(std::shared_ptr<CPrinterCstmPage::Search> search, ui::HWND page) {
  // The queue first, so that the enumeration's hand-over finds it.
  ui::MSG m;
  ui::PeekMessageW(&m, nullptr, 0, 0, ui::PM_NOREMOVE);
  const ui::DWORD me = ui::GetCurrentThreadId();
  search->thread_id = me;
  const ui::ATOM fn = ui::GlobalAddAtomW(u"EnumNetworkThreadProc");
  const ui::ATOM text = ui::GlobalAddAtomW(u"start");
  // After a successful post the page owns both atoms and deletes them; after a failed one nobody
  // else would, and they would stay in the global table.
  if (!ui::PostMessageW(page, kMsgOutputLog, fn, text)) {
    ui::GlobalDeleteAtom(fn);
    ui::GlobalDeleteAtom(text);
  }
  std::thread([search, me] {
    // The list changes owner with the message. If the post fails, this thread still has it and
    // deletes it.
    auto* names = new Names();
    EnumerateLevel(ui::RESOURCE_CONTEXT, 0, nullptr, search, names);
    if (!ui::PostThreadMessageW(me, kMsgSearchComplete, reinterpret_cast<ui::WPARAM>(names), 0)) delete names;
  }).detach();
  Names* names = nullptr;
  // A stop does not end this loop. It goes on waiting for the list, which comes once the
  // enumeration has seen the flag and holds the names found so far.
  while (names == nullptr && ui::GetMessageW(&m, nullptr, 0, 0) > 0) {
    if (m.message == kMsgSearchComplete) names = reinterpret_cast<Names*>(m.wParam);
    else if (m.message == kMsgStopSearch) search->stop = true;
  }
  if (names != nullptr) {
    for (const std::u16string& name : *names) {
      // A global atom holds at most 255 characters; a longer name gives 0 and is left out.
      const ui::ATOM a = ui::GlobalAddAtomW(name.c_str());
      // A page that has gone takes no more: the atom goes with the post.
      if (a != 0 && !ui::PostMessageW(page, kMsgAddNetwork, a, 0)) ui::GlobalDeleteAtom(a);
    }
    delete names;
  }
  // Carries no list, since the names have gone ahead one by one. running falls only after this
  // post, so a page that reads false has no further post to expect.
  ui::PostMessageW(page, kMsgSearchComplete, 0, 0);
  search->running = false;
  --g_running;
}

}  // namespace

// Refuses the double quote, the slash and the backslash: "Office/2" fails and "Office 2" passes.
// An empty name passes too.
bool IsPrinterNameAllowed(std::u16string_view name) {
  return name.find_first_of(u"\"/\\") == std::u16string_view::npos;
}

// Draws an item as two columns split at the first tab, the port on the left and its description on
// the right. Without a tab the whole text goes left, and the right column is painted empty. Other
// messages go to the base class.
ui::BOOL COwnerComboBox::OnChildNotify(ui::UINT msg, ui::WPARAM w, ui::LPARAM l, ui::LRESULT* result) {
  if (msg != ui::WM_DRAWITEM || l == 0) return CWnd::OnChildNotify(msg, w, l, result);
  const auto& d = *reinterpret_cast<const ui::DRAWITEMSTRUCT*>(l);
  // itemID is -1 when the field is drawn with nothing selected; as an int it is negative, and the
  // text stays empty.
  std::u16string text = static_cast<int>(d.itemID) >= 0 ? ComboText(m_hWnd, static_cast<int>(d.itemID)) : u"";
  const std::size_t tab = text.find(u'\t');
  const std::u16string first = text.substr(0, tab);
  const std::u16string second = tab == std::u16string::npos ? u"" : text.substr(tab + 1);
  int fore = ui::COLOR_WINDOWTEXT, back = ui::COLOR_WINDOW;
  if (d.itemState & ui::ODS_SELECTED) {
    fore = ui::COLOR_HIGHLIGHTTEXT;
    back = ui::COLOR_HIGHLIGHT;
  } else if (d.itemState & ui::ODS_DISABLED) {
    fore = ui::COLOR_GRAYTEXT;
  }
  ui::SetTextColor(d.hDC, ui::GetSysColor(fore));
  ui::SetBkColor(d.hDC, ui::GetSysColor(back));
  // The low word is the average character width of the system font: a width of 8 gives a column of
  // 64 pixels.
  const int column = 8 * ui::LOWORD(static_cast<std::uintptr_t>(ui::GetDialogBaseUnits()));
  const ui::RECT left{d.rcItem.left, d.rcItem.top, d.rcItem.left + column, d.rcItem.bottom};
  const ui::RECT right{d.rcItem.left + column, d.rcItem.top, d.rcItem.right, d.rcItem.bottom};
  // ETO_OPAQUE fills each rectangle with the background colour, so the two calls together paint
  // the entire item. ETO_CLIPPED keeps a long port name out of the second column.
  ui::ExtTextOutW(d.hDC, left.left, left.top, ui::ETO_OPAQUE | ui::ETO_CLIPPED, &left, first.c_str(),
                  static_cast<ui::UINT>(first.size()), nullptr);
  ui::ExtTextOutW(d.hDC, right.left, right.top, ui::ETO_OPAQUE | ui::ETO_CLIPPED, &right, second.c_str(),
                  static_cast<ui::UINT>(second.size()), nullptr);
  if (result) *result = ui::TRUE;
  return ui::TRUE;
}

int CPrinterCstmPage::RunningSearches() { return g_running; }

CPrinterCstmPage::CPrinterCstmPage(const UiContext& ctx, ui::HINSTANCE instance)
    : CPropertyPage(kPrinterCstmPageTemplate, instance), ctx_(ctx) {
  m_psp.dwFlags &= ~ui::PSP_HASHELP;
  // Bit 0 of SM_NETWORK is set when a network is present. Without it no search is started and the
  // network radio button is disabled.
  if (ui::GetSystemMetrics(ui::SM_NETWORK) & 1) flags_ |= kCstmNetwork;
}

// A window that still exists must be detached before ports_ goes, or it would go on calling into a
// destroyed object.
CPrinterCstmPage::~CPrinterCstmPage() {
  if (ports_.m_hWnd != nullptr) ports_.UnsubclassWindow();
}

ui::HWND CPrinterCstmPage::Item(int id) const { return ui::GetDlgItem(m_hWnd, id); }

// Sends, and so returns once the main window has dealt with the message. Gives 0 when there is no
// main window.
ui::LRESULT CPrinterCstmPage::ToMain(ui::UINT msg, ui::WPARAM w, ui::LPARAM l) {
  auto* main = static_cast<ui::HWND>(ctx_.options->main_window);
  return main != nullptr ? ui::SendMessageW(main, msg, w, l) : 0;
}

// The sheet, where there is one, owns the box, so that its buttons are blocked along with the
// page.
int CPrinterCstmPage::Message(std::uint16_t number, const char16_t* text1) {
  ui::CWnd* sheet = GetParent();
  return ctx_.options->MessageById(number, ui::MB_ICONEXCLAMATION | ui::MB_OK, sheet ? sheet->m_hWnd : m_hWnd, text1,
                                   nullptr);
}

// Needs m_hWnd, so the page's window must exist. The thread gets its own copy of the shared
// pointer, and the count rises before the start, so RunningSearches cannot miss a thread that is
// just beginning.
void CPrinterCstmPage::StartSearch() {
  search_ = std::make_shared<Search>();
  ++g_running;
  std::thread(SearchThread, search_, m_hWnd).detach();
}

ui::BOOL CPrinterCstmPage::OnInitDialog() {
  if (ctx_.log != nullptr && ctx_.log->IsOpen()) ctx_.log->PrivateIn(kClass, "OnInitDialog");
  CPropertyPage::OnInitDialog();
  const std::u16string title = UiMessage(ctx_, 403);
  ui::CWnd* sheet = GetParent();
  // Sent, not posted, because the title's buffer lives only until this method returns.
  if (sheet)
    sheet->SendMessage(kMsgChangePageTitle, reinterpret_cast<ui::WPARAM>(this),
                       title.empty() ? 0 : reinterpret_cast<ui::LPARAM>(title.c_str()));
  ui::SetWindowTextW(Item(kIdLocalRadio), UiMessage(ctx_, 520).c_str());
  ui::SetWindowTextW(Item(kIdNetworkRadio), UiMessage(ctx_, 521).c_str());
  ui::SetWindowTextW(Item(kIdNameLabel), UiMessage(ctx_, 522).c_str());
  ui::SetWindowTextW(Item(kIdDefaultBox), UiMessage(ctx_, 523).c_str());
  ui::SetWindowTextW(Item(kIdNetworkBrowse), UiMessage(ctx_, 502).c_str());
  ports_.SubclassDlgItem(kIdLocalPorts, this);
  // Layout: the left column 16 pixels apart, the lists right of it.
  const LayoutMetrics none;
  const LayoutMetrics& metrics = ctx_.metrics != nullptr ? *ctx_.metrics : none;
  const int mx = ui::GetSystemMetrics(ui::SM_CXEDGE) + 8, my = ui::GetSystemMetrics(ui::SM_CYEDGE) + 8;
  ui::RECT c{};
  GetClientRect(&c);
  int y = my, widest = 0;
  ui::RECT rows[4];
  const int left_ids[4] = {kIdLocalRadio, kIdNetworkRadio, kIdNameLabel, kIdDefaultBox};
  // Each row starts 16 below the one before: with my at 10 and controls 20 high, the tops are 10,
  // 46, 82 and 118. The widest control sets the left edge of the lists, so longer labels push them
  // to the right.
  for (int i = 0; i < 4; ++i) {
    ui::SIZE s{};
    GetControlSize(Item(left_ids[i]), &s, metrics);
    rows[i] = ui::RECT{mx, y, mx + s.cx, y + s.cy};
    MoveWindowToRect(rows[i], Item(left_ids[i]), ui::SWP_NOZORDER, false);
    widest = std::max(widest, static_cast<int>(s.cx));
    y = rows[i].bottom + 16;
  }
  const int list_left = mx + widest + 8, list_right = c.right - mx;
  const int list_ids[3] = {kIdLocalPorts, kIdNetworkPrinters, kIdPrinterName};
  for (int i = 0; i < 3; ++i)
    MoveWindowToRect(ui::RECT{list_left, rows[i].top, list_right, rows[i].top + 64}, Item(list_ids[i]),
                     ui::SWP_NOZORDER, false);
  // -1 addresses the selection field, not an item. The owner-drawn local list gets the same field
  // height as the network list.
  const auto field = ui::SendMessageW(Item(kIdNetworkPrinters), ui::CB_GETITEMHEIGHT, static_cast<ui::WPARAM>(-1), 0);
  ui::SendMessageW(Item(kIdLocalPorts), ui::CB_SETITEMHEIGHT, static_cast<ui::WPARAM>(-1), field);
  ui::SIZE bs{};
  GetControlSize(Item(kIdNetworkBrowse), &bs, metrics);
  const int by = rows[3].bottom + 16;
  MoveWindowToRect(ui::RECT{c.right - 64 - bs.cx, by, c.right - 64, by + bs.cy}, Item(kIdNetworkBrowse),
                   ui::SWP_NOZORDER, false);
  // The name fixed by the switches.
  const CSetupOptions& o = *ctx_.options;
  // Needs one of the two switches and the choice mode together. SetPrinterName later reads
  // kCstmNameFixed to decide which name goes into the disabled field.
  if ((o.switch_flags & (kSwApcNoValue | kSwApcValue)) && o.ChoiceMode()) {
    flags_ |= kCstmNameFixed;
    ui::SetWindowTextW(Item(kIdNameLabel), WithoutMnemonics(UiMessage(ctx_, 522)).c_str());
    ui::EnableWindow(Item(kIdPrinterName), ui::FALSE);
  }
  if (flags_ & kCstmNetwork) {
    // More than a hint: while text 524 is in the network list, no network printer has been chosen,
    // and OnKillActive tests for it.
    placeholder_ = UiMessage(ctx_, 524);
    flags_ |= kCstmSearching;
    // The results are posted, so they wait in this thread's queue until the placeholder below has
    // been added.
    StartSearch();
  } else {
    placeholder_ = UiMessage(ctx_, 526);
    ui::EnableWindow(Item(kIdNetworkRadio), ui::FALSE);
  }
  ui::HWND network = Item(kIdNetworkPrinters);
  const auto at = ui::SendMessageW(network, ui::CB_ADDSTRING, 0, reinterpret_cast<ui::LPARAM>(placeholder_.c_str()));
  ui::SendMessageW(network, ui::CB_SETCURSEL, static_cast<ui::WPARAM>(at), 0);
  // The local ports with their descriptions, as high as the network list's items.
  const auto item_height = ui::SendMessageW(network, ui::CB_GETITEMHEIGHT, 0, 0);
  CPrinterFunc f(ctx_.log, ctx_.options, ctx_.options->main_window);
  CPtrArrayEx ports;
  if (f.EnumPortsEx(&ports, true)) {
    for (std::size_t i = 0; i < ports.GetSize(); ++i) {
      const std::u16string port(ports.StringAt(i));
      const auto k = ui::SendMessageW(Item(kIdLocalPorts), ui::CB_ADDSTRING, 0, reinterpret_cast<ui::LPARAM>(port.c_str()));
      // A negative k is a failed add, with no item whose height could be set.
      if (k >= 0) ui::SendMessageW(Item(kIdLocalPorts), ui::CB_SETITEMHEIGHT, static_cast<ui::WPARAM>(k), item_height);
    }
  }
  return ui::TRUE;
}

// Looks for the entry anew on each activation, so a selection changed elsewhere is picked up. With
// no entry, or with a driver already in use, it posts kMsgShowIconPage and returns before
// kCstmFilled is set, so these paths do not mark the controls as ready to be stored.
ui::BOOL CPrinterCstmPage::OnSetActive() {
  if (ctx_.log != nullptr && ctx_.log->IsOpen()) ctx_.log->PrivateIn(kClass, "OnSetActive");
  if (flags_ & kCstmClosed) return ui::TRUE;
  entry_ = nullptr;
  // The first selected printer without kPrnAppOnly is the one edited here; further selected ones
  // are passed over.
  for (const auto& p : ctx_.options->printers)
    if ((p->flags & kPrnSelected) && !(p->flags & kPrnAppOnly)) {
      entry_ = p.get();
      break;
    }
  ui::CWnd* sheet = GetParent();
  if (entry_ == nullptr) {
    // Lets OnKillActive release the page without a check, since there is no entry to store into.
    flags_ |= kCstmNoEntry;
    Message(532);
    if (sheet) sheet->PostMessage(kMsgShowIconPage, 0, 0);
    return ui::TRUE;
  }
  // A model whose driver an installed printer uses cannot be customised.
  CPrinterFunc f(ctx_.log, ctx_.options, ctx_.options->main_window);
  CPtrArrayEx installed;
  if (f.EnumPrintersEx(&installed)) {
    for (std::size_t i = 0; i < installed.GetSize(); ++i) {
      std::u16string driver;
      if (f.PrinterQueueToPrinterDriver(installed.StringAt(i), &driver) && driver == entry_->driver_name) {
        const std::u16string name = entry_->GetPrinterName();
        Message(531, name.c_str());
        if (sheet) sheet->PostMessage(kMsgShowIconPage, 0, 0);
        flags_ &= static_cast<std::uint16_t>(~kCstmNoEntry);
        return ui::TRUE;
      }
    }
  }
  ui::SendMessageW(Item(kIdLocalRadio), ui::BM_SETCHECK, ui::BST_UNCHECKED, 0);
  ui::SendMessageW(Item(kIdNetworkRadio), ui::BM_SETCHECK, ui::BST_UNCHECKED, 0);
  // A network entry falls back to the local side when there is no network or the search has found
  // nothing.
  const bool network = (entry_->flags & kPrnNetwork) && !(flags_ & kCstmNoneFound) && (flags_ & kCstmNetwork);
  // BM_CLICK makes the button notify the page, so OnCommand runs OnLocalChecked or
  // OnNetworkChecked, which enable controls and select a port. BM_SETCHECK would change the mark
  // alone. The handlers read entry_, so it must be set by now.
  ui::SendMessageW(Item(network ? kIdNetworkRadio : kIdLocalRadio), ui::BM_CLICK, 0, 0);
  ui::SendMessageW(Item(kIdDefaultBox), ui::BM_SETCHECK,
                   (entry_->flags & kPrnDefault) ? ui::BST_CHECKED : ui::BST_UNCHECKED, 0);
  SetPrinterName();
  // The controls now show this entry's values, so SetCustomData may store them.
  flags_ |= kCstmFilled;
  flags_ &= static_cast<std::uint16_t>(~kCstmNoEntry);
  return ui::TRUE;
}

// Rebuilds the list of names for entry_, which must not be null unless the name comes from the
// switch.
void CPrinterCstmPage::SetPrinterName() {
  ui::HWND names = Item(kIdPrinterName);
  ui::SendMessageW(names, ui::CB_RESETCONTENT, 0, 0);
  CPrinterFunc f(ctx_.log, ctx_.options, ctx_.options->main_window);
  const CSetupOptions& o = *ctx_.options;
  auto add = [&](const std::u16string& name) {
    return static_cast<int>(ui::SendMessageW(names, ui::CB_ADDSTRING, 0, reinterpret_cast<ui::LPARAM>(name.c_str())));
  };
  if (flags_ & kCstmNameFixed) {
    std::u16string name;
    if ((o.switch_flags & kSwApcValue) && !o.queue_name.empty()) {
      name = o.queue_name;
      // One printer takes the given name as it stands. With more than one in p_list,
      // GetIdealPrinterName works out the name from it, starting from the same text.
      if (o.p_list.GetSize() > 1) f.GetIdealPrinterName(o.queue_name, &name);
    } else {
      f.GetIdealPrinterName(entry_->driver_name, &name);
    }
    ui::SendMessageW(names, ui::CB_SETCURSEL, static_cast<ui::WPARAM>(add(name)), 0);
    return;
  }
  std::u16string ideal;
  f.GetIdealPrinterName(entry_->driver_name, &ideal);
  if (!ideal.empty()) add(ideal);
  CPtrArrayEx installed;
  if (f.EnumPrintersEx(&installed))
    for (std::size_t i = 0; i < installed.GetSize(); ++i) add(std::u16string(installed.StringAt(i)));
  // A stored queue name wins over the ideal one and is added if missing, so a name the user
  // entered is there again on return to the page. The index is looked up after the adds, because a
  // sorted list moves items as others go in.
  const std::u16string& want = !entry_->queue_name.empty() ? entry_->queue_name : ideal;
  int at = FindExact(names, want);
  if (at < 0 && !entry_->queue_name.empty()) at = add(entry_->queue_name);
  if (at >= 0) ui::SendMessageW(names, ui::CB_SETCURSEL, static_cast<ui::WPARAM>(at), 0);
}

// Prefers the entry's own port if that is local and listed; otherwise takes the first port
// starting with USB, then LPT, then FILE. With just COM1: and LPT1: in the list it picks LPT1:. If
// nothing fits, -1 clears the selection.
void CPrinterCstmPage::OnLocalChecked() {
  ui::EnableWindow(Item(kIdLocalPorts), ui::TRUE);
  ui::EnableWindow(Item(kIdNetworkPrinters), ui::FALSE);
  ui::EnableWindow(Item(kIdNetworkBrowse), ui::FALSE);
  ui::HWND ports = Item(kIdLocalPorts);
  int at = -1;
  if (entry_ != nullptr && !(entry_->flags & kPrnNetwork) && !entry_->port_name.empty())
    at = FindPrefix(ports, entry_->port_name);
  if (at < 0)
    for (const char16_t* prefix : {u"USB", u"LPT", u"FILE"})
      if ((at = FindPrefix(ports, prefix)) >= 0) break;
  ui::SendMessageW(ports, ui::CB_SETCURSEL, static_cast<ui::WPARAM>(at), 0);
}

// During a search nothing is enabled here. kCstmWaiting tells OnComplete to hide the info dialog,
// and OnComplete then sets the controls according to the result.
void CPrinterCstmPage::OnNetworkChecked() {
  if (flags_ & kCstmSearching) {
    // The user waits for the search; the lists stay until it ends.
    ToMain(kMsgSetInfoDlgMsg, 608, 0);
    ui::CWnd* sheet = GetParent();
    ToMain(kMsgSetInfoDlgWnd, reinterpret_cast<ui::WPARAM>(sheet ? sheet->m_hWnd : nullptr), 0);
    ToMain(kMsgShowInfoDlg, 1, 0x30001);
    flags_ |= kCstmWaiting;
    return;
  }
  ui::EnableWindow(Item(kIdLocalPorts), ui::FALSE);
  ui::EnableWindow(Item(kIdNetworkPrinters), ui::TRUE);
  ui::EnableWindow(Item(kIdNetworkBrowse), ui::TRUE);
  ui::HWND network = Item(kIdNetworkPrinters);
  if (entry_ != nullptr && (entry_->flags & kPrnNetwork) && !entry_->port_name.empty() &&
      FindPrefix(network, entry_->port_name) >= 0)
    return;
  // An earlier drop-down may have removed the placeholder, so it is added again where needed
  // before it is selected.
  int at = FindExact(network, placeholder_);
  if (at < 0) at = static_cast<int>(ui::SendMessageW(network, ui::CB_ADDSTRING, 0, reinterpret_cast<ui::LPARAM>(placeholder_.c_str())));
  ui::SendMessageW(network, ui::CB_SETCURSEL, static_cast<ui::WPARAM>(at), 0);
}

// The page's handlers run first, and the base class still receives every command afterwards.
ui::BOOL CPrinterCstmPage::OnCommand(ui::WPARAM w, ui::LPARAM l) {
  const ui::WORD id = ui::LOWORD(static_cast<std::uintptr_t>(w));
  const ui::WORD code = ui::HIWORD(static_cast<std::uintptr_t>(w));
  if (code == ui::BN_CLICKED && id == kIdLocalRadio) OnLocalChecked();
  else if (code == ui::BN_CLICKED && id == kIdNetworkRadio) OnNetworkChecked();
  else if (code == ui::BN_CLICKED && id == kIdNetworkBrowse) OnBnClickedCmdBrowse();
  else if (id == kIdNetworkPrinters && code == ui::CBN_DROPDOWN) OnCbnDropdownCbNetwork();
  else if (id == kIdNetworkPrinters && code == ui::CBN_CLOSEUP) OnCbnCloseupCbNetwork();
  return CPropertyPage::OnCommand(w, l);
}

void CPrinterCstmPage::OnBnClickedCmdBrowse() {
  if (ctx_.log != nullptr && ctx_.log->IsOpen()) ctx_.log->PrivateIn(kClass, "OnBnClickedCmdBrowse");
  ui::HWND network = Item(kIdNetworkPrinters);
  ui::LPITEMIDLIST root = nullptr;
  // A null root makes the browse dialog start from the desktop instead of the network folder.
  if (ui::SHGetSpecialFolderLocation(m_hWnd, ui::CSIDL_NETWORK, &root) != ui::S_OK) root = nullptr;
  ui::LPITEMIDLIST current = nullptr;
  // With the placeholder gone, the selected text is taken as a printer's path, which the dialog
  // can preselect.
  if (FindExact(network, placeholder_) < 0) {
    const auto sel = ui::SendMessageW(network, ui::CB_GETCURSEL, 0, 0);
    const std::u16string text = sel == ui::CB_ERR ? std::u16string() : ComboText(network, static_cast<int>(sel));
    if (!text.empty() && ui::SHParseDisplayName(text.c_str(), nullptr, &current, 0, nullptr) != ui::S_OK)
      current = nullptr;
  }
  const std::u16string title = UiMessage(ctx_, 527);
  char16_t name[260] = {};
  ui::BROWSEINFOW bi;
  bi.hwndOwner = m_hWnd;
  bi.pidlRoot = root;
  bi.pszDisplayName = name;
  bi.lpszTitle = title.c_str();
  bi.ulFlags = ui::BIF_BROWSEFORPRINTER | ui::BIF_STATUSTEXT;
  bi.lpfn = BrowseCallback;
  bi.lParam = reinterpret_cast<ui::LPARAM>(current);
  // BrowseCallback receives current through lParam while the dialog runs, so both item lists are
  // freed only after this call.
  ui::LPITEMIDLIST chosen = ui::SHBrowseForFolderW(&bi);
  ui::ILFree(current);
  ui::ILFree(root);
  if (chosen != nullptr) {
    char16_t path[1024] = {};
    ui::SHGetParsingNameW(chosen, path, 1024);
    ui::ILFree(chosen);
    if (path[0] != 0) {
      int at = FindExact(network, path);
      if (at < 0) at = static_cast<int>(ui::SendMessageW(network, ui::CB_ADDSTRING, 0, reinterpret_cast<ui::LPARAM>(path)));
      ui::SendMessageW(network, ui::CB_SETCURSEL, static_cast<ui::WPARAM>(at), 0);
      // Deleting the placeholder moves later items up: a path at 1 behind a placeholder at 0 is
      // afterwards at 0. The path is therefore looked up again and selected.
      if (const int p = FindExact(network, placeholder_); p >= 0)
        ui::SendMessageW(network, ui::CB_DELETESTRING, static_cast<ui::WPARAM>(p), 0);
      if (const int c = FindExact(network, path); c >= 0)
        ui::SendMessageW(network, ui::CB_SETCURSEL, static_cast<ui::WPARAM>(c), 0);
    }
  } else {
    int at = FindExact(network, placeholder_);
    if (at < 0) at = static_cast<int>(ui::SendMessageW(network, ui::CB_ADDSTRING, 0, reinterpret_cast<ui::LPARAM>(placeholder_.c_str())));
    ui::SendMessageW(network, ui::CB_SETCURSEL, static_cast<ui::WPARAM>(at), 0);
  }
  ui::SetFocus(network);
}

// Takes the placeholder out as the list opens, so that it cannot be picked as a printer.
// OnCbnCloseupCbNetwork puts it back if the list closes with nothing selected.
void CPrinterCstmPage::OnCbnDropdownCbNetwork() {
  ui::HWND network = Item(kIdNetworkPrinters);
  const int at = FindExact(network, placeholder_);
  if (at >= 0) ui::SendMessageW(network, ui::CB_DELETESTRING, static_cast<ui::WPARAM>(at), 0);
}

void CPrinterCstmPage::OnCbnCloseupCbNetwork() {
  ui::HWND network = Item(kIdNetworkPrinters);
  // CB_ERR means no selection, the state left when the selected placeholder was deleted and
  // nothing was picked.
  if (ui::SendMessageW(network, ui::CB_GETCURSEL, 0, 0) != ui::CB_ERR) return;
  const auto at = ui::SendMessageW(network, ui::CB_ADDSTRING, 0, reinterpret_cast<ui::LPARAM>(placeholder_.c_str()));
  ui::SendMessageW(network, ui::CB_SETCURSEL, static_cast<ui::WPARAM>(at), 0);
}

ui::LRESULT CPrinterCstmPage::WindowProc(ui::UINT msg, ui::WPARAM w, ui::LPARAM l) {
  switch (msg) {
    case kMsgAddNetwork: OnAddNetwork(w); return 0;
    case kMsgOutputLog: OnOutputLog(w, l); return 0;
    case kMsgSearchComplete: OnComplete(); return 0;
    case ui::WM_DESTROY:
      // Waits before the base class handles the destruction, while the page's handle is still
      // valid for the search's posts.
      ChkAndWaitThread();
      // The 0 replaces the sheet's handle that the main window may have been given for the info
      // dialog.
      ToMain(kMsgSetInfoDlgWnd, 0, 0);
      break;
    default: break;
  }
  return CPropertyPage::WindowProc(msg, w, l);
}

void CPrinterCstmPage::OnAddNetwork(ui::WPARAM atom) {
  char16_t name[256] = {};
  const auto a = static_cast<ui::ATOM>(atom);
  const ui::UINT n = ui::GlobalGetAtomNameW(a, name, 256);
  // The name has been copied out, so the page's claim on the atom ends here, even if reading it
  // failed. The buffer fits the longest atom: 255 characters and the terminator.
  ui::GlobalDeleteAtom(a);
  if (n == 0) return;
  ui::HWND network = Item(kIdNetworkPrinters);
  if (FindExact(network, name) < 0) ui::SendMessageW(network, ui::CB_ADDSTRING, 0, reinterpret_cast<ui::LPARAM>(name));
  // Set for a name already listed as well, since OnComplete asks only whether the search found
  // anything.
  flags_ |= kCstmFound;
}

// Both atoms are read and deleted before the log is tested, so they are released with the log
// closed too. A text of 0 marks a plain function entry, logged without a message.
void CPrinterCstmPage::OnOutputLog(ui::WPARAM function, ui::LPARAM text) {
  char16_t fn[256] = {}, tx[256] = {};
  ui::GlobalGetAtomNameW(static_cast<ui::ATOM>(function), fn, 256);
  ui::GlobalDeleteAtom(static_cast<ui::ATOM>(function));
  if (text != 0) {
    ui::GlobalGetAtomNameW(static_cast<ui::ATOM>(text), tx, 256);
    ui::GlobalDeleteAtom(static_cast<ui::ATOM>(text));
  }
  if (ctx_.log == nullptr || !ctx_.log->IsOpen()) return;
  if (text != 0) ctx_.log->Message("%s: %s", zel::ToUtf8(fn).c_str(), zel::ToUtf8(tx).c_str());
  else ctx_.log->PrivateIn(kClass, zel::ToUtf8(fn).c_str());
}

void CPrinterCstmPage::OnComplete() {
  if (ctx_.log != nullptr && ctx_.log->IsOpen()) ctx_.log->PrivateIn(kClass, "OnComplete");
  // From now on a click on the network radio button enables its controls at once instead of
  // waiting.
  flags_ &= static_cast<std::uint16_t>(~kCstmSearching);
  if (flags_ & kCstmWaiting) {
    flags_ &= static_cast<std::uint16_t>(~kCstmWaiting);
    ToMain(kMsgHideInfoDlg, 1, 0);
  }
  ui::HWND network = Item(kIdNetworkPrinters);
  if (!(flags_ & kCstmFound)) {
    // Makes OnSetActive choose the local side on later activations, even for a network entry.
    flags_ |= kCstmNoneFound;
    // This also removes text 524, so OnKillActive does not take the list for one with a choice
    // still open.
    ui::SendMessageW(network, ui::CB_RESETCONTENT, 0, 0);
    const std::u16string none = UiMessage(ctx_, 525);
    const auto at = ui::SendMessageW(network, ui::CB_ADDSTRING, 0, reinterpret_cast<ui::LPARAM>(none.c_str()));
    ui::SendMessageW(network, ui::CB_SETCURSEL, static_cast<ui::WPARAM>(at), 0);
    ui::EnableWindow(Item(kIdLocalPorts), ui::TRUE);
    ui::EnableWindow(network, ui::FALSE);
    ui::EnableWindow(Item(kIdNetworkRadio), ui::FALSE);
    ui::SendMessageW(Item(kIdNetworkRadio), ui::BM_SETCHECK, ui::BST_UNCHECKED, 0);
    ui::SendMessageW(Item(kIdLocalRadio), ui::BM_SETCHECK, ui::BST_CHECKED, 0);
  } else if (ui::SendMessageW(Item(kIdNetworkRadio), ui::BM_GETCHECK, 0, 0) == ui::BST_CHECKED) {
    // Catches up on what OnNetworkChecked put off while the search was running.
    ui::EnableWindow(Item(kIdLocalPorts), ui::FALSE);
    ui::EnableWindow(network, ui::TRUE);
    ui::EnableWindow(Item(kIdNetworkBrowse), ui::TRUE);
  }
}

// Returns at once if no search was started or it has already ended. Otherwise it shows the info
// dialog, asks the search to stop and hides the dialog again, whether the search ended or the time
// ran out.
void CPrinterCstmPage::ChkAndWaitThread() {
  if (search_ == nullptr || !search_->running) return;
  ToMain(kMsgSetInfoDlgMsg, 609, 0);
  ui::CWnd* sheet = GetParent();
  ToMain(kMsgSetInfoDlgWnd, reinterpret_cast<ui::WPARAM>(sheet ? sheet->m_hWnd : nullptr), 0);
  ToMain(kMsgShowInfoDlg, 1, 0x30001);
  // The steady clock keeps the limit right if the system time is changed. With looks 100 ms apart,
  // 30 s allow at most about 300 rounds.
  const auto until = std::chrono::steady_clock::now() + kStopWait;
  while (search_->running && std::chrono::steady_clock::now() < until) {
    // Asked again in each round, because the id is still 0 if the search thread has not got that
    // far.
    if (const ui::DWORD id = search_->thread_id) ui::PostThreadMessageW(id, kMsgStopSearch, 0, 0);
    // This loop takes no messages itself; the sent message gives the main window a turn in each
    // round.
    ToMain(kMsgInfoPump, 0, 0);
    if (search_->running) std::this_thread::sleep_for(kStopPoll);
  }
  // A thread cannot be ended safely from outside: one still running is
  // left to end by itself (its posts to this page then fail).
  if (search_->running && ctx_.log != nullptr && ctx_.log->IsOpen())
    ctx_.log->Message("%s: the network search did not end within 30 s; it is left to end by itself", kClass);
  ToMain(kMsgHideInfoDlg, 1, 0);
}

ui::BOOL CPrinterCstmPage::OnKillActive() {
  if (ctx_.log != nullptr && ctx_.log->IsOpen()) ctx_.log->PrivateIn(kClass, "OnKillActive");
  if (flags_ & kCstmNoEntry) return ui::TRUE;
  // FALSE keeps the page active with nothing stored. Text 524 alone is tested, so a list that
  // shows text 525 after a fruitless search does not hold the user here.
  if (ui::SendMessageW(Item(kIdNetworkRadio), ui::BM_GETCHECK, 0, 0) == ui::BST_CHECKED &&
      FindExact(Item(kIdNetworkPrinters), UiMessage(ctx_, 524)) >= 0) {
    Message(530);
    ui::SetFocus(Item(kIdNetworkPrinters));
    return ui::FALSE;
  }
  SetCustomData();
  return ui::TRUE;
}

void CPrinterCstmPage::SetCustomData() {
  // kCstmFilled allows one store for each filling by OnSetActive. It is cleared at the end, so a
  // second call leaves the entry as it is.
  if (!(flags_ & kCstmFilled) || entry_ == nullptr) return;
  const bool local = ui::SendMessageW(Item(kIdLocalRadio), ui::BM_GETCHECK, 0, 0) == ui::BST_CHECKED;
  if (local) entry_->flags &= ~kPrnNetwork;
  else entry_->flags |= kPrnNetwork;
  ui::HWND list = Item(local ? kIdLocalPorts : kIdNetworkPrinters);
  const auto sel = ui::SendMessageW(list, ui::CB_GETCURSEL, 0, 0);
  const std::u16string port = sel == ui::CB_ERR ? std::u16string() : ComboText(list, static_cast<int>(sel));
  // Keeps the part before the tab: "LPT1:" without its description. A network name without a tab
  // is kept whole, because find then gives npos.
  entry_->port_name = port.substr(0, port.find(u'\t'));
  entry_->queue_name = ui::GetWindowTextString(Item(kIdPrinterName));
  if (ui::SendMessageW(Item(kIdDefaultBox), ui::BM_GETCHECK, 0, 0) == ui::BST_CHECKED) entry_->flags |= kPrnDefault;
  else entry_->flags &= ~kPrnDefault;
  flags_ &= static_cast<std::uint16_t>(~kCstmFilled);
}

void CPrinterCstmPage::OnOK() {
  if (ctx_.log != nullptr && ctx_.log->IsOpen()) ctx_.log->PrivateIn(kClass, "OnOK");
  // Storing is left to OnKillActive; the flag just makes a later OnSetActive return before it
  // touches entry or controls.
  flags_ |= kCstmClosed;
}

void CPrinterCstmPage::OnCancel() {
  if (ctx_.log != nullptr && ctx_.log->IsOpen()) ctx_.log->PrivateIn(kClass, "OnCancel");
  flags_ |= kCstmClosed;
}

}  // namespace driverwizard
