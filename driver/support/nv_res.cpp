// The driver's resource modules for a printer and the lookups on them.
#include "driver/support/nv_res.h"

#include <algorithm>
#include <array>
#include <new>

#include "driver/settings/flnx.h"
#include "driver/support/safe_text.h"
#include "platform/private_profile.h"
#include "platform/ui/resources/resources.h"

// ---- CRes ----

CRes::~CRes() { Release(); }

// The old module and path go first, so a failed load leaves the object empty, not on its former
// module. For the same reason path must not be this object's own Path(): Release frees that buffer
// before the copy is made.
int CRes::Load(const char16_t* path) {
  Release();
  if (path == nullptr || path[0] == 0) return 0;
  path_ = new (std::nothrow) char16_t[kPathCapacity];
  if (path_ == nullptr) return 0;
  zel::drv::SafeCopyW(path_, kPathCapacity, path);
  // An exception from the path conversion or the loader becomes the same plain 0 as a module that
  // was not found, so constructors that call this through LoadFor do not throw for it.
  try {
    module_ = zel::ui::LoadResourceModule(zel::PathFromU16(path_));
  } catch (...) {
    module_ = nullptr;
  }
  if (module_ != nullptr) return 1;
  // Frees the path copy again, so Path() is non-null after a load only when Module() is too.
  Release();
  return 0;
}

void CRes::Release() {
  // Bundles stay open for the process; the object only forgets its own.
  module_ = nullptr;
  // Nulling the pointer after the delete lets Release run repeatedly, as it does when Load fails
  // and the destructor follows.
  delete[] path_;
  path_ = nullptr;
}

int CRes::GetBitmapBitCount(std::uint16_t bitmap_id) const {
  if (module_ == nullptr) return 0;
  return zel::ui::ResourceBitmapBitCount(module_, zel::ui::MAKEINTRESOURCEW(bitmap_id));
}

int CRes::LoadString(std::uint32_t id, char16_t* buffer, int size) const {
  // The buffer is checked before the module because the branch without a module writes a
  // terminator into it.
  if (buffer == nullptr || size <= 0) return 0;
  if (module_ == nullptr) {
    buffer[0] = 0;
    return 0;
  }
  return zel::ui::LoadStringW(module_, id, buffer, size);
}

// Shared by the constructors of the derived classes: gets a printer handle, sets up a CFlnx on it,
// lets the finder write a path, then loads that path. The template is defined here, not in the
// header, so its callers with their lambdas have to stay in this source file.
template <typename Finder>
int CRes::LoadFor(const char16_t* printer_name, const char16_t* driver_name, zel::spooler::PrinterHandle printer,
                  Finder&& find) {
  zel::spooler::PrinterHandle opened = 0;
  // Only a handle opened here is remembered in opened and closed below; a handle passed in stays
  // open for its owner.
  if (printer == 0) {
    if (printer_name == nullptr) return 0;
    try {
      if (!zel::spooler::OpenPrinter(printer_name, &opened)) return 0;
    } catch (...) {
      return 0;
    }
    printer = opened;
  }
  char16_t path[kPathCapacity] = {};
  int found = 0;
  {
    // The inner block ends the life of flnx before ClosePrinter, so its destructor still runs
    // while the printer handle is open.
    CFlnx flnx;
    if (flnx.Init(printer_name, driver_name, printer)) found = find(flnx, path);
  }
  if (opened != 0) zel::spooler::ClosePrinter(opened);
  // Load needs only the path text, so it can run after the printer is closed. When the finder
  // reports nothing, Load is skipped and the object stays empty.
  return found && Load(path);
}

// ---- The three modules ----

int CNVDependLangRes::FindPath(CFlnx& flnx, char16_t* path260) {
  // A call that succeeds but gives an empty path counts as not found.
  return flnx.GetUiResourceModule(path260, CRes::kPathCapacity) && path260[0] != 0 ? 1 : 0;
}

CNVDependLangRes::CNVDependLangRes(const char16_t* printer_name, const char16_t* driver_name,
                                   zel::spooler::PrinterHandle printer) {
  LoadFor(printer_name, driver_name, printer, [](CFlnx& flnx, char16_t* path) { return FindPath(flnx, path); });
}

CNVDependLangRes::CNVDependLangRes(const char16_t* printer_name, const char16_t* driver_name,
                                   zel::spooler::PrinterHandle printer, std::uint16_t language) {
  LoadFor(printer_name, driver_name, printer, [language](CFlnx& flnx, char16_t* path) {
    // The language has to change before FindPath asks the same flnx for the path, or the answer
    // would not reflect it. Without a language module the change is skipped and the path is still
    // looked up.
    if (CNVLMW* lmw = flnx.LanguageModule()) lmw->ChangeLanguage(language);
    return FindPath(flnx, path);
  });
}

int CNVCommonRes::FindPath(CFlnx& flnx, char16_t* path260) {
  // Entry 55 wins only when it is non-empty; otherwise the fallback reuses the same buffer, and
  // this object may then load the same file as the language-dependent one.
  if (flnx.GetDriverIniValue(0, path260, CRes::kPathCapacity, 55) && path260[0] != 0) return 1;
  return CNVDependLangRes::FindPath(flnx, path260);
}

CNVCommonRes::CNVCommonRes(const char16_t* printer_name, const char16_t* driver_name,
                           zel::spooler::PrinterHandle printer) {
  LoadFor(printer_name, driver_name, printer, [](CFlnx& flnx, char16_t* path) { return FindPath(flnx, path); });
}

CNVPrintTicketRes::CNVPrintTicketRes(const char16_t* printer_name, const char16_t* driver_name,
                                     zel::spooler::PrinterHandle printer) {
  // There is no fallback to another module here: without a print-ticket path the object stays
  // empty, and LoadItemText then answers 0 for the texts it would hold.
  LoadFor(printer_name, driver_name, printer, [](CFlnx& flnx, char16_t* path) {
    return flnx.GetPrintTicketResourceModule(path) && path[0] != 0 ? 1 : 0;
  });
}

// ---- CNVRes ----

CNVRes::CNVRes(const char16_t* printer_name, const char16_t* driver_name, zel::spooler::PrinterHandle printer) {
  Build(printer_name, driver_name, printer, nullptr);
}

CNVRes::CNVRes(const char16_t* printer_name, const char16_t* driver_name, zel::spooler::PrinterHandle printer,
               std::uint16_t language) {
  Build(printer_name, driver_name, printer, &language);
}

// A null language picks the constructor that leaves the language alone; the pointer is read only
// during this call. With printer 0, each of the three objects opens and closes the printer by name
// itself. Failed allocations end the build early, with the remaining pointers null and both names
// empty.
void CNVRes::Build(const char16_t* printer_name, const char16_t* driver_name, zel::spooler::PrinterHandle printer,
                   const std::uint16_t* language) {
  language_ = language ? new (std::nothrow) CNVDependLangRes(printer_name, driver_name, printer, *language)
                       : new (std::nothrow) CNVDependLangRes(printer_name, driver_name, printer);
  // Null here means no memory. A module that was not found still gives an object, but one whose
  // Module() is null, which is why the lookups test both.
  if (language_ == nullptr) return;
  common_ = new (std::nothrow) CNVCommonRes(printer_name, driver_name, printer);
  if (common_ == nullptr) return;
  print_ticket_ = new (std::nothrow) CNVPrintTicketRes(printer_name, driver_name, printer);
  if (print_ticket_ == nullptr) return;
  if (printer_name) zel::drv::SafeCopyW(printer_name_, 260, printer_name);
  if (driver_name) zel::drv::SafeCopyW(driver_name_, 260, driver_name);
}

CNVRes::~CNVRes() {
  delete language_;
  delete common_;
  delete print_ticket_;
}

bool CNVRes::HasLanguageAndCommon() const {
  return language_ && language_->Module() && common_ && common_->Module();
}

namespace {

// The bitmaps whose transparent colour depends on their depth.
constexpr std::array<std::uint16_t, 58> kDepthKeyedBitmaps = {
    5297, 3100, 3101, 3106, 3111, 3116, 3150, 3151, 3156, 3161, 3166, 3200, 3201, 3206, 3211,
    3216, 3250, 3251, 3256, 3261, 3266, 3300, 3301, 3306, 3311, 3316, 3350, 3351, 3356, 3361,
    3366, 3400, 3401, 3411, 4050, 4051, 4061, 3500, 3501, 3506, 3511, 3516, 3550, 3551, 3556,
    3561, 3566, 3600, 3601, 3606, 3611, 3616, 3650, 3651, 3656, 3661, 3666, 4000};

struct ValueText {
  std::int32_t value;
  std::uint32_t id;
};

// String ids of the print-ticket module by setting value.
struct ItemTable {
  ItemText family;
  std::array<ValueText, 5> entries;
  // Number of entries in use. Unused places are zero-filled, so without this limit a kColor value
  // of 0 would match the spare fifth entry and ask for string 0.
  int count;
};

// Values and ids do not run in step, so each pair is spelled out: for kDuplex, 3 gives 18005 and 2
// gives 18006.
constexpr ItemTable kItemTables[] = {
    {ItemText::kOrientation, {{{-1, 18014}, {1, 18015}, {2, 18016}, {3, 18017}, {4, 18018}}}, 5},
    {ItemText::kColor, {{{-1, 18019}, {1, 18031}, {2, 18020}, {3, 18040}}}, 4},
    {ItemText::kCollate, {{{-1, 18000}, {1, 18001}, {0, 18002}}}, 3},
    {ItemText::kIcmMethod, {{{-1, 18007}, {1, 18008}, {3, 18009}, {2, 18010}}}, 4},
    {ItemText::kIcmIntent, {{{-1, 18022}, {4, 18023}, {3, 18024}, {2, 18025}, {1, 18026}}}, 5},
    {ItemText::kBorderless, {{{-1, 18027}, {1, 18028}, {2, 18029}}}, 3},
    {ItemText::kDuplex, {{{-1, 18003}, {1, 18004}, {3, 18005}, {2, 18006}}}, 4},
    {ItemText::kQuality, {{{-1, 18032}, {-2, 18033}, {-3, 18034}}}, 3},
    {ItemText::kPrinterProfile, {{{-1, 18132}, {1, 18133}, {0, 18134}}}, 3},
    {ItemText::kPrintOption, {{{-1, 18199}, {1, 18201}, {0, 18200}}}, 3},
};

// Quality values whose texts the language-dependent module holds.
constexpr ValueText kLanguageQualityTexts[] = {{1, 2200}, {2, 2201}};

}  // namespace

zel::ui::HBITMAP CNVRes::LoadBitmap(std::uint16_t bitmap_id) const {
  if (!HasLanguageAndCommon()) return nullptr;
  return zel::ui::LoadBitmapW(common_->Module(), zel::ui::MAKEINTRESOURCEW(bitmap_id));
}

std::uint32_t CNVRes::GetTransparentColor(std::uint16_t bitmap_id) const {
  if (!HasLanguageAndCommon()) return kDefaultTransparent;
  if (std::find(kDepthKeyedBitmaps.begin(), kDepthKeyedBitmaps.end(), bitmap_id) == kDepthKeyedBitmaps.end())
    return kDefaultTransparent;
  // Exactly 8 bits still counts as the default, and so does a missing bitmap, whose bit count is
  // 0. Bitmap 4000 at 24 bits gives 0xC6C3C6, at 8 bits 0x808000.
  return common_->GetBitmapBitCount(bitmap_id) > 8 ? kTransparentOver8Bits : kDefaultTransparent;
}

int CNVRes::LoadItemText(ItemText family, std::int32_t value, char16_t* text260) const {
  if (text260 == nullptr) return 0;
  // Quality 1 and 2 are answered from the language-dependent module alone; if it is missing the
  // result is 0, with no try at the print-ticket module. Quality -1 to -3 passes through the loop
  // to the tables below.
  if (family == ItemText::kQuality) {
    for (const ValueText& v : kLanguageQualityTexts) {
      if (v.value == value) {
        if (!language_ || !language_->Module()) return 0;
        return language_->LoadString(v.id, text260, 260);
      }
    }
  }
  if (!print_ticket_ || !print_ticket_->Module()) return 0;
  // For kCollate and 0, the third table matches, its third entry has value 0, and string 18002 is
  // loaded. A value absent from its table runs out of both loops and gives 0.
  for (const ItemTable& table : kItemTables) {
    if (table.family != family) continue;
    for (int i = 0; i < table.count; ++i) {
      if (table.entries[static_cast<std::size_t>(i)].value == value)
        return print_ticket_->LoadString(table.entries[static_cast<std::size_t>(i)].id, text260, 260);
    }
  }
  return 0;
}

int CNVRes::LoadLanguageString(std::uint32_t id, char16_t* buffer, int size) const {
  // Covers a language object that was never allocated; one without a module gets the same empty
  // text and 0 from CRes::LoadString.
  if (language_ == nullptr) {
    if (buffer && size > 0) buffer[0] = 0;
    return 0;
  }
  return language_->LoadString(id, buffer, size);
}
