/*
 * Fills the wide and the ANSI function table through which callers reach a bound instance, and
 * implements the functions behind the slots. Each of them runs inside Call, which refuses a null
 * context and turns exceptions into result codes, and then works through the instance's settings
 * wrapper or its status wrapper. Data returned by pointer stays owned by the instance's
 * PicTableState and lasts until a later call replaces it or ReleaseTables clears it.
 * FillFunctionTables sets the fixed slots; PrepareTablesFirst and PrepareTablesSecond set or empty
 * those that depend on interface flags and on the status library.
 */
#include "driver/settingsapi/tables/function_tables.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "driver/settings/data.h"
#include "driver/settingsapi/instance/pic_exception.h"
#include "driver/settingsapi/instance/pic_instance.h"
#include "driver/settingsapi/records/pic_records.h"
#include "driver/settingsapi/status/stm_wrapper.h"
#include "driver/settingsapi/wrapper/data_wrapper_for_pic.h"

// Defined here, where CStmWrapper is a complete type, because the state owns one through its stm
// member.
PicTableState::PicTableState() = default;
PicTableState::~PicTableState() = default;

namespace zel::pic {
namespace {

using IntList = CDataWrapperForPic::IntList;

// Bits of InterfaceBits(): 2 makes item 12 reportable in place of item 11, 0x10 opens the
// user-paper slots 7 and 8, and 0x80 keeps the caller's quality.
constexpr std::int32_t kFlagItem12 = 2, kFlagUserSizes = 0x10, kFlagKeepQuality = 0x80;
// Sizes in bytes of the records handed to callers. Callers step through arrays by them, so they
// are part of the interface; the bytes that are not filled stay zero.
constexpr std::size_t kTextRecord = 1040, kProfileEntry = 1040, kUserEntry = 1032, kUserList = 1040;
// Lowest paper id that DeleteUserPaper accepts.
constexpr std::int32_t kFirstUserPaper = 768;

template <typename T>
void Put(void* base, std::size_t at, T v) {
  std::memcpy(static_cast<std::uint8_t*>(base) + at, &v, sizeof v);
}

// The table is raw bytes holding 8-byte pointers, so slot 23 lies at byte 184. A null fn empties
// the slot.
void PutSlot(std::uint8_t* table, std::size_t slot, const void* fn) {
  std::memcpy(table + slot * 8, &fn, sizeof fn);
}

PicInstance* Context(void* context) { return static_cast<PicInstance*>(context); }

// A table function's frame: null context 5; what the body throws as codes.
template <typename F>
std::int32_t Call(void* context, F&& body) {
  if (!context) return 5;
  return Guard([&] { return body(*Context(context)); });
}

// Throws instead of returning a code, so it may be used only below Call or Guard, which turn the
// throw into 8. Several functions call it for this check alone and drop the result.
CDataWrapperForPic& WrapperOf(PicInstance& pic) {
  if (!pic.Wrapper()) throw CPicException(8);
  return *pic.Wrapper();
}

// The settings wrapper's list query as the tables pass it on.
std::int32_t ListCode(std::int32_t r) {
  // Codes 0, 4, 5, 15 and 18 have a meaning for the caller and pass; anything else becomes the
  // general failure 10.
  if (r == 0 || r == 5 || r == 15 || r == 18 || r == 4) return r;
  return 10;
}

// Throws the mapped code when the query fails, so an empty result means an empty list and not an
// error. With all set to 1 the full list is asked for, with 0 the values allowed now.
IntList ValueList(PicInstance& pic, std::int32_t item, int all) {
  IntList list;
  std::int32_t extra = 0;
  ThrowIf(ListCode(WrapperOf(pic).GetValueList(item, &list, &extra, all)));
  return list;
}

bool Holds(const IntList& list, std::int32_t value) { return std::find(list.begin(), list.end(), value) != list.end(); }

// External item codes of the code table.
std::int32_t TableItem(PicInstance& pic, std::int32_t code) {
  // Gives -1 for a code without an item, which callers must test before use. Code 110 exists only
  // for instances with the two-sided layout.
  switch (code) {
    case 1: return 12;
    case 2: return 1;
    case 3: return 4;
    case 4: return 5;
    case 5: return 2;
    case 6: return 8;
    case 7: return 9;
    case 8: return 10;
    case 9: return 11;
    case 10: return 13;
    case 11: return 14;
    case 12: return 16;
    case 13: return 17;
    case 14: return 19;
    case 50: return 22;
    case 51: return 23;
    case 52: return 24;
    case 70: return 25;
    case 71: return 26;
    case 72: return 27;
    case 110: return pic.HasTwoSidedLayout() ? 90 : -1;
    default: return -1;
  }
}

// ---- Slot 1: driver texts ----

#if ZEL_DRIVER_QUEUE
// The caller's option that opens the queue's further text kinds.
constexpr std::int32_t kOptionServerTexts = 0x40;

// The feed mode of the low 15 bits of the private word at 348: 4 to 7 give
// 1 to 4, higher values stand as they are, lower ones give none (-1).
std::int32_t FeedModeValue(CData* d) {
  // The caller makes sure that d is not null. For 0x8006 the top bit is dropped, 6 gives 3, and
  // GetDriverText then reports 3 for the correction module.
  const std::int32_t v = d->Get348() & 0x7FFF;
  if (v < 4) return -1;
  return v <= 7 ? v - 3 : v;
}

// The text of a quality detail mode: detailed settings, speed priority,
// quality priority.
std::int32_t DetailModeText(std::int32_t mode) {
  switch (mode) {
    case 1: return 2202;
    case 2: return 5030;
    case 3: return 5031;
    default: return -1;
  }
}
#endif

#if ZEL_DRIVER_QUEUE
// The queue's codes outside the code table for a single item's write: 230
// is item 210, 210 red-eye correction (190), 190 the automatic flag (170);
// 90 and 91 the two-sided items 70 and 71 under interface flag 2.
std::int32_t QueueOutsideCode(PicInstance& pic, std::int32_t code) {
  // Asked only after TableItem gave -1, so the code table has priority. Codes 90 and 91 become 70
  // and 71 by the subtraction.
  switch (code) {
    case 230: return 210;
    case 210: return 190;
    case 190: return 170;
    case 90:
    case 91: return (pic.InterfaceBits() & kFlagItem12) ? code - 20 : -1;
    default: return -1;
  }
}
#endif

// Collects the text in locals first and moves it to the instance's kept record only when all went
// well, so a failed call leaves the previously returned record intact.
template <bool Ansi>
std::int32_t GetDriverText(void** out, void* context, std::int32_t type, std::int32_t kind) {
  return Call(context, [&](PicInstance& pic) -> std::int32_t {
    // Types 2 to 5 pass with any kind here, because their kinds are checked against the value list
    // of an item further down.
    bool kinds_ok = ((type == 1 || type == 1001) && kind >= 1 && kind <= 3) ||
                    (type == 6 && (kind == 1 || kind == 2)) || (type >= 2 && type <= 5);
#if ZEL_DRIVER_QUEUE
    const bool server_texts = (pic.InterfaceBits() & kOptionServerTexts) != 0;
    if (type == 9 && server_texts) kinds_ok = DetailModeText(kind) != -1;
    if ((type == 7 || type == 8) && server_texts) kinds_ok = true;
#endif
    if (!kinds_ok || !out) return 5;
    CDataWrapperForPic& w = WrapperOf(pic);
    std::u16string wide;
    std::string ansi;
    std::int32_t third = 1;
#if ZEL_DRIVER_QUEUE
    if (type >= 7 && type <= 9) {
      // These texts come from the resources of the text module, so both the settings and that
      // module must be there.
      if (!w.Settings() || !w.TextModule()) return 8;
      // This id stands for type 9 alone; types 7 and 8 replace it with the one looked up for the
      // quality level.
      std::int32_t id = DetailModeText(kind);
      // 7: a quality level of the model; 8: of the current media.
      if (type != 9) {
        const std::int32_t r = w.GetQualityLevelTextId(type == 7, kind, &id);
        if (r != 0) return r;
      }
      if (CDataWrapperForPic::LoadUiText(w.TextModule()->Module(), &wide, id) != 0) return 10;
      // The resource text is loaded as wide and converted for the ANSI table. The wide copy is
      // then emptied, so that the record keeps one form only.
      if (Ansi && CDataWrapperForPic::WideToAnsiText(wide, &ansi) != 0) return 10;
      if (Ansi) wide.clear();
    } else
#endif
    if (type == 1 || type == 1001) {
      // Type 1 needs bound settings, while type 1001 goes on without them.
      if (type == 1 && !w.Settings()) return 8;
      std::int32_t r = 0;
      if (type == 1 && kind == 1) r = Ansi ? w.GetCorrectionModule64A(&ansi) : w.GetCorrectionModule64W(&wide);
      if (type == 1001 && kind == 1) r = Ansi ? w.GetCorrectionModuleA(&ansi) : w.GetCorrectionModuleW(&wide);
      if (kind == 2) r = Ansi ? w.GetCorrectionResourceA(&ansi) : w.GetCorrectionResourceW(&wide);
      if (type == 1 && kind == 3) r = Ansi ? w.GetBidiModuleA(&ansi) : w.GetBidiModuleW(&wide);
      if (type == 1001 && kind == 3) r = Ansi ? w.GetUnsupportedFileA(&ansi) : w.GetUnsupportedFileW(&wide);
      // Whatever the reason, a module or file name that cannot be had is reported as 13, no data.
      if (r != 0) return 13;
    } else if (type >= 2 && type <= 5) {
      static constexpr std::int32_t kMapItems[] = {22, 23, 24, 26};
      if (!Holds(ValueList(pic, kMapItems[type - 2], 1), kind)) return 5;
      // The version texts answer type 6 alone.
      return 5;
    } else {
      const std::int32_t r = Ansi ? w.GetVersionTextA(kind, &ansi) : w.GetVersionTextW(kind, &wide);
      if (r != 0) return r == 4 || r == 5 ? r : 10;
    }
    // Types 1 and 1001 share one record, so a call for either replaces the text returned for the
    // other. The wide and ANSI forms are kept apart.
    const std::int32_t key = type == 1001 ? 1 : type;
    PicTableState::Text& text = pic.TableState().texts[Ansi ? 1 : 0][key];
    text.record.assign(kTextRecord, 0);
    // The strings must be in the kept state before the pointer is taken below. A pointer into the
    // locals would dangle as soon as the call returns.
    text.wide = wide;
    text.ansi = ansi;
    const void* copy = Ansi ? static_cast<const void*>(text.ansi.c_str()) : static_cast<const void*>(text.wide.c_str());
    Put(text.record.data(), 0, copy);
#if ZEL_DRIVER_QUEUE
    // The queue tells the correction module of a feed mode above 2 by 3.
    if ((type == 1 || type == 1001) && kind == 1 && w.Settings() && FeedModeValue(w.Settings()) > 2) third = 3;
    // For type 1 the number at offset 8 is 1 for kinds 2 and 3 and may be 3 for kind 1. For type
    // 1001 it is written for kind 1 and stays 0 otherwise.
    if (type == 1) Put<std::int32_t>(text.record.data(), 8, kind == 1 ? third : 1);
    if (type == 1001 && kind == 1) Put<std::int32_t>(text.record.data(), 8, third);
#else
    if (type == 1) Put<std::int32_t>(text.record.data(), 8, third);
#endif
    *out = text.record.data();
    return 0;
  });
}

// ---- Slot 2: colour profiles ----

template <bool Ansi>
std::int32_t GetMediaProfile(void** out, std::int32_t* count, void* context, std::int32_t kind, std::int32_t media) {
  // Cleared before Call, so that every failure, a null context included, leaves the caller with
  // null and 0.
  if (out) *out = nullptr;
  if (count) *count = 0;
  return Call(context, [&](PicInstance& pic) -> std::int32_t {
    if (kind != 1 || !out || !count) return 5;
    // One byte of the printer record says whether the printer has profiles by media; without it
    // the answer is 13, no data.
    if (pic.PrinterRecord()[PicInstance::kProfileMediaAt] != 1) return 13;
    CDataWrapperForPic& w = WrapperOf(pic);
    // A media of -1 stands for the current value of item 9. If that is -1 too, there is nothing to
    // look up and the call fails with 10.
    if (media == -1) media = pic.CurrentValue(9);
    if (media == -1) return 10;
    if (!Holds(ValueList(pic, 9, 1), media)) return 5;
    PicTableState& state = pic.TableState();
    // From here on the array and paths of the previous call are gone, even if the query below
    // fails.
    state.profiles.clear();
    state.profile_wide.clear();
    state.profile_ansi.clear();
    std::size_t n = 0;
    if constexpr (Ansi) {
      std::vector<CDataWrapperForPic::ProfileEntryA> list;
      ThrowIf(w.GetIccProfileA(w.Settings(), media, &list));
      n = list.size();
      state.profiles.assign(n * kProfileEntry, 0);
      // All paths are stored before the first pointer is taken. Growing the vector moves its
      // strings, and a short string carries its characters with it, so earlier pointers would
      // dangle.
      for (const auto& e : list) state.profile_ansi.push_back(e.path);
      for (std::size_t i = 0; i < n; ++i) {
        std::uint8_t* entry = state.profiles.data() + i * kProfileEntry;
        // An entry has the path pointer at 0, the missing flag at 8 and the source at 12.
        Put(entry, 0, static_cast<const void*>(state.profile_ansi[i].c_str()));
        Put<std::int32_t>(entry, 8, list[i].missing ? 1 : 0);
        Put<std::int32_t>(entry, 12, list[i].source);
      }
    } else {
      std::vector<CDataWrapperForPic::ProfileEntry> list;
      ThrowIf(w.GetIccProfileW(w.Settings(), media, &list));
      n = list.size();
      state.profiles.assign(n * kProfileEntry, 0);
      // As in the ANSI branch, the paths are complete before pointers to them are taken.
      for (const auto& e : list) state.profile_wide.push_back(e.path);
      for (std::size_t i = 0; i < n; ++i) {
        std::uint8_t* entry = state.profiles.data() + i * kProfileEntry;
        Put(entry, 0, static_cast<const void*>(state.profile_wide[i].c_str()));
        Put<std::int32_t>(entry, 8, list[i].missing ? 1 : 0);
        Put<std::int32_t>(entry, 12, list[i].source);
      }
    }
    *out = n ? state.profiles.data() : nullptr;
    *count = static_cast<std::int32_t>(n);
    return 0;
  });
}

// ---- Slot 3: the driver's dialog on the caller's window ----

// Request: window handle at 0, start kind at 8, out state at 12.
std::int32_t ShowPropertyPage(void* request, void* context) {
  return Call(context, [&](PicInstance& pic) -> std::int32_t {
    if (!request) return 5;
    // State 2 is written ahead of everything else and turns into 1 only after an accepted dialog
    // and a successful refresh. A cancelled dialog therefore returns 0 with state 2.
    Put<std::int32_t>(request, 12, 2);
    CDataWrapperForPic& w = WrapperOf(pic);
    void* window = nullptr;
    std::memcpy(&window, request, sizeof window);
    std::int32_t kind = 0;
    std::memcpy(&kind, static_cast<std::uint8_t*>(request) + 8, 4);
    if (!window) return 5;
    // Start kind 4 is valid only while item 8 has the value 4.
    const bool kind_ok = kind == 1 || kind == 2 || kind == 3 || (kind == 4 && pic.CurrentValue(8) == 4);
    if (!kind_ok) return 5;
    // The first copy is taken before the start tag is set and serves to undo a cancelled dialog.
    // The second carries the tag and is what the dialog opens with.
    std::vector<std::uint8_t> before, tagged;
    ThrowIf(pic.SnapshotDevMode(&before));
    ThrowIf(WrapperCode(w.SetStartTag(kind)));
    ThrowIf(pic.SnapshotDevMode(&tagged));
    // The wrapper's own handle is used if it has one and must stay open; only a handle opened here
    // is closed here.
    zel::spooler::PrinterHandle handle = w.Printer();
    bool opened = false;
    if (handle == 0) {
      ThrowIf(pic.OpenPrinterRetry(pic.BoundName(), &handle));
      opened = true;
    }
    // Without a hook the answer stays -1 and the call ends in 10. The tagged copy is both input
    // and output, so the user's changes land in it.
    std::int32_t answer = -1;
    if (PicInstance::DocumentPropertiesFn fn = PicInstance::DocumentPropertiesHook())
      answer = fn(window, handle, pic.BoundName().c_str(), tagged.data(), tagged.data(), 14);
    // Closed before the answer is judged, so that none of the returns below leaves the handle
    // open.
    if (opened) zel::spooler::ClosePrinter(handle);
    if (answer != 1 && answer != 2) return 10;
    bool ok = answer == 1;
    // Answer 1 installs the edited settings; answer 2 puts back the copy from before the tag.
    std::int32_t r = pic.SetDevMode(ok ? tagged.data() : before.data(), false, 0, 0, ok ? 0 : 1);
    if (r != 0) return r;
    // The start tag is meant for this one dialog and is removed after both answers. Of its
    // failures only 4, out of memory, keeps its code.
    const std::int32_t cleared = w.ClearStartTag();
    if (cleared != 0) return cleared == 4 ? 4 : 10;
    if (!ok) return 0;
    // Marks the refresh as coming from the dialog. Guard turns a throw into a code, so the flag is
    // reset on every path.
    pic.property_page_ = 1;
    r = Guard([&] { return pic.Refresh(); });
    pic.property_page_ = 0;
    if (r == 0) Put<std::int32_t>(request, 12, 1);
    return r;
  });
}

// ---- Slots 4 and 6: saved user settings ----

std::int32_t GetUserSettingList(void* record, void* context) {
  return Call(context, [&](PicInstance& pic) -> std::int32_t {
    if (!record) return 5;
    // Two queries of the same item: the full list sets the entries and their order, the allowed
    // list only marks them.
    const IntList all = ValueList(pic, 21, 1), allowed = ValueList(pic, 21, 0);
    std::vector<std::pair<std::int32_t, std::int32_t>> now;
    // With a full list of 1, 2, 3 and 1, 3 allowed, the pairs are (1,1), (0,2), (1,3).
    for (std::int32_t v : all) now.emplace_back(Holds(allowed, v) ? 1 : 0, v);
    PicTableState& state = pic.TableState();
    // Compares with the list of the previous call, marks and order included. The first call
    // therefore reports a change unless the list is empty.
    const std::int32_t changed = now != state.user_kept ? 1 : 0;
    state.user_kept = now;
    state.user_entries.assign(now.size() * kUserEntry, 0);
    for (std::size_t i = 0; i < now.size(); ++i) {
      Put<std::int32_t>(state.user_entries.data(), i * kUserEntry, now[i].first);
      Put<std::int32_t>(state.user_entries.data(), i * kUserEntry + 4, now[i].second);
    }
    state.user_list.assign(kUserList, 0);
    Put<std::int32_t>(state.user_list.data(), 0, changed);
    Put<std::int32_t>(state.user_list.data(), 4, static_cast<std::int32_t>(now.size()));
    // Points into the instance's entries, which must already have their final size. With no
    // entries the pointer is null.
    Put(state.user_list.data(), 8, static_cast<void*>(now.empty() ? nullptr : state.user_entries.data()));
    // Writes the full 1040 bytes, so the caller's record must have that room. The entry pointer
    // copied with it still refers to the instance's memory, until the next call.
    std::memcpy(record, state.user_list.data(), kUserList);
    return 0;
  });
}

std::int32_t SelectUserSetting(void* context, std::int32_t id) {
  return Call(context, [&](PicInstance& pic) -> std::int32_t {
    // -1 is refused without asking for the list.
    if (id == -1) return 5;
    // Checked against the allowed values, so a setting that slot 4 marks with 0 cannot be chosen.
    if (!Holds(ValueList(pic, 21, 0), id)) return 5;
    ThrowIf(ListCode(WrapperOf(pic).SetItem(21, id, 0, 0)));
    // Refreshes under the same flag as an accepted dialog, with Guard making sure that it is
    // reset.
    pic.property_page_ = 1;
    const std::int32_t r = Guard([&] { return pic.Refresh(); });
    pic.property_page_ = 0;
    return r;
  });
}

// ---- Slots 7 and 8: user papers ----

template <bool Ansi>
std::int32_t RegisterUserPaper(void* context, const void* name, const void* size_record, std::int32_t* out_id,
                               std::int32_t overwrite) {
  return Call(context, [&](PicInstance& pic) -> std::int32_t {
    if (!name || !size_record) return 5;
    CDataWrapperForPic& w = WrapperOf(pic);
    // The size record is read as two 32-bit numbers, 8 bytes in all.
    std::int32_t size[2] = {};
    std::memcpy(size, size_record, sizeof size);
    if (!pic.IsUserSizeAllowed(size)) return 5;
    // Counting stops at 32, so a name without a terminator is not read any further. The ANSI form
    // counts bytes.
    std::size_t length = 0;
    if constexpr (Ansi) {
      while (length < 32 && static_cast<const char*>(name)[length]) ++length;
    } else {
      while (length < 32 && static_cast<const char16_t*>(name)[length]) ++length;
    }
    // A name of 31 characters is the longest accepted; one that reaches 32 is refused like an
    // empty one.
    if (length < 1 || length > 31) return 5;
    std::int32_t id = -1;
    std::int32_t r = 0;
    if constexpr (Ansi) {
      r = w.AddUserPaperA(w.Settings(), static_cast<const char*>(name), size, overwrite, &id);
    } else {
      r = w.AddUserPaperW(w.Settings(), static_cast<const char16_t*>(name), size, overwrite, &id);
    }
    ThrowIf(ListCode(r));
    // The new paper can change the range of sizes, so the range is rebuilt at once. The id is
    // given out only after this succeeds, and only if the caller wants it.
    r = pic.RebuildPaperSizeRange(0);
    if (r == 0 && out_id) *out_id = id;
    return r;
  });
}



std::int32_t DeleteUserPaper(void* context, std::int32_t id) {
  return Call(context, [&](PicInstance& pic) -> std::int32_t {
    // Refuses ids below 768 before any list is read, so the driver's own papers cannot be deleted.
    if (id < kFirstUserPaper) return 5;
    if (!Holds(ValueList(pic, 20, 1), id)) return 5;
    CData* settings = WrapperOf(pic).Settings();
    if (!settings) return 8;
    // DeleteUserPaper answers 1 for success, unlike the result codes, where success is 0.
    if (settings->DeleteUserPaper(id) != 1) return 10;
    return pic.RebuildPaperSizeRange(0);
  });
}

// ---- Slot 9: item 12 written directly ----

std::int32_t SetItem12(void* context, std::int32_t kind, const void* slot40) {
  return Call(context, [&](PicInstance& pic) -> std::int32_t {
    if (kind != 1 || !slot40) return 5;
    // Called for its check alone: without a wrapper the call ends in 8.
    WrapperOf(pic);
    ItemSlotW slot{};
    // Copies only as many bytes as ItemSlotA has, for both tables. The rest of the wide slot stays
    // zero.
    std::memcpy(&slot, slot40, sizeof(ItemSlotA));
    // Set for the duration of the write and reset after Guard, which keeps a throw from jumping
    // over the reset.
    pic.command_apply_ = 1;
    const std::int32_t r = Guard([&] {
      // Two passes: the one with 0 runs only if the one with 1 succeeded, and the first failure is
      // what the caller gets.
      std::int32_t w = pic.WriteItemDirect(12, slot, 1);
      if (w == 0) w = pic.WriteItemDirect(12, slot, 0);
      return w;
    });
    pic.command_apply_ = 0;
    return r;
  });
}

// ---- Slots 10 and 11: single items by code ----

std::int32_t SetItemByCode(std::int32_t code, const void* slot40, void* context) {
  return Call(context, [&](PicInstance& pic) -> std::int32_t {
    // The code table is tried first. The codes that follow apply only where it has no item, and
    // they differ between the queue build and the other one.
    std::int32_t item = TableItem(pic, code);
#if ZEL_DRIVER_QUEUE
    if (item == -1) item = QueueOutsideCode(pic, code);
#else
    if (item == -1 && pic.HasTwoSidedLayout() && (code == 90 || code == 91)) item = code == 90 ? 70 : 71;
    if (item == -1 && code == 190) item = 170;
    if (item == -1 && code == 230) item = 210;
#endif
    if (item == -1 || !slot40) return 5;
    ItemSlotW slot{};
    std::memcpy(&slot, slot40, sizeof(ItemSlotA));
    // These two fields are fixed here, whatever the caller's slot holds in them.
    slot.apply = 1;
    slot.size_first = 0;
    // Makes sure that the wrapper exists, as the branches below use pic.Wrapper() without a check.
    WrapperOf(pic);
    // Items 70 and 71 change the instance's own layout state and are not written as ordinary
    // settings.
    if (item == 70) return pic.SetLayoutMode(slot.value);
    if (item == 71) return pic.ChangeActiveSet(slot.value);
    if (item == 170) {
      // A value of -1 succeeds without touching anything. Value 1 passes 0 to the wrapper and 2
      // passes 1; other values are refused.
      if (slot.value == -1) return 0;
      if (slot.value != 1 && slot.value != 2) return 5;
      return WrapperCode(pic.Wrapper()->RestoreAutoFlag(slot.value == 2 ? 1 : 0));
    }
#if ZEL_DRIVER_QUEUE
    // Item 210 follows item 12 and takes no value of its own.
    if (item == 210) return 5;
    if (item == 190) {
      const std::int32_t r = pic.Wrapper()->SetItem(190, slot.value, 0, 0);
      // An argument error is returned as it is, ahead of the general mapping by WrapperCode.
      if (r == 5) return 5;
      if (r != 0) return WrapperCode(r);
      return pic.Refresh();
    }
#else
    if (item == 210) {
      // The call needs a place for this flag, but the result is not passed on to the caller.
      std::int32_t changed = 0;
      return WrapperCode(pic.Wrapper()->ChangeUiLanguage(&changed, slot.value));
    }
#endif
    // All remaining items go through the instance's own SetItem under the command flag, which is
    // reset whether or not the write succeeds.
    pic.command_apply_ = 1;
    const std::int32_t r = Guard([&] { return pic.SetItem(item, slot); });
    pic.command_apply_ = 0;
    return r;
  });
}

template <bool Ansi>
std::int32_t GetItemSlotByCode(std::int32_t code, void* out, void* context) {
  return Call(context, [&](PicInstance& pic) -> std::int32_t {
    std::int32_t item = TableItem(pic, code);
    // Reading also knows code 92, which gives item 72 and has no counterpart in SetItemByCode.
    if (item == -1 && pic.HasTwoSidedLayout() && code >= 90 && code <= 92) item = code - 20;
    if (item == -1 && code == 130) item = 110;
    if (item == -1 && code == 170) item = 150;
    if (item == -1 && code == 190) item = 170;
    if (item == -1 && code == 230) item = 210;
#if ZEL_DRIVER_QUEUE
    if (item == -1 && code == 210) item = 190;
#endif
    if (item == -1 || !out) return 5;
    // Clears the full slot of the caller's form, so a failure from here on leaves zeros rather
    // than old data. A wide caller must provide the larger size.
    std::memset(out, 0, Ansi ? sizeof(ItemSlotA) : sizeof(ItemSlotW));
    CDataWrapperForPic& w = WrapperOf(pic);
    ItemSlotW slot{};
    if (item >= 70 && item <= 72) {
      // The two-sided items are the instance's own state and fill in just the value.
      ThrowIf(pic.GetModeItem(item, &slot.value));
#if ZEL_DRIVER_QUEUE
    } else if (item == 210) {
      ThrowIf(pic.ReadItem210(&slot));
    } else if (item == 190) {
      std::int32_t extra = 0;
      ThrowIf(WrapperCode(w.GetItem(190, &slot.value, &extra, 0, 0)));
#endif
    } else if (item == 110 || item == 150 || item == 170 || item == 210) {
      std::int32_t extra = 0;
      ThrowIf(WrapperCode(w.GetItem(item, &slot.value, &extra, 0, 1)));
      // Only the low 16 bits go into the slot: 0x12345 becomes 0x2345.
      slot.extra = extra & 0xFFFF;
    } else {
      // The ordinary items of the code table take this way, with the command flag raised as it is
      // for writing.
      pic.command_apply_ = 1;
      const std::int32_t r = Guard([&] { return pic.GetItemSlot(item, &slot); });
      pic.command_apply_ = 0;
      if (r != 0) return r;
    }
    // Copies the leading part that both slot forms share. In a wide slot the remaining bytes keep
    // the zeros set above.
    std::memcpy(out, &slot, sizeof(ItemSlotA));
    return 0;
  });
}

// ---- Slot 12: an item's range by code ----

template <bool Ansi>
std::int32_t GetItemRangeByCode(std::int32_t code, void* header28, void** entries, void* context) {
  return Call(context, [&](PicInstance& pic) -> std::int32_t {
    // Ranges exist only for codes of the code table; the additional codes of slots 10 and 11 are
    // refused.
    const std::int32_t item = TableItem(pic, code);
    if (item == -1 || !header28 || !entries) return 5;
    WrapperOf(pic);
    RangeHeaderW header{};
    std::vector<RangeEntryW> list;
    pic.command_apply_ = 1;
    // Once for the count, once for the entries.
    std::int32_t r = Guard([&] { return pic.GetItemRange(item, &header, nullptr); });
    // Runs only when the count succeeded, and under the same command flag.
    if (r == 0) r = Guard([&] { return pic.GetItemRange(item, &header, &list); });
    pic.command_apply_ = 0;
    if (r != 0) return r;
    const std::size_t n = list.size();
    const std::size_t stride = Ansi ? sizeof(RangeEntryA) : sizeof(RangeEntryW);
    // Kept by table form and code, so the ranges of different codes stay valid side by side. A
    // repeated call for the same code replaces its array.
    std::vector<std::uint8_t>& kept = pic.TableState().ranges[Ansi ? 1 : 0][code];
    kept.assign(n * stride, 0);
    // Entries are placed at the stride of the caller's form, but only the shared leading part is
    // copied; the rest of a wide entry stays zero.
    for (std::size_t i = 0; i < n; ++i) std::memcpy(kept.data() + i * stride, &list[i], sizeof(RangeEntryA));
    // Header and pointer are written last, so a failed query leaves the caller's variables alone.
    std::memcpy(header28, &header, sizeof(RangeHeaderA));
    *entries = n ? kept.data() : nullptr;
    return 0;
  });
}

// ---- Slot 5: a saved setting's summary ----

// Summary positions and the codes they are reported as.
std::int32_t SummaryCode(std::int32_t position) {
  // Positions 0 to 13 give 1 to 14, position 15 gives 51, and position 19 gives 91. Positions with
  // no code give -1 and are left out of the summary.
  if (position >= 0 && position <= 13) return position + 1;
  if (position >= 14 && position <= 16) return 50 + position - 14;
  if (position == 17) return 70;
  if (position >= 18 && position <= 20) return 90 + position - 18;
  return -1;
}

template <bool Ansi>
std::int32_t GetUserSettingSummary(void** out, std::int32_t* count, void* context, std::int32_t id) {
  if (out) *out = nullptr;
  if (count) *count = 0;
  return Call(context, [&](PicInstance& pic) -> std::int32_t {
    if (!out || !count) return 5;
    PicTableState& state = pic.TableState();
    // PrepareTablesFirst sets this status to 0; any other value would block every summary.
    if (state.summary_status != 0) return state.summary_status;
    if (id == -1 || !Holds(ValueList(pic, 21, 1), id)) return 5;
    CDataWrapperForPic& w = WrapperOf(pic);
    // Invalidates the previous summary before the new one is read.
    state.summary.clear();
    state.summary_wide.clear();
    state.summary_ansi.clear();
    std::vector<std::int32_t> codes;
    if constexpr (Ansi) {
      std::map<std::int32_t, CDataWrapperForPic::SummaryEntryA> summary;
      ThrowIf(w.GetSettingsSummaryA(&summary, id));
      for (const auto& [position, entry] : summary) {
        const std::int32_t code = SummaryCode(position);
        // Skipped before anything is stored, which keeps codes and texts in step: entry i has its
        // label at text 2 * i and its value at 2 * i + 1.
        if (code == -1) continue;
        codes.push_back(code);
        state.summary_ansi.push_back(entry.label);
        state.summary_ansi.push_back(entry.value);
      }
    } else {
      std::map<std::int32_t, CDataWrapperForPic::SummaryEntry> summary;
      ThrowIf(w.GetSettingsSummaryW(&summary, id));
      // The map runs by rising position, and that fixes the order of the entries handed out.
      for (const auto& [position, entry] : summary) {
        const std::int32_t code = SummaryCode(position);
        if (code == -1) continue;
        codes.push_back(code);
        state.summary_wide.push_back(entry.label);
        state.summary_wide.push_back(entry.value);
      }
    }
    // Stride of a summary entry: the code is at 0, the label pointer at 8 and the value pointer at
    // 16.
    constexpr std::size_t kEntry = 1048;
    state.summary.assign(codes.size() * kEntry, 0);
    for (std::size_t i = 0; i < codes.size(); ++i) {
      std::uint8_t* entry = state.summary.data() + i * kEntry;
      Put<std::int32_t>(entry, 0, codes[i]);
      // Taken only now that all texts are stored, since adding another string could move the
      // earlier ones.
      const void* label = Ansi ? static_cast<const void*>(state.summary_ansi[2 * i].c_str())
                               : static_cast<const void*>(state.summary_wide[2 * i].c_str());
      const void* value = Ansi ? static_cast<const void*>(state.summary_ansi[2 * i + 1].c_str())
                               : static_cast<const void*>(state.summary_wide[2 * i + 1].c_str());
      Put(entry, 8, label);
      Put(entry, 16, value);
    }
    *out = codes.empty() ? nullptr : state.summary.data();
    *count = static_cast<std::int32_t>(codes.size());
    return 0;
  });
}

// ---- Slots 16 to 22: the printer's status ----

CStmWrapper& Stm(PicInstance& pic) {
  // The status slots are filled only together with this wrapper. A caller that kept a function
  // pointer after ReleaseTables gets 8 here.
  if (!pic.TableState().stm) throw CPicException(8);
  return *pic.TableState().stm;
}

// This and the following functions only adapt the table's signature, with the context behind the
// data, to a method of the status wrapper. Its result codes pass unchanged, and its argument
// checks apply.
std::int32_t StmSpecW(void* record, void* context) {
  return Call(context, [&](PicInstance& pic) { return Stm(pic).GetStmSpecW(record); });
}
std::int32_t StmSpecA(void* record, void* context) {
  return Call(context, [&](PicInstance& pic) { return Stm(pic).GetStmSpecA(record); });
}
std::int32_t StmInkNameW(std::int32_t kind, std::int32_t index, char16_t* buffer, std::int32_t* length, void* context) {
  return Call(context, [&](PicInstance& pic) { return Stm(pic).GetInkNameW(kind, index, buffer, length); });
}
std::int32_t StmInkNameA(std::int32_t kind, std::int32_t index, char* buffer, std::int32_t* length, void* context) {
  return Call(context, [&](PicInstance& pic) { return Stm(pic).GetInkNameA(kind, index, buffer, length); });
}
std::int32_t StmStaticW(void* entries, void* context) {
  return Call(context, [&](PicInstance& pic) { return Stm(pic).GetStaticInkInfoW(entries); });
}
std::int32_t StmStaticA(void* entries, void* context) {
  return Call(context, [&](PicInstance& pic) { return Stm(pic).GetStaticInkInfoA(entries); });
}
// Here the context comes third and the extra argument last; the method takes them without the
// context.
std::int32_t StmTimer(std::int32_t* first, std::int32_t* second, void* context, void* argument) {
  return Call(context, [&](PicInstance& pic) { return Stm(pic).GetMonitorTimer(first, second, argument); });
}
std::int32_t StmInkStatusW(void* record, void* context) {
  return Call(context, [&](PicInstance& pic) { return Stm(pic).GetInkStatusW(record); });
}
std::int32_t StmInkStatusA(void* record, void* context) {
  return Call(context, [&](PicInstance& pic) { return Stm(pic).GetInkStatusA(record); });
}
std::int32_t StmInkStatusExW(void* record, void* context) {
  return Call(context, [&](PicInstance& pic) { return Stm(pic).GetInkStatusExW(record); });
}
std::int32_t StmInkStatusExA(void* record, void* context) {
  return Call(context, [&](PicInstance& pic) { return Stm(pic).GetInkStatusExA(record); });
}
std::int32_t StmPrinterStatus(void* value, std::int32_t* raw, void* context) {
  return Call(context, [&](PicInstance& pic) { return Stm(pic).GetPrinterStatus(value, raw); });
}

// ---- Slot 23: feature query ----

std::int32_t TextBlock(PicInstance& pic, std::int32_t kind, std::int32_t size_in, const void* in, std::int32_t size_out,
                       void* out) {
  // Bit 1 selects ANSI, 2 writing and 4 reading, and exactly one of the last two must be set. Kind
  // 3 writes ANSI and 4 reads wide, while 1 and 6 are refused.
  const bool write = kind & 2, read = kind & 4;
  if (write == read) return 5;
  const bool ansi = kind & 1;
  // The caller's size must match exactly; a larger buffer is refused as well.
  const std::int32_t size = ansi ? 264 : 520;
  CDataWrapperForPic& w = WrapperOf(pic);
  if (write) {
    // The unused direction must be empty, with size 0 and a null pointer, so swapped arguments are
    // caught.
    if (size_out != 0 || out || size_in != size || !in) return 5;
    return ansi ? w.SetTextBlockA(in) : w.SetTextBlockW(in);
  }
  if (size_in != 0 || in || size_out != size || !out) return 5;
  return ansi ? w.GetTextBlockA(out) : w.GetTextBlockW(out);
}

// A caller's DEVMODE with the option text block switched on and the two
// texts of the header before it written into the block.
std::int32_t StampDevMode(PicInstance& pic, bool ansi, std::int32_t size_in, const void* in, std::int32_t size_out,
                          void* out) {
  std::uint32_t devmode = 0;
  // Called without a buffer, this only yields the size of the DEVMODE in the form asked for.
  ThrowIf(pic.GetDevMode(nullptr, &devmode, ansi));
  // The header holds two texts of 128 characters: 256 bytes in ANSI, 512 in wide. The option block
  // starts at a different offset in each form.
  const std::size_t header = ansi ? 256 : 512, block = ansi ? 952 : 1016;
  // The input must be header plus DEVMODE and the output one DEVMODE, to the byte. The last test
  // makes sure that the flag word and both 84-byte fields fit, which takes 1016 + 4 + 168 = 1188
  // bytes in wide.
  if (!in || !out || size_out < 0 || static_cast<std::uint32_t>(size_out) != devmode ||
      size_in != static_cast<std::int32_t>(header + devmode) || devmode < block + 4 + 2 * 84)
    return 5;
  const auto* text = static_cast<const std::uint8_t*>(in);
  auto* target = static_cast<std::uint8_t*>(out);
  // The whole DEVMODE is copied first, so that the changes below go to the output and the input
  // stays as it was.
  std::memcpy(target, text + header, devmode);
  std::uint32_t flags = 0;
  std::memcpy(&flags, target + block, 4);
  // Only the lowest bit is added; the other option flags of the caller survive.
  flags |= 1;
  std::memcpy(target + block, &flags, 4);
  for (int k = 0; k < 2; ++k) {
    // 42 characters of two bytes are exactly the 84 copied into the block. The field is wide in
    // both forms, and the zeros behind a short text are written too.
    char16_t field[42] = {};
    std::int32_t r = 0;
    if (ansi) {
      char narrow[128];
      std::memcpy(narrow, text + 128 * k, 128);
      r = CDataWrapperForPic::CheckTextA(narrow, field);
    } else {
      char16_t wide[128];
      std::memcpy(wide, text + 256 * k, 256);
      r = CDataWrapperForPic::CheckTextW(wide, field);
    }
    // A refused text ends the call after the output has been partly filled, so its contents count
    // only when 0 is returned.
    if (r != 0) return r;
    std::memcpy(target + block + 4 + 84 * k, field, 84);
  }
  return 0;
}

std::int32_t QueryFeature(std::int32_t type, std::int32_t kind, std::int32_t size_in, const void* in,
                          std::int32_t size_out, void* out, void* context) {
  return Call(context, [&](PicInstance& pic) -> std::int32_t {
    if (type == 1 || type == 2) {
      if (size_in != 0 || in || size_out != 4 || !out) return 5;
      // Starts with 2, no; the branches below turn it into 1 where the feature is there. A return
      // of 0 thus means that the question was answered, not that the answer is yes.
      Put<std::int32_t>(out, 0, 2);
      if (type == 2) {
#if ZEL_DRIVER_QUEUE
        Put<std::int32_t>(out, 0, kind >= 1 && kind <= 5 ? 1 : 2);
#else
        Put<std::int32_t>(out, 0, kind == 1 || kind == 2 || kind == 3 || kind == 5 ? 1 : 2);
#endif
        return 0;
      }
      const std::int32_t item = TableItem(pic, kind);
      // Items 22 to 27 cannot be asked for, although the code table knows them.
      if (item == -1 || (item >= 22 && item <= 27)) return 5;
#if ZEL_DRIVER_QUEUE
      if (item == 130) return 5;  // the queue does not report the quality by code
#endif
      if (item == 90 && pic.HasTwoSidedLayout()) return 5;
      // Items 11 and 12 exclude each other. With the flag set item 11 is reported as 2, without it
      // item 12 is, both with return code 0.
      const bool flag12 = (pic.InterfaceBits() & kFlagItem12) != 0;
      if ((item == 11 && flag12) || (item == 12 && !flag12)) return 0;
      if (pic.InMaps(item)) Put<std::int32_t>(out, 0, 1);
      return 0;
    }
#if !ZEL_DRIVER_QUEUE
    if (type == 2000) {
      // Kind 8 stamps a wide DEVMODE and 9 an ANSI one; combined with a read or write bit it is
      // refused. Without bit 8 the request goes to TextBlock.
      if (kind & 8) return (kind & 6) ? 5 : StampDevMode(pic, kind & 1, size_in, in, size_out, out);
      return TextBlock(pic, kind, size_in, in, size_out, out);
    }
#endif
    // Types unknown to this build, 2000 in the queue build among them, answer 11, no such
    // function.
    return 11;
  });
}

}  // namespace

// Both tables need room up to slot 23, that is 192 bytes. Slots 7, 8 and the status slots are not
// touched here, as they depend on the instance and are set by the Prepare functions.
void FillFunctionTables(std::uint8_t* wide, std::uint8_t* ansi) {
  PutSlot(wide, 1, reinterpret_cast<const void*>(&GetDriverText<false>));
  PutSlot(ansi, 1, reinterpret_cast<const void*>(&GetDriverText<true>));
  PutSlot(wide, 2, reinterpret_cast<const void*>(&GetMediaProfile<false>));
  PutSlot(ansi, 2, reinterpret_cast<const void*>(&GetMediaProfile<true>));
  // These functions have one form for both tables: they exchange no text, or the request itself
  // tells ANSI from wide, as in QueryFeature.
  for (std::uint8_t* t : {wide, ansi}) {
    PutSlot(t, 3, reinterpret_cast<const void*>(&ShowPropertyPage));
    PutSlot(t, 4, reinterpret_cast<const void*>(&GetUserSettingList));
    PutSlot(t, 6, reinterpret_cast<const void*>(&SelectUserSetting));
    PutSlot(t, 9, reinterpret_cast<const void*>(&SetItem12));
    PutSlot(t, 10, reinterpret_cast<const void*>(&SetItemByCode));
    PutSlot(t, 23, reinterpret_cast<const void*>(&QueryFeature));
  }
  PutSlot(wide, 5, reinterpret_cast<const void*>(&GetUserSettingSummary<false>));
  PutSlot(ansi, 5, reinterpret_cast<const void*>(&GetUserSettingSummary<true>));
  PutSlot(wide, 12, reinterpret_cast<const void*>(&GetItemRangeByCode<false>));
  PutSlot(ansi, 12, reinterpret_cast<const void*>(&GetItemRangeByCode<true>));
  PutSlot(wide, 11, reinterpret_cast<const void*>(&GetItemSlotByCode<false>));
  PutSlot(ansi, 11, reinterpret_cast<const void*>(&GetItemSlotByCode<true>));
}

// Handles what depends on the interface flags. It also resets the status that
// GetUserSettingSummary tests first.
std::int32_t PrepareTablesFirst(PicInstance& pic, std::uint8_t* wide, std::uint8_t* ansi) {
  // The summary codes are a fixed map (SummaryCode); nothing can fail.
  pic.TableState().summary_status = 0;
  const bool user_sizes = (pic.InterfaceBits() & kFlagUserSizes) != 0;
  // Without the flag null is written, so a function left from an earlier preparation disappears
  // and the caller sees an empty slot.
  for (std::uint8_t* t : {wide, ansi}) PutSlot(t, 8, user_sizes ? reinterpret_cast<const void*>(&DeleteUserPaper) : nullptr);
  PutSlot(wide, 7, user_sizes ? reinterpret_cast<const void*>(&RegisterUserPaper<false>) : nullptr);
  PutSlot(ansi, 7, user_sizes ? reinterpret_cast<const void*>(&RegisterUserPaper<true>) : nullptr);
  // Under interface flag 0x80 the settings wrapper keeps the quality the
  // caller chose (media written through the quality selection).
  if (pic.Wrapper()) pic.Wrapper()->SetDirectSelect((pic.InterfaceBits() & kFlagKeepQuality) != 0);
#if ZEL_DRIVER_QUEUE
  // Either of the two flags, 0x40 or 0x80, is enough to switch this on.
  if (pic.Wrapper()) pic.Wrapper()->SetMediaCodes((pic.InterfaceBits() & (kOptionServerTexts | kFlagKeepQuality)) != 0);
#endif
  return 0;
}

// Binds the status library and opens a slot for each function it offers. It needs the wrapper's
// settings and the bound printer name, so both must be in place before the call.
std::int32_t PrepareTablesSecond(PicInstance& pic, std::uint8_t* wide, std::uint8_t* ansi) {
  PicTableState& state = pic.TableState();
  // Slots and old wrapper go first. Any failure below then leaves empty slots instead of functions
  // that have no wrapper behind them.
  for (std::size_t slot = kFirstStatusSlot; slot <= kLastStatusSlot; ++slot)
    for (std::uint8_t* t : {wide, ansi}) PutSlot(t, slot, nullptr);
  state.stm.reset();
  CDataWrapperForPic* w = pic.Wrapper();
  char16_t module[261] = {};
  if (!w || !w->Settings() || !w->Settings()->GetStatusMonitorModulePath(module, 261)) return 10;
  std::u16string model;
  const std::int32_t m = w->GetModelNameW(&model);
  // Out of memory keeps its code 4; any other failure to get the model name becomes 10.
  if (m != 0) return m == 4 ? 4 : 10;
  // Held locally until binding has succeeded, so a wrapper that failed to bind never reaches the
  // instance's state.
  auto stm = std::make_unique<CStmWrapper>();
  std::int32_t mask = 0;
  const std::int32_t r = stm->Init(module, pic.BoundName().c_str(), model.c_str(), &mask);
  // A library that binds but offers none of the functions returns 0 here, with all status slots
  // empty and no wrapper kept.
  if (r != 0 || mask == 0) return r;
  struct Entry {
    std::int32_t bit;
    const void* wide;
    const void* ansi;
  };
  // The order matters: entry i goes into slot kFirstStatusSlot + i, whatever its bit is. A new
  // function has to be placed by slot number.
  const Entry entries[] = {
      {CStmWrapper::kSpec, reinterpret_cast<const void*>(&StmSpecW), reinterpret_cast<const void*>(&StmSpecA)},
      {CStmWrapper::kInkName, reinterpret_cast<const void*>(&StmInkNameW), reinterpret_cast<const void*>(&StmInkNameA)},
      {CStmWrapper::kStaticInk, reinterpret_cast<const void*>(&StmStaticW), reinterpret_cast<const void*>(&StmStaticA)},
      {CStmWrapper::kTimer, reinterpret_cast<const void*>(&StmTimer), reinterpret_cast<const void*>(&StmTimer)},
      {CStmWrapper::kInkStatus, reinterpret_cast<const void*>(&StmInkStatusW),
       reinterpret_cast<const void*>(&StmInkStatusA)},
      {CStmWrapper::kInkStatusEx, reinterpret_cast<const void*>(&StmInkStatusExW),
       reinterpret_cast<const void*>(&StmInkStatusExA)},
      {CStmWrapper::kPrinterStatus, reinterpret_cast<const void*>(&StmPrinterStatus),
       reinterpret_cast<const void*>(&StmPrinterStatus)},
  };
  for (std::size_t i = 0; i < 7; ++i) {
    // Functions that are not offered leave gaps; the others do not move up. A mask of 0x40 fills
    // slot 22 alone and leaves 16 to 21 null.
    if (!(mask & entries[i].bit)) continue;
    PutSlot(wide, kFirstStatusSlot + i, entries[i].wide);
    PutSlot(ansi, kFirstStatusSlot + i, entries[i].ansi);
  }
  // Stored at the end; the functions just entered reach it through Stm.
  state.stm = std::move(stm);
  return 0;
}

// Empties the status slots before the wrapper behind them goes, then drops everything the table
// functions have handed out. Pointers a caller still holds from them are invalid afterwards. The
// other slots keep their functions.
void ReleaseTables(PicInstance& pic, std::uint8_t* wide, std::uint8_t* ansi) {
  for (std::size_t slot = kFirstStatusSlot; slot <= kLastStatusSlot; ++slot)
    for (std::uint8_t* t : {wide, ansi}) PutSlot(t, slot, nullptr);
  PicTableState& state = pic.TableState();
  state.stm.reset();
  for (auto& kept : state.texts) kept.clear();
  for (auto& kept : state.ranges) kept.clear();
  state.profiles.clear();
  state.profile_wide.clear();
  state.profile_ansi.clear();
  state.user_list.clear();
  state.user_entries.clear();
  // Forgetting the last list makes the next GetUserSettingList report a change again, provided
  // there are entries.
  state.user_kept.clear();
  state.summary.clear();
  state.summary_wide.clear();
  state.summary_ansi.clear();
}

}  // namespace zel::pic
