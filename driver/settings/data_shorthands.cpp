// The settings object's shorthands: value tests of the record, model
// questions, stored values with their model defaults, and reads of the
// driver data file.
#include <cstdlib>
#include <optional>
#include <string>

#include "driver/settings/data.h"
#include "driver/settings/driver_ini.h"
#include "driver/support/profile_text.h"
#include "driver/support/safe_text.h"
#include "platform/private_profile.h"
#include "platform/text.h"
#include "platform/ui/resources/resources.h"
#include "platform/user_locale.h"

namespace {

constexpr std::uint32_t kCutterInfo = 115;  // "CUTTERINFO"
constexpr std::uint32_t kSilent = 127;      // "Silent"
constexpr std::uint32_t kPmSetting = 185;   // "PMSetting"
constexpr int kBothViews = 4;
constexpr char16_t kDriverSection[] = u"User Mode Printer Driver Information";

std::uint16_t Index16(std::uint32_t i) { return static_cast<std::uint16_t>(i); }

std::optional<std::u16string> IniValue(const char16_t* file, const char16_t* section, const char16_t* key) {
  if (!file || !section || !key) return std::nullopt;
  try {
    return zel::drv::KeptProfileGet(zel::PathFromU16(file), section, key);
  } catch (...) {
    return std::nullopt;
  }
}

// A leading decimal number with its sign, as profile integers are read.
std::optional<std::int32_t> LeadingNumber(const std::u16string& text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == u' ' || text[i] == u'\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
  if (i >= text.size() || text[i] < u'0' || text[i] > u'9') return std::nullopt;
  std::int64_t v = 0;
  for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
    v = v * 10 + (text[i] - u'0');
    if (v > 0x80000000LL) v = 0x80000000LL;
  }
  v = negative ? -v : v;
  if (v > 0x7FFFFFFF) v = 0x7FFFFFFF;
  return static_cast<std::int32_t>(v);
}

}  // namespace

// ---- Record values ----

void CData::SetRollOptionInverted(int on) {
  const int inverse = on ? 0 : 1;
  if (TestBits468(0x100) == inverse) return;
  SetBits468(0x100, inverse);
  SetBits468(0x20 | 0x40, 0);
}

int CData::GetLayoutCode() {
  switch (GetDmLayout()) {
    case -4: return 2;
    case -3: return 0x10;
    case -2: return 9;
    case -1: return 4;
    default: return 0;
  }
}

int CData::GetLayoutCode2() {
  switch (GetDmLayout()) {
    case -4: return 1;
    case -3: return 4;
    case -2: return 3;
    case -1: return 2;
    default: return 0;
  }
}

std::uint32_t CData::GetColourOptionBits() {
  const std::int32_t colour = Get340();
  std::uint32_t bits = colour != 0 ? 6 : 3;
  if (colour == 1 && ((Get344() == 0 && Get346() == 0) || Get344() == 2)) bits |= 0x100;
  if (GetDmICMMethod() == 2) bits &= ~0x100u;
  return bits;
}

int CData::GetColourModeClass() {
  const std::int32_t colour = Get340();
  if (colour == 2 || colour == 0) return 1;
  const std::uint32_t method = Get344();
  if (method != 0 && method != 2) return method == 6 ? 2 : 1;
  switch (Get346()) {
    case 6:
    case 10: return 0;
    case 8:
    case 9: return 2;
    default: return 1;
  }
}

namespace {

// The colour adjustment values by channel number.
constexpr std::size_t kChannelBytes[] = {372, 374, 376, 378, 380, 382, 390, 392, 394, 386, 388, 396};

}  // namespace

std::int32_t CData::GetAdjustmentChannel(int channel) {
  if (channel < 0 || channel >= 12) return 0;
  const std::uint8_t* record = CDevMode::GetPrivateRecord();
  const std::size_t at = kChannelBytes[channel];
  return static_cast<std::int16_t>(record[at] | (record[at + 1] << 8));
}

void CData::SetAdjustmentChannel(int channel, std::int32_t value) {
  if (channel < 0 || channel >= 12) return;
  std::uint8_t* record = CDevMode::GetPrivateRecord();
  const std::size_t at = kChannelBytes[channel];
  record[at] = static_cast<std::uint8_t>(value & 0xFF);
  record[at + 1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
}

// ---- Model questions ----

std::int32_t CData::GetLevelRecordIndex() {
  std::int32_t v = 0;
  return GetMode320Word4(GetCurrentModeIndex(), &v) ? v : 0;
}

int CData::GetMeasureSystem() { return zel::UserMeasureSystem() == 1 ? 0 : 1; }

namespace {

// The quality word (byte 6) of the print-setting records of [from, to)
// with the paper kind: the one asked for when a record has it, else the
// first record's, else 0.
template <typename Read>
std::int32_t ValidQuality(std::uint32_t from, std::uint32_t to, std::int32_t quality, Read&& read) {
  bool any = false;
  std::int32_t first = 0;
  for (std::uint32_t i = from; i < to && i <= 0xFFFF; ++i) {
    std::int32_t q = 0;
    if (!read(Index16(i), &q)) continue;
    if (q == quality) return quality;
    if (!any) {
      first = q;
      any = true;
    }
  }
  return any ? first : 0;
}

}  // namespace

std::int32_t CData::ValidateGroupAQuality(std::int32_t quality) {
  std::uint32_t a = 0;
  if (!GetCountA(&a)) return 0;
  const std::uint32_t kind = Get336();
  return ValidQuality(0, a, quality, [&](std::uint16_t i, std::int32_t* q) {
    std::uint32_t k = 0;
    return GetCfg128Dword8(i, &k) && k == kind && GetCfg128Word6(i, q);
  });
}

std::int32_t CData::ValidateGroupCQuality(std::int32_t quality) {
  std::uint32_t a = 0, b = 0, c = 0;
  if (!GetCountA(&a) || !GetCountB(&b) || !GetCountC(&c)) return 0;
  const std::uint32_t kind = Get336();
  return ValidQuality(a + b, a + b + c, quality, [&](std::uint16_t i, std::int32_t* q) {
    std::uint32_t k = 0;
    return GetCfg128Dword8(i, &k) && k == kind && GetCfg128Word6(i, q);
  });
}

std::int32_t CData::ValidateModeQuality(std::int32_t quality) {
  std::uint32_t n = 0;
  if (!GetModeCount(&n)) return 0;
  const std::uint32_t kind = Get336();
  return ValidQuality(0, n, quality, [&](std::uint16_t i, std::int32_t* q) {
    std::uint32_t k = 0;
    if (!all_modes_ && TestMode320Dword24(i, 0x80)) return false;
    return GetMode320Dword12(i, &k) && k == kind && GetMode320Word0(i, q);
  });
}

int CData::IsPaperOption(std::uint16_t paper, std::uint32_t mask) {
  std::int32_t marks = 0;
  if (!GetPaper56Word4(paper, &marks)) return 0;
  return ((mask & 1) && (marks & 1)) || ((mask & 2) && (marks & 2)) ? 1 : 0;
}

int CData::IsUserPaperInUse() {
  return GetDmPaperIndex() >= static_cast<std::int32_t>(ModelPaperCount()) ? 1 : 0;
}

int CData::PaperIndexHasId(std::int32_t id, std::uint16_t paper) {
  std::int32_t v = 0;
  return GetPaper56Word0(paper, &v) && v == id ? 1 : 0;
}

int CData::LocatePaper(std::int32_t id, std::uint16_t* index) {
  *index = 0;
  const std::uint32_t model = ModelPaperCount();
  for (std::uint32_t i = 0; i < model && i <= 0xFFFF; ++i) {
    std::int32_t v = 0;
    if (GetPaper56Word0(Index16(i), &v) && v == id) {
      *index = Index16(i);
      return 1;
    }
  }
  const std::uint32_t user = UserPaperCount();
  for (std::uint32_t i = 0; i < user && i <= 0xFFFF; ++i) {
    std::int32_t v = 0;
    if (CUcf::GetPaperId(i, &v) && v == id) {
      *index = Index16(i);
      return 2;
    }
  }
  return 0;
}

int CData::OutputPaper(std::uint16_t* index) { return LocatePaper(GetDmOutputPaper(), index); }

int CData::GetOutputPaperFlag(std::uint32_t mask) {
  std::uint16_t paper = 0;
  switch (OutputPaper(&paper)) {
    case 1: return TestPaper56Dword20(paper, mask);
    case 2: return CUcf::TestPaperValue20(paper, mask);
    default: return 0;
  }
}

std::uint32_t CData::GetOutputPaperShading() {
  std::uint16_t paper = 0;
  std::uint32_t v = 0;
  switch (OutputPaper(&paper)) {
    case 1: return GetPaper56Byte46(paper, &v) ? v : 0;
    case 2: return CUcf::GetPaperByte46(paper, &v) ? v : 0;
    default: return 0;
  }
}

// ---- Stored values with model defaults ----

int CData::GetCutterSetting(std::uint32_t* out) {
  std::uint32_t v = 0, size = sizeof v;
  if (Reg().ReadStoredValue(kCutterInfo, &v, &size, 0) == 0) {
    if (out) *out = v;
    return 1;
  }
  if (!TestModelFlags('C', 0x10)) return 0;
  if (out) *out = TestModelFlags('C', 0x20) ? 1 : 0;
  return 1;
}

int CData::IsPmSettingOn() {
  std::uint32_t v = 0, size = sizeof v;
  if (Reg().ReadStoredValue(kPmSetting, &v, &size, 0) != 0) return 1;
  return v != 0 ? 1 : 0;
}

std::uint32_t CData::GetSilentSetting(int variant) {
  std::uint32_t v = 0, size = sizeof v;
  if (Reg().ReadStoredValue(kSilent, &v, &size, 0) == 0) return v;
  return variant == 2 ? static_cast<std::uint32_t>(TestModelFlags('D', 0x400))
                      : static_cast<std::uint32_t>(TestModelFlags('A', 0x2000000));
}

int CData::SetSilentSetting(std::uint32_t value) {
  return Reg().WriteStoredValue(kSilent, &value, sizeof value, kBothViews) == 0 ? 1 : 0;
}

int CData::ResetSilentSetting(int variant) {
  const std::uint32_t value = variant == 2 ? static_cast<std::uint32_t>(TestModelFlags('D', 0x400))
                                           : static_cast<std::uint32_t>(TestModelFlags('A', 0x2000000));
  return SetSilentSetting(value);
}

void CData::SetUiLanguageFromResources() {
  std::uint16_t language = 0, code_page = 0;
  char16_t path[260];
  if (Flnx().GetUiResourceModule(path, 260)) {
    try {
      zel::ui::HINSTANCE module = zel::ui::LoadResourceModule(zel::PathFromU16(path));
      if (module == nullptr || !zel::ui::GetVersionTranslation(module, &language, &code_page)) language = 0;
    } catch (...) {
      language = 0;
    }
  }
  SetDmUiLanguage(language != 0 ? language : 1033);
}

// ---- The status agent's keys ----

std::uint32_t CData::DeleteAgentValues(std::uint32_t kind, const char16_t* key_part, int view) {
  const bool known = (kind >= 5 && kind <= 11) || kind == 15 || kind == 16 || kind == 18 || kind == 19 ||
                     (kind == 100 && key_part && key_part[0]);
  if (!known || !Reg().Initialised()) return 2;
  return Reg().DeleteEmptyAgentKey(key_part, kind, view);
}

std::uint32_t CData::AgentLptOperation(std::uint32_t kind, const char16_t* key_part, int view) {
  const bool known = (kind >= 8 && kind <= 10) || (kind == 100 && key_part && key_part[0]);
  if (!known || !Reg().Initialised()) return 2;
  return Reg().DeleteAgentKeyTree(key_part, kind, view);
}

std::uint32_t CData::ReadCcmFlagValue(const char16_t* name, std::uint32_t* flag) {
  char16_t path[260];
  Reg().BuildCcmKeyPath(path, 260, name);
  std::uint32_t size = flag ? sizeof *flag : 0;
  return Reg().ReadNamedValue(path, u"Flag", 100, flag, &size, 0);
}

// ---- The driver data file ----

int CData::IsAvoidClipLcid(const char16_t* text) {
  if (!text || !text[0]) return 0;
  char16_t data_file[260];
  if (!Flnx().GetDataFilePath(data_file, 260)) return 0;
  const auto lcid = IniValue(data_file, u"AvoidClip", u"Lcid");
  if (!lcid || lcid->empty()) return 0;
  const std::u16string t(text);
  const std::u16string tail = t.size() > 2 ? t.substr(t.size() - 2) : t;
  return lcid->find(tail) != std::u16string::npos ? 1 : 0;
}

int CData::GetDriverVersion(char16_t* buffer, std::uint32_t size) {
  if (!buffer || size == 0) return 0;
  buffer[0] = 0;
  char16_t data_file[260];
  if (!Flnx().GetDataFilePath(data_file, 260)) return 0;
  const auto version = IniValue(data_file, u"VersionInformation", u"DriverVersion");
  if (!version) return 0;
  zel::drv::SafeCopyW(buffer, size, version->c_str());
  const std::size_t read = zel::U16Len(buffer, size);
  return read < 32 && read > 1 ? 1 : 0;
}

int CData::RawDriverIniValue(int entry, char16_t* buffer, std::uint32_t count) {
  char16_t data_file[260];
  if (!buffer || !Flnx().GetDataFilePath(data_file, 260)) return 0;
  return GetDriverIniKey(entry, buffer, count, data_file);
}

int CData::MakeDriverFilePath(const char16_t* data_file, const char16_t* key, char16_t* buffer,
                              std::uint32_t count) {
  if (!buffer || count == 0) return 0;
  buffer[0] = 0;
  const auto value = IniValue(data_file, kDriverSection, key);
  if (!value || *value == u"Error") return 0;
  char16_t name[260];
  zel::drv::SafeCopyW(name, 260, value->c_str());
  MakePathInDirOf(name, 260, data_file, 1);
  zel::drv::SafeCopyW(buffer, count, name);
  return 1;
}

int CData::GetDriverFilePathByKey(const char16_t* key, char16_t* buffer, std::uint32_t count) {
  char16_t data_file[260];
  if (!Flnx().GetDataFilePath(data_file, 260)) return 0;
  return MakeDriverFilePath(data_file, key, buffer, count);
}

int CData::GetOutputResourcePath(char16_t* buffer, std::uint32_t count) {
  char16_t data_file[260];
  if (!buffer || !Flnx().GetDataFilePath(data_file, 260)) return 0;
  char16_t suffix[64] = {};
  if (CCfgDat::EnsureLoaded() && IndexCount() >= 2) {
    std::uint8_t key[16];
    GetDmModelKey(key, sizeof key);
    BuildFileSuffix(FindIndexEntry(key), suffix);
  }
  return GetDriverIniKeyWithSuffix(0, buffer, count, data_file, 1, suffix[0] ? suffix : nullptr);
}

std::int32_t CData::GetOutputResourceNumber() {
  char16_t data_file[260], name[260];
  if (!Flnx().GetDataFilePath(data_file, 260) || !Flnx().GetEntryBaseName(15, name, data_file)) return 0;
  return LeadingNumber(name).value_or(0);
}

std::uint32_t CData::ReadIniString(const char16_t* section, const char16_t* key, char16_t* buffer,
                                   std::uint32_t size, const char16_t* fallback, const char16_t* file) {
  if (!buffer || size == 0) return 0;
  char16_t data_file[260];
  if (!file) {
    if (!Flnx().GetDataFilePath(data_file, 260)) data_file[0] = 0;
    file = data_file;
  }
  const auto value = IniValue(file, section, key);
  zel::drv::SafeCopyW(buffer, size, value ? value->c_str() : (fallback ? fallback : u"ERROR_DEFAULT"));
  return static_cast<std::uint32_t>(zel::U16Len(buffer, size));
}

std::int32_t CData::ReadIniInt(const char16_t* section, const char16_t* key, std::int32_t fallback,
                               const char16_t* file) {
  char16_t data_file[260];
  if (!file) {
    if (!Flnx().GetDataFilePath(data_file, 260)) return fallback;
    file = data_file;
  }
  const auto value = IniValue(file, section, key);
  if (!value) return fallback;
  return LeadingNumber(*value).value_or(0);
}
