#include "spoolrenderer/jobcontrol/module_table.h"

#include <array>
#include <utility>

#include "platform/private_profile.h"

namespace zel::jc {
namespace {

constexpr std::array<std::pair<std::uint16_t, std::u16string_view>, 102> kKeys{{
    {1, u"SplResourceModule64"}, {2, u"UserIFModule"}, {6, u"CompressModule"}, {7, u"OutputModule"},
    {10, u"OutputModule95"}, {11, u"NjlGenModule"}, {12, u"PtnGenModule"}, {13, u"NameDBModuleP"},
    {14, u"NameDBModuleI"}, {16, u"DrvPageModule"}, {17, u"PrnPageModule"}, {19, u"CMTableData"},
    {20, u"ColorTransModule"}, {21, u"PrnMonoModule"}, {22, u"DrvMonoModule"}, {24, u"Form3Module"},
    {25, u"HelpFile"}, {26, u"HelpFileS"}, {27, u"IMMDModule64"}, {28, u"JobConModule"}, {29, u"CfgFileI"},
    {30, u"DatFileI"}, {31, u"UcfFileI"}, {32, u"WatFileI"}, {33, u"ReplayModuleI"}, {34, u"OutputModuleI"},
    {35, u"UIModuleI64"}, {36, u"UIRESModuleI64"}, {37, u"UIRES2ModuleI64"}, {38, u"UtilModuleI"},
    {39, u"DispMsgModule"}, {40, u"PrnInfoModuleI"}, {41, u"PrnInfo2ModuleI"}, {42, u"PrnModelIDI"},
    {43, u"UMDModule"}, {44, u"LangIDI"}, {45, u"STMModuleI"}, {46, u"STM2ModuleI"}, {47, u"ModelNameI"},
    {48, u"ICMCheckSumI"}, {49, u"ProgressMeterI"}, {50, u"ExeNameI"}, {51, u"ManualSetData"},
    {52, u"StampMarkData"}, {53, u"MNLFile"}, {54, u"STMFile"}, {55, u"TagData"}, {56, u"RAWHandlerModule"},
    {57, u"PrePrnI"}, {58, u"PreviewUII"}, {59, u"PrePrnJobConI"}, {60, u"PrePrnUMRI"}, {61, u"PrePrnIMMDI"},
    {62, u"PrePrnOutputI"}, {65, u"MWModule"}, {66, u"HalftoneEngineModule"}, {67, u"OutPutResource"},
    {68, u"WaterMarkDialog"}, {69, u"InkDispControl"}, {70, u"OutPutResouceNum"}, {71, u"PreviewUI2I"},
    {72, u"InfFileNameI"}, {73, u"STM3ModuleI64"}, {74, u"NVWSRUN"}, {75, u"NVWSENV"}, {76, u"NVWSTMS"},
    {77, u"NVWSRCV"}, {79, u"UMDModule95"}, {80, u"FreePaperData"}, {81, u"FRPFile"},
    {82, u"UserIFModuleHighEnd"}, {83, u"UMDModuleNT4"}, {85, u"StampResourceModule64"},
    {86, u"StampMarkDll"}, {87, u"IMMDMonoModule"}, {88, u"NameDBModuleMonoP"},
    {89, u"OutputModuleI_NSCP3"}, {93, u"EventLogI"}, {94, u"StampSpec"}, {95, u"STM3Module"},
    {96, u"LocalizeFileI"}, {97, u"SAInstI"}, {98, u"SADatI"}, {100, u"NBPLPTI"}, {101, u"NBPrflI"},
    {102, u"NBAPII"}, {103, u"NBPShareI"}, {104, u"NBPSAgentI"}, {105, u"NBAPIX"}, {106, u"D4PacketI"},
    {107, u"DevIDNCT"}, {108, u"StatusNCT"}, {109, u"NBRcvCTO"}, {110, u"YPFRES"}, {111, u"YPFOKA0164"},
    {112, u"NVAUDF0164"}, {113, u"NXTPGEXT"}, {114, u"DevEscapeForPicEntryModule"}, {115, u"RedEyeModule"},
    {116, u"RedEyeModule2"}, {117, u"LMWModuleI"}, {118, u"ZELProduct"},
}};

constexpr std::size_t kChars = 260;

std::u16string_view Bounded(const char16_t* s, std::size_t max) {
  std::size_t n = 0;
  while (n < max && s[n]) ++n;
  return {s, n};
}

void CopyOut(char16_t* out, std::u16string_view text) {
  if (text.size() >= kChars) {
    out[0] = 0;
    return;
  }
  text.copy(out, text.size());
  out[text.size()] = 0;
}

}  // namespace

std::u16string_view DriverModuleKeyName(std::uint16_t id) {
  for (const auto& [key_id, key] : kKeys)
    if (key_id == id) return key;
  return {};
}

bool GetDriverModuleKey(std::uint16_t id, const char16_t* ini_path, char16_t* value) {
  const auto key = DriverModuleKeyName(id);
  if (key.empty() || !ini_path || !value) return false;
  const auto ini = Bounded(ini_path, kChars - 1);
  auto text = ProfileGet(PathFromU16(ini), u"User Mode Printer Driver Information", key)
                  .value_or(u"Error");
  if (text.size() >= kChars) text.resize(kChars - 1);
  CopyOut(value, text);
  return text != u"Error";
}

int GetDriverModulePath(std::uint16_t id, char16_t* out, const char16_t* ini_path) {
  if (!out) return 0;
  char16_t value[kChars] = {};
  if (!GetDriverModuleKey(id, ini_path, value)) return 0;
  const std::u16string_view v = Bounded(value, kChars - 1);
  if (id == 113) {
    CopyOut(out, v);
    return 1;
  }
  const auto ini = Bounded(ini_path, kChars - 1);
  const auto cut = ini.find_last_of(u"\\/");
  std::u16string path(cut == std::u16string_view::npos ? std::u16string_view{} : ini.substr(0, cut + 1));
  path += v;
  CopyOut(out, path);
  return 1;
}

}  // namespace zel::jc
