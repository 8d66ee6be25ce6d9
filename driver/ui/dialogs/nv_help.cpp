/*
 * Shows HTML Help topics, either for a whole page in a main window or for one control in a pop-up
 * at the cursor. CNVHelp keeps the help file's name and maps templates and controls to topic
 * numbers; CHHelp turns a number into a path, defines the window type and calls the viewer. Every
 * viewer call passes through Serialised, which guards it with a mutex named alike in all
 * processes. If a window type cannot be built yet, DefineWindowType sets type_lost_, and the next
 * DisplayWithType opens a dummy window and tries again.
 */
#include "driver/ui/dialogs/nv_help.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/named_objects.h"
#include <unistd.h>
#include "platform/private_profile.h"
#include "platform/registry_api.h"
#include "platform/text.h"
#include "platform/ui/dialogs/shell_open.h"
#include "platform/ui/gdi/device_context.h"
#include "platform/ui/window/input.h"
#include "platform/ui/window/menu.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/painting.h"
#include "platform/ui/window/window.h"

namespace ui = zel::ui;

namespace {

constexpr char16_t kHtmlHelpKey[] = u"CLSID\\{ADB880A6-D8FF-11CF-9377-00AA003B7A11}";
// Every process serialises its help calls on the one name.
constexpr char kMutexName[] = "norvo.chhelp.1.mutex";
// Marks controls that deliberately have no topic. ShowContextHelp ends without help on it, and
// ShowHelp refuses it.
constexpr std::uint32_t kNone = 0xFFFFFFFFu;

// The topic for a dialog as a whole, found by its template id: the n-up dialog, template 5850,
// opens 0x4100.
struct PageTopic {
  int template_id;
  std::uint32_t topic;
};
constexpr PageTopic kPageTopics[] = {
    {900, 0x2000},  {901, 0x4000},  {902, 0x7000},  {909, 0x5000},  {2960, 0x6000}, {5700, 0x2500},
    {6500, 0x2900}, {5010, 0x2200}, {5060, 0x2300}, {5400, 0x2400}, {5500, 0x2700}, {5540, 0x2800},
    {5810, 0x2600}, {5850, 0x4100}, {5960, 0x4200}, {6050, 0x4300}, {6150, 0x5200}, {6230, 0x5100},
    {6400, 0x4500},
};

// Runs of control ids sharing a topic, in the tables' stored order.
struct TopicRun {
  // Both ends belong to the run, so a single control has first equal to last.
  std::uint32_t first, last, topic;
};
const std::vector<TopicRun> kMainTopics = {
    {2100, 2100, kNone},   {2101, 2103, 0x2010}, {2104, 2106, 0x2015}, {2107, 2109, 0x2020},
    {2110, 2114, 0x2025},  {2115, 2116, kNone},  {2117, 2118, 0x2005}, {2119, 2119, 0x2008},
    {2120, 2120, kNone},   {2121, 2122, 0x2085}, {2123, 2124, 0x2090}, {2125, 2125, 0x2095},
    {2127, 2128, 0x2095},  {2126, 2126, 0x20B5}, {2129, 2129, 0x20C0}, {2163, 2163, 0x20F5},
    {2130, 2146, 0x20C5},  {2152, 2153, 0x20C5}, {2147, 2147, kNone},  {2148, 2148, 0x20D0},
    {2149, 2149, 0x20D5},  {2150, 2150, 0x20E0}, {2151, 2151, kNone},  {2154, 2154, 0x20F0},
    {2155, 2155, 0x20C7},  {2846, 2846, 0x5060}, {5013, 5013, 0x2205}, {5063, 5063, 0x2315},
    {5064, 5064, 0x2320},  {5065, 5065, 0x2325}, {7010, 7010, 0x7510}, {7019, 7019, 0x7500},
    {7001, 7008, 0x7520},
};
const std::vector<TopicRun> kLayoutTopics = {
    {2548, 2549, 0x4075}, {2550, 2550, 0x4080}, {2500, 2500, kNone},  {2501, 2505, 0x4005},
    {2506, 2506, kNone},  {2507, 2512, 0x4010}, {2513, 2513, kNone},  {2514, 2515, 0x4020},
    {2516, 2517, 0x4025}, {2518, 2524, 0x4030}, {2525, 2527, 0x4035}, {2530, 2530, kNone},
    {2528, 2529, 0x4035}, {2531, 2531, 0x4040}, {2533, 2533, 0x4040}, {2532, 2532, 0x4045},
    {2544, 2546, 0x4045}, {2534, 2534, 0x4040}, {2535, 2535, kNone},  {2536, 2539, 0x4060},
    {2540, 2540, kNone},  {2541, 2541, 0x4065}, {2542, 2542, 0x4070}, {2543, 2543, kNone},
    {7131, 7132, 0x4071}, {7139, 7139, 0x4071}, {7133, 7138, 0x4071}, {7140, 7141, 0x4071},
    {2552, 2552, 0x4085},
};
const std::vector<TopicRun> kUtilityTopics = {
    {2800, 2803, 0x5005}, {2804, 2807, 0x5010}, {2808, 2811, 0x5015}, {2812, 2815, 0x5020},
    {2816, 2819, 0x5025}, {2848, 2848, 0x5065}, {2847, 2847, 0x5065}, {2849, 2850, 0x5065},
    {2820, 2823, 0x5030}, {2824, 2827, 0x5035}, {2828, 2831, 0x5045}, {2832, 2835, 0x5040},
    {2836, 2838, kNone},  {2839, 2839, 0x5050}, {2840, 2840, kNone},  {2842, 2842, 0x5055},
    {2841, 2841, 0x5055}, {2843, 2844, 0x5055}, {2845, 2846, 0x5060}, {7062, 7063, 0x7001},
};
const std::vector<TopicRun> kCurrentSettingsTopics = {
    {2961, 2961, 0x6005}, {2962, 2962, 0x6010}, {2963, 2963, 0x6015},
};

// Flattens the runs into the id and topic pairs that ShowContextHelp walks. The run 2101 to 2103
// with topic 0x2010 becomes three pairs, one for each id, all with 0x2010.
std::vector<std::uint32_t> Expand(const std::vector<TopicRun>& runs) {
  std::vector<std::uint32_t> pairs;
  for (const TopicRun& r : runs)
    for (std::uint32_t id = r.first; id <= r.last; ++id) {
      pairs.push_back(id);
      pairs.push_back(r.topic);
    }
  // The closing pair of zeros ends the search, which is given no length. No control with id 0 can
  // therefore have an entry.
  pairs.push_back(0);
  pairs.push_back(0);
  return pairs;
}

std::string HexUpper(unsigned v) {
  char text[16];
  std::snprintf(text, sizeof text, "%X", v);
  return text;
}

// Builds the path of a topic page, with the window type after a ">" when there is one. File x.chm,
// topic 0x4100 and type NVHelpType1 give "x.chm::/html/0X4100.htm>NVHelpType1". Only the low 16
// bits of the topic count, padded to four digits.
std::u16string TopicPath(const char16_t* help_file, std::uint32_t topic, const char16_t* type) {
  char number[16];
  std::snprintf(number, sizeof number, "0X%04X", static_cast<unsigned>(topic & 0xFFFF));
  std::u16string path = std::u16string(help_file) + u"::/html/" + zel::ToUtf16(number) + u".htm";
  if (type) path += std::u16string(u">") + type;
  return path;
}

std::atomic<int> g_instances{0};
constexpr std::int64_t kMutexWaitMs = 10000;
constexpr ui::UINT kHelpContextMenu = 10;

// The viewer answers a query for an undefined window type with -1 in place of a handle, so the
// handle's sign has to be tested.
bool IsNegative(ui::HWND h) { return reinterpret_cast<std::intptr_t>(h) < 0; }

}  // namespace

namespace {

// These plain functions let a holder of the callback block reach the object through function
// pointers alone. A null object gives 0 or does nothing.
int CallShowHelp(CHHelp* help, zel::ui::HWND owner, const char16_t* help_file, std::uint32_t topic,
                 const char16_t* type) {
  return help ? help->ShowHelp(owner, help_file, topic, type) : 0;
}
int CallShowContextHelp(CHHelp* help, zel::ui::HWND owner, zel::ui::HWND item, const char16_t* help_file,
                        std::uint32_t command, const std::uint32_t* table) {
  return help ? help->ShowContextHelp(owner, item, help_file, command, table) : 0;
}
void CallSetMenuLabel(CHHelp* help, const char16_t* text) {
  if (help) help->SetMenuLabel(text);
}
int CallOleReady(CHHelp* help) { return help ? help->OleReady() : 0; }

}  // namespace

static_assert(sizeof(HelpCallbacks) <= 40, "the callback block holds five pointers");

// The block contains this object's address and lies inside the object, so it must not be used
// after the object is gone. Each call fills the same storage again.
void* CHHelp::FillCallbackBlock() {
  const HelpCallbacks callbacks{this, &CallShowHelp, &CallShowContextHelp, &CallSetMenuLabel, &CallOleReady};
  std::memcpy(callback_block_, &callbacks, sizeof callbacks);
  return callback_block_;
}

CHHelp::CHHelp() {
  instance_ = g_instances++;
  // Ownership passes to an untyped pointer, which is why the destructor casts it back before
  // deleting.
  mutex_ = zel::NamedMutex::Create(kMutexName).release();
  zel::reg::HKey key = 0;
  // The registered class key stands for an installed viewer. Without it html_help_ is not set
  // here, and the methods that show or close help return early.
  if (zel::reg::RegOpenKeyEx(zel::reg::kClassesRoot, kHtmlHelpKey, 0, zel::reg::kKeyRead, &key) == 0) {
    html_help_ = 1;
    zel::reg::RegCloseKey(key);
  }
  process_id_ = static_cast<int>(::getpid());
  ole_ready_ = 1;
  if (html_help_) zel::U16Copy(menu_label_, 260, u"&Help");
}

CHHelp::~CHHelp() {
  // The viewer is closed while the mutex still exists, because CloseViewer goes through
  // Serialised.
  if (ole_ready_ && html_help_) CloseViewer();
  delete static_cast<zel::NamedMutex*>(mutex_);
}

void CHHelp::SetMenuLabel(const char16_t* label) {
  if (label) zel::U16Copy(menu_label_, 260, label);
}

// Every call into the help viewer holds the help mutex, waited for at most
// ten seconds (then the call goes ahead).
ui::HWND CHHelp::Serialised(ui::HWND window, const char16_t* path, ui::UINT command, std::uintptr_t data) {
  auto* mutex = static_cast<zel::NamedMutex*>(mutex_);
  // Any result but a timeout counts as holding the mutex. After a timeout, or without a mutex, the
  // call is made anyway and Unlock is skipped, since this thread does not own the lock.
  const bool held = mutex && mutex->Lock(kMutexWaitMs) != zel::WaitResult::Timeout;
  ui::HWND r = ui::HtmlHelpW(window, path, command, data);
  if (held) mutex->Unlock();
  return r;
}

ui::HWND CHHelp::DisplayTopic(ui::HWND window, const char16_t* help_file, std::uint32_t topic, const char16_t* type,
                              int kind) {
  if (!html_help_) return nullptr;
  const std::u16string path = TopicPath(help_file, topic, type && *type ? type : nullptr);
  ui::HWND shown = Serialised(window, path.c_str(), ui::HH_DISPLAY_TOPIC, 0);
  // The kind decides which handle is remembered: 1 the main window, 2 the pop-up, 3 the dummy. The
  // callback is told of the first two only, as the dummy merely helps to define a type.
  if (kind == 1) main_window_ = shown;
  if (kind == 2) popup_window_ = shown;
  if (kind == 3) dummy_window_ = shown;
  if ((kind == 1 || kind == 2) && callback_ && user_data_) callback_(user_data_);
  return shown;
}

ui::HWND CHHelp::DisplayWithType(ui::HWND window, const char16_t* help_file, std::uint32_t topic,
                                 const char16_t* type, int kind) {
  // The flag is cleared first because DefineWindowType may set it again. Showing the topic in the
  // dummy window gives the query for the file's "main" type another chance; after that the wanted
  // type is defined and shown as usual.
  if (type_lost_) {
    type_lost_ = 0;
    DisplayTopic(window, help_file, topic, u"NVDUMMY", 3);
    DefineWindowType(window, help_file, type);
  }
  return DisplayTopic(window, help_file, topic, type, kind);
}

namespace {

// The "NVHelpType2" pop-up's place: a quarter of the screen each way with
// its corner at the cursor, to the left of (above) it where it would pass
// the screen's right (bottom) edge.
ui::RECT PopupPlace(const ui::POINT& at, int screen_w, int screen_h) {
  // On a 1920 by 1080 screen the pop-up is 480 by 270. With the cursor at 1800, 100 it would pass
  // the right edge, so its left side moves to 1320 while the top stays at 100.
  const int w = screen_w / 4, h = screen_h / 4;
  const int left = at.x + w > screen_w ? at.x - w : at.x;
  const int top = at.y + h > screen_h ? at.y - h : at.y;
  return ui::RECT{left, top, left + w, top + h};
}

void ScreenSize(ui::HWND window, int* w, int* h) {
  // HORZRES and VERTRES describe the whole screen even for one window's device context. Without a
  // context both sizes are 0.
  ui::HDC dc = ui::GetDC(window);
  *w = dc ? ui::GetDeviceCaps(dc, ui::HORZRES) : 0;
  *h = dc ? ui::GetDeviceCaps(dc, ui::VERTRES) : 0;
  if (dc) ui::ReleaseDC(window, dc);
}

}  // namespace

void CHHelp::DefineWindowType(ui::HWND window, const char16_t* help_file, const char16_t* type) {
  const std::u16string main_query = std::u16string(help_file) + u">main";
  const ui::HH_WINTYPE* read = nullptr;
  std::u16string name = type;
  // The file's own "main" type serves as the pattern for the new one. A negative answer and a
  // missing record both count as failure.
  if (IsNegative(Serialised(window, main_query.c_str(), ui::HH_GET_WIN_TYPE, reinterpret_cast<std::uintptr_t>(&read))) ||
      !read) {
    // With a dummy window already open, a further failure changes nothing, which keeps the retry
    // in DisplayWithType from repeating itself.
    if (dummy_window_) return;
    type_lost_ = 1;
    name = u"NVDUMMY";
    read = nullptr;
  }
  ui::HH_WINTYPE t;
  t.cbStruct = sizeof t;
  t.fUniCodeStrings = 1;
  // The structure only borrows this string, so name has to live until the HH_SET_WIN_TYPE call
  // below has returned.
  t.pszType = name.c_str();
  t.hwndCaller = window;
  // The texts are pointers into the viewer's own record and are not copied here. A dummy type goes
  // without them.
  if (read && name != u"NVDUMMY") {
    t.pszCaption = read->pszCaption;
    t.pszToc = read->pszToc;
    t.pszIndex = read->pszIndex;
    t.pszFile = read->pszFile;
    t.pszHome = read->pszHome;
    t.nShowState = 9;
  }
  ui::POINT at{};
  ui::GetCursorPos(&at);
  int screen_w = 0, screen_h = 0;
  ScreenSize(window, &screen_w, &screen_h);
  if (name == u"NVHelpType2") {
    t.rcWindowPos = PopupPlace(at, screen_w, screen_h);
    t.fsValidMembers = 0xD58;
    t.dwExStyles = ui::WS_EX_TOOLWINDOW;
  } else {
    // A third of the screen wide and half of it high, near the right edge: 1920 by 1080 gives
    // 1279, 10 to 1919, 550.
    const int w = screen_w / 3, h = screen_h / 2;
    t.rcWindowPos = ui::RECT{screen_w - w - 1, 10, screen_w - 1, h + 10};
    t.fsValidMembers = 0xF52;
    t.fsWinProperties = 0x3520;
    if (read) {
      t.fsToolBarFlags = read->fsToolBarFlags;
      t.fNotExpanded = read->fNotExpanded;
      t.curNavType = read->curNavType;
    }
  }
  // Entries 5 to 10 become 255 and each other entry holds its own index, giving 0 to 4, six times
  // 255, then 11 to 19.
  for (int i = 0; i < 20; ++i) t.tabOrder[i] = static_cast<std::uint8_t>(i >= 5 && i <= 10 ? 255 : i);
  Serialised(window, nullptr, ui::HH_SET_WIN_TYPE, reinterpret_cast<std::uintptr_t>(&t));
}

int CHHelp::ShowHelp(ui::HWND owner, const char16_t* help_file, std::uint32_t topic, const char16_t* type) {
  // Topic 0 is what GetPageTopic answers for an unknown template, so such a page simply opens no
  // help.
  if (!html_help_ || !help_file || !*help_file || topic == 0 || topic == kNone) return 0;
  if (!owner) owner = ui::GetDesktopWindow();
  const char16_t* chosen = type;
  // Only the default type is defined here; a type named by the caller is passed on as it is.
  if (!chosen || !*chosen) {
    chosen = u"NVHelpType1";
    DefineWindowType(owner, help_file, chosen);
  }
  return DisplayWithType(owner, help_file, topic, chosen, 1) ? 1 : 0;
}

int CHHelp::ShowContextHelp(ui::HWND owner, ui::HWND item, const char16_t* help_file, std::uint32_t command,
                            const std::uint32_t* table) {
  if (!owner) owner = ui::GetDesktopWindow();
  ui::POINT at{};
  ui::GetCursorPos(&at);
  ui::HWND under = nullptr;
  if (item) {
    ui::POINT client = at;
    ui::ScreenToClient(item, &client);
    // ChildWindowFromPoint also finds disabled controls, which WindowFromPoint passes over, so
    // greyed controls can still have help. It answers with the parent itself when no child is hit,
    // and that answer is dropped.
    under = ui::ChildWindowFromPoint(item, client);
    if (under == item) under = nullptr;
  }
  if (!under) under = ui::WindowFromPoint(at);
  if (!html_help_ || !help_file || !*help_file) return 0;
  // For the context menu command the control under the cursor counts; for any other command it is
  // the item passed in.
  const int id = ui::GetDlgCtrlID(command == kHelpContextMenu ? under : item);
  if (!table || id == 0) return 0;
  // The table must end with an id of 0, or the search would run past it. An id of 0 was turned
  // away above because it would match that end mark.
  const std::uint32_t* p = table;
  while (p[0] != 0 && p[0] != static_cast<std::uint32_t>(id)) p += 2;
  if (p[0] == 0) return 0;
  const std::uint32_t topic = p[1] == kNone ? 0 : p[1];
  if (topic == 0) return 0;
  if (command == kHelpContextMenu) {
    ui::HMENU menu = ui::CreatePopupMenu();
    ui::AppendMenuW(menu, ui::MF_STRING, 1, menu_label_);
    // TPM_RETURNCMD makes the call return the chosen entry's id. Closing the menu without a choice
    // returns 0, and no help is shown.
    const int chosen = ui::TrackPopupMenu(menu, ui::TPM_RETURNCMD, at.x, at.y, 0, owner, nullptr);
    ui::DestroyMenu(menu);
    if (chosen != 1) return 0;
  }
  const std::u16string query = std::u16string(help_file) + u">NVHelpType2";
  // A pop-up that is still open is only moved to the cursor. Both the remembered handle and the
  // viewer's current answer must name a live window; otherwise the type is defined anew at the
  // cursor's place.
  if (popup_window_ && ui::IsWindow(popup_window_) &&
      [&] {
        ui::HWND live = Serialised(owner, query.c_str(), ui::HH_GET_WIN_TYPE, 0);
        return !IsNegative(live) && live && ui::IsWindow(live);
      }()) {
    int screen_w = 0, screen_h = 0;
    ScreenSize(owner, &screen_w, &screen_h);
    const ui::RECT r = PopupPlace(at, screen_w, screen_h);
    ui::MoveWindow(popup_window_, r.left, r.top, r.right - r.left, r.bottom - r.top, 1);
  } else {
    DefineWindowType(owner, help_file, u"NVHelpType2");
  }
  return DisplayWithType(owner, help_file, topic, u"NVHelpType2", 2) ? 1 : 0;
}

// The viewer window of this process answers 0x800A with the handle of the
// window to close (0x800C).
void CHHelp::CloseViewer() {
  if (!html_help_) return;
  // The process id in hexadecimal is part of both names, so the search looks for this process's
  // own viewer: id 4660 ends them in 1234.
  const std::u16string cls =
      u"NORVO.NVECLASS." + zel::ToUtf16(HexUpper(static_cast<unsigned>(process_id_)));
  const std::u16string title = u"NORVO.NVEMENU." + zel::ToUtf16(HexUpper(static_cast<unsigned>(process_id_)));
  if (ui::HWND viewer = ui::FindWindowW(cls.c_str(), title.c_str())) {
    const auto answer = ui::SendMessageW(viewer, 0x800A, 0, 0);
    const std::uintptr_t target = ui::LOWORD(static_cast<std::uintptr_t>(answer));
    if (target != 0) ui::SendMessageW(reinterpret_cast<ui::HWND>(target), 0x800C, 0, 0);
  }
  // The layer's own help pop-ups close with the sheet's page.
  Serialised(nullptr, nullptr, ui::HH_CLOSE_ALL, 0);
  // Forgotten so that the next context help defines its window type again and does not try to move
  // a closed pop-up.
  main_window_ = popup_window_ = nullptr;
}

CNVHelp::CNVHelp(const char16_t* help_file) {
  if (help_file) zel::U16Copy(help_file_, 260, help_file);
}

int CNVHelp::HasHelpFile() const {
  if (!help_file_[0]) return 0;
  // The help file, or the folder of its topics beside it ("x.chm" is the
  // folder "x").
  std::error_code ec;
  // The checks below use the error_code forms, so a path that cannot be examined counts as absent
  // and throws nothing.
  const std::filesystem::path file = zel::PathFromU16(help_file_);
  if (std::filesystem::exists(file, ec)) return 1;
  std::filesystem::path folder = file;
  folder.replace_extension();
  return std::filesystem::is_directory(folder, ec) ? 1 : 0;
}

std::uint32_t CNVHelp::GetPageTopic(int template_id) {
  for (const PageTopic& p : kPageTopics)
    if (p.template_id == template_id) return p.topic;
  return 0;
}

const std::uint32_t* CNVHelp::GetControlTopics(int template_id) {
  // Built at the first call and left unchanged afterwards, so the returned pointers stay valid
  // until the program ends.
  static const std::vector<std::uint32_t> main = Expand(kMainTopics), layout = Expand(kLayoutTopics),
                                          utility = Expand(kUtilityTopics),
                                          current = Expand(kCurrentSettingsTopics);
  switch (template_id) {
    case 900: return main.data();
    case 901: return layout.data();
    case 902:
    // Templates 902 and 909 share one control table although their page topics differ, 0x7000 and
    // 0x5000.
    case 909: return utility.data();
    case 2960: return current.data();
    // ShowContextHelp accepts a null table and shows no help for it.
    default: return nullptr;
  }
}
