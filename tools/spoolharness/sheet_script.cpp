/*
 * Works a property sheet and the dialogs over it from a text script, and writes what it finds to
 * an output stream. Load turns the text into steps and has to come before Start, which sets a
 * timer; each tick hands the step due to Run. Run looks up the window that is up, sends it the
 * messages a user's action would cause, and answers false while what the step needs is not there,
 * so that a later tick tries again. An error goes into failure_, after which the ticks only cancel
 * windows until the sheet is gone.
 */
#include "tools/spoolharness/sheet_script.h"

#include <sstream>

#include "platform/text.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/controls/list_view.h"
#include "platform/ui/dialogs/dialog.h"
#include "platform/ui/dialogs/property_sheet.h"
#include "platform/ui/dialogs/shell_open.h"
#include "platform/ui/gdi/golden.h"
#include "platform/ui/gdi/surface.h"
#include "platform/ui/window/input.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/painting.h"
#include "platform/ui/window/ui_clock.h"
#include "platform/ui/window/window.h"

namespace zel::spoolharness {

namespace {

// The timer callback gets no pointer to the script, so it finds it here. That allows one running
// script at a time, which must live until Stop.
SheetScript* g_script = nullptr;

// The script's pace: a step a tick, once the window layer has handled what
// is queued (its timers come after posted messages and painting). A step
// waits ten seconds at most for the window it needs.
constexpr unsigned kTickMs = 5;
// 10000 / 5 = 2000 ticks. The wait is counted in ticks run, not read from a clock.
constexpr int kWaitTicks = 10000 / kTickMs;

// A window's template, told by a control only that template has.
struct Marker {
  int template_id;
  int control;
};
// The first match decides, so a new entry needs a control id that no other listed window has. A
// window with control 5014, for example, is template 5010.
constexpr Marker kMarkers[] = {{900, 2103},  {901, 2502},  {902, 2800},  {31108, 31105}, {6380, 6381},
                               {5010, 5014}, {5500, 5503}, {5540, 5545}, {5700, 5706},   {5810, 5812},
                               {5400, 5402}, {6400, 6405}, {5060, 5061},   {5850, 5852},   {5960, 5964},
                               {6050, 6052}};

int TemplateOf(ui::HWND window) {
  if (!window) return 0;
  for (const Marker& m : kMarkers)
    if (ui::GetDlgItem(window, m.control)) return m.template_id;
  return 0;
}

// The top-level window of this thread that is up: a modal dialog over the
// sheet, or the sheet.
// A help pop-up the sheet opened stands for the window it was opened over.
ui::HWND ActiveTop() {
  ui::HWND active = ui::GetActiveWindow();
  char16_t name[32] = {};
  if (active && ui::GetClassNameW(active, name, 32) > 0 && std::u16string(name) == u"HH Popup") {
    ui::HWND owner = ui::GetWindow(active, ui::GW_OWNER);
    if (!owner) owner = ui::GetParent(active);
    // The owner may be a control inside a page, so the search goes up to its top-level window.
    active = owner ? ui::GetAncestorTopLevel(owner) : nullptr;
  }
  // An active window that is not shown yet counts as none, which holds the steps back until it can
  // be seen.
  return active && ui::IsWindowVisible(active) ? active : nullptr;
}

// The tab control tells the sheet from a dialog over it.
bool IsSheet(ui::HWND top) { return top && ui::GetDlgItem(top, ui::kSheetTabId) != nullptr; }

// Where the controls are: the sheet's current page, or the dialog.
ui::HWND Target() {
  ui::HWND top = ActiveTop();
  if (IsSheet(top)) return reinterpret_cast<ui::HWND>(ui::SendMessageW(top, ui::PSM_GETCURRENTPAGEHWND, 0, 0));
  return top;
}

std::string Text(ui::HWND window) { return zel::ToUtf8(ui::GetWindowTextString(window)); }

bool IsClass(ui::HWND window, std::u16string_view name) {
  char16_t text[64] = {};
  return ui::GetClassNameW(window, text, 64) > 0 && std::u16string_view(text) == name;
}

// The hover hint's popup of the window that is up, null when none shows.
ui::HWND HintPopup(ui::HWND top) {
  for (ui::HWND w = ui::GetWindow(ui::GetDesktopWindow(), ui::GW_CHILD); w; w = ui::GetWindow(w, ui::GW_HWNDNEXT)) {
    if (w == top || !ui::IsWindowVisible(w) || ui::GetWindow(w, ui::GW_CHILD) || !IsClass(w, u"#32770")) continue;
    ui::HWND owner = ui::GetWindow(w, ui::GW_OWNER);
    // The hint can belong to a control or a page rather than to the window itself, so owners are
    // compared by their top-level window.
    if (owner && ui::GetAncestorTopLevel(owner) == top) return w;
  }
  return nullptr;
}

}  // namespace

SheetScript::SheetScript(std::vector<int> page_templates, std::FILE* out)
    : pages_(std::move(page_templates)), out_(out) {}

// A line is a verb, a number where the verb takes one, and the rest as text: "type 2103 abc" gives
// type, 2103 and "abc". An error names the line and stops the reading; the steps before it stay in
// the list.
bool SheetScript::Load(const std::string& text, std::string* error) {
  std::istringstream in(text);
  std::string line;
  int n = 0;
  while (std::getline(in, line)) {
    ++n;
    // Left in, the carriage return of a CRLF script would end up in the step's text, and an exact
    // comparison such as expect's would not match.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const auto hash = line.find('#');
    // A # starts a remark anywhere in the line, so a step's text cannot contain one.
    if (hash != std::string::npos) line.erase(hash);
    std::istringstream words(line);
    Step step;
    // Blank lines and remarks make no step but were counted, so the number in an error is that of
    // the script's line.
    if (!(words >> step.verb)) continue;
    // A new verb goes into this list if it takes a number, or into the one below if not, and gets
    // its branch in Run.
    const bool numbered = step.verb == "page" || step.verb == "click" || step.verb == "check" ||
                          step.verb == "choose" || step.verb == "type" || step.verb == "wait" ||
                          step.verb == "dump" || step.verb == "help" || step.verb == "expect" ||
                          step.verb == "focus" || step.verb == "items" || step.verb == "key" ||
                          step.verb == "advance" || step.verb == "dumpitem" || step.verb == "call" ||
                          step.verb == "pick" || step.verb == "rows" || step.verb == "hover" ||
                          step.verb == "pointer" || step.verb == "drop";
    if (numbered && !(words >> step.number)) {
      *error = "line " + std::to_string(n) + ": a number expected";
      return false;
    }
    if (!numbered && step.verb != "report" && step.verb != "ok" && step.verb != "cancel" && step.verb != "popup" && step.verb != "layout" && step.verb != "hint" &&
        step.verb != "dumphint") {
      *error = "line " + std::to_string(n) + ": unknown step " + step.verb;
      return false;
    }
    std::getline(words >> std::ws, step.text);
    steps_.push_back(step);
  }
  return true;
}

void SheetScript::Start() {
  g_script = this;
  // The timer belongs to the thread, not to a window, so a modal dialog's own message loop
  // delivers its ticks as well. The id that comes back is needed to end it.
  timer_ = ui::SetTimer(nullptr, 0, kTickMs, &SheetScript::Tick);
}

void SheetScript::Stop() {
  if (timer_) ui::KillTimer(nullptr, timer_);
  timer_ = 0;
  // A tick that still arrives after this finds no script and does nothing.
  g_script = nullptr;
}

void SheetScript::Tick(ui::HWND, ui::UINT, ui::UINT_PTR, ui::DWORD) {
  SheetScript* self = g_script;
  if (!self || self->Finished()) return;
  // Cancelling is repeated on each tick, since one call closes only the top window: first the
  // dialogs, one after the other, then the sheet.
  if (!self->failure_.empty()) {
    self->CancelAll();
    return;
  }
  // Nothing runs before a window of the sheet is up.
  if (!ActiveTop()) return;
  // A step whose modal dialog runs its own loop has done its part: the
  // steps after it work that dialog.
  if (self->running_ != kNone && self->next_ == self->running_) {
    // Say step 3 clicks a button that opens a modal dialog. Run does not return, the dialog's loop
    // calls Tick again, and next_ and running_ are both 3; so next_ becomes 4 and step 4 works the
    // dialog.
    ++self->next_;
    self->waited_ticks_ = 0;
    if (self->Finished()) return;
  }
  const std::size_t step = self->next_;
  // The outer step is put back after Run, so that each nested call leaves running_ as it found it
  // and the comparison above keeps telling which step is still under way.
  const std::size_t outer = self->running_;
  self->running_ = step;
  const bool done = self->Run(self->steps_[step]);
  self->running_ = outer;
  // A nested tick has already moved on past this step. Counting it again would skip a step.
  if (self->next_ != step) return;
  // A step that is not done runs again from its start on the next tick, so Run may answer false
  // only where repeating does no harm. The number in the message below counts steps from 1, not
  // lines of the script.
  if (done) {
    ++self->next_;
    self->waited_ticks_ = 0;
  } else if (++self->waited_ticks_ > kWaitTicks) {
    // Ten seconds without the window the step needs.
    self->failure_ = "step " + std::to_string(self->next_ + 1) + " (" + self->steps_[self->next_].verb +
                     ") found no window";
  }
  // A failed script cancels what is up, so that the sheet ends.
  if (!self->failure_.empty()) self->CancelAll();
}

void SheetScript::CancelAll() {
  if (ui::HWND top = ActiveTop()) {
    if (IsSheet(top))
      ui::PostMessageW(top, ui::PSM_PRESSBUTTON, ui::PSBTN_CANCEL, 0);
    else
      ui::EndDialog(top, ui::IDCANCEL);
  }
}

// True means finished, also when failure_ was set; false means try again. The verbs that work on a
// whole window come first, those that need a control after the lookup further down.
bool SheetScript::Run(const Step& step) {
  ui::HWND top = ActiveTop();
  ui::HWND target = Target();
  // The sheet itself does not satisfy a wait, only a dialog over it: "wait 5010" passes once a
  // dialog with control 5014 is up.
  if (step.verb == "wait") return !IsSheet(top) && TemplateOf(top) == step.number;
  if (step.verb == "page") {
    if (!IsSheet(top)) return false;
    // The index in pages_ is used as the sheet's page index, so the list given to the constructor
    // must be in the order of the sheet's pages.
    for (std::size_t i = 0; i < pages_.size(); ++i)
      if (pages_[i] == step.number) {
        ui::SendMessageW(top, ui::PSM_SETCURSEL, static_cast<ui::WPARAM>(i), 0);
        // The step is done only when the page really shows; until then the selection is sent again
        // on each tick.
        return TemplateOf(Target()) == step.number;
      }
    // Waiting cannot bring a page that is not in the list, so this fails at once.
    failure_ = "no page " + std::to_string(step.number);
    return true;
  }
  if (step.verb == "ok" || step.verb == "cancel") {
    const bool ok = step.verb == "ok";
    if (IsSheet(top)) {
      // Posted, so the sheet handles the button after Run has returned.
      ui::PostMessageW(top, ui::PSM_PRESSBUTTON, ok ? ui::PSBTN_OK : ui::PSBTN_CANCEL, 0);
    } else if (ui::HWND button = ui::GetDlgItem(top, ok ? ui::IDOK : ui::IDCANCEL)) {
      ui::SendMessageW(button, ui::BM_CLICK, 0, 0);
    } else if (!ok) {
      // A dialog without a button of that id: what Esc sends.
      ui::PostMessageW(top, ui::WM_COMMAND, ui::IDCANCEL, 0);
    } else {
      return false;
    }
    return true;
  }
  if (step.verb == "report") {
    std::fprintf(out_, "window %d\n", TemplateOf(target));
    for (ui::HWND c = ui::GetWindow(target, ui::GW_CHILD); c; c = ui::GetWindow(c, ui::GW_HWNDNEXT)) {
      const int id = ui::GetDlgCtrlID(c);
      const auto checked = ui::SendMessageW(c, ui::BM_GETCHECK, 0, 0);
      std::string text = Text(c);
      const auto sel = ui::SendMessageW(c, ui::CB_GETCURSEL, 0, 0);
      // Every child gets the combo box messages, whatever its class. One that does not know them
      // answers 0, which would pass for the first item, so the count must be above 0 as well.
      if (sel >= 0 && ui::SendMessageW(c, ui::CB_GETCOUNT, 0, 0) > 0) {
        char16_t item[260] = {};
        ui::SendMessageW(c, ui::CB_GETLBTEXT, static_cast<ui::WPARAM>(sel), reinterpret_cast<ui::LPARAM>(item));
        text = zel::ToUtf8(item);
      }
      std::fprintf(out_, "control %d enabled %d visible %d checked %d text \"%s\"\n", id,
                   ui::IsWindowEnabled(c) ? 1 : 0, ui::IsWindowVisible(c) ? 1 : 0, static_cast<int>(checked),
                   text.c_str());
    }
    std::fflush(out_);
    return true;
  }
  if (step.verb == "dump") {
    // The number names the page or dialog to wait for, but the picture is of the whole top window:
    // with page 900 showing, "dump 900" gives the sheet with its frame.
    ui::HWND window = TemplateOf(target) == step.number ? top : nullptr;
    if (!window) return false;
    // Painting still due is done first, for the window and for the page in it, or the picture
    // would show an older state.
    ui::UpdateWindow(window);
    if (target && target != window) ui::UpdateWindow(target);
    std::fprintf(out_, "dump %d %d\n", step.number, ui::DumpWindowPng(window, step.text) == 0 ? 1 : 0);
    return true;
  }
  if (step.verb == "layout") {
    ui::RECT client{}, window{};
    ui::GetClientRect(target, &client);
    ui::GetWindowRect(target, &window);
    ui::POINT origin{0, 0};
    ui::ClientToScreen(target, &origin);
    // The origin is the client area's offset from the window's corner: a client corner at 108, 131
    // on the screen in a window at 100, 100 gives 8 31.
    std::fprintf(out_, "layout %d %d origin %d %d at %d %d\n", client.right, client.bottom, origin.x - window.left,
                 origin.y - window.top, window.left, window.top);
    for (ui::HWND c = ui::GetWindow(target, ui::GW_CHILD); c; c = ui::GetWindow(c, ui::GW_HWNDNEXT)) {
      if (!ui::IsWindowVisible(c)) continue;
      ui::RECT r{};
      ui::GetWindowRect(c, &r);
      // Places are given in the target's client coordinates, so they do not change when the window
      // is moved; sizes come from the screen rectangle.
      ui::POINT corner{r.left, r.top};
      ui::ScreenToClient(target, &corner);
      std::fprintf(out_, "place %d %d %d %d %d\n", ui::GetDlgCtrlID(c), corner.x, corner.y, r.right - r.left,
                   r.bottom - r.top);
    }
    std::fflush(out_);
    return true;
  }
  if (step.verb == "popup") {
    // Searched by class, because ActiveTop answers with the owner instead of the pop-up. No pop-up
    // is a result to report here, not a reason to wait.
    ui::HWND popup = ui::FindWindowW(u"HH Popup", nullptr);
    const bool tool = popup && (ui::GetWindowLongPtrW(popup, ui::GWL_EXSTYLE) & ui::WS_EX_TOOLWINDOW) != 0;
    ui::RECT r{};
    if (popup) ui::GetWindowRect(popup, &r);
    if (popup)
      std::fprintf(out_, "popup \"%s\" topic \"%s\" tool %d size %d %d\n", Text(popup).c_str(),
                   zel::ToUtf8(ui::HelpPopupTopicTitle(popup)).c_str(), tool ? 1 : 0, r.right - r.left,
                   r.bottom - r.top);
    else
      std::fprintf(out_, "popup none\n");
    std::fflush(out_);
    return true;
  }
  if (step.verb == "hint" || step.verb == "dumphint") {
    // The hover hint: a visible dialog without controls owned by the window
    // that is up; its window text is the hint. dumphint waits for it.
    ui::HWND found = HintPopup(top);
    if (step.verb == "dumphint") {
      if (!found) return false;
      std::fprintf(out_, "dumphint %d\n", ui::DumpWindowPng(found, step.text) == 0 ? 1 : 0);
      std::fflush(out_);
      return true;
    }
    ui::RECT r{};
    if (found) ui::GetWindowRect(found, &r);
    if (found)
      std::fprintf(out_, "hint \"%s\" at %d %d size %d %d\n", Text(found).c_str(), r.left, r.top, r.right - r.left,
                   r.bottom - r.top);
    else
      std::fprintf(out_, "hint none\n");
    std::fflush(out_);
    return true;
  }
  if (step.verb == "pointer") {
    // The pointer to a point of the screen ("pointer x y").
    ui::FeedMouseMove(ui::POINT{step.number, std::stoi(step.text)});
    return true;
  }
  if (step.verb == "call") {
    // Without a hook the step passes and does nothing.
    if (hook_) hook_(step.number);
    return true;
  }
  if (step.verb == "advance") {
    // Only a manual clock can be moved on. With another one the step fails at once, as waiting
    // would not change it.
    auto clock = std::dynamic_pointer_cast<ui::ManualClock>(ui::GetUiClock());
    if (!clock) {
      failure_ = "advance needs the manual clock";
      return true;
    }
    clock->Advance(static_cast<std::uint64_t>(step.number));
    return true;
  }
  // The page is searched before the sheet, so an id present in both means the page's control,
  // while the sheet's own buttons can still be reached. For all verbs below, a missing control
  // makes the step wait.
  ui::HWND control = ui::GetDlgItem(target, step.number);
  if (!control) control = ui::GetDlgItem(top, step.number);
  if (!control) return false;
  if (step.verb == "drop") {
    // Opens ("drop id") or closes ("drop id 0") a combo box's list.
    ui::SendMessageW(control, ui::CB_SHOWDROPDOWN, step.text == "0" ? 0 : 1, 0);
    return true;
  }
  if (step.verb == "hover") {
    // The pointer onto the control's centre, or its offset from there
    // ("hover id dx dy").
    ui::RECT r{};
    ui::GetWindowRect(control, &r);
    int dx = 0, dy = 0;
    std::istringstream offset(step.text);
    offset >> dx >> dy;
    // A control from 100 to 180 and 40 to 60 has its centre at 140, 50; "5 -3" then moves the
    // pointer to 145, 47. Without an offset both stay 0.
    ui::FeedMouseMove(ui::POINT{(r.left + r.right) / 2 + dx, (r.top + r.bottom) / 2 + dy});
    return true;
  }
  if (step.verb == "dumpitem") {
    // The control's rectangle of its window as it shows.
    ui::HWND owner = ui::GetParent(control);
    ui::UpdateWindow(owner);
    ui::Surface whole;
    ui::RECT w{}, c{};
    ui::GetWindowRect(owner, &w);
    ui::GetWindowRect(control, &c);
    // Stays 0 when composing, creating or writing the picture fails. The script goes on, and the
    // failure shows only in the output line.
    int ok = 0;
    if (ui::ComposeWindow(owner, &whole)) {
      ui::Surface part;
      const int width = c.right - c.left, height = c.bottom - c.top;
      if (part.Create(width, height)) {
        for (int y = 0; y < height; ++y)
          for (int x = 0; x < width; ++x) {
            // The composed picture starts at the parent window's corner: with the window at 100
            // and the control at 140, the first column is taken from 40.
            const int sx = c.left - w.left + x, sy = c.top - w.top + y;
            // A control can reach beyond its parent's picture; those pixels are not read.
            if (whole.Inside(sx, sy)) part.Set(x, y, whole.At(sx, sy));
          }
        ok = ui::DumpPng(part, step.text) == 0 ? 1 : 0;
      }
    }
    std::fprintf(out_, "dumpitem %d %d\n", step.number, ok);
    std::fflush(out_);
    return true;
  }
  // A text that differs is compared again on each tick, so the step also waits for a text still to
  // come. If it never comes, the script ends as for a missing window.
  if (step.verb == "expect") return Text(control) == step.text;
  // List boxes are handled ahead of the general items and choose branches, which send combo box
  // messages to whatever control they get.
  if (step.verb == "items" && IsClass(control, u"ListBox")) {
    // An error answer is negative; it is printed as 0 items and the loop does not run. A selected
    // item gets a star: items 2103 2 "A" *"B".
    const auto n = ui::SendMessageW(control, ui::LB_GETCOUNT, 0, 0);
    std::string line = "items " + std::to_string(step.number) + " " + std::to_string(n < 0 ? 0 : n);
    for (ui::LRESULT i = 0; i < n; ++i) {
      char16_t item[260] = {};
      ui::SendMessageW(control, ui::LB_GETTEXT, static_cast<ui::WPARAM>(i), reinterpret_cast<ui::LPARAM>(item));
      const bool selected = ui::SendMessageW(control, ui::LB_GETSEL, static_cast<ui::WPARAM>(i), 0) > 0;
      line += std::string(" ") + (selected ? "*" : "") + "\"" + zel::ToUtf8(item) + "\"";
    }
    std::fprintf(out_, "%s\n", line.c_str());
    std::fflush(out_);
    return true;
  }
  if (step.verb == "rows") {
    // A report list view: one line per row, its cells joined by "|".
    const auto n = ui::SendMessageW(control, ui::LVM_GETITEMCOUNT, 0, 0);
    std::fprintf(out_, "rows %d %d\n", step.number, static_cast<int>(n));
    for (ui::LRESULT i = 0; i < n; ++i) {
      std::string line;
      // The first three columns are read, however many the list has. The buffer is cleared for
      // each cell, so one that is not filled comes out empty.
      for (int c = 0; c < 3; ++c) {
        char16_t cell[260] = {};
        ui::LVITEMW item;
        item.iSubItem = c;
        item.pszText = cell;
        item.cchTextMax = 260;
        ui::SendMessageW(control, ui::LVM_GETITEMTEXTW, static_cast<ui::WPARAM>(i), reinterpret_cast<ui::LPARAM>(&item));
        line += (c ? "|" : "") + zel::ToUtf8(cell);
      }
      std::fprintf(out_, "row %s\n", line.c_str());
    }
    std::fflush(out_);
    return true;
  }
  if ((step.verb == "choose" || step.verb == "pick") && IsClass(control, u"ListBox")) {
    // choose selects only the item, pick adds it to the selection.
    const std::u16string item = zel::ToUtf16(step.text);
    // The -1 starts the search before the first item, so the whole list is searched.
    const auto at = ui::SendMessageW(control, ui::LB_FINDSTRINGEXACT, static_cast<ui::WPARAM>(-1),
                                     reinterpret_cast<ui::LPARAM>(item.c_str()));
    if (at < 0) {
      failure_ = "no item \"" + step.text + "\" in " + std::to_string(step.number);
      return true;
    }
    // An index of -1 means all items, so this clears the selection before the one item is set.
    if (step.verb == "choose") ui::SendMessageW(control, ui::LB_SETSEL, 0, -1);
    ui::SendMessageW(control, ui::LB_SETSEL, 1, at);
    // A selection made by message sends no notification. The parent is told by hand, or the page
    // would not act on the change.
    ui::SendMessageW(ui::GetParent(control), ui::WM_COMMAND,
                     ui::MAKEWPARAM(static_cast<ui::WORD>(step.number), ui::LBN_SELCHANGE),
                     reinterpret_cast<ui::LPARAM>(control));
    return true;
  }
  if (step.verb == "items") {
    const auto n = ui::SendMessageW(control, ui::CB_GETCOUNT, 0, 0);
    std::string line = "items " + std::to_string(step.number) + " " + std::to_string(n < 0 ? 0 : n);
    for (ui::LRESULT i = 0; i < n; ++i) {
      char16_t item[260] = {};
      ui::SendMessageW(control, ui::CB_GETLBTEXT, static_cast<ui::WPARAM>(i), reinterpret_cast<ui::LPARAM>(item));
      line += " \"" + zel::ToUtf8(item) + "\"";
    }
    std::fprintf(out_, "%s\n", line.c_str());
    std::fflush(out_);
    return true;
  }
  if (step.verb == "key") {
    // The number is the control and the text the virtual key code in decimal: "key 2103 13"
    // presses Enter there.
    const auto vk = static_cast<ui::WPARAM>(std::stoi(step.text));
    ui::SetFocus(control);
    // Sent straight to the control, the key does not pass the message loop, so neither dialog
    // navigation nor a WM_CHAR comes of it.
    ui::SendMessageW(control, ui::WM_KEYDOWN, vk, 0);
    ui::SendMessageW(control, ui::WM_KEYUP, vk, 0);
    return true;
  }
  if (step.verb == "focus") {
    ui::SetFocus(control);
    // From 0 to -1 selects the whole text.
    ui::SendMessageW(control, ui::EM_SETSEL, 0, static_cast<ui::LPARAM>(-1));
    return true;
  }
  if (step.verb == "help") {
    ui::HELPINFO info;
    info.iContextType = ui::HELPINFO_WINDOW;
    info.iCtrlId = step.number;
    info.hItemHandle = control;
    // The parent gets the message as if F1 had been pressed with the focus on the control.
    ui::SendMessageW(ui::GetParent(control), ui::WM_HELP, 0, reinterpret_cast<ui::LPARAM>(&info));
    return true;
  }
  if (step.verb == "click") {
    // If the click opens a modal dialog, this call returns only after that dialog has closed; the
    // steps in between run from nested ticks.
    ui::SendMessageW(control, ui::BM_CLICK, 0, 0);
  } else if (step.verb == "check") {
    // Without text the wanted state is 1. A control already in that state is not clicked, so the
    // step can be repeated without switching it back.
    const int want = step.text.empty() ? 1 : std::stoi(step.text);
    if (static_cast<int>(ui::SendMessageW(control, ui::BM_GETCHECK, 0, 0)) != want)
      ui::SendMessageW(control, ui::BM_CLICK, 0, 0);
  } else if (step.verb == "choose") {
    const std::u16string item = zel::ToUtf16(step.text);
    const auto at = ui::SendMessageW(control, ui::CB_FINDSTRINGEXACT, static_cast<ui::WPARAM>(-1),
                                     reinterpret_cast<ui::LPARAM>(item.c_str()));
    if (at < 0) {
      failure_ = "no item \"" + step.text + "\" in " + std::to_string(step.number);
      return true;
    }
    // As with the list box, setting the selection sends no CBN_SELCHANGE, so the parent gets it by
    // hand below.
    ui::SendMessageW(control, ui::CB_SETCURSEL, static_cast<ui::WPARAM>(at), 0);
    ui::SendMessageW(ui::GetParent(control), ui::WM_COMMAND, ui::MAKEWPARAM(static_cast<ui::WORD>(step.number),
                                                                            ui::CBN_SELCHANGE),
                     reinterpret_cast<ui::LPARAM>(control));
  } else if (step.verb == "type") {
    ui::SetFocus(control);
    // With everything selected, the first character typed replaces the old text and the others
    // follow it. An empty text types nothing and leaves the old one in place.
    ui::SendMessageW(control, ui::EM_SETSEL, 0, static_cast<ui::LPARAM>(-1));
    for (char16_t c : zel::ToUtf16(step.text)) ui::SendMessageW(control, ui::WM_CHAR, c, 0);
  }
  return true;
}

}  // namespace zel::spoolharness
