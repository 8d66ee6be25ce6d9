// The document settings record built from the model data alone, for a
// printer without a stored or installed default record.
#include <cstring>

#include "driver/settings/data.h"

namespace {

constexpr std::uint32_t kMetricMark = 1;
constexpr std::uint32_t kUsMark = 2;

std::uint16_t Index16(std::uint32_t i) { return static_cast<std::uint16_t>(i); }
std::int32_t HundredthsInch(std::int32_t tenths) { return (tenths * 100 + 127) / 254; }

}  // namespace

int CData::BuildBuiltInDefaults(const char16_t* model_name) {
  SetDmModelName(model_name != nullptr ? model_name : u"");
  SetDmSize(kDevModePublicSize);
  SetDmDriverExtra(kDevModePrivateSize);
  SetDmSpecVersion(kDevModeSpecVersion);
  SetDmDriverVersion(kDevModeDriverVersion);
  std::uint32_t mask = 0;
  GetFieldMask(&mask);
  SetDmFields(mask);

  SetOrientation(1);
  SetDmSelectionMethod(1);

  // The default paper kind and its preset: the first of group A marked
  // default (0x80 at 108), else record 0.
  const std::uint16_t kind_index = FindDefaultPaperKindIndex();
  std::uint32_t kind = 0;
  GetPaperKindDword0(kind_index, &kind);
  std::uint32_t count_a = 0;
  GetCountA(&count_a);
  std::uint16_t preset = 0;
  for (std::uint32_t i = 0; i < count_a && i <= 0xFFFF; ++i) {
    std::uint32_t k = 0;
    if (GetCfg128Dword8(Index16(i), &k) && k == kind && TestCfg128Dword108(Index16(i), 0x80)) {
      preset = Index16(i);
      break;
    }
  }
  SelectPrintSetting(preset);

  std::uint32_t media = 0;
  GetPaperKindDword0(PaperKindIndexOf(Get336()), &media);
  SetDmMediaType(media);
  SetDmColor(Get340() == 1 || Get340() == 2 ? 2 : 1);

  // The source of the paper kind and its first paper, marked for the
  // locale when one is.
  const bool metric = IsMillimetreLocale() != 0;
  std::int32_t source = 0;
  GetPaperKindWord40(PaperKindIndexOf(Get336()), &source);
  if (source < 0) source = 0;
  const std::uint32_t source_mask = GetSourceMaskByIndex(static_cast<std::uint32_t>(source));
  const std::uint32_t papers = ModelPaperCount();
  std::int32_t paper_index = -1, first_allowed = -1;
  for (std::uint32_t i = 0; i < papers && i <= 0xFFFF; ++i) {
    if (!TestPaper56Dword16(Index16(i), source_mask)) continue;
    if (first_allowed < 0) first_allowed = static_cast<std::int32_t>(i);
    if (TestPaper56Word4(Index16(i), metric ? kMetricMark : kUsMark)) {
      paper_index = static_cast<std::int32_t>(i);
      break;
    }
  }
  if (paper_index < 0) paper_index = first_allowed;
  std::int32_t paper_id = 0;
  if (paper_index >= 0) GetPaper56Word0(Index16(static_cast<std::uint32_t>(paper_index)), &paper_id);
  SetDmPaperSize(paper_id);
  SetDmPaperIndex(paper_index >= 0 ? paper_index : 0);
  SetSourceIndex(static_cast<std::int16_t>(source));

  // The measurement system: the locale's marked paper and user size.
  for (std::uint32_t i = 0; i < papers && i <= 0xFFFF; ++i) {
    if (!TestPaper56Word4(Index16(i), metric ? kMetricMark : kUsMark)) continue;
    std::int32_t id = 0;
    GetPaper56Word0(Index16(i), &id);
    SetPaperSize(static_cast<std::int16_t>(id));
    SetPaperIndex(static_cast<std::int16_t>(i));
    break;
  }
  std::int32_t width = GetDmPaperWidth(), length = GetDmPaperLength();
  if (width < 1 || length < 1) {
    // The default user size: the source's smallest user size.
    std::int32_t low[2] = {0, 0};
    const std::uint32_t s = GetDmSourceIndex() < 0 ? 0 : static_cast<std::uint32_t>(GetDmSourceIndex());
    if (s <= 0xFFFF) CopyTable72Block24(Index16(s), low, sizeof low);
    width = low[0];
    length = low[1];
  }
  if (!metric) {
    width = HundredthsInch(width);
    length = HundredthsInch(length);
  }
#if ZEL_DRIVER_QUEUE
  // The queue takes no user paper defaults from the conversion settings.
  const std::int32_t ini_width = 0, ini_length = 0;
#else
  const std::int32_t ini_width = ReadIniInt(u"ZELPaperInfo", u"UserDefineDefaultWidth", 0, nullptr);
  const std::int32_t ini_length = ReadIniInt(u"ZELPaperInfo", u"UserDefineDefaultHeight", 0, nullptr);
#endif
  const auto from360 = [metric](std::int32_t v) { return metric ? (v * 254 + 180) / 360 : (v * 100 + 180) / 360; };
  if (ini_width != 0) width = from360(ini_width);
  if (ini_length != 0) length = from360(ini_length);
  if (width > 0 && length > 0) SetDmUserPaperSize(width, length);
  SetDmUserPaperUnit(metric ? 1 : 2);
#if !ZEL_DRIVER_QUEUE
  Set1204(metric ? 1 : 2);
#endif
  SetBitsDmDuplexFlags(16, metric ? 1 : 0);
  std::int32_t margin = metric ? 30 : 12;

  std::int32_t range[2] = {0, 0};
  if (GetBindingMarginRange(range)) {
    if (margin < range[0]) margin = range[0];
    if (margin > range[1]) margin = range[1];
  }
  SetDmBindingMargin(static_cast<std::uint32_t>(margin));

  SetDmCopies(1);
  SetDmCollate(0);
  SetDmScale(100);
  SetDmTTOption(0);
  SetDmLogPixels(0);
  SetDmBitsPerPel(0);
  SetDmPelsWidth(0);
  SetDmPelsHeight(0);
  SetDmDisplayFlags(0);
  SetDmDisplayFrequency(0);
  SetDmFormName(u"");

  SetBits456(0x100, 0);
  RecomputeGeometry();
  SetLayout(1);

  SetDmPrivateHead(4096);
  SetDmPrivateTail(4096);
  Set468(0);
  Set472(0);
  RecomputeGeometry();

  // Paper feed, then a cleared scaling word and what follows from it.
  ApplyRollSourceRule(0);
  SetScalingMode(0);

  ApplySourceRules(15, GetDmSourceIndex(), 0);
  ApplyPaperAndSourceCheck();
  SetOutputPaper(static_cast<std::uint16_t>(GetDmPaperSize()));

  Set796(0);
  Set792(0);
  Set936(0);
  Set876(0);
  Set880(0);
  RecomputeGeometry();
  SetDuplex(1);
  SetDmMessageFlags(0);

  std::uint32_t entry = 0;
  std::uint8_t key[16] = {};
  if (GetModelKeyEntry(&entry) && entry <= 0xFFFF && GetModelKey(Index16(entry), key)) SetDmModelKey(key, sizeof key);

  RecomputeGeometry();
  ApplySourceRules(15, GetDmSourceIndex(), 0);
  Set748(0);
  const std::uint8_t zero[32] = {};
  SetRawDmProfileName4(zero);
  SetDmProfileName1(u"");
  SetDmProfileName2(u"");
  SetDmProfileName3(u"");
  SetDmProfileName4(u"");
  SetDmProfileName5(u"");
  SetDmProfileName6(u"");

  Set736(2);
  SetColourValue740(2);
  SetColourValue744(2);

  SetDmICMMethod(Get344() != 1 ? 3 : 2);
  SetDmDitherType(5);

  const std::int32_t no_bid = ReadIniInt(u"ModelInfo", u"NoBidComm", 0, nullptr);
  std::uint32_t w460 = IsPmSettingOn() && no_bid != 1 ? 64 : 0;
  if (TestModelFlags('B', 0x800000)) w460 |= 0x4000;
  Set460(w460);
  Set464(0);
  Set292(no_bid == 1 ? 15 : (TestModelFlags('C', 1) ? 1 : 0));

  RecomputeGeometry();
  ApplyPaperDependentOption();
  SetBits456(16, TestModelFlags('A', 0x200000));

  RecheckWatermark();
  // The record carries the first watermark's attributes, off, as the check
  // of a record handed back leaves them: the default is a fixed point of
  // the merge.
  CheckWatermarkSelection();
  RefreshRestriction2();

  Fields()->f960 = 0;
  std::int32_t adjustment[3] = {};
  ReadAdjustment(0, adjustment);
  Set408(-adjustment[1]);
  Set418(static_cast<std::uint32_t>(adjustment[2]));

  ApplyPaperSelection(-1, -1, -1, -1, 0, -1, nullptr);

  SetItem(7, 0);
  SetItem(12, 1);
  Fields()->f972 = static_cast<std::uint32_t>(GetDmPaperWidth());
  // The word every merge stores from the gamma check: the built-in record
  // carries it too, so that a merge of it changes nothing.
  Fields()->f968 = static_cast<std::int16_t>(SelectValidValue(1, 0, 0));
  return 1;
}
