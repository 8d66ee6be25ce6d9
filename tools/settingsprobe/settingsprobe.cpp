// settingsprobe: calls the settings exports of the driver user-interface
// library as an outside application does, loading the library and binding
// its exports by name, and prints what they answer.
//
//   settingsprobe [--lib <library>] nvdd [--size N] [--model NAME] [--printer NAME] <verb>...
//   settingsprobe [--lib <library>] pic [--printer NAME] <verb>...
//
// Without --lib the library is the user-interface module that the
// printer's driver names, as the spooler loads it.
//
// The driver-data verbs run in order on one application record of N bytes
// (default 1184) held by this process, with its 1208-byte settings record
// behind it:
//   open | close | org | info | level <id> | query
//   get <id> [args] | set <id> <args> | range <id>
//   load <file> | write <file>       (the settings record's 1208 bytes)
// Records by command: 30 set <w> <l> <paper>; 203 set <w> <l> <paper> [size];
// 70 set <on> <level> <media> <colour>; 213 and 1024 get <kind> <id>; the
// simple sets take one value.
//
//   settingsprobe [--lib <library>] preset [--version N] [--printer NAME] <verb>...
//
// The preset verbs run in order on one preset instance bound to the printer
// (interface version N, default 2600):
//   select [<user file>]   selection with every field -1
//   list                   the usable presets by index
//   id <preset id>         one preset by id
//   apply <index> [<orientation>] | applyid <preset id> [<orientation>]
//   write <file>           the instance's DEVMODE (wide)
// Exit 0 when every verb ran, 2 on a usage error.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "driver/settingsapi/drvdata/records.h"
#include "platform/code_page.h"
#include "platform/spooler.h"
#include "platform/text.h"
#include "tools/settingsprobe/pic_verbs.h"

namespace {

namespace fs = std::filesystem;
namespace dd = zel::drvdata;

using RecordFn = std::int32_t (*)(void*);
using PairFn = std::int32_t (*)(void*, void*);
using LevelFn = std::int32_t (*)(void*, std::int32_t);
using DataFn = std::int32_t (*)(void*, std::int32_t, std::intptr_t);

// Grouped by signature, since one function type serves several exports. Pointers stay null until
// main binds them, and main refuses to run the verbs while one is null, so Probe calls them
// without a check.
struct Exports {
  RecordFn open = nullptr, close = nullptr, query = nullptr;
  PairFn org = nullptr, info = nullptr;
  LevelFn level = nullptr;
  DataFn get = nullptr, set = nullptr, range = nullptr;
};

// Prints the syntax and returns 2, the exit code for a usage error, so callers can write return
// Usage(). A library that can't be loaded or lacks exports ends with 1 instead.
int Usage() {
  std::fprintf(stderr,
               "usage: settingsprobe [--lib <library>] nvdd [--size N] [--model NAME] [--printer NAME] <verb>...\n"
               "verbs: open close org info query level <id> get <id> [args] set <id> <args> range <id>\n"
               "       load <file> write <file>\n"
               "       settingsprobe [--lib <library>] preset [--version N] [--printer NAME] <verb>...\n"
               "verbs: select [<user file>] list id <id> apply <index> [<orientation>]\n"
               "       applyid <id> [<orientation>] write <file>\n");
  std::fputs(zel::settingsprobe::kPicUsage, stderr);
  return 2;
}

// ZEL_LIB_DIR wins when set. Otherwise the library is looked for beside the executable's folder:
// /opt/x/bin/settingsprobe gives /opt/x/lib/libStudioDriverUi64.so.
fs::path DefaultLibrary() {
  if (const char* dir = std::getenv("ZEL_LIB_DIR")) return fs::path(dir) / "libStudioDriverUi64.so";
  char self[4096] = {};
  // readlink writes no terminator, so the string is built from the returned length. On failure exe
  // stays empty and the result is the relative path lib/libStudioDriverUi64.so.
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  const fs::path exe = n > 0 ? fs::path(std::string(self, static_cast<std::size_t>(n))) : fs::path();
  return exe.parent_path().parent_path() / "lib" / "libStudioDriverUi64.so";
}

// The user-interface module of the printer's driver; empty when the
// printer or its driver cannot be read.
fs::path PrinterModule(const std::string& printer) {
  zel::spooler::PrinterHandle h = 0;
  if (!zel::spooler::OpenPrinter(zel::ToUtf16(printer), &h)) return {};
  zel::spooler::DriverInfo driver;
  // The outcome is kept in read so that the handle is closed before either early return below,
  // whether or not the driver could be read.
  const bool read = zel::spooler::GetPrinterDriver(h, 2, &driver);
  zel::spooler::ClosePrinter(h);
  if (!read || driver.config_file.empty()) return {};
  return fs::path(zel::WideToAnsi(driver.config_file));
}

// dlsym answers null for a name the library doesn't export, and the cast can't check the
// signature. F must therefore match the export exactly, and callers test the pointer before they
// use it.
template <typename F>
F Bind(void* library, const char* name) {
  return reinterpret_cast<F>(::dlsym(library, name));
}

// The get, set and range exports take one integer-sized data argument. Records travel through it
// as an address, while the simple sets pass the value itself.
std::intptr_t Ptr(void* p) { return reinterpret_cast<std::intptr_t>(p); }

std::string Wide(const char16_t* text) { return zel::WideToAnsi(std::u16string_view(text)); }

// One application record and the verbs on it.
class Probe {
 public:
  // One zero-filled buffer holds the application record and, directly behind it, the settings
  // record: 1184 + 1208 = 2392 bytes at the default size. A size under 906 still gets 906 bytes of
  // room, but the size field keeps the number asked for. With --size 100 the record declares 100
  // while the settings start at byte 906.
  Probe(const Exports& e, std::uint16_t size, const std::string& model, const std::string& printer)
      : e_(e), bytes_(std::size_t{size < 906 ? std::uint16_t{906} : size} + dd::kSettingsRecordBytes, 0), size_(size) {
    std::memcpy(bytes_.data() + dd::kSizeField, &size, 2);
    // Names longer than their field are cut to its width and then carry no terminator; shorter
    // ones end in the zeros the buffer was filled with.
    std::memcpy(bytes_.data() + dd::kModelNameField, model.data(), std::min(model.size(), dd::kModelNameBytes));
    std::memcpy(bytes_.data() + dd::kPrinterNameField, printer.data(), std::min(printer.size(), dd::kPrinterNameBytes));
  }
  // bytes_ is never resized after construction, so the address handed to the library stays the
  // same from one verb to the next.
  void* Record() { return bytes_.data(); }
  // The offset must follow the same 906 minimum as the constructor's allocation; change both
  // together, or the settings record no longer ends where the buffer does.
  std::uint8_t* Settings() { return bytes_.data() + (size_ < 906 ? 906 : size_); }

  // The verb at args[i]; false on a usage error. i moves past its arguments.
  bool Run(const std::vector<std::string>& args, std::size_t* i);

 private:
  bool Get(std::int32_t id, const std::vector<std::string>& args, std::size_t* i);
  bool Set(std::int32_t id, const std::vector<std::string>& args, std::size_t* i);
  void Range(std::int32_t id);

  // Held by reference, so the Exports must outlive the Probe. main declares them in that order.
  const Exports& e_;
  std::vector<std::uint8_t> bytes_;
  std::uint16_t size_;
};

// Base 0 lets strtol accept decimal, 0x hexadecimal and leading-zero octal, so 0x10 reads as 16.
// The whole argument must be a number: "12a" is refused. The index moves on success alone, but
// *out may already be overwritten when false comes back.
bool Number(const std::vector<std::string>& args, std::size_t* i, long* out) {
  if (*i >= args.size()) return false;
  char* end = nullptr;
  *out = std::strtol(args[*i].c_str(), &end, 0);
  if (end == args[*i].c_str() || *end) return false;
  ++*i;
  return true;
}

// The caller must make sure that *i is in range. What the library answers is printed and never
// decides the result, so a verb that gets a negative code still counts as run. False means an
// unknown verb or a missing or malformed argument; lines printed by earlier verbs stay.
bool Probe::Run(const std::vector<std::string>& args, std::size_t* i) {
  const std::string verb = args[(*i)++];
  long id = 0;
  if (verb == "open") {
    const int rc = e_.open(Record());
    void* handle = nullptr;
    // Copied as bytes because the field is an offset into a byte buffer and need not be aligned
    // for a pointer. The address differs between runs, so the line says just set or null and can
    // be compared as text.
    std::memcpy(&handle, bytes_.data() + dd::kCacheField, sizeof handle);
    std::printf("open: rc=%d handle=%s\n", rc, handle ? "set" : "null");
  } else if (verb == "close") {
    std::printf("close: rc=%d\n", e_.close(Record()));
  } else if (verb == "org") {
    std::printf("org: rc=%d\n", e_.org(Record(), Settings()));
  } else if (verb == "info") {
    dd::DriverInfoRecord info{};
    const int rc = e_.info(Record(), &info);
    // The precision stops the print after 32 characters even if the model name has no terminator.
    std::printf("info: rc=%d size=%u model=\"%.*s\"\n", rc, info.size, 32, info.model);
  } else if (verb == "query") {
    // This export is called with null instead of the record, so the verb works without an open
    // before it.
    std::printf("query: rc=%d\n", e_.query(nullptr));
  } else if (verb == "level") {
    if (!Number(args, i, &id)) return false;
    std::printf("level %ld: %d\n", id, e_.level(Record(), static_cast<std::int32_t>(id)));
  } else if (verb == "get") {
    if (!Number(args, i, &id)) return false;
    return Get(static_cast<std::int32_t>(id), args, i);
  } else if (verb == "set") {
    if (!Number(args, i, &id)) return false;
    return Set(static_cast<std::int32_t>(id), args, i);
  } else if (verb == "range") {
    if (!Number(args, i, &id)) return false;
    Range(static_cast<std::int32_t>(id));
  } else if (verb == "write" || verb == "load") {
    if (*i >= args.size()) return false;
    const std::string path = args[(*i)++];
    // Both verbs work on the settings record alone; the application record in front of it, with
    // its size, names and cache field, is neither saved nor replaced.
    if (verb == "write") {
      std::ofstream out(path, std::ios::binary);
      out.write(reinterpret_cast<const char*>(Settings()), dd::kSettingsRecordBytes);
      std::printf("write %s: %s\n", path.c_str(), out ? "done" : "failed");
    } else {
      std::ifstream in(path, std::ios::binary);
      in.read(reinterpret_cast<char*>(Settings()), dd::kSettingsRecordBytes);
      // A short file has already replaced the start of the settings record with the bytes it had,
      // and the rest keeps its former content. A file that can't be opened counts as 0 bytes and
      // also prints short.
      std::printf("load %s: %s\n", path.c_str(), in.gcount() == dd::kSettingsRecordBytes ? "done" : "short");
    }
  } else {
    return false;
  }
  return true;
}

// Each command has its own record type behind the same data argument, so the case must pass the
// type that the command writes. Records start zeroed, which makes a refused command print zeros
// instead of leftovers. False comes from 213 and 1024 alone, when their kind or id is missing.
bool Probe::Get(std::int32_t id, const std::vector<std::string>& args, std::size_t* i) {
  switch (id) {
    case 30: {
      dd::PaperGeometry g{};
      const int rc = e_.get(Record(), id, Ptr(&g));
      std::printf("get 30: rc=%d width=%d length=%d printable=%dx%d left=%d top=%d paper=%u\n", rc, g.paper_width,
                  g.paper_length, g.printable_width, g.printable_length, g.left, g.top, g.paper_id);
      return true;
    }
    case 203: {
      dd::PaperGeometryEx g{};
      const int rc = e_.get(Record(), id, Ptr(&g));
      std::printf("get 203: rc=%d width=%d length=%d printable=%dx%d left=%d top=%d paper=%d\n", rc, g.paper_width,
                  g.paper_length, g.printable_width, g.printable_length, g.left, g.top, g.paper_id);
      return true;
    }
    case 70: {
      dd::AutoModeRecord a{};
      const int rc = e_.get(Record(), id, Ptr(&a));
      std::printf("get 70: rc=%d on=%d level=%d media=%d colour=%d\n", rc, a.on, a.level, a.media, a.colour);
      return true;
    }
    case 213:
    case 1024: {
      long kind = 0, item = 0;
      if (!Number(args, i, &kind) || !Number(args, i, &item)) return false;
      // Version and size are filled in before the call, because the request is input as well as
      // output: it carries the kind, the id and the address of the text buffer.
      dd::StringRequest r{};
      r.version = 1;
      r.size = sizeof r;
      r.kind = static_cast<std::int32_t>(kind);
      r.id = static_cast<std::int32_t>(item);
      char ansi[261] = {};
      char16_t wide[261] = {};
      // 213 answers in narrow characters and 1024 in UTF-16, so each gets its own buffer and the
      // wide text is converted for printing. The request doesn't state the buffers' 261 elements;
      // the size printed is whatever the library left in the field.
      r.buffer = id == 213 ? static_cast<void*>(ansi) : static_cast<void*>(wide);
      const int rc = e_.get(Record(), id, Ptr(&r));
      std::printf("get %d: rc=%d size=%d text=\"%s\"\n", id, rc, r.buffer_size,
                  id == 213 ? ansi : Wide(wide).c_str());
      return true;
    }
    case 223: {
      dd::InkInfoRecord k{};
      const int rc = e_.get(Record(), id, Ptr(&k));
      std::printf("get 223: rc=%d version=%d size=%d media=%d model=%d value348=%d\n", rc, k.version, k.size, k.media,
                  k.model_code, k.value348);
      return true;
    }
    case 230: {
      dd::RenderInfoRecord r{};
      r.version = 1;
      r.size = sizeof r;
      const int rc = e_.get(Record(), id, Ptr(&r));
      std::printf("get 230: rc=%d x=%d y=%d width=%d height=%d second=%dx%d resolution=%dx%d\n", rc, r.x, r.y,
                  r.width, r.height, r.second_x, r.second_y, r.resolution_x, r.resolution_y);
      return true;
    }
    case 236: {
      // A 32-bit value, unlike the 16-bit one of the default case, so 236 needs its own case to
      // give the library enough room.
      std::int32_t v = 0;
      const int rc = e_.get(Record(), id, Ptr(&v));
      std::printf("get 236: rc=%d value=%d\n", rc, v);
      return true;
    }
    // Commands not listed above are taken to answer one 16-bit value. A command that writes a
    // larger record needs a case of its own, or it would write past v.
    default: {
      std::int16_t v = 0;
      const int rc = e_.get(Record(), id, Ptr(&v));
      std::printf("get %d: rc=%d value=%d\n", id, rc, v);
      return true;
    }
  }
}

// Arguments are parsed completely before the library is called, so a usage error changes nothing
// in the record and prints no result line.
bool Probe::Set(std::int32_t id, const std::vector<std::string>& args, std::size_t* i) {
  long a = 0, b = 0, c = 0, d = 0;
  int rc = 0;
  switch (id) {
    case 30: {
      if (!Number(args, i, &a) || !Number(args, i, &b) || !Number(args, i, &c)) return false;
      dd::PaperSizeSet s{static_cast<std::int16_t>(a), static_cast<std::int16_t>(b), static_cast<std::uint16_t>(c)};
      rc = e_.set(Record(), id, Ptr(&s));
      break;
    }
    case 203: {
      if (!Number(args, i, &a) || !Number(args, i, &b) || !Number(args, i, &c)) return false;
      long size = sizeof(dd::PaperSizeSetEx);
      // The optional size is recognised by a leading digit, which no verb has, so the next verb is
      // not swallowed. "set 203 0 0 280 24" declares 24 bytes instead of the structure's own size,
      // to see how the library answers a differing size; the structure sent stays the same.
      if (*i < args.size() && std::isdigit(static_cast<unsigned char>(args[*i][0]))) Number(args, i, &size);
      dd::PaperSizeSetEx s{1, static_cast<std::int32_t>(size), static_cast<std::int32_t>(a), static_cast<std::int32_t>(b),
                           static_cast<std::int32_t>(c)};
      rc = e_.set(Record(), id, Ptr(&s));
      break;
    }
    case 70: {
      if (!Number(args, i, &a) || !Number(args, i, &b) || !Number(args, i, &c) || !Number(args, i, &d)) return false;
      dd::AutoModeRecord m{static_cast<std::int16_t>(a), static_cast<std::int16_t>(b), static_cast<std::int16_t>(c),
                           static_cast<std::int16_t>(d)};
      rc = e_.set(Record(), id, Ptr(&m));
      break;
    }
    default:
      if (!Number(args, i, &a)) return false;
      // The number itself goes in the data argument, not an address: "set 10 3" passes 3.
      rc = e_.set(Record(), id, static_cast<std::intptr_t>(a));
      break;
  }
  std::printf("set %d: rc=%d\n", id, rc);
  return true;
}

// Prints what a command accepts. Lists are asked for twice, first for the count and then with an
// array to fill; the other commands are asked once.
void Probe::Range(std::int32_t id) {
  switch (id) {
    case 40:
    case 60:
    case 201:
    case 236: {
      dd::ValueList list{};
      int rc = e_.range(Record(), id, Ptr(&list));
      // The first call, made without an array, supplies the count and element width. A width of 0
      // is taken as 2, so 2 values of width 2 need 4 bytes. The second call must answer the same
      // count and width, because the array is sized before it.
      std::vector<std::uint8_t> array(std::size_t{list.count} * (list.width ? list.width : 2));
      if (rc == 0 && list.count) {
        list.array = array.data();
        rc = e_.range(Record(), id, Ptr(&list));
      }
      std::printf("range %d: rc=%d count=%u width=%u values=", id, rc, list.count, list.width);
      // Nothing follows "values=" when a call failed or the list is empty, since list.array is set
      // only for a non-empty list.
      for (std::size_t k = 0; rc == 0 && list.array && k < list.count; ++k) {
        long v = 0;
        // Four-byte elements are read as signed and the others as unsigned 16-bit. memcpy avoids
        // reading the byte array through another type.
        if (list.width == 4) {
          std::int32_t w;
          std::memcpy(&w, array.data() + 4 * k, 4);
          v = w;
        } else {
          std::uint16_t w;
          std::memcpy(&w, array.data() + 2 * k, 2);
          v = w;
        }
        std::printf("%s%ld", k ? "," : "", v);
      }
      std::printf("\n");
      return;
    }
    case 30: {
      dd::PaperLimits l{};
      int rc = e_.range(Record(), id, Ptr(&l));
      std::vector<std::int16_t> ids(l.count);
      if (rc == 0 && l.count) {
        void* p = ids.data();
        // The record keeps the array's address as raw bytes, so the pointer is copied in, not
        // assigned.
        std::memcpy(l.array, &p, sizeof p);
        rc = e_.range(Record(), id, Ptr(&l));
      }
      std::printf("range 30: rc=%d largest=%dx%d smallest=%dx%d count=%u papers=", rc, l.largest_width,
                  l.largest_length, l.smallest_width, l.smallest_length, l.count);
      // Runs over the array sized by the first call. If the second call fails, entries it didn't
      // fill print as 0 beside its code.
      for (std::size_t k = 0; k < ids.size(); ++k) std::printf("%s%d", k ? "," : "", ids[k]);
      std::printf("\n");
      return;
    }
    case 203: {
      // Version and size go in first, and the last member, the array address, stays null. One call
      // is enough because only the limits and the count are printed, not the paper ids.
      dd::PaperLimitsEx l{1, sizeof(dd::PaperLimitsEx), 0, 0, 0, 0, 0, {}, nullptr};
      const int rc = e_.range(Record(), id, Ptr(&l));
      std::printf("range 203: rc=%d largest=%dx%d smallest=%dx%d count=%d\n", rc, l.largest_width, l.largest_length,
                  l.smallest_width, l.smallest_length, l.count);
      return;
    }
    default: {
      std::int16_t v = 0;
      const int rc = e_.range(Record(), id, Ptr(&v));
      std::printf("range %d: rc=%d value=%d\n", id, rc, v);
      return;
    }
  }
}

}  // namespace

// ---- Presets ----

using CreateFn = std::int32_t (*)(void*, std::int32_t);
using DisposeFn = void (*)(void*);
using BindWFn = std::int32_t (*)(void*, void*, const char16_t*);
using SelectWFn = std::int32_t (*)(void*, std::int32_t*, const char16_t*, const void*);
using PresetGetFn = std::int32_t (*)(void*, void*, std::int32_t);
using PresetSetFn = std::int32_t (*)(void*, std::int32_t, std::int32_t);
using DevModeFn = std::int32_t (*)(void*, void*, std::int32_t*);

// The library fills this through a void pointer, so the layout is fixed: id at byte 0, name at 4,
// message at 516 and tail at 2564, 2604 bytes in all. Reordering or resizing a member would shift
// what is read as the name.
struct PresetRecordW {
  std::int32_t id;
  char16_t name[256];
  char16_t message[1024];
  std::uint8_t tail[40];
};

// Options come first and end at the first argument without a leading "--"; the verbs then share
// one instance. The library's codes are printed and don't stop the run, so a failed select is
// still followed by the next verb.
int RunPresets(void* handle, const std::vector<std::string>& args, std::size_t i) {
  long version = 2600;
  std::string printer = "QM-8200 Photos";
  while (i < args.size() && args[i].rfind("--", 0) == 0) {
    // Checks once that the option has a value, so the branches below can read the next argument
    // directly.
    if (i + 1 >= args.size()) return Usage();
    const std::string option = args[i++];
    if (option == "--version") {
      if (!Number(args, &i, &version)) return Usage();
    } else if (option == "--printer") {
      printer = args[i++];
    } else {
      return Usage();
    }
  }
  const auto create = Bind<CreateFn>(handle, "PICPreset_CreateInstance");
  const auto dispose = Bind<DisposeFn>(handle, "PIC_DisposeInstance");
  const auto bind = Bind<BindWFn>(handle, "PICPreset_PrinterSpecifiesW");
  const auto select = Bind<SelectWFn>(handle, "PICPreset_SelectPresetW");
  const auto by_index = Bind<PresetGetFn>(handle, "PICPreset_GetPresetOfIndexW");
  const auto by_id = Bind<PresetGetFn>(handle, "PICPreset_GetPresetOfPresetIDW");
  const auto set_index = Bind<PresetSetFn>(handle, "PICPreset_SetPresetOfIndex");
  const auto set_id = Bind<PresetSetFn>(handle, "PICPreset_SetPresetOfPresetID");
  const auto devmode = Bind<DevModeFn>(handle, "PIC_GetDevModeW");
  // All nine exports are needed before an instance is created, so a library without presets is
  // reported with exit code 1 and nothing is left to dispose.
  if (!create || !dispose || !bind || !select || !by_index || !by_id || !set_index || !set_id || !devmode) {
    std::fprintf(stderr, "settingsprobe: the library lacks the preset exports\n");
    return 1;
  }
  // Filled by create and passed to each later call by address, so it has to stay in place until
  // dispose.
  struct {
    std::int32_t kind = 0, reserved = 0;
    void* state = nullptr;
  } instance;
  std::uint8_t record[272] = {};
  const std::u16string name = zel::AnsiToWide(printer);
  std::int32_t rc = create(&instance, static_cast<std::int32_t>(version));
  // Skipped when create failed; the "bind:" line then shows create's code.
  if (rc == 0) rc = bind(&instance, record, name.c_str());
  std::printf("bind: rc=%d\n", rc);
  // Set by select and read by list, so list prints nothing before the first select. The id verb
  // doesn't use it and works without a selection.
  std::int32_t count = 0;
  int result = 0;
  while (i < args.size() && result == 0) {
    const std::string verb = args[i++];
    long n = 0, orientation = 1;
    if (verb == "select") {
      std::u16string user;
      // The user file is optional, so the next argument is taken as a path unless it is a verb or
      // starts with "--". A new verb must be added here too, or a select in front of it would take
      // its name as a file. A file named list can be given as ./list.
      if (i < args.size() && args[i].rfind("--", 0) != 0 && args[i] != "list" && args[i] != "id" &&
          args[i] != "apply" && args[i] != "applyid" && args[i] != "write" && args[i] != "select")
        user = zel::AnsiToWide(args[i++]);
      // The five initialisers set elements 0 to 4 to -1; the language sets the remaining 33 to 0.
      std::int32_t selection[38] = {-1, -1, -1, -1, -1};
      const std::int32_t r = select(&instance, &count, user.c_str(), selection);
      std::printf("select: rc=%d count=%d\n", r, count);
    } else if (verb == "list") {
      for (std::int32_t k = 0; k < count; ++k) {
        PresetRecordW p{};
        const std::int32_t r = by_index(&instance, &p, k);
        std::printf("preset %d: rc=%d id=%d name=%s\n", k, r, p.id, Wide(p.name).c_str());
      }
    } else if (verb == "id") {
      if (!Number(args, &i, &n)) return Usage();
      PresetRecordW p{};
      const std::int32_t r = by_id(&instance, &p, static_cast<std::int32_t>(n));
      std::printf("id %ld: rc=%d name=%s\n", n, r, Wide(p.name).c_str());
    } else if (verb == "apply" || verb == "applyid") {
      if (!Number(args, &i, &n)) return Usage();
      // An orientation is taken only when the next argument is exactly 1 or 2, otherwise 1 is
      // used. "apply 3 write x" applies index 3 with orientation 1, and "applyid 10000 2" passes
      // 2.
      if (i < args.size() && (args[i] == "1" || args[i] == "2")) Number(args, &i, &orientation);
      const std::int32_t r = (verb == "apply" ? set_index : set_id)(&instance, static_cast<std::int32_t>(n),
                                                                    static_cast<std::int32_t>(orientation));
      std::printf("%s %ld: rc=%d\n", verb.c_str(), n, r);
    } else if (verb == "write") {
      if (i >= args.size()) return Usage();
      const std::string path = args[i++];
      std::int32_t size = 0;
      // The call without a buffer asks for the size; the second one fills a buffer of that size.
      // The second is skipped when the first fails, and its code then decides between done and
      // failed.
      std::int32_t r = devmode(&instance, nullptr, &size);
      std::vector<std::uint8_t> bytes(size > 0 ? size : 0);
      if (r == 0) r = devmode(&instance, bytes.data(), &size);
      std::ofstream out(path, std::ios::binary);
      out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
      std::printf("write %s: %s\n", path.c_str(), r == 0 && out ? "done" : "failed");
    } else {
      // Sets the result instead of returning, so the loop ends and the instance is still disposed
      // of below.
      result = Usage();
    }
  }
  dispose(&instance);
  std::fflush(stdout);
  return result;
}

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::size_t i = 0;
  fs::path library;
  // --lib is recognised as the first argument alone, in front of the mode word.
  if (i + 1 < args.size() && args[i] == "--lib") {
    library = args[i + 1];
    i += 2;
  }
  if (i < args.size() && args[i] == "pic") {
    ++i;
    std::string printer = "QM-8200 Photos";
    if (i + 1 < args.size() && args[i] == "--printer") {
      printer = args[i + 1];
      i += 2;
    }
    // Only this mode asks the printer's driver which module to load, and it does so when --lib
    // gave none. An empty answer ends the run with 1, before dlopen sees an empty path.
    if (library.empty()) library = PrinterModule(printer);
    if (library.empty()) {
      std::fprintf(stderr, "settingsprobe: the driver of %s names no user-interface module\n", printer.c_str());
      return 1;
    }
    // RTLD_NOW makes unresolved symbols fail here, where dlerror can be printed, and not at a
    // first call. RTLD_LOCAL keeps the library's symbols out of the global scope; they are reached
    // through the handle.
    void* module = ::dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
      std::fprintf(stderr, "settingsprobe: cannot load %s: %s\n", library.c_str(), ::dlerror());
      return 1;
    }
    const int rc = zel::settingsprobe::RunPicVerbs(module, printer, args, i);
    std::fflush(stdout);
    // The pic verbs report a usage error as 2, which prints the usage text here; other codes
    // become the exit code unchanged.
    return rc == 2 ? Usage() : rc;
  }
  // The preset and nvdd modes fall back to the installed library and don't consult the printer's
  // driver.
  if (library.empty()) library = DefaultLibrary();
  if (i < args.size() && args[i] == "preset") {
    void* presets = ::dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!presets) {
      std::fprintf(stderr, "settingsprobe: cannot load %s: %s\n", library.c_str(), ::dlerror());
      return 1;
    }
    return RunPresets(presets, args, i + 1);
  }
  if (i >= args.size() || args[i] != "nvdd") return Usage();
  ++i;
  long size = 1184;
  std::string model = "QM-8200", printer = "QM-8200 Photos";
  while (i < args.size() && args[i].rfind("--", 0) == 0) {
    if (i + 1 >= args.size()) return Usage();
    const std::string option = args[i++];
    if (option == "--size") {
      // The size is narrowed to 16 bits for the record's size field, so larger numbers are refused
      // here: 65536 would otherwise become 0.
      if (!Number(args, &i, &size) || size < 0 || size > 0xFFFF) return Usage();
    } else if (option == "--model") {
      model = args[i++];
    } else if (option == "--printer") {
      printer = args[i++];
    } else {
      return Usage();
    }
  }
  void* handle = ::dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    std::fprintf(stderr, "settingsprobe: cannot load %s: %s\n", library.c_str(), ::dlerror());
    return 1;
  }
  Exports e;
  e.open = Bind<RecordFn>(handle, "NVDD_Open");
  e.close = Bind<RecordFn>(handle, "NVDD_Close");
  e.org = Bind<PairFn>(handle, "NVDD_GetOrgDevMode");
  e.info = Bind<PairFn>(handle, "NVDD_GetDrivInfo");
  e.level = Bind<LevelFn>(handle, "NVDD_GetCmdLevel");
  e.get = Bind<DataFn>(handle, "NVDD_GetData");
  e.set = Bind<DataFn>(handle, "NVDD_SetData");
  e.range = Bind<DataFn>(handle, "NVDD_GetRange");
  e.query = Bind<RecordFn>(handle, "DevQueryPrintEx");
  // Checked together before the first verb, because Probe calls these pointers without testing
  // them.
  if (!e.open || !e.close || !e.org || !e.info || !e.level || !e.get || !e.set || !e.range || !e.query) {
    std::fprintf(stderr, "settingsprobe: %s lacks the driver-data exports\n", library.c_str());
    return 1;
  }
  Probe probe(e, static_cast<std::uint16_t>(size), model, printer);
  // Run moves i past the verb and its arguments, which is what ends this loop. A usage error stops
  // at the bad verb, after the earlier ones have taken effect.
  while (i < args.size())
    if (!probe.Run(args, &i)) return Usage();
  std::fflush(stdout);
  return 0;
}
