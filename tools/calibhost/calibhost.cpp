// calibhost: calls a calibration plug-in the way the calibration wizard
// does, from files named on the command line, and prints what it answers.
//
//   calibhost [--module ID] chartnum <gradation> <settings>
//   calibhost [--module ID] chart <kind> <dpi> <device> <base chart> <gradation> <settings>
//                                 <tiff library> <serial> <preset> <output>
//   calibhost [--module ID] create <gradation> <target> <measured> <output> [colorimetry]
//                                  [--extended <extended output> <conversion parameters>]
//                                  [--ink-limit <percent> <colour table> <dot LUT>]
//   calibhost [--module ID] check <gradation> <target> <measured> [colorimetry]
//   calibhost [--module ID] measure <device> <kind> <dpi> <gradation> <settings> <target or -> <output>
//                                   <serial> <preset> <resource folder> <resource file>
//                                   [--extension <file>] [--demo] [--lab] [--allow-different] [--copies <n>]
//   calibhost measure-step <instrument> <kind> <medium> <dpi> <resource folder> <target folder>
//                          <target file> <output> <serial>
//
// measure runs MeterBridge (module 31) as the wizard's measuring step does:
// commands 1 to 4 while each answers 0, then 5, each printed with the
// request's DetailFlags, and then the tones the dialogs sounded; its
// dialogs are shown on the display when there is one. measure-step runs
// the calibration pages' measuring step itself (CMeasurePatch), its request
// formed from the installation and the developer settings, and prints the
// step's answer and the request's DetailFlags.
//
// The plug-in is the file of the module ID (ChartMaker 26 for the chart
// commands, CalibBuilder 25 for the others) in the colour-base folder
// (module 24) of the installation under ZEL_ROOT.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "maintenance/calibration/measurement_to_lab.h"
#include "maintenance/calibration/steps/measure_patch.h"
#include "calibration/include/ncb_requests.h"
#include "common/module_path.h"
#include "platform/module_loader.h"
#include "platform/text.h"
#include "platform/ui/dialogs/message_box.h"
#include "platform/ui/presenter/x11_presenter.h"

namespace {

constexpr int kNoModule = -1002;
constexpr int kUsage = 2;

// A path reference and the text it points at, alive as long as the request.
struct PathArg {
  std::u16string text;
  NCBDataRef ref{};
  void Set(const char* path) {
    text = zel::ToUtf16(std::filesystem::absolute(path).string());
    ref = NCBDataRef{1, 0, static_cast<std::uint32_t>(text.size() * 2), text.c_str()};
  }
};

int Usage() {
  std::fprintf(stderr,
               "usage: calibhost [--module ID] chartnum <gradation> <settings>\n"
               "       calibhost [--module ID] chart <kind> <dpi> <device> <base chart> <gradation> <settings>"
               " <tiff library> <serial> <preset> <output>\n"
               "       calibhost [--module ID] create <gradation> <target> <measured> <output> [colorimetry]"
               " [--extended <extended output> <conversion parameters>]"
               " [--ink-limit <percent> <colour table> <dot LUT>]\n"
               "       calibhost [--module ID] check <gradation> <target> <measured> [colorimetry]\n"
               "       calibhost [--module ID] measure <device> <kind> <dpi> <gradation> <settings> <target or ->"
               " <output> <serial> <preset> <resource folder> <resource file> [--extension <file>] [--demo] [--lab]"
               " [--allow-different] [--copies <n>]\n"
               "       calibhost measure-step <instrument> <kind> <medium> <dpi> <resource folder> <target folder>"
               " <target file> <output> <serial>\n"
               "       calibhost lab <measurement> <output> <gradation> [normalise]\n");
  return kUsage;
}

// The plug-in of a module ID: colour-base folder and the module's file name.
zel::LoadedModule LoadPlugin(std::uint32_t module_id) {
  char16_t folder[kZELPathChars] = {};
  char16_t name[kZELPathChars] = {};
  if (ZELUtilGetModulePath(ZELSide_Operator, ZELModuleID_ColorBase, 1, folder) != 0 ||
      ZELUtilGetModulePath(ZELSide_Operator, module_id, 0, name) != 0) {
    std::fprintf(stderr, "module %u cannot be resolved\n", module_id);
    return {};
  }
  const std::filesystem::path path = std::filesystem::path(zel::ToUtf8(zel::U16Field(folder, kZELPathChars))) /
                                     zel::ToUtf8(zel::U16Field(name, kZELPathChars));
  zel::LoadedModule module(path);
  if (!module.Loaded()) std::fprintf(stderr, "cannot load %s: %s\n", path.c_str(), zel::LastModuleError().c_str());
  return module;
}

template <typename F>
F Bind(const zel::LoadedModule& module, const char* name) {
  F f = module.Function<F>(name);
  if (f == nullptr) std::fprintf(stderr, "%s is missing\n", name);
  return f;
}

void FillCalibData(NCBCalibData& d, PathArg* refs, std::uint32_t colorimetry) {
  d.ChartType = 0;
  d.ChartVariant = 3;
  d.ChartSubVariant = 1;
  for (int i = 0; i < 6; ++i) d.InkStepCounts[i] = 33;
  d.GradationRef = refs[0].ref;
  d.TargetLabRef = refs[1].ref;
  d.MeasuredLabRef = refs[2].ref;
  d.ColorimetryMethod = colorimetry;
}

std::u16string InfoText(const char* serial, const char* device, const char* preset, int dpi) {
  const std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  char text[1024];
  std::snprintf(text, sizeof text,
                "Ver.1.01, Model:QM-8200, SN:%s, Spectrometer:%s, PrintTime:%4.4d/%2.2d/%2.2d %2.2d:%2.2d:%2.2d\n"
                "PresetID:%s, PresetName:QM-8200, Resolution:%s, Surface:",
                serial, device, t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, preset,
                dpi == 720 ? "Standard" : "Quality");
  return zel::ToUtf16(text);
}

int Measure(std::uint32_t module_id, const std::vector<std::string>& args) {
  if (args.size() < 12) return Usage();
  static NCQRequest r;
  r = NCQRequest{};
  r.Magic = kNCQMagic;
  r.Version = kNCQVersion;
  r.LiveMeasurement = 1;
  r.CheckMeasuredValues = 1;
  // The wizard's window area.
  r.HostGeometry[2] = 1024;
  r.HostGeometry[3] = 768;
  r.ChartInfo.ChartType = 0;
  r.ChartInfo.ChartVariant = 3;
  r.ChartInfo.ChartSubVariant = 1;
  r.ChartInfo.ChartKind = static_cast<std::uint16_t>(std::atoi(args[2].c_str()));
  r.ChartInfo.ResolutionX = r.ChartInfo.ResolutionY = static_cast<std::uint16_t>(std::atoi(args[3].c_str()));
  zel::U16Copy(r.ChartInfo.DeviceName, 64, zel::ToUtf16(args[1]));
  r.ChartInfo.PageNumber = 1;
  r.ChartInfo.Copies = 1;
  PathArg grad, settings, target, output, extension;
  grad.Set(args[4].c_str());
  settings.Set(args[5].c_str());
  r.GradationRef = grad.ref;
  r.TiffSettingsRef = settings.ref;
  if (args[6] != "-") {
    target.Set(args[6].c_str());
    r.TargetMeasureRef = target.ref;
  }
  output.Set(args[7].c_str());
  r.MeasureFileRef = output.ref;
  zel::U16Copy(r.PrinterSerial, 33, zel::ToUtf16(args[8]));
  zel::U16Copy(r.PresetId, 32, zel::ToUtf16(args[9]));
  r.HueAngleLimit = 25.0f;
  r.ColorDifferenceLimit = 10.0f;
  zel::U16Copy(r.Language, 3, u"en");
  zel::U16Copy(r.Country, 3, u"US");
  zel::U16Copy(r.ResourceFolder, 260, zel::ToUtf16(std::filesystem::absolute(args[10]).string()));
  zel::U16Copy(r.ResourceFile, 260, zel::ToUtf16(args[11]));
  zel::U16Copy(r.ImageFolder, 260, zel::ToUtf16(std::filesystem::absolute(args[10]).string()));
  for (std::size_t i = 12; i < args.size(); ++i) {
    if (args[i] == "--extension" && i + 1 < args.size()) {
      extension.Set(args[++i].c_str());
      r.ExtensionRef = extension.ref;
    } else if (args[i] == "--demo") {
      r.LiveMeasurement = 0;
    } else if (args[i] == "--lab") {
      r.ColorimetryMethod = 1;
    } else if (args[i] == "--allow-different") {
      r.AllowDifferentIdentify = 1;
    } else if (args[i] == "--copies" && i + 1 < args.size()) {
      r.ChartInfo.Copies = static_cast<std::uint16_t>(std::atoi(args[++i].c_str()));
    } else {
      return Usage();
    }
  }
  zel::LoadedModule m = LoadPlugin(module_id);
  auto entry = m.Loaded() ? Bind<NCQEntryFn>(m, "NCQEntry") : nullptr;
  if (!entry) return kNoModule;
  zel::ui::StartPresenterIfWanted();
  static const char* const kNames[] = {"", "DO_PARAMETER", "DO_PREPARE", "DO_START", "DO_FILEOUT", "DO_FINISH"};
  int rc = 0;
  for (int c = DO_PARAMETER; c <= DO_FINISH; ++c) {
    if (rc != 0 && c != DO_FINISH) continue;
    const int answer = entry(c, &r);
    std::printf("%s: %d DetailFlags 0x%08x\n", kNames[c], answer, static_cast<unsigned>(r.DetailFlags));
    std::fflush(stdout);
    if (c != DO_FINISH && rc == 0) rc = answer;
    if (c == DO_FINISH && rc == 0 && answer != 0) rc = answer;
  }
  for (const auto& tone : zel::ui::TakeBeeps()) std::printf("beep %u %u\n", tone.frequency, tone.duration);
  zel::ui::StopPresenter();
  return rc;
}

// The measuring step of the calibration pages, as they call it.
int MeasureStep(const std::vector<std::string>& args) {
  if (args.size() != 10) return Usage();
  auto p = std::make_unique<zel::calib::MeasurementParameters>();
  zel::U16Copy(p->instrument, 64, zel::ToUtf16(args[1]));
  p->kind = static_cast<std::int16_t>(std::atoi(args[2].c_str()));
  p->media_id = static_cast<std::int16_t>(std::atoi(args[3].c_str()));
  p->resolution_x = p->resolution_y = static_cast<std::int16_t>(std::atoi(args[4].c_str()));
  // The steps name folders with their separator at the end.
  auto folder = [](const std::string& f) { return zel::ToUtf16(std::filesystem::absolute(f).string()) + u"/"; };
  auto file = [](const std::string& f) { return zel::ToUtf16(std::filesystem::absolute(f).string()); };
  zel::U16Copy(p->resource_folder, 1024, folder(args[5]));
  zel::U16Copy(p->default_target_folder, 1024, folder(args[6]));
  zel::U16Copy(p->target_file, 1024, file(args[7]));
  zel::U16Copy(p->measurement_file, 1024, file(args[8]));
  zel::U16Copy(p->serial, 33, zel::ToUtf16(args[9]));
  auto step = std::make_unique<zel::calib::CMeasurePatch>();
  int rc = step->Load();
  if (rc != 0) {
    std::printf("Load: %d\n", rc);
    return rc;
  }
  zel::ui::StartPresenterIfWanted();
  rc = step->MeasureColorPatch(p.get());
  std::printf("MeasureColorPatch: %d DetailFlags 0x%08x\n", rc, static_cast<unsigned>(step->Request().DetailFlags));
  for (const auto& tone : zel::ui::TakeBeeps()) std::printf("beep %u %u\n", tone.frequency, tone.duration);
  zel::ui::StopPresenter();
  // The step's 2 (the operator stopped) is no usage error.
  return rc == 0 ? 0 : 1;
}

int Run(std::uint32_t module_override, const std::vector<std::string>& args) {
  if (args.empty()) return Usage();
  const std::string& cmd = args[0];
  const bool chart_cmd = cmd == "chart" || cmd == "chartnum";
  const std::uint32_t module_id = module_override ? module_override : chart_cmd ? 26u : 25u;

  if (cmd == "chartnum") {
    if (args.size() != 3) return Usage();
    PathArg grad, settings;
    grad.Set(args[1].c_str());
    settings.Set(args[2].c_str());
    zel::LoadedModule m = LoadPlugin(module_id);
    auto query = m.Loaded() ? Bind<NCBQueryChartNumFn>(m, "NCBQueryChartNum") : nullptr;
    if (!query) return kNoModule;
    int pages = 0;
    const int rc = query(&grad.ref, &settings.ref, &pages);
    std::printf("NCBQueryChartNum: %d\n", rc);
    if (rc == 0) std::printf("pages: %d\n", pages);
    return rc;
  }
  if (cmd == "chart") {
    if (args.size() != 11) return Usage();
    NCBChartRequest req{};
    req.ChartInfo.ChartType = 0;
    req.ChartInfo.ChartVariant = 3;
    req.ChartInfo.ChartSubVariant = 1;
    req.ChartInfo.ChartKind = static_cast<std::uint16_t>(std::atoi(args[1].c_str()));
    const int dpi = std::atoi(args[2].c_str());
    req.ChartInfo.ResolutionX = req.ChartInfo.ResolutionY = static_cast<std::uint16_t>(dpi);
    zel::U16Copy(req.ChartInfo.DeviceName, 64, zel::ToUtf16(args[3]));
    req.ChartInfo.PageNumber = 1;
    req.ChartInfo.Copies = 1;
    PathArg refs[4];
    for (int i = 0; i < 4; ++i) refs[i].Set(args[4 + i].c_str());
    req.BaseChartRef = refs[0].ref;
    req.GradationRef = refs[1].ref;
    req.TiffSettingsRef = refs[2].ref;
    req.TiffLibraryRef = refs[3].ref;
    zel::U16Copy(req.PrinterSerial, 33, zel::ToUtf16(args[8]));
    zel::U16Copy(req.PresetId, 32, zel::ToUtf16(args[9]));
    const std::u16string info = InfoText(args[8].c_str(), args[3].c_str(), args[9].c_str(), dpi);
    req.InfoText = info.c_str();
    const std::u16string output = zel::ToUtf16(std::filesystem::absolute(args[10]).string());
    zel::LoadedModule m = LoadPlugin(module_id);
    auto make = m.Loaded() ? Bind<NCBMakeChartFn>(m, "NCBMakeChart") : nullptr;
    if (!make) return kNoModule;
    const int rc = make(&req, output.c_str());
    std::printf("NCBMakeChart: %d\n", rc);
    return rc;
  }
  if (cmd == "create") {
    if (args.size() < 5) return Usage();
    NCBCalibRequest req{};
    PathArg refs[3], extended[2], limits[2];
    for (int i = 0; i < 3; ++i) refs[i].Set(args[1 + i].c_str());
    std::uint32_t colorimetry = 0;
    std::size_t next = 5;
    if (next < args.size() && args[next].rfind("--", 0) != 0) colorimetry = std::atoi(args[next++].c_str());
    FillCalibData(req.CalibData, refs, colorimetry);
    req.MinStepCount = 8;
    while (next < args.size()) {
      if (args[next] == "--extended" && args.size() >= next + 3) {
        extended[0].Set(args[next + 1].c_str());
        extended[1].Set(args[next + 2].c_str());
        req.ExtendedEnabled = 1;
        req.reserved = 1;
        req.ExtendedOutputRef = extended[0].ref;
        req.ConvertParamRef = extended[1].ref;
        next += 3;
      } else if (args[next] == "--ink-limit" && args.size() >= next + 4) {
        // The total ink limit in percent over a colour table and a dot LUT;
        // dots weigh 1/4, 1/2 and 1 of a large dot.
        req.InkLimitEnabled = 1;
        req.TotalInkLimit = static_cast<std::uint16_t>(std::atoi(args[next + 1].c_str()));
        req.LutInputScale = 100;
        limits[0].Set(args[next + 2].c_str());
        limits[1].Set(args[next + 3].c_str());
        req.ColorLutRef = limits[0].ref;
        req.DotLutRef = limits[1].ref;
        req.DotAmountDivisor = 1.0;
        for (auto& w : req.DotAmountWeights) {
          w[0] = 0.25;
          w[1] = 0.5;
          w[2] = 1.0;
        }
        next += 4;
      } else {
        return Usage();
      }
    }
    std::vector<std::uint8_t> message(1024, 0);
    req.HeaderExtraLength = 1024;
    req.HeaderExtraData = message.data();
    const std::u16string output = zel::ToUtf16(std::filesystem::absolute(args[4]).string());
    zel::LoadedModule m = LoadPlugin(module_id);
    auto create = m.Loaded() ? Bind<NCBCreateCalibFn>(m, "NCBCreateCalib") : nullptr;
    if (!create || !Bind<NCBCheckCalibFn>(m, "NCBCheckCalib")) return kNoModule;
    const int rc = create(&req, output.c_str());
    std::printf("NCBCreateCalib: %d\n", rc);
    return rc;
  }
  if (cmd == "check") {
    if (args.size() != 4 && args.size() != 5) return Usage();
    NCBCheckRequest req{};
    PathArg refs[3];
    for (int i = 0; i < 3; ++i) refs[i].Set(args[1 + i].c_str());
    FillCalibData(req.CalibData, refs, args.size() == 5 ? std::atoi(args[4].c_str()) : 0);
    req.DeltaEMethod = 1;
    zel::LoadedModule m = LoadPlugin(module_id);
    auto check = m.Loaded() ? Bind<NCBCheckCalibFn>(m, "NCBCheckCalib") : nullptr;
    if (!check || !Bind<NCBCreateCalibFn>(m, "NCBCreateCalib")) return kNoModule;
    double delta_e = 0;
    const int rc = check(&req, &delta_e);
    std::printf("NCBCheckCalib: %d\n", rc);
    if (rc == 0) std::printf("delta E: %.4f\n", delta_e);
    return rc;
  }
  if (cmd == "measure") return Measure(module_override ? module_override : 31u, args);
  if (cmd == "measure-step") return MeasureStep(args);
  if (cmd == "lab") {
    // The calibration steps' conversion to Lab: the result path, empty
    // after a failure.
    if (args.size() != 4 && !(args.size() == 5 && args[4] == "normalise")) return Usage();
    std::u16string result;
    zel::calib::ConvertMeasurementToLab(&result, zel::ToUtf16(args[2]).c_str(), zel::ToUtf16(args[1]).c_str(),
                                        zel::ToUtf16(args[3]).c_str(), args.size() == 5);
    std::printf("%s\n", zel::ToUtf8(result).c_str());
    return result.empty() ? 1 : 0;
  }
  return Usage();
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::uint32_t module_id = 0;
  if (args.size() >= 2 && args[0] == "--module") {
    module_id = static_cast<std::uint32_t>(std::strtoul(args[1].c_str(), nullptr, 10));
    args.erase(args.begin(), args.begin() + 2);
    if (module_id == 0) return Usage();
  }
  const int rc = Run(module_id, args);
  std::fflush(stdout);
  return rc == 0 ? 0 : rc == kUsage ? kUsage : 1;
}
