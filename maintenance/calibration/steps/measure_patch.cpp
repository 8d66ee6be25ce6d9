/*
 * Runs one chart measurement by filling a single request and passing it to the measuring plug-in
 * under five commands in a row. Load binds the entry point and must succeed first. SetRegionCode
 * may come at any time before the measurement, since its language and country stay in the request
 * from call to call. The request and the paths it refers to are members, so Request() can still be
 * read afterwards.
 */
#include "maintenance/calibration/steps/measure_patch.h"

#include <array>
#include <cstring>

#include "common/module_path.h"
#include "platform/text.h"
#include "platform/trace.h"

namespace zel::calib {
namespace {

struct Region {
  const char16_t* language;
  const char16_t* country;
};
// By region code 1 to 11.
constexpr std::array<Region, 11> kRegions = {{
    {u"en", u"US"}, {u"ja", u"JP"}, {u"de", u"DE"}, {u"fr", u"FR"}, {u"it", u"IT"}, {u"es", u"ES"},
    {u"pt", u"PT"}, {u"zh", u"TW"}, {u"zh", u"CN"}, {u"ko", u"KR"}, {u"tr", u"TR"},
}};

// Indexed by the command number, which starts at 1, hence the empty first name. Used for the trace
// alone.
constexpr const char* kCommandNames[] = {"", "DO_PARAMETER", "DO_PREPARE", "DO_START", "DO_FILEOUT", "DO_FINISH"};

}  // namespace

CMeasurePatch::CMeasurePatch() {
  // The request has no initialiser of its own, so it is zeroed as a whole before the default
  // region is written into it.
  std::memset(static_cast<void*>(&request_), 0, sizeof request_);
  SetRegionCode(0);
}

int CMeasurePatch::Load() {
  entry_ = nullptr;
  const int rc = plugin_.Load(kModuleMeterBridge);
  if (rc != 0) return rc;
  return BindAll(plugin_, std::pair{"NCQEntry", &entry_}) ? 0 : kStepNoLibrary;
}

void CMeasurePatch::SetRegionCode(std::uint32_t region_code) {
  const std::uint32_t region = region_code >> 16;
  // The range is checked before the index is used. Code 3 << 16 gives region 3 and entry 2, "de"
  // and "DE"; regions 0 and 12 fall back to "en" and "US".
  const Region r = region >= 1 && region <= kRegions.size() ? kRegions[region - 1] : Region{u"en", u"US"};
  U16Copy(request_.Language, 3, r.language);
  U16Copy(request_.Country, 3, r.country);
}

int CMeasurePatch::MeasureColorPatch(const MeasurementParameters* p) {
  if (p == nullptr) return kStepNoParameter;
  if (entry_ == nullptr) return kStepNoLibrary;
  const std::u16string instrument = U16Field(p->instrument, 64);
  char16_t image[kZELPathChars] = {};
  char16_t resource[kZELPathChars] = {};
  int rc = ZELUtilGetModulePath(ZELSide_Operator, ZELModuleID_MaintenanceAppImage, 1, image);
  if (rc != 0) return rc;
  rc = ZELUtilGetModulePath(ZELSide_Operator, ZELModuleID_MaintenanceAppResource, 1, resource);
  if (rc != 0) return rc;
  const std::u16string resource_path = U16Field(resource, kZELPathChars);
  // Splits the path at its last separator: "a/b/Res" gives folder "a/b" and file "Res". Without a
  // separator the folder stays empty.
  const std::size_t cut = resource_path.find_last_of(u"/\\");
  const std::u16string resource_folder = cut == std::u16string::npos ? u"" : resource_path.substr(0, cut);
  const std::u16string resource_file = cut == std::u16string::npos ? resource_path : resource_path.substr(cut + 1);

  const DeveloperFlags flags = ReadDeveloperFlags();
  NCQRequest& r = request_;
  r.Magic = kNCQMagic;
  r.Version = kNCQVersion;
  r.LiveMeasurement = flags.no_instrument ? 0 : 1;
  // Reads LiveMeasurement, so it must follow the line that sets it. The value is 1 by the
  // developer setting, or for a base chart (kind 2) measured without an instrument.
  r.ColorimetryMethod = flags.colorimetry_lab || (p->kind == 2 && r.LiveMeasurement == 0) ? 1 : 0;
  r.CheckMeasuredValues = 1;
  r.AllowDifferentIdentify = flags.allow_different ? 1 : 0;
  r.OwnerWindow = p->owner;
  r.HostGeometry[0] = p->x;
  r.HostGeometry[1] = p->y;
  r.HostGeometry[2] = p->width;
  r.HostGeometry[3] = p->height;
  FillChartInfo(r.ChartInfo, p->kind, p->resolution_x, p->resolution_y, p->page, instrument);
  U16Copy(r.PresetId, 32, PresetId(p->media_id, p->resolution_x));
  U16Copy(r.PrinterSerial, 33, U16Field(p->serial, 33));
  const std::u16string targets = U16Field(p->default_target_folder, 1024);
  settings_.Set(JoinPath(targets, u"TiffSettings.ini"));
  gradation_.Set(JoinPath(targets, u"Grad.bin"));
  target_.Set(U16Field(p->target_file, 1024));
  measurement_.Set(U16Field(p->measurement_file, 1024));
  r.TiffSettingsRef = settings_.Ref();
  r.GradationRef = gradation_.Ref();
  r.TargetMeasureRef = target_.Ref();
  r.MeasureFileRef = measurement_.Ref();
  // The value sets belong to the plug-in from DO_PREPARE to DO_FINISH.
  r.GradationKind = r.GradationCount = r.GradationValues = 0;
  // Pointers of an earlier run are dropped, not freed, because the plug-in owns what they point
  // at.
  r.GradationData = nullptr;
  r.TargetKind = r.TargetCount = r.TargetValues = 0;
  r.TargetData = nullptr;
  r.MeasuredKind = r.MeasuredCount = r.MeasuredValues = 0;
  r.MeasuredData = nullptr;
  if (EqualsNoCase(instrument, u"i1iSis")) {
    extension_.Set(JoinPath(U16Field(p->resource_folder, 1024), InstrumentSubfolder(instrument) + u"Extension.ini"));
  } else {
    // The member still holds the path of an earlier call, so it is cleared to give a null
    // reference.
    extension_.Clear();
  }
  r.ExtensionRef = extension_.Ref();
  r.HueAngleLimit = 25.0f;
  r.ColorDifferenceLimit = 10.0f;
  U16Copy(r.ImageFolder, 260, U16Field(image, kZELPathChars));
  U16Copy(r.ResourceFolder, 260, resource_folder);
  U16Copy(r.ResourceFile, 260, resource_file);

  int result = 0;
  for (std::int32_t command = DO_PARAMETER; command <= DO_FINISH; ++command) {
    // After a failure the loop only skips ahead: a 7 from DO_PREPARE leads straight to DO_FINISH,
    // so the plug-in can still close what it began.
    if (result != 0 && command != DO_FINISH) continue;
    TraceFormatA(512, "[ZEL] Call NCQEntry %s\n", kCommandNames[command]);
    const int answer = entry_(command, &r);
    TraceFormatA(512, "[ZEL] Returned NCQEntry %s: return code = %d\n", kCommandNames[command], answer);
    // DO_FINISH counts only when nothing failed before it: -1 from DO_START and 9 from DO_FINISH
    // return -1.
    if (command != DO_FINISH)
      result = answer;
    else if (answer != 0 && result == 0)
      result = kStepFailed;
  }
  return result;
}

}  // namespace zel::calib
