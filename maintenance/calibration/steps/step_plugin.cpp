/*
 * Holds the groundwork the steps build on: loading a plug-in, looking up instruments, forming
 * preset IDs and filling the blocks that requests carry. A step calls StepPlugin::Load and then
 * binds its entry points through Symbol. The other functions keep no state, and report an unknown
 * instrument as an empty string, which callers have to test for themselves.
 */
#include "maintenance/calibration/steps/step_plugin.h"

#include <array>
#include <cstdio>
#include <filesystem>

#include "common/module_path.h"
#include "platform/text.h"

namespace zel::calib {
namespace {

struct Instrument {
  const char16_t* name;
  const char16_t* subfolder;
  const char16_t* display;
};
// The subfolders end in a slash, so callers append a file name directly. Names are matched whole:
// "i1Pro" is a display name here and finds no entry.
constexpr std::array<Instrument, 4> kInstruments = {{
    {u"i1", u"i1/", u"i1Pro"},
    {u"i1(UV Cut)", u"i1(UV Cut)/", u"i1Pro(UV-Cut)"},
    {u"i1iSis", u"i1iSis/", u"i1iSis"},
    {u"i1Pro2", u"i1Pro2/", u"i1Pro2"},
}};

const Instrument* FindInstrument(std::u16string_view name) {
  for (const Instrument& i : kInstruments)
    if (EqualsNoCase(name, i.name)) return &i;
  return nullptr;
}

}  // namespace

StepPlugin::~StepPlugin() { Free(); }

bool StepPlugin::Free() {
  if (handle_ == nullptr) return true;
  const bool ok = FreeModule(handle_);
  // The handle is dropped even when freeing failed, so the library is not freed twice and a later
  // Load starts afresh.
  handle_ = nullptr;
  return ok;
}

int StepPlugin::Load(std::uint32_t module_id) {
  if (handle_ != nullptr && !Free()) return kStepFailed;
  char16_t folder[kZELPathChars] = {};
  char16_t name[kZELPathChars] = {};
  // Stays 0 when both paths are formed but the library does not load, which tells that -1002 from
  // a failed lookup.
  failed_lookup_ = 0;
  int rc = ZELUtilGetModulePath(ZELSide_Operator, ZELModuleID_ColorBase, 1, folder);
  if (rc != 0) {
    failed_lookup_ = ZELModuleID_ColorBase;
    return rc;
  }
  // Looked up with 0 where the folder takes 1, as the result is joined to that folder as a file
  // name.
  rc = ZELUtilGetModulePath(ZELSide_Operator, module_id, 0, name);
  if (rc != 0) {
    failed_lookup_ = module_id;
    return rc;
  }
  const std::u16string path = JoinPath(U16Field(folder, kZELPathChars), U16Field(name, kZELPathChars));
  handle_ = LoadModule(std::filesystem::path(ToUtf8(path)));
  return handle_ != nullptr ? 0 : kStepNoLibrary;
}

void* StepPlugin::Symbol(const char* name) const {
  return handle_ != nullptr ? GetModuleSymbol(handle_, name) : nullptr;
}

std::u16string InstrumentSubfolder(std::u16string_view instrument) {
  const Instrument* i = FindInstrument(instrument);
  return i != nullptr ? i->subfolder : u"";
}

std::u16string InstrumentDisplayName(std::u16string_view instrument) {
  const Instrument* i = FindInstrument(instrument);
  return i != nullptr ? i->display : u"";
}

std::u16string PresetId(std::int32_t media_id, int resolution) {
  // The cast keeps 16 bits, so the text is "P" and at most four digits. Three is a minimum width:
  // 16 gives "P010", 4096 gives "P1000".
  const unsigned id = static_cast<std::uint16_t>(resolution == 1440 ? media_id + 1 : media_id);
  char text[16];
  std::snprintf(text, sizeof text, "%s%03x", "P", id);
  return ToUtf16(text);
}

bool PresetIdIdentifiable(std::u16string_view preset) {
  // A lone "P" is refused too, since at least one digit must follow.
  if (preset.size() < 2 || preset[0] != u'P') return false;
  for (std::size_t i = 1; i < preset.size(); ++i)
    if (preset[i] < u'0' || preset[i] > u'9') return false;
  return true;
}

void FillChartInfo(NCBChartInfo& info, int chart_kind, int resolution_x, int resolution_y, int page,
                   std::u16string_view instrument) {
  // Writes only the fields named here, so the caller clears the block beforehand if it has others.
  info.ChartType = 0;
  info.ChartVariant = 3;
  info.ChartSubVariant = 1;
  info.ChartKind = static_cast<std::uint16_t>(chart_kind);
  info.ResolutionX = static_cast<std::uint16_t>(resolution_x);
  info.ResolutionY = static_cast<std::uint16_t>(resolution_y);
  U16Copy(info.DeviceName, 64, instrument);
  info.PageNumber = static_cast<std::uint16_t>(page);
  info.Copies = 1;
}

std::u16string JoinPath(std::u16string_view folder, std::u16string_view name) {
  std::u16string out(folder);
  // An empty folder gets no separator, so a bare name stays relative. Either slash at the end
  // counts as one.
  if (!out.empty() && out.back() != u'/' && out.back() != u'\\') out += u'/';
  out += name;
  return out;
}

void PathRef::Set(std::u16string path) {
  // The text is moved in before its address is taken, as the reference points into text_. It holds
  // until the next Set or Clear. The length is in bytes without the terminator: "ab" gives 4.
  text_ = std::move(path);
  ref_ = NCBDataRef{1, 0, static_cast<std::uint32_t>(text_.size() * sizeof(char16_t)), text_.c_str()};
}

void PathRef::Clear() {
  text_.clear();
  ref_ = NCBDataRef{};
}

DeveloperFlags ReadDeveloperFlags() {
  const std::uint32_t flags = ZELUtilGetDebugOutputFlags(ZELSide_Operator);
  DeveloperFlags f;
  f.no_instrument = (flags & ZELDebugFlag_NoUseCalibrationMachine) != 0;
  f.allow_different = (flags & ZELDebugFlag_AllowDifferentIdentify) != 0;
  f.colorimetry_lab = ZELUtilGetDeveloperSetting(0, ZELDeveloperSetting_ColorimetryMethod) == 1;
  return f;
}

}  // namespace zel::calib
