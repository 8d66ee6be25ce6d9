// The settings API's export bodies: instance record checks, version and
// bind checks, ANSI conversions and result codes.
#include "driver/settingsapi/instance/pic_frame.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "driver/settings/record_bytes.h"
#include "driver/settingsapi/instance/pic_exception.h"
#include "driver/settingsapi/instance/pic_instance.h"
#include "driver/settingsapi/records/pic_records.h"
#include "driver/settingsapi/wrapper/data_wrapper_for_pic.h"
#include "driver/settingsapi/wrapper/printing_info_record.h"

namespace zel::pic {

// The two numberings share no order, so each code is listed: utility 5 becomes 1 while 7 becomes
// 2. Utility 1 becomes 4, the code Guard also gives for out of memory, and a value outside 0 to 10
// becomes 100.
std::int32_t MapUtilCode(std::int32_t code) {
  switch (code) {
    case 0: return 0;
    case 1: return 4;
    case 2: return 5;
    case 3: return 6;
    case 4: return 7;
    case 5: return 1;
    case 6: return 3;
    case 7: return 2;
    case 8: return 9;
    case 9: return 10;
    case 10: return 11;
    default: return 100;
  }
}

namespace {

// Wide characters an ANSI printer name and preset path are converted into.
constexpr std::size_t kNameChars = 512;
// The count includes the terminator: a path of 260 characters passes the length check, one of 261
// gives 5.
constexpr std::size_t kPathChars = 261;
// Size of the caller's text buffer in characters. GetStringA and GetStringW cut longer text to 255
// characters and a terminator instead of failing.
constexpr std::size_t kTextChars = 256;

// Gives null for a null record and also for one whose state is cleared, as after DisposeInstance
// or a failed CreateInstance, so the frames need just one test.
PicInstance* StateOf(void* record) {
  if (!record) return nullptr;
  return static_cast<PicInstance*>(static_cast<InstanceRecord*>(record)->state);
}

// Frame of a settings export: no state 5; the body's escapes give 5.
template <typename F>
std::int32_t Frame(void* record, F&& body) {
  try {
    PicInstance* pic = StateOf(record);
    if (!pic) return 5;
    // Guard turns what the body throws into its own code, for example 8 from CheckBound. The outer
    // catch is left with what is thrown outside Guard's try block.
    return Guard([&] { return body(*pic); });
  } catch (...) {
    return 5;
  }
}

// Frame of a preset export: a settings instance is refused with 11.
template <typename F>
std::int32_t PresetFrame(void* record, F&& body) {
  try {
    PicInstance* pic = StateOf(record);
    if (!pic) return 5;
    // The kind is read after the state test because a null record has already returned 5 there.
    // Only kind 1 is turned away; Frame makes no such test, so a preset instance can use the
    // settings exports too.
    if (static_cast<InstanceRecord*>(record)->kind == kSettingsInstance) return 11;
    return Guard([&] { return body(*pic); });
  } catch (...) {
    return 5;
  }
}

// The checks report by throwing, so they work only inside a body run by Guard, which hands the
// code back as the export's result.
void CheckVersion(const PicInstance& pic) {
  if (!pic.VersionValid()) throw CPicException(14);
}

// The version is tested first, so an instance with an invalid version gets 14 even when it is not
// bound.
void CheckBound(const PicInstance& pic) {
  CheckVersion(pic);
  if (!pic.IsBound()) throw CPicException(8);
}

// Here the version comes last, the reverse of CheckBound: an unbound preset instance gets 8
// whatever its version. The context exists only after PresetBind has succeeded.
void CheckPreset(const PicInstance& pic) {
  if (!pic.PresetContext()) throw CPicException(8);
  if (!pic.IsBound()) throw CPicException(8);
  CheckVersion(pic);
}

void NeedPointer(const void* p) {
  if (!p) throw CPicException(5);
}

// An ANSI text as a wide one of at most chars characters with its
// terminator; 5 when it is null or does not fit.
std::u16string AnsiToWide(const char* text, std::size_t chars) {
  NeedPointer(text);
  std::u16string wide;
  if (CDataWrapperForPic::AnsiToWideText(text, &wide) != 0) throw CPicException(5);
  if (wide.size() + 1 > chars) throw CPicException(5);
  return wide;
}

// The text must be terminated, since it is read to its end before its length is compared. With 512
// allowed, a name of 511 characters is the longest accepted.
std::u16string WideName(const char16_t* text, std::size_t chars) {
  NeedPointer(text);
  std::u16string wide(text);
  if (wide.size() + 1 > chars) throw CPicException(5);
  return wide;
}

std::int32_t BindA(PicInstance& pic, void* printer144, const char* name) {
  // These checks stand before the try block on purpose: a bad version or a null output record
  // leaves an existing binding as it was, while a null or overlong name inside the block drops it.
  CheckVersion(pic);
  NeedPointer(printer144);
  pic.SetWideCall(0);
  try {
    const std::u16string wide = AnsiToWide(name, kNameChars);
    PrinterRecordW record{};
    // PrinterSpecifies returns its failures as codes, so ThrowIf is needed to stop before the
    // conversion and to reach the catch block.
    ThrowIf(pic.PrinterSpecifies(&record, wide));
    PrinterRecordA ansi{};
    // The binding is done in wide form and the record is then converted. The ANSI function table's
    // address is passed along because the wide record can carry only the wide table's address.
    PrinterWideToAnsi(record, &ansi, reinterpret_cast<std::uintptr_t>(pic.AnsiFunctionTable()));
    std::memcpy(printer144, &ansi, sizeof ansi);
    return 0;
  } catch (...) {
    pic.Unbind();
    pic.ClearBound();
    throw;
  }
}

std::int32_t BindW(PicInstance& pic, void* printer272, const char16_t* name) {
  CheckVersion(pic);
  NeedPointer(printer272);
  pic.SetWideCall(1);
  try {
    const std::u16string wide = WideName(name, kNameChars);
    // The code is returned as it is: on failure PrinterSpecifies has already unbound the instance.
    // The catch block below serves the name check, which throws before that call.
    return pic.PrinterSpecifies(printer272, wide);
  } catch (...) {
    pic.Unbind();
    pic.ClearBound();
    throw;
  }
}

}  // namespace

std::int32_t CreateInstance(void* record, std::int32_t version, std::int32_t kind) {
  if (!record) return 5;
  auto* rec = static_cast<InstanceRecord*>(record);
  // The record is cleared before construction, so a failure leaves it empty for StateOf. Its old
  // contents are not read, so it must not hold a live instance when this is called.
  rec->kind = 0;
  rec->state = nullptr;
  try {
    auto pic = std::make_unique<PicInstance>(static_cast<std::uint32_t>(version));
    // From here the caller's record owns the instance through a plain pointer, until
    // DisposeInstance deletes it.
    rec->state = pic.release();
    rec->kind = kind;
    return 0;
  } catch (const std::bad_alloc&) {
    return 4;
  } catch (...) {
    return 100;
  }
}

void DisposeInstance(void* record) {
  if (!record) return;
  auto* rec = static_cast<InstanceRecord*>(record);
  // A second dispose of the same record ends here, because the first one cleared the state.
  if (!rec->state) return;
  try {
    delete static_cast<PicInstance*>(rec->state);
    rec->state = nullptr;
    rec->kind = 0;
  } catch (...) {
  }
}

std::int32_t PrinterSpecifiesA(void* record, void* printer144, const char* name) {
  return Frame(record, [&](PicInstance& pic) { return BindA(pic, printer144, name); });
}

std::int32_t PrinterSpecifiesW(void* record, void* printer272, const char16_t* name) {
  return Frame(record, [&](PicInstance& pic) { return BindW(pic, printer272, name); });
}

std::int32_t SetToDriver(void* record) {
  return Frame(record, [&](PicInstance& pic) {
    CheckBound(pic);
    return pic.SetToDriver();
  });
}

std::int32_t GetDevMode(void* record, void* devmode, std::int32_t* size, bool ansi) {
  return Frame(record, [&](PicInstance& pic) {
    CheckBound(pic);
    NeedPointer(size);
    std::uint32_t needed = 0;
    // The first call passes no buffer and only asks for the size. A caller does the same by
    // passing a null devmode, then calls again with a buffer and its size.
    ThrowIf(pic.GetDevMode(nullptr, &needed, ansi));
    if (devmode) {
      // The caller's size must hold the record.
      if (*size < 0 || static_cast<std::uint32_t>(*size) < needed) throw CPicException(5);
      ThrowIf(pic.GetDevMode(devmode, &needed, ansi));
    }
    *size = static_cast<std::int32_t>(needed);
    return 0;
  });
}

std::int32_t SetDevMode(void* record, const void* devmode, bool ansi) {
  return Frame(record, [&](PicInstance& pic) {
    CheckBound(pic);
    NeedPointer(devmode);
    // The three ones ask for a refresh, a check of the device name and the keep option, in that
    // order. The load commands in RunCommand pass other values.
    return pic.SetDevMode(devmode, ansi, 1, 1, 1);
  });
}

std::int32_t GetPrintingInfo(void* record, void* info, bool ansi) {
  return Frame(record, [&](PicInstance& pic) {
    CheckBound(pic);
    NeedPointer(info);
    PrintingInfoA a{};
    // The flags come from the printer record filled at bind time, so they match what the
    // application was told then.
    const std::int32_t flags = drv::ReadField<std::int32_t>(pic.PrinterRecord(), PicInstance::kInterfaceFlagsAt);
    std::uint32_t id = 0;
    ThrowIf(WrapperCode(pic.Wrapper()->GetModelIdentity(&id)));
    int second = 0;
    if (pic.IsSecondSetActive()) {
      // The side starts at 1 and the query's result is not looked at, so the second set is chosen
      // only when the query delivers 2.
      std::int32_t side = 1;
      pic.GetModeItem(71, &side);
      second = side == 2 ? 1 : 0;
    }
    ThrowIf(FillPrintingInfoA(*pic.Wrapper(), flags, id, second, &a));
    if (ansi) {
      std::memcpy(info, &a, sizeof a);
      return 0;
    }
    // The wide record is built from the ANSI one, with the model name fetched separately as wide
    // text. If that query fails, null is passed in its place and the export still goes on.
    std::u16string model;
    const std::int32_t m = pic.Wrapper()->GetModelNameW(&model);
    PrintingInfoW w{};
    ThrowIf(PrintingInfoAnsiToWide(a, &w, m == 0 ? model.c_str() : nullptr));
    std::memcpy(info, &w, sizeof w);
    return 0;
  });
}

std::int32_t PrintDialog(void* record, std::int32_t* result) {
  return Frame(record, [&](PicInstance& pic) {
    CheckBound(pic);
    NeedPointer(result);
    return pic.PrintDialogApply(result);
  });
}

std::int32_t SetDataA(void* record, char* text, const void* settings1072) {
  return Frame(record, [&](PicInstance& pic) {
    CheckBound(pic);
    NeedPointer(settings1072);
    auto wide = std::make_unique<SettingsRecordW>();
    SettingsAnsiToWide(*static_cast<const SettingsRecordA*>(settings1072), wide.get());
    ThrowIf(pic.SetData(*wide));
#if ZEL_DRIVER_QUEUE
    if (text) pic.GetMessageText(nullptr, text);  // the setting's own result stands
#else
    if (text) ThrowIf(pic.GetMessageText(nullptr, text));
#endif
    return 0;
  });
}

std::int32_t SetDataW(void* record, char16_t* text, const void* settings1864) {
  return Frame(record, [&](PicInstance& pic) {
    CheckBound(pic);
    NeedPointer(settings1864);
    SettingsRecordW in;
    // The bytes are copied into a local record, so the caller's buffer needs no particular
    // alignment.
    std::memcpy(&in, settings1864, sizeof in);
    ThrowIf(pic.SetData(in));
#if ZEL_DRIVER_QUEUE
    if (text) pic.GetMessageText(text, nullptr);  // the setting's own result stands
#else
    if (text) ThrowIf(pic.GetMessageText(text, nullptr));
#endif
    return 0;
  });
}

std::int32_t GetDataA(void* record, char* text, void* settings1072) {
  return Frame(record, [&](PicInstance& pic) {
    CheckBound(pic);
    NeedPointer(settings1072);
    SettingsRecordW wide{};
    ThrowIf(pic.GetData(&wide));
    SettingsWideToAnsi(wide, static_cast<SettingsRecordA*>(settings1072));
    // The settings have been written by now. A nonzero result from the text step therefore does
    // not mean that the caller's record was left unfilled.
    return text ? pic.GetMessageText(nullptr, text) : 0;
  });
}

std::int32_t GetDataW(void* record, char16_t* text, void* settings1864) {
  return Frame(record, [&](PicInstance& pic) {
    CheckBound(pic);
    NeedPointer(settings1864);
    SettingsRecordW wide{};
    ThrowIf(pic.GetData(&wide));
    std::memcpy(settings1864, &wide, sizeof wide);
    return text ? pic.GetMessageText(text, nullptr) : 0;
  });
}

std::int32_t GetRangeA(void* record, void* range10336) {
  return Frame(record, [&](PicInstance& pic) {
    CheckBound(pic);
    NeedPointer(range10336);
    // The instance keeps its ranges in wide form only, so the ANSI caller gets a conversion of a
    // temporary wide record.
    std::vector<std::uint8_t> wide(kRangeRecordW, 0);
    ThrowIf(pic.GetRange(wide.data()));
    RangeWideToAnsi(wide.data(), static_cast<std::uint8_t*>(range10336));
    return 0;
  });
}

std::int32_t GetRangeW(void* record, void* range18000) {
  return Frame(record, [&](PicInstance& pic) {
    CheckBound(pic);
    NeedPointer(range18000);
    return pic.GetRange(static_cast<std::uint8_t*>(range18000));
  });
}

std::int32_t GetStringA(void* record, char* text256, std::int32_t kind, std::int32_t value) {
  return Frame(record, [&](PicInstance& pic) {
    CheckBound(pic);
    NeedPointer(text256);
    std::string text;
    ThrowIf(pic.GetString(kind, value, nullptr, &text));
    // A text of 300 bytes is copied as its first 255, with the terminator in the last place of the
    // 256-byte buffer.
    const std::size_t n = std::min(text.size(), kTextChars - 1);
    std::memcpy(text256, text.data(), n);
    text256[n] = 0;
    return 0;
  });
}

std::int32_t GetStringW(void* record, char16_t* text256, std::int32_t kind, std::int32_t value) {
  return Frame(record, [&](PicInstance& pic) {
    CheckBound(pic);
    NeedPointer(text256);
    std::u16string text;
    ThrowIf(pic.GetString(kind, value, &text, nullptr));
    const std::size_t n = std::min(text.size(), kTextChars - 1);
    std::memcpy(text256, text.data(), n * sizeof(char16_t));
    text256[n] = 0;
    return 0;
  });
}

// ---- Presets ----

namespace {

std::int32_t PresetBind(PicInstance& pic, const std::function<std::int32_t()>& bind) {
  CheckVersion(pic);
  // The old context goes before the bind is tried, so after a failed bind there is none and the
  // preset exports answer 8 through CheckPreset.
  pic.ReleasePresetContext();
  const std::int32_t r = bind();
  if (r != 0) return r;
  // Each successful bind starts a new context, even when the printer is the same one, so presets
  // have to be selected again afterwards.
  pic.NewPresetContext();
  return 0;
}

}  // namespace

std::int32_t PresetPrinterSpecifiesA(void* record, void* printer144, const char* name) {
  return PresetFrame(record, [&](PicInstance& pic) {
    pic.SetWideCall(0);
    // The inner Guard turns exceptions from the bind into a code, which lets PresetBind test a
    // plain result before it makes the context.
    return PresetBind(pic, [&] { return Guard([&] { return BindA(pic, printer144, name); }); });
  });
}

std::int32_t PresetPrinterSpecifiesW(void* record, void* printer272, const char16_t* name) {
  return PresetFrame(record, [&](PicInstance& pic) {
    pic.SetWideCall(1);
    return PresetBind(pic, [&] { return Guard([&] { return BindW(pic, printer272, name); }); });
  });
}

namespace {

std::int32_t RunSelect(PicInstance& pic, std::int32_t* count, const std::u16string& path, const void* selection) {
  PicPresetSelection chosen;
  // The selection is read as a whole record, so the caller must supply at least
  // sizeof(PicPresetSelection) bytes.
  std::memcpy(&chosen, selection, sizeof chosen);
  return pic.PresetContext()->Select(chosen, path, 1, count);
}

}  // namespace

std::int32_t PresetSelectA(void* record, std::int32_t* count, const char* path, const void* selection) {
  return PresetFrame(record, [&](PicInstance& pic) {
    CheckPreset(pic);
    NeedPointer(count);
    NeedPointer(selection);
    // The path is converted before RunSelect starts, so a null or overlong path gives 5 with the
    // count untouched.
    return RunSelect(pic, count, AnsiToWide(path, kPathChars), selection);
  });
}

std::int32_t PresetSelectW(void* record, std::int32_t* count, const char16_t* path, const void* selection) {
  return PresetFrame(record, [&](PicInstance& pic) {
    CheckPreset(pic);
    NeedPointer(count);
    NeedPointer(selection);
    return RunSelect(pic, count, WideName(path, kPathChars), selection);
  });
}

std::int32_t PresetGetByIndex(void* record, void* preset, std::int32_t index, bool ansi) {
  return PresetFrame(record, [&](PicInstance& pic) {
    CheckPreset(pic);
    NeedPointer(preset);
    PicPresetContext& context = *pic.PresetContext();
    if (ansi) return context.GetByIndex(static_cast<PicPresetRecordA*>(preset), index);
    return context.GetByIndexW(static_cast<PicPresetRecordW*>(preset), index);
  });
}

std::int32_t PresetSetByIndex(void* record, std::int32_t index, std::int32_t orientation) {
  return PresetFrame(record, [&](PicInstance& pic) {
    CheckPreset(pic);
    PicPresetContext& context = *pic.PresetContext();
    std::size_t at = 0;
    // The caller's index is looked up first, since ApplyByPosition takes a place in the context's
    // list. A failed lookup throws its code and nothing is applied.
    ThrowIf(context.FindByIndex(index, &at));
    return context.ApplyByPosition(at, orientation);
  });
}

std::int32_t PresetGetById(void* record, void* preset, std::int32_t id, bool ansi) {
  return PresetFrame(record, [&](PicInstance& pic) {
    CheckPreset(pic);
    NeedPointer(preset);
    PicPresetContext& context = *pic.PresetContext();
    if (ansi) return context.GetById(static_cast<PicPresetRecordA*>(preset), id);
    return context.GetByIdW(static_cast<PicPresetRecordW*>(preset), id);
  });
}

std::int32_t PresetSetById(void* record, std::int32_t id, std::int32_t orientation) {
  return PresetFrame(record, [&](PicInstance& pic) {
    CheckPreset(pic);
    return pic.PresetContext()->SetById(id, orientation);
  });
}

// ---- Extended commands ----

namespace {

// Indexed by command number, 0 to 5, with the exact size each command expects. For commands 0, 1,
// 3 and 4 this covers only the fixed part; the DEVMODE follows directly after it.
constexpr std::int32_t kCommandSizes[6] = {1040, 2064, 1032, 1040, 2064, 1024};

// The DEVMODE behind a load command's fixed part, once its size field
// matches the record's own sizes.
const std::uint8_t* CommandDevMode(const std::uint8_t* data, std::int32_t fixed, bool ansi) {
  const std::uint8_t* devmode = data + fixed;
  // Offsets of dmSize and dmDriverExtra. The device name takes 32 characters and two 16-bit
  // version words follow: 32 + 4 = 36 in ANSI, 64 + 4 = 68 in wide form.
  const std::size_t size_at = ansi ? 36 : 68, extra_at = ansi ? 38 : 70;
  // The field must equal dmSize plus dmDriverExtra: 220 and 1000 require exactly 1220. The sum is
  // made in 64 bits, like the field, so neither side is cut.
  const std::int64_t field = drv::ReadField<std::int64_t>(data, 8);
  const std::int64_t own = std::int64_t{drv::ReadField<std::uint16_t>(devmode, size_at)} +
                           drv::ReadField<std::uint16_t>(devmode, extra_at);
  if (field != own) throw CPicException(5);
  return devmode;
}

std::int32_t TagCode(std::int32_t r) { return r == 0 ? 0 : r == 4 ? 4 : 10; }

std::int32_t RunCommand(PicInstance& pic, std::int32_t command, std::int32_t size, void* data) {
  CheckVersion(pic);
  if (!pic.IsBound()) return 8;
  // The command indexes the table, so it must already be within 0 to 5; ExtendedCommand sees to
  // that. The size must match exactly, a larger one is refused as well.
  if (size != kCommandSizes[command] || data == nullptr) return 5;
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  CDataWrapperForPic* wrapper = pic.Wrapper();
  switch (command) {
    case 0:
    case 1: {
      const bool ansi = command == 0;
      const std::uint8_t* devmode = CommandDevMode(bytes, size, ansi);
      const std::int64_t mode = drv::ReadField<std::int64_t>(bytes, 0);
      // The record is loaded with no refresh and no name check. Modes other than 1 set the keep
      // option and end after the load; mode 1 does its own refresh between two passes over the
      // kept items.
      ThrowIf(pic.SetDevMode(devmode, ansi, 0, 0, mode != 1 ? 1 : 0));
      if (mode != 1) return 0;
      ThrowIf(pic.ReapplyKeptItems(1));
      pic.dialog_refresh_ = 1;
      const std::int32_t r = pic.Refresh();
      pic.dialog_refresh_ = 0;
      ThrowIf(r);
      return pic.ReapplyKeptItems(0);
    }
    case 2: {
      const std::int64_t kind = drv::ReadField<std::int64_t>(bytes, 0);
      // Kinds 1 to 3 are accepted at any time, kind 4 only while item 8 is set to 4. The
      // comparison uses all 64 bits, so a value such as 0x100000001 is not taken for 1 by the
      // later cast.
      const bool allowed = kind == 1 || kind == 2 || kind == 3 ||
                           (kind == 4 && pic.Settings().slots[SlotOfItem(8)].value == 4);
      if (!allowed) return 5;
      return TagCode(wrapper->SetStartTag(static_cast<std::int32_t>(kind)));
    }
    case 3:
    case 4: {
      const bool ansi = command == 3;
      const std::uint8_t* devmode = CommandDevMode(bytes, size, ansi);
      const std::int64_t mode = drv::ReadField<std::int64_t>(bytes, 0);
      ThrowIf(pic.SetDevMode(devmode, ansi, 0, 0, mode != 1 ? 1 : 0));
      // The start tag is cleared only after the DEVMODE has been loaded; a failed load throws
      // before this and leaves the tag in place.
      const std::int32_t pending = TagCode(wrapper->ClearStartTag());
      if (mode != 1) return pending;
      pic.property_page_ = 1;
      const std::int32_t r = pic.Refresh();
      pic.property_page_ = 0;
      return r;
    }
    // Only command 5 gets here. Its data must be present and of the right size, but the contents
    // are not read.
    default: return TagCode(wrapper->ClearStartTag());
  }
}

}  // namespace

std::int32_t ExtendedCommand(void* record, std::int32_t command, std::int32_t size, void* data, std::int32_t,
                             void*) {
  try {
    PicInstance* pic = StateOf(record);
    if (!pic) return 5;
    // The cast makes negative numbers large, so one comparison covers both ends: -1 becomes
    // 4294967295 and is refused.
    if (static_cast<std::uint32_t>(command) > 5) return 5;
    return Guard([&] { return RunCommand(*pic, command, size, data); });
  } catch (...) {
    return 5;
  }
}

}  // namespace zel::pic
