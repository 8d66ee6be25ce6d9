// The settings-instance verbs of settingsprobe: one instance record held by
// this process, the library's PIC_ and PICPreset_ exports bound by name,
// each answer and record printed field by field.
#include "tools/settingsprobe/pic_verbs.h"

#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "driver/settingsapi/records/pic_records.h"
#include "platform/code_page.h"
#include "platform/text.h"
#include "platform/ui/presenter/x11_presenter.h"
#include "platform/ui/dialogs/dialog.h"
#include "platform/ui/window/window.h"

namespace zel::settingsprobe {
namespace {

namespace pic = zel::pic;

// The application's instance record: kind, reserved, state.
struct InstanceRecord {
  std::int32_t kind = 0;
  std::int32_t reserved = 0;
  void* state = nullptr;
};
// The library receives this record as a bare void pointer, so the layout must hold: two 4-byte
// integers and an 8-byte pointer, 16 bytes without padding.
static_assert(sizeof(InstanceRecord) == 16);

using CreateFn = std::int32_t (*)(void*, std::int32_t);
using DisposeFn = void (*)(void*);
using BindWFn = std::int32_t (*)(void*, void*, const char16_t*);
using BindAFn = std::int32_t (*)(void*, void*, const char*);
using PlainFn = std::int32_t (*)(void*);
using DataWFn = std::int32_t (*)(void*, char16_t*, void*);
using DataAFn = std::int32_t (*)(void*, char*, void*);
using RangeFn = std::int32_t (*)(void*, void*);
using DevModeFn = std::int32_t (*)(void*, void*, std::int32_t*);
using SetDevModeFn = std::int32_t (*)(void*, const void*);
using StringWFn = std::int32_t (*)(void*, char16_t*, std::int32_t, std::int32_t);
using DialogFn = std::int32_t (*)(void*, std::int32_t*);
using CommandFn = std::int32_t (*)(void*, std::int32_t, std::int32_t, void*, std::int32_t, void*);
using PresetSetFn = std::int32_t (*)(void*, std::int32_t, std::int32_t);
// Slot 3 of the function table: the driver's dialog on the caller's window.
using PageFn = std::int32_t (*)(void*, void*);
// Its request: the window, the start kind and the answer.
struct PageRequest {
  void* window;
  std::int32_t start_kind;
  std::int32_t state;
};
// The driver reads the request through a void pointer too: 8 bytes of window, then start kind at 8
// and state at 12.
static_assert(sizeof(PageRequest) == 16);

// RunPicVerbs builds a PicProbe only after BindAll has filled every pointer, which is why the
// verbs call them without a null check.
struct PicExports {
  CreateFn create = nullptr, preset_create = nullptr;
  DisposeFn dispose = nullptr;
  BindWFn bind_w = nullptr;
  BindAFn bind_a = nullptr;
  PlainFn to_driver = nullptr;
  DataWFn set_w = nullptr, get_w = nullptr;
  DataAFn get_a = nullptr;
  RangeFn range_w = nullptr;
  DevModeFn devmode_w = nullptr;
  SetDevModeFn set_devmode_w = nullptr;
  StringWFn string_w = nullptr;
  DialogFn dialog = nullptr;
  CommandFn command = nullptr;
  PresetSetFn preset_set = nullptr;
};

template <typename F>
bool Bind(void* library, const char* name, F* out) {
  *out = reinterpret_cast<F>(::dlsym(library, name));
  if (*out == nullptr) std::fprintf(stderr, "settingsprobe: the library lacks %s\n", name);
  return *out != nullptr;
}

// Bind stands to the left of && so that it runs even after an earlier one failed. One run
// therefore names all the missing exports, not just the first.
bool BindAll(void* library, PicExports* e) {
  bool ok = Bind(library, "PIC_CreateInstance", &e->create);
  ok = Bind(library, "PICPreset_CreateInstance", &e->preset_create) && ok;
  ok = Bind(library, "PIC_DisposeInstance", &e->dispose) && ok;
  ok = Bind(library, "PIC_PrinterSpecifiesW", &e->bind_w) && ok;
  ok = Bind(library, "PIC_PrinterSpecifies", &e->bind_a) && ok;
  ok = Bind(library, "PIC_SetToDriver", &e->to_driver) && ok;
  ok = Bind(library, "PIC_SetDataW", &e->set_w) && ok;
  ok = Bind(library, "PIC_GetDataW", &e->get_w) && ok;
  ok = Bind(library, "PIC_GetData", &e->get_a) && ok;
  ok = Bind(library, "PIC_GetRangeW", &e->range_w) && ok;
  ok = Bind(library, "PIC_GetDevModeW", &e->devmode_w) && ok;
  ok = Bind(library, "PIC_SetDevModeW", &e->set_devmode_w) && ok;
  ok = Bind(library, "PIC_GetStringW", &e->string_w) && ok;
  ok = Bind(library, "PIC_PrintDialog", &e->dialog) && ok;
  ok = Bind(library, "PIC_ExtendedCommand", &e->command) && ok;
  ok = Bind(library, "PICPreset_SetPresetOfIndex", &e->preset_set) && ok;
  return ok;
}

// Base 0 lets the prefix choose: "0x10" is 16, "010" is 8, "10" is 10. Empty text and trailing
// characters as in "12x" are refused. The index moves on only after success.
bool Number(const std::vector<std::string>& args, std::size_t* i, long* out) {
  if (*i >= args.size()) return false;
  char* end = nullptr;
  *out = std::strtol(args[*i].c_str(), &end, 0);
  if (end == args[*i].c_str() || *end) return false;
  ++*i;
  return true;
}

// An optional argument: the next one unless it is a verb.
bool IsVerb(const std::string& word);

std::string Hex(std::uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%x", v);
  return text;
}

void PrintSlots(const pic::SettingsRecordW& data) {
  // The loop stops one short of kSettingSlots, as the search in ParseItems does, so the last slot
  // is neither printed nor settable by item number.
  for (std::size_t s = 0; s + 1 < pic::kSettingSlots; ++s) {
    const pic::ItemSlotW& slot = data.slots[s];
    std::printf("  item %d: value=%d apply=%d keep=%d attributes=%s status=%d extra=%d size=%dx%d\n",
                pic::kSlotItems[s], slot.value, slot.apply, slot.keep,
                Hex(static_cast<std::uint32_t>(slot.source_attributes)).c_str(), slot.status, slot.extra,
                slot.size_first, slot.size_second);
  }
}

// Copies the value out because the offset need not be aligned for T. The caller makes sure that at
// + sizeof(T) lies within the buffer.
template <typename T>
T At(const std::uint8_t* bytes, std::size_t at) {
  T v;
  std::memcpy(&v, bytes + at, sizeof v);
  return v;
}

// The buffer must be a whole wide range record of kRangeRecordW bytes, since the lists and the
// quality block are read at fixed offsets without a size check.
void PrintRange(const std::vector<std::uint8_t>& range) {
  for (const pic::RangeList& list : pic::kRangeLists) {
    pic::RangeHeaderW header;
    std::memcpy(&header, range.data() + list.wide_at, sizeof header);
    std::printf("  item %d: changed=%d count=%d mask=%s values=", list.item, header.changed, header.count,
                Hex(static_cast<std::uint16_t>(header.allowed_mask)).c_str());
    // The count comes from the library, so it is held to 0..capacity before entries are read. With
    // a capacity of 8, a count of 12 reads 8 entries and a count of -1 none; the line above still
    // prints the raw count.
    const std::int32_t n = header.count < 0 ? 0 : std::min<std::int32_t>(header.count, static_cast<std::int32_t>(list.capacity));
    for (std::int32_t k = 0; k < n; ++k) {
      pic::RangeEntryW entry;
      std::memcpy(&entry, range.data() + list.wide_at + sizeof header + sizeof entry * static_cast<std::size_t>(k),
                  sizeof entry);
      // Entries print as "1,2(off)[210x297]": a comma before all but the first, a mark on disabled
      // ones, and the size only when either side is non-zero.
      std::printf("%s%d%s", k ? "," : "", entry.value, entry.enabled ? "" : "(off)");
      if (entry.size_first || entry.size_second) std::printf("[%dx%d]", entry.size_first, entry.size_second);
    }
    std::printf("\n");
  }
  pic::RangeQualityBlock quality;
  // The quality block follows list 9 at its full capacity, not at its current count, so its place
  // does not move with the number of entries in use. A capacity of 10 would put it 48 + 480 = 528
  // bytes after wide_at.
  std::memcpy(&quality, range.data() + pic::kRangeLists[9].wide_at + 48 + 48 * pic::kRangeLists[9].capacity,
              sizeof quality);
  std::printf("  quality: secondary=%d count=%d roll-length=%d..%d\n", quality.secondary_present,
              quality.secondary_count, quality.roll_length_min, quality.roll_length_max);
}

// item=value[/apply[/keep]], comma-separated; apply 1 and keep 0 unless given.
bool ParseItems(const std::string& spec, pic::SettingsRecordW* data) {
  // An empty spec changes nothing and succeeds. On failure the items before the bad one are
  // already in data, so the caller must drop the record.
  std::size_t at = 0;
  while (at < spec.size()) {
    // For the last part find returns npos, which min turns into the end of the string. In
    // "1=2,3=4" the parts start at 0 and 4, then at becomes 8, past the length of 7, and the loop
    // ends.
    const std::size_t end = std::min(spec.find(',', at), spec.size());
    const std::string part = spec.substr(at, end - at);
    at = end + 1;
    long item = 0, value = 0, apply = 1, keep = 0;
    // The scan stops where the text does, leaving later defaults in place: "5=2/0" fills three
    // fields, so apply is 0 and keep stays 0. Fewer than two means that item or value is missing,
    // as in an empty part between two commas.
    const int n = std::sscanf(part.c_str(), "%ld=%ld/%ld/%ld", &item, &value, &apply, &keep);
    if (n < 2) return false;
    int slot = -1;
    for (std::size_t s = 0; s + 1 < pic::kSettingSlots; ++s)
      if (pic::kSlotItems[s] == item) slot = static_cast<int>(s);
    if (slot < 0) return false;
    // Only these three fields are replaced. The slot's attributes, status, extra and sizes stay as
    // the caller's record had them.
    data->slots[slot].value = static_cast<std::int32_t>(value);
    data->slots[slot].apply = static_cast<std::int32_t>(apply);
    data->slots[slot].keep = static_cast<std::int32_t>(keep);
  }
  return true;
}

// False means that the file could not be opened. An empty file succeeds with an empty vector,
// which devmode-in then treats specially.
bool ReadBytes(const std::string& path, std::vector<std::uint8_t>* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

bool WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // A failed open shows up here as well, because a write to a stream that did not open leaves it
  // in a failed state.
  return static_cast<bool>(out);
}

// This list must match the chain in PicProbe::Run. A verb left out here would be taken for a
// printer name after bind or bind-ansi; a printer that shares its name with a verb can only be
// chosen as the default printer.
const char* const kVerbs[] = {"create", "preset-create", "bind", "bind-ansi", "get", "get-ansi", "set", "range",
                              "to-driver", "devmode-out", "devmode-in", "string", "command", "dialog", "dispose",
                              "preset-set", "page"};

bool IsVerb(const std::string& word) {
  for (const char* v : kVerbs)
    if (word == v) return true;
  return false;
}

// One instance record lives across all verbs of a run, so create, bind, set and the rest act on
// the same instance in the order given on the command line.
class PicProbe {
 public:
  PicProbe(const PicExports& e, std::string printer) : e_(e), printer_(std::move(printer)) {}
  bool Run(const std::vector<std::string>& args, std::size_t* i);
  // An application disposes of what it made before it ends.
  void Release() {
    // The state pointer decides whether there is an instance to give back; while it is null the
    // export is not called.
    if (record_.state) e_.dispose(Record());
  }

 private:
  void* Record() { return &record_; }
  std::string NameArgument(const std::vector<std::string>& args, std::size_t* i) {
    // With "bind get" the next word is a verb, so it stays in place and the default printer is
    // used. With "bind Office get" the name is consumed and the index moves on to get.
    if (*i < args.size() && !IsVerb(args[*i])) return args[(*i)++];
    return printer_;
  }

  // Held by reference: the exports must outlive the probe.
  const PicExports& e_;
  std::string printer_;
  InstanceRecord record_;
  // The wide function table of the last bind (null without one).
  std::uint8_t* table_ = nullptr;
};

// Runs the verb at *i and leaves *i after its last argument. The caller makes sure that *i is in
// range. False stands for a usage error: an unknown verb, a missing or malformed argument, or an
// input file that cannot be opened. A failure code from the library is only printed, so a sequence
// goes on and can show how later calls answer.
bool PicProbe::Run(const std::vector<std::string>& args, std::size_t* i) {
  const std::string verb = args[(*i)++];
  long a = 0, b = 0;
  if (verb == "create" || verb == "preset-create") {
    if (!Number(args, i, &a)) return false;
    const std::int32_t rc = (verb == "create" ? e_.create : e_.preset_create)(Record(), static_cast<std::int32_t>(a));
    std::printf("%s %ld: rc=%d kind=%d state=%s\n", verb.c_str(), a, rc, record_.kind, record_.state ? "set" : "null");
  } else if (verb == "bind") {
    const std::u16string name = zel::ToUtf16(NameArgument(args, i));
    pic::PrinterRecordW printer{};
    const std::int32_t rc = e_.bind_w(Record(), &printer, name.c_str());
    // A failed bind clears the table of an earlier one, so page cannot go on with the table of a
    // printer that is no longer the last bound.
    table_ = rc == 0 ? reinterpret_cast<std::uint8_t*>(printer.function_table) : nullptr;
    std::printf(
        "bind: rc=%d version=%d kind=%d variant=%d table-flag=%d model=%d table=%s model-flag=%d profile-media=%d "
        "capability=%s interface=%s\n",
        rc, printer.version, printer.printer_kind, printer.model_variant, printer.table_flag_a, printer.model_number,
        printer.function_table ? "set" : "none", printer.model_flag, printer.profile_media,
        Hex(static_cast<std::uint32_t>(printer.capability_flags)).c_str(),
        Hex(static_cast<std::uint32_t>(printer.interface_flags)).c_str());
  } else if (verb == "bind-ansi") {
    // The name goes through UTF-16 to reach the ANSI code page that the narrow export takes.
    const std::string name = zel::WideToAnsi(zel::ToUtf16(NameArgument(args, i)));
    // The ANSI record in a larger block: what the export writes past it shows.
    std::vector<std::uint8_t> block(512, 0xEE);
    std::memset(block.data(), 0, sizeof(pic::PrinterRecordA));
    const std::int32_t rc = e_.bind_a(Record(), block.data(), name.c_str());
    // The first two counts look for non-zero bytes in the cleared record, the third for bytes from
    // 144 on that are no longer 0xEE. Four zero bytes written at 144 therefore count as 4, while a
    // written 0xEE goes unnoticed. The ranges rely on the cleared record ending at byte 144.
    int set56 = 0, set128 = 0, past = 0;
    for (std::size_t k = 56; k < 120; ++k) set56 += block[k] != 0;
    for (std::size_t k = 128; k < 144; ++k) set128 += block[k] != 0;
    for (std::size_t k = 144; k < block.size(); ++k) past += block[k] != 0xEE;
    std::printf("bind-ansi: rc=%d version=%d kind=%d model=%d table=%s interface=%s set56-119=%d set128-143=%d "
                "written-past=%d\n",
                rc, At<std::int32_t>(block.data(), 0), At<std::int32_t>(block.data(), 4),
                At<std::int32_t>(block.data(), 16), At<std::uint64_t>(block.data(), 32) ? "set" : "none",
                Hex(At<std::uint32_t>(block.data(), 120)).c_str(), set56, set128, past);
  } else if (verb == "get") {
    pic::SettingsRecordW data{};
    char16_t text[1024] = {};
    const std::int32_t rc = e_.get_w(Record(), text, &data);
    std::printf("get: rc=%d\n", rc);
    if (rc == 0) PrintSlots(data);
  } else if (verb == "get-ansi") {
    std::vector<std::uint8_t> data(sizeof(pic::SettingsRecordA), 0);
    char text[1024] = {};
    const std::int32_t rc = e_.get_a(Record(), text, data.data());
    // Only the result code is shown; the ANSI record is not decoded.
    std::printf("get-ansi: rc=%d\n", rc);
  } else if (verb == "set") {
    if (*i >= args.size()) return false;
    // When the get below fails, whatever it wrote into the record is thrown away and the edits
    // start from a fresh one. The text buffer is not reset: set_w receives what get_w left there,
    // and if it writes nothing that same text is printed as the message.
    pic::SettingsRecordW data{};
    char16_t text[1024] = {};
    // As an application does: the current record, some items changed.
    if (e_.get_w(Record(), text, &data) != 0) data = pic::SettingsRecordW{};
    if (!ParseItems(args[(*i)++], &data)) return false;
    const std::int32_t rc = e_.set_w(Record(), text, &data);
    std::printf("set: rc=%d message=\"%s\"\n", rc, zel::WideToAnsi(std::u16string_view(text)).c_str());
  } else if (verb == "range") {
    std::vector<std::uint8_t> range(pic::kRangeRecordW, 0);
    const std::int32_t rc = e_.range_w(Record(), range.data());
    std::printf("range: rc=%d\n", rc);
    // After a failure the buffer may still be all zeros or half filled, so its lists are not
    // printed.
    if (rc == 0) PrintRange(range);
  } else if (verb == "to-driver") {
    std::printf("to-driver: rc=%d\n", e_.to_driver(Record()));
  } else if (verb == "devmode-out") {
    if (*i >= args.size()) return false;
    const std::string path = args[(*i)++];
    std::int32_t size = 0;
    // The first call passes no buffer and only asks for the size; the second fills a buffer of
    // that size. If the first fails or reports no bytes, the second is skipped.
    std::int32_t rc = e_.devmode_w(Record(), nullptr, &size);
    std::vector<std::uint8_t> bytes(rc == 0 && size > 0 ? static_cast<std::size_t>(size) : 0);
    if (rc == 0 && size > 0) rc = e_.devmode_w(Record(), bytes.data(), &size);
    // The file is written only when the last call succeeded, so a failure leaves an existing file
    // alone. A success with size 0 writes an empty file.
    const bool written = rc == 0 && WriteBytes(path, bytes);
    // The tag takes bytes 952 to 955, hence the test for at least 956 bytes; a shorter block
    // prints "none".
    std::printf("devmode-out: rc=%d size=%d tag=%s file=%s\n", rc, size,
                bytes.size() >= 956 ? Hex(At<std::uint32_t>(bytes.data(), 952)).c_str() : "none",
                written ? "written" : "none");
  } else if (verb == "devmode-in") {
    if (*i >= args.size()) return false;
    std::vector<std::uint8_t> bytes;
    if (!ReadBytes(args[(*i)++], &bytes)) return false;
    // An empty file is passed as a null pointer, which gives the command line a way to try that
    // case.
    std::printf("devmode-in: rc=%d\n", e_.set_devmode_w(Record(), bytes.empty() ? nullptr : bytes.data()));
  } else if (verb == "string") {
    if (!Number(args, i, &a) || !Number(args, i, &b)) return false;
    char16_t text[256] = {};
    const std::int32_t rc = e_.string_w(Record(), text, static_cast<std::int32_t>(a), static_cast<std::int32_t>(b));
    std::printf("string %ld %ld: rc=%d text=\"%s\"\n", a, b, rc, zel::WideToAnsi(std::u16string_view(text)).c_str());
  } else if (verb == "command") {
    // command <number> <record size> <record file | null>
    if (!Number(args, i, &a) || !Number(args, i, &b) || *i >= args.size()) return false;
    const std::string file = args[(*i)++];
    std::vector<std::uint8_t> bytes;
    if (file != "null" && !ReadBytes(file, &bytes)) return false;
    // The library is told that the record has b bytes, so a shorter file is padded with zeros: 10
    // bytes with a size of 64 gain 54. A longer file keeps its extra bytes, and a negative size
    // pads nothing. With "null" the size is passed on beside a null pointer.
    if (file != "null" && bytes.size() < static_cast<std::size_t>(b < 0 ? 0 : b)) bytes.resize(static_cast<std::size_t>(b));
    const std::int32_t rc = e_.command(Record(), static_cast<std::int32_t>(a), static_cast<std::int32_t>(b),
                                       file == "null" ? nullptr : bytes.data(), 0, nullptr);
    std::printf("command %ld: rc=%d\n", a, rc);
  } else if (verb == "dialog") {
    // The dialog's windows on the display, when there is one.
    zel::ui::StartPresenterIfWanted();
    // Starts at -1 so that an answer the dialog did not write can be told from 0.
    std::int32_t result = -1;
    const std::int32_t rc = e_.dialog(Record(), &result);
    std::printf("dialog: rc=%d result=%d\n", rc, result);
  } else if (verb == "page") {
    // page <start kind>: the driver's dialog on a window of the probe,
    // through slot 3 of the bind's function table.
    if (!Number(args, i, &a)) return false;
    // Without a successful bind both stay null. That case is reported as an answer, not as a usage
    // error, and the verbs after it still run.
    PageFn page = nullptr;
    void* context = nullptr;
    if (table_) {
      // Slots are 8 bytes wide: the first holds the context that goes back to the driver as second
      // argument, and slot 3 starts at byte 24.
      std::memcpy(&context, table_, sizeof context);
      std::memcpy(&page, table_ + 3 * 8, sizeof page);
    }
    if (!page) {
      std::printf("page %ld: no function table\n", a);
    } else {
      zel::ui::StartPresenterIfWanted();
      namespace ui = zel::ui;
      // The predefined classes have to be registered before a window of class "Static" can be
      // created.
      ui::RegisterPredefinedClasses();
      const ui::HWND owner = ui::CreateWindowExW(0, u"Static", u"Settings probe",
                                                 ui::WS_POPUP | ui::WS_VISIBLE | ui::WS_CAPTION | ui::WS_SYSMENU, 40,
                                                 40, 320, 120, nullptr, nullptr, nullptr, nullptr);
      // If the window could not be created, the request carries a null owner and the page is still
      // called; the destroy below is skipped then.
      PageRequest request{owner, static_cast<std::int32_t>(a), 0};
      const std::int32_t rc = page(&request, context);
      std::printf("page %ld: rc=%d state=%d\n", a, rc, request.state);
      if (owner) ui::DestroyWindow(owner);
    }
  } else if (verb == "dispose") {
    e_.dispose(Record());
    // Kind and state are read back from the record after the call, so the line shows what the
    // library left there.
    std::printf("dispose: kind=%d state=%s\n", record_.kind, record_.state ? "set" : "null");
  } else if (verb == "preset-set") {
    if (!Number(args, i, &a) || !Number(args, i, &b)) return false;
    std::printf("preset-set: rc=%d\n",
                e_.preset_set(Record(), static_cast<std::int32_t>(a), static_cast<std::int32_t>(b)));
  } else {
    return false;
  }
  // Flushed after each verb, so the answers so far are already out if a later library call ends
  // the process.
  std::fflush(stdout);
  return true;
}

}  // namespace

const char kPicUsage[] =
    "       settingsprobe [--lib <library>] pic [--printer NAME] <verb>...\n"
    "pic verbs: create <version> | preset-create <version> | bind [name] | bind-ansi [name] | get | get-ansi\n"
    "           set <item>=<value>[/<apply>[/<keep>]],... | range | to-driver | devmode-out <file>\n"
    "           devmode-in <file> | string <kind> <value> | command <n> <size> <file|null> | dialog | dispose\n"
    "           preset-set <index> <orientation> | page <start kind>\n";

// The index is a copy, so the caller's position does not change. Each Run consumes at least the
// verb itself, which is what brings the loop to an end.
int RunPicVerbs(void* library, const std::string& printer, const std::vector<std::string>& args, std::size_t i) {
  // Declared before the probe, which refers to it, and so destroyed after it.
  PicExports e;
  if (!BindAll(library, &e)) return 1;
  PicProbe probe(e, printer);
  int rc = 0;
  while (i < args.size() && rc == 0)
    if (!probe.Run(args, &i)) rc = 2;
  // Reached after a usage error as well, so an instance made by earlier verbs is still disposed
  // of. The presenter is stopped last, after the library has finished with the instance.
  probe.Release();
  zel::ui::StopPresenter();
  return rc;
}

}  // namespace zel::settingsprobe
