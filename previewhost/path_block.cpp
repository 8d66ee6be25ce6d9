/*
 * Fills the fixed-size path slots that the preview works from, mainly out of the driver's data
 * file. FillPathBlock starts an LmwLoader when the command line has a language, then loads the
 * registry functions, without which it fails. For the interface, stamp, help and watermark slots
 * an active loader is asked first, and the data file's keys are the fallback; other paths come
 * straight from the data file. The loader is stopped once the slots hold their own copies.
 */
#include "previewhost/path_block.h"

#include <algorithm>
#include <cstring>

#include "driver/support/profile_text.h"
#include "platform/path_contain.h"
#include "platform/private_profile.h"
#include "platform/registry_api.h"
#include "platform/root.h"
#include "platform/user_locale.h"

namespace previewhost {

namespace {

constexpr std::size_t kChars = zel::drv::kPathBlockChars;
constexpr std::uint32_t kKeyRead = 0x20019;

std::u16string ProfileOr(const std::u16string& file, const char16_t* section, const char16_t* key) {
  // "Error" stands for a missing key, so callers compare with it; a key that really holds this
  // text looks missing too.
  return zel::drv::ProfileStringOr(file.c_str(), section, key, u"Error", kChars);
}

std::u16string FileName(const std::u16string& path) {
  const std::size_t at = path.find_last_of(u"/\\");
  return at == std::u16string::npos ? path : path.substr(at + 1);
}

}  // namespace

std::u16string PreviewPathBlock::Get(int slot) const {
  const char16_t* s = text[slot];
  // The search ends at kChars, so a slot without a terminator is still read within its bounds.
  return std::u16string(s, std::find(s, s + kChars, u'\0'));
}

void PreviewPathBlock::Set(int slot, const std::u16string& value) {
  // Longer values are cut to kChars - 1, which leaves room for the terminator the fill has
  // written.
  const std::size_t n = std::min(value.size(), kChars - 1);
  std::fill(std::begin(text[slot]), std::end(text[slot]), u'\0');
  std::copy_n(value.data(), n, text[slot]);
}

std::optional<std::u16string> ReadDriverPath(const std::u16string& data_file, const char16_t* key) {
  const std::u16string value = ProfileOr(data_file, kDriverSection, key);
  if (value == u"Error") return std::nullopt;
  return zel::drv::DriveAndFolder(data_file.c_str()) + value;
}

std::uint32_t ReadDriverNumber(const std::u16string& data_file, const char16_t* key) {
  const std::u16string value = ProfileOr(data_file, kDriverSection, key);
  if (value == u"Error") return 0;
  // Reads the number at the start of a file name: "res/1033.dll" gives 1033, and "abc.dll" gives
  // 0, as does a missing key.
  std::u16string base = FileName(value);
  base = base.substr(0, base.find(u'.'));
  std::uint32_t n = 0;
  for (char16_t c : base) {
    if (c < u'0' || c > u'9') break;
    n = n * 10 + static_cast<std::uint32_t>(c - u'0');
    // Stops soon after 16 bits are passed, so n cannot overflow.
    if (n > 0xFFFF) break;
  }
  return n;
}

bool LanguageMatches(std::uint32_t driver_language, std::uint32_t user_language) {
  // The low 10 bits are the primary language, the 6 above them the sublanguage. Driver 0x0409 does
  // not match user 0x0809 (sublanguages 1 and 2), but driver 0x0009, with sublanguage 0, matches
  // both.
  const std::uint32_t driver_sub = (driver_language >> 10) & 0x3F, user_sub = (user_language >> 10) & 0x3F;
  return (driver_language & 0x3FF) == (user_language & 0x3FF) && (driver_sub == user_sub || driver_sub == 0);
}

LmwLoader::~LmwLoader() { Stop(); }

bool LmwLoader::Start(const std::u16string& data_file, const std::u16string& driver_name, std::int32_t value) {
  const std::optional<std::u16string> path = ReadDriverPath(data_file, u"LMWModuleI");
  if (!path) return false;
  zel::LoadedModule module(zel::PathFromU16(*path));
  if (!module.Loaded()) return false;
  auto init = module.Function<LmwInitializeFn>("LMWInitialize");
  auto library = module.Function<LmwGetLibraryPathFn>("LMWGetLibraryPath");
  auto info = module.Function<LmwGetInformationFn>("LMWGetInformation");
  auto uninit = module.Function<LmwUnInitializeFn>("LMWUnInitialize");
  // All four functions are required, so the other methods need to test only the context.
  if (!init || !library || !info || !uninit) return false;
  // Kept in members because the record passes pointers into these strings, which then outlive this
  // call.
  driver_name_ = driver_name;
  data_file_ = data_file;
  const LmwInitRecord record{driver_name_.c_str(), data_file_.c_str(), value};
  LmwContext context = 0;
  if (init(1, &record, &context) != 1 || context == 0) return false;
  // The module and context are stored only after a successful start; a failed one leaves the
  // context unset and the loader inactive.
  module_ = std::move(module);
  initialize_ = init;
  uninitialize_ = uninit;
  library_path_ = library;
  information_ = info;
  context_ = context;
  return true;
}

bool LmwLoader::LibraryPath(const char16_t* key, std::u16string* path) {
  if (!context_) return false;
  char16_t buffer[kChars] = {};
  std::uint32_t length = kChars;
  if (library_path_(context_, kDriverSection, key, buffer, &length) != 1) return false;
  // Ends the text even if the module filled the whole buffer.
  buffer[kChars - 1] = 0;
  *path = buffer;
  return true;
}

bool LmwLoader::Information(std::int32_t kind, const std::u16string& text, std::u16string* out) {
  if (!context_) return false;
  char16_t in[kChars] = {};
  std::copy_n(text.data(), std::min(text.size(), kChars - 1), in);
  char16_t buffer[kChars] = {};
  std::uint32_t length = kChars;
  if (information_(context_, kind, in, kChars, buffer, &length) != 1) return false;
  buffer[kChars - 1] = 0;
  *out = buffer;
  return true;
}

void LmwLoader::Stop() {
  // Must run before the module is reset, since the function lives in it. Clearing the context
  // makes a second call, such as the destructor's, skip this step.
  if (context_ && uninitialize_) uninitialize_(context_);
  context_ = 0;
  module_.Reset();
}

bool FillPathBlock(const PreviewCommandLine& line, CAUDFWrapper* registry, PreviewPathBlock* paths) {
  *paths = PreviewPathBlock{};
  paths->Set(kPrinterName, line.printer);
  paths->Set(kBaseName, line.base_name);
  const std::u16string& data = line.data_file;
  const std::u16string driver_name = ProfileOr(data, u"VersionInformation", u"DriverName");

  LmwLoader lmw;
  // The result is not needed: Active() decides below, and an inactive loader leads to the data
  // file's keys.
  if (line.has_language) lmw.Start(data, driver_name, line.language);
  // On failure only the printer and base name slots are filled.
  if (registry->Load(data.c_str()) != 0 || !registry->Loaded()) return false;
  // A missing key gives an empty slot.
  auto read = [&](int slot, const char16_t* key) { paths->Set(slot, ReadDriverPath(data, key).value_or(u"")); };

  // The interface texts and the help file follow the user's language.
  std::u16string found;
  const char16_t* help_key = u"HelpFile";
  if (lmw.Active() && lmw.LibraryPath(u"UIRESModuleI64", &found)) {
    paths->Set(kUiResource, found);
  } else if (LanguageMatches(ReadDriverNumber(data, u"LangIDI"), zel::UserLanguageId())) {
    read(kUiResource, u"UIRESModuleI64");
  } else {
    read(kUiResource, u"UIRES2ModuleI64");
    help_key = u"HelpFileS";
  }
  if (ReadDriverNumber(data, u"StampSpec") == 2) {
    // The comma expression lets Set, used for its effect, sit in the condition; it runs only after
    // the lookup succeeded.
    if (!(lmw.Active() && lmw.LibraryPath(u"StampResourceModule64", &found) && (paths->Set(kStampResource, found), true)))
      read(kStampResource, u"StampResourceModule64");
  }
  read(kPreviewUi, u"PreviewUII");
  if (lmw.Active() && lmw.LibraryPath(u"HelpFile", &found))
    paths->Set(kHelpFile, found);
  else
    read(kHelpFile, lmw.Active() ? u"HelpFile" : help_key);
  read(kStmModule, u"STMModuleI");
  read(kJobController, u"PrePrnJobConI");
  read(kPrePrnUmr, u"PrePrnUMRI");
  read(kPrePrnImmd, u"PrePrnIMMDI");
  read(kDriverUi, u"UIModuleI64");

  // The watermark folder the driver keeps for its printers; the value is
  // anyone's to change, so it is followed only into the maker's folder.
  std::u16string folder;
  if (registry->open_key && registry->query_value && registry->close_key) {
    const std::u16string subkey = u"SOFTWARE\\NORVO\\PRINTER\\" + driver_name;
    zel::reg::HKey key = 0;
    if (registry->open_key(zel::reg::kLocalMachine, subkey.c_str(), 0, kKeyRead, &key) == 0) {
      char16_t value[kChars] = {};
      // The size is in bytes, not characters.
      std::uint32_t type = 0, size = sizeof value;
      if (registry->query_value(key, u"NVFilesPath", nullptr, &type, reinterpret_cast<std::uint8_t*>(value), &size) ==
          0) {
        // Registry strings may be stored without a terminator.
        value[kChars - 1] = 0;
        const std::u16string stored = value;
        // A value that fails the test leaves folder empty, and the steps below go on with that.
        if (!stored.empty() && zel::IsStrictlyInside(zel::PathFromU16(stored), zel::ProgramDataFolder() / "NORVO"))
          folder = stored;
      }
      registry->close_key(key);
    }
  }
  if (!(lmw.Active() && lmw.Information(4, folder, &found) && (paths->Set(kWatermarkFile, found), true))) {
    const std::u16string wat = ProfileOr(data, kDriverSection, u"WatFileI");
    if (wat == u"Error") {
      paths->Set(kWatermarkFile, folder);
    } else {
      std::u16string joined = folder;
      if (!joined.empty() && joined.back() != u'/' && joined.back() != u'\\') joined += u'/';
      // Only the file name of WatFileI is used: folder "/data/NORVO" and value "x/marks.wat" give
      // "/data/NORVO/marks.wat". With an empty folder the bare name remains.
      paths->Set(kWatermarkFile, joined + FileName(wat));
    }
  }
  read(kWatermarkDialog, u"WaterMarkDialog");
  lmw.Stop();
  return true;
}

}  // namespace previewhost
