/*
 * Builds the tag objects of a LUT resource, each laid out as a list of fields with an element size
 * and a count. A count is either fixed or computed by a rule function from the tag's own earlier
 * fields, so a table's length follows its dimensions. Constructors first declare the fields and
 * then write values into them, including a signature in field 0. CreateTag chooses the class by
 * signature, rejects a tag whose storage does not match its layout, and stores the requested
 * signature.
 */
#include "calibration/calibbuilder/lutresource/rsrc_tags.h"

#include <filesystem>
#include <new>
#include <system_error>

namespace {

// Ceiling for computed element counts. The products stop at 2^40, so one more factor of at most 16
// bits stays below 2^56 and cannot overflow the 64-bit product.
constexpr std::int64_t kTooMany = std::int64_t{1} << 40;

// Count rules find their inputs by field index: field 1 holds the number of inputs and field 2 the
// number of outputs. Inserting a field ahead of these would change what each rule reads.
std::int64_t InDim(const TagData& r, int) { return r.GetValue(1); }
std::int64_t OutDim(const TagData& r, int) { return r.GetValue(2); }
// Adds up the grid counts in field 4, one per input: three inputs of 17 grids give 51. The loop
// also stops at the element count of field 4, in case field 1 claims more inputs than are stored.
std::int64_t GridSum(const TagData& r, int) {
  std::int64_t sum = 0;
  const std::int64_t in = r.GetValue(1);
  for (int k = 0; k < in && k < r.GetElementCount(4); ++k) sum += r.GetValue(4, k);
  return sum;
}
// Outputs times the grid count of each input: 3 inputs of 17 grids and 4 outputs give 4 * 17 * 17
// * 17 = 19652 elements.
std::int64_t GridProduct(const TagData& r, int) {
  const std::int64_t in = r.GetValue(1);
  // Without this, a tag with no inputs would get a table as long as its output count instead of an
  // empty one.
  if (in == 0) return 0;
  std::int64_t product = r.GetValue(2);
  for (int k = 0; k < in && k < r.GetElementCount(4); ++k) {
    product *= r.GetValue(4, k);
    if (product > kTooMany) return kTooMany;
  }
  return product;
}
std::int64_t MonoNodes(const TagData& r, int) { return std::int64_t{r.GetValue(1)} * r.GetValue(4); }
// Like GridProduct, but field 4 is a single grid count shared by all inputs: 2 inputs, 1 output
// and 17 grids give 289.
std::int64_t MonoTable(const TagData& r, int) {
  const std::int64_t in = r.GetValue(1);
  if (in == 0) return 0;
  std::int64_t product = r.GetValue(2);
  for (std::int64_t k = 0; k < in; ++k) {
    product *= r.GetValue(4);
    if (product > kTooMany) return kTooMany;
    if (product == 0) return 0;
  }
  return product;
}
// With 4 in field 1 and 16 in field 3 this gives 64, and ToneStepsPlus2 gives 4 * 18 = 72.
std::int64_t ToneSteps(const TagData& r, int) { return std::int64_t{r.GetValue(1)} * r.GetValue(3); }
std::int64_t ToneStepsPlus2(const TagData& r, int) { return std::int64_t{r.GetValue(1)} * (r.GetValue(3) + 2); }
// The count is 0 unless the information file is loaded and the version is at least 5100. The cast
// also works when the rule runs from DeclareFields in the RsrcTagTypeInkDuty constructor body,
// since the object already has that dynamic type and version_ is already set.
std::int64_t DutyChannels(const TagData& r, int) {
  const auto* duty = dynamic_cast<const RsrcTagTypeInkDuty*>(&r);
  if (duty == nullptr || duty->IsInfoLoaded() != 1 || duty->Version() < 5100) return 0;
  return r.GetValue(2);
}

// Descriptors give the element size in bytes, a fixed count and a count rule; those made by Rule
// start with count 0.
const FieldDescriptor kSig{0, 4, 1, nullptr};
FieldDescriptor U8(int n = 1) { return {0, 1, n, nullptr}; }
FieldDescriptor U16(int n = 1) { return {0, 2, n, nullptr}; }
FieldDescriptor Rule(int size, CountRule rule) { return {0, size, 0, rule}; }

// Reads at most four digits and stops at the first other character, so "5100" gives 5100, "51a0"
// gives 51, and null gives 0. A short string ends the loop at its terminator.
int VersionNumber(const char* chars) {
  if (chars == nullptr) return 0;
  int v = 0;
  for (int i = 0; i < 4 && chars[i] >= '0' && chars[i] <= '9'; ++i) v = v * 10 + (chars[i] - '0');
  return v;
}

}  // namespace

std::string DefaultOutputTypeInfoPath() {
  std::error_code ec;
  // The error_code overload reports an unreadable link through ec instead of throwing.
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec || exe.empty()) return {};
  return (exe.parent_path() / "OutputTypeInfo.def").string();
}

RsrcTagWithInfo::RsrcTagWithInfo(const std::string& info_path)
    : RsrcTagBase(NoFields{}, info_path.empty() ? DefaultOutputTypeInfoPath() : info_path) {
  // When neither the argument nor the default gives a path, loading is skipped and loaded_ stays
  // 0; the monochrome and ink duty tags behave differently in that case.
  if (!info_path_.empty()) loaded_ = info_.LoadDefinitions(info_path_);
}

RsrcTagTypeColorLookupTable::RsrcTagTypeColorLookupTable(const std::string& info_path)
    : RsrcTagWithInfo(info_path) {
  DeclareFields({kSig, U8(), U8(), U8(), Rule(1, InDim), Rule(1, OutDim), Rule(1, GridSum), Rule(1, GridProduct)});
  SetValue(0, 0, Sig("clut"));
}

RsrcTagTypeColorLookupTable16::RsrcTagTypeColorLookupTable16(const std::string& info_path)
    : RsrcTagWithInfo(info_path) {
  // Same fields as the 8-bit table; only the last two hold 2-byte elements.
  DeclareFields({kSig, U8(), U8(), U8(), Rule(1, InDim), Rule(1, OutDim), Rule(2, GridSum), Rule(2, GridProduct)});
  SetValue(0, 0, Sig("wlut"));
}

namespace {
// Starts with one input, one output and no grids, for which MonoNodes and MonoTable both give 0.
// Field 3 gets 0 when no information file is loaded. It must run after DeclareFields, which
// creates the fields it writes.
void MonochromeDefaults(TagData& t, int loaded, const COutputTypeInfo& info) {
  t.SetValue(1, 0, 1);
  t.SetValue(2, 0, 1);
  t.SetValue(4, 0, 0);
  int code = 0;
  if (loaded == 1) {
    code = info.OutputTypeCodeByName("MONO");
    // The field is one byte wide, so an unknown name is stored as 255 rather than -1.
    if (code == -1) code = 255;
  }
  t.SetValue(3, 0, static_cast<std::uint32_t>(code));
}
}  // namespace

RsrcTagTypeMonochromeTable::RsrcTagTypeMonochromeTable(const std::string& info_path) : RsrcTagWithInfo(info_path) {
  DeclareFields({kSig, U8(), U8(), U8(), U8(), Rule(1, MonoNodes), Rule(1, MonoTable)});
  MonochromeDefaults(*this, loaded_, info_);
  SetValue(0, 0, Sig("mlut"));
}

RsrcTagTypeMonochromeTable16::RsrcTagTypeMonochromeTable16(const std::string& info_path)
    : RsrcTagWithInfo(info_path) {
  DeclareFields({kSig, U8(), U8(), U8(), U8(), Rule(2, MonoNodes), Rule(2, MonoTable)});
  MonochromeDefaults(*this, loaded_, info_);
  SetValue(0, 0, Sig("wmlt"));
}

RsrcTagTypeEnhancedGrayTable::RsrcTagTypeEnhancedGrayTable(const std::string& info_path)
    : RsrcTagWithInfo(info_path) {
  DeclareFields({kSig, U8(), U8(), U8(), Rule(1, InDim), U16(), U8(), U8(), U8(2), Rule(1, OutDim),
                 Rule(1, GridSum), Rule(2, GridProduct)});
  SetValue(0, 0, Sig("egry"));
}

RsrcTagTypeAdvanceBlackWhitePhoto::RsrcTagTypeAdvanceBlackWhitePhoto(const std::string& info_path)
    : RsrcTagWithInfo(info_path) {
  // Differs from the "egry" layout only in field 4, whose elements are 2 bytes wide here.
  DeclareFields({kSig, U8(), U8(), U8(), Rule(2, InDim), U16(), U8(), U8(), U8(2), Rule(1, OutDim),
                 Rule(1, GridSum), Rule(2, GridProduct)});
  SetValue(0, 0, Sig("abwp"));
}

RsrcTagTypeColorToneControl::RsrcTagTypeColorToneControl(const std::string& info_path)
    : RsrcTagWithInfo(info_path) {
  DeclareFields({kSig, U8(), U8(), U8(), U8(), Rule(1, InDim), U16(6), Rule(2, ToneSteps), Rule(2, ToneStepsPlus2)});
  SetValue(0, 0, Sig("ctcn"));
}

RsrcTagTypeInkDuty::RsrcTagTypeInkDuty(const std::string& info_path, const char* version)
    : RsrcTagWithInfo(info_path), version_(VersionNumber(version)) {
  // The older layout pads with three empty fields so that its 19 values sit at index 4, the same
  // index as the 2-byte values of the newer layout.
  if (version_ >= 5100)
    DeclareFields({kSig, U8(), U8(), Rule(1, DutyChannels), Rule(2, DutyChannels)});
  else
    DeclareFields({kSig, {0, 0, 0, nullptr}, {0, 0, 0, nullptr}, {0, 0, 0, nullptr}, U16(19)});
  SetValue(0, 0, Sig("inkd"));
}

// Stores the code in field 1 and sizes the channel arrays by the count that the information file
// gives for its low 8 bits. Returns 0 and changes nothing without a loaded file or below version
// 5100.
int RsrcTagTypeInkDuty::SetDutyOutputType(int code) {
  if (loaded_ != 1 || version_ < 5100) return 0;
  SetValue(1, 0, static_cast<std::uint32_t>(code));
  return SetDutyChannelCount(info_.DutyTagCount(static_cast<std::uint8_t>(code)));
}

int RsrcTagTypeInkDuty::SetDutyChannelCount(int n) {
  if (loaded_ != 1 || version_ < 5100) return 0;
  SetValue(2, 0, static_cast<std::uint32_t>(n));
  // Field 2 has to be written first, because DutyChannels reads it when these counts are
  // refreshed. Fields 3 and 4 are refreshed together so that they keep equal lengths.
  UpdateFieldCount(3, 0);
  UpdateFieldCount(4, 0);
  return 1;
}

RsrcTagTypeGammaConversionTable::RsrcTagTypeGammaConversionTable() : RsrcTagBase(NoFields{}, {}) {
  DeclareFields({kSig, U8(), U8(), U8(256)});
  SetValue(1, 0, 1);
  SetValue(2, 0, 1);
  SetValue(0, 0, Sig("gmcn"));
}
RsrcTagTypeGammaConversionTable16::RsrcTagTypeGammaConversionTable16() : RsrcTagBase(NoFields{}, {}) {
  // One 2-byte entry for each 16-bit value, 131072 bytes in all; the "gmcn" table has one byte for
  // each of 256 values.
  DeclareFields({kSig, U8(), U8(), U16(65536)});
  SetValue(1, 0, 1);
  SetValue(2, 0, 1);
  SetValue(0, 0, Sig("wgcn"));
}
RsrcTagTypeDoubleGamma::RsrcTagTypeDoubleGamma() : RsrcTagBase(NoFields{}, {}) {
  DeclareFields({kSig, U16(2)});
  SetValue(0, 0, Sig("mdbg"));
}
RsrcTagTypeTargetGamma::RsrcTagTypeTargetGamma() : RsrcTagBase(NoFields{}, {}) {
  DeclareFields({kSig, U16()});
  SetValue(0, 0, Sig("gama"));
}
RsrcTagTypeColorSpace::RsrcTagTypeColorSpace() : RsrcTagBase(NoFields{}, {}) {
  DeclareFields({kSig, U16(9)});
  SetValue(0, 0, Sig("cspc"));
}
RsrcTagTypeResolution::RsrcTagTypeResolution() : RsrcTagBase(NoFields{}, {}) {
  DeclareFields({kSig, U16(2)});
  SetValue(0, 0, Sig("reso"));
}
RsrcTagTypeModelCode::RsrcTagTypeModelCode() : RsrcTagBase(NoFields{}, {}) {
  DeclareFields({kSig, {0, 4, 1, nullptr}});
  SetValue(0, 0, Sig("modl"));
}
RsrcTagTypeMediaId::RsrcTagTypeMediaId() : RsrcTagBase(NoFields{}, {}) {
  DeclareFields({kSig, U16()});
  SetValue(0, 0, Sig("mdia"));
}
RsrcTagTypeResourceType::RsrcTagTypeResourceType() : RsrcTagBase(NoFields{}, {}) {
  DeclareFields({kSig, U8()});
  SetValue(0, 0, Sig("rstp"));
}
RsrcTagTypeHueControl::RsrcTagTypeHueControl() : RsrcTagBase(NoFields{}, {}) {
  DeclareFields({kSig, U8(3)});
  SetValue(0, 0, Sig("hucn"));
}
RsrcTagTypeChromaControl::RsrcTagTypeChromaControl() : RsrcTagBase(NoFields{}, {}) {
  DeclareFields({kSig, U8()});
  SetValue(0, 0, Sig("chcn"));
}
RsrcTagTypeDensityControl::RsrcTagTypeDensityControl() : RsrcTagBase(NoFields{}, {}) {
  DeclareFields({kSig, U8(7)});
  SetValue(0, 0, Sig("dncn"));
}
RsrcTagTypeEncodeDecode::RsrcTagTypeEncodeDecode() : RsrcTagBase(NoFields{}, {}) {
  DeclareFields({kSig, U8(), U8(), U8(), U8(), U8(), U8(3)});
  SetValue(0, 0, Sig("encd"));
}

namespace {
// Four classes serve two signatures each, such as "clut" and "cgry". Their constructors write only
// the first of the pair.
std::unique_ptr<RsrcTagBase> MakeTag(std::uint32_t s, const std::string& path, const char* version) {
  if (s == Sig("clut") || s == Sig("cgry")) return std::make_unique<RsrcTagTypeColorLookupTable>(path);
  if (s == Sig("wlut") || s == Sig("wgry")) return std::make_unique<RsrcTagTypeColorLookupTable16>(path);
  if (s == Sig("mlut")) return std::make_unique<RsrcTagTypeMonochromeTable>(path);
  if (s == Sig("wmlt")) return std::make_unique<RsrcTagTypeMonochromeTable16>(path);
  if (s == Sig("egry")) return std::make_unique<RsrcTagTypeEnhancedGrayTable>(path);
  if (s == Sig("abwp")) return std::make_unique<RsrcTagTypeAdvanceBlackWhitePhoto>(path);
  if (s == Sig("ctcn")) return std::make_unique<RsrcTagTypeColorToneControl>(path);
  if (s == Sig("inkd")) return std::make_unique<RsrcTagTypeInkDuty>(path, version);
  if (s == Sig("gmcn")) return std::make_unique<RsrcTagTypeGammaConversionTable>();
  if (s == Sig("wgcn")) return std::make_unique<RsrcTagTypeGammaConversionTable16>();
  if (s == Sig("mdbg") || s == Sig("cdbg")) return std::make_unique<RsrcTagTypeDoubleGamma>();
  if (s == Sig("gama")) return std::make_unique<RsrcTagTypeTargetGamma>();
  if (s == Sig("cspc") || s == Sig("csin")) return std::make_unique<RsrcTagTypeColorSpace>();
  if (s == Sig("reso")) return std::make_unique<RsrcTagTypeResolution>();
  if (s == Sig("modl")) return std::make_unique<RsrcTagTypeModelCode>();
  if (s == Sig("mdia")) return std::make_unique<RsrcTagTypeMediaId>();
  if (s == Sig("rstp")) return std::make_unique<RsrcTagTypeResourceType>();
  if (s == Sig("hucn")) return std::make_unique<RsrcTagTypeHueControl>();
  if (s == Sig("chcn")) return std::make_unique<RsrcTagTypeChromaControl>();
  if (s == Sig("dncn")) return std::make_unique<RsrcTagTypeDensityControl>();
  if (s == Sig("encd")) return std::make_unique<RsrcTagTypeEncodeDecode>();
  return std::make_unique<RsrcTagBase>();
}
}  // namespace

std::unique_ptr<RsrcTagBase> CreateTag(std::uint32_t signature, const std::string& info_path,
                                       const char* version) {
  try {
    auto tag = MakeTag(signature, info_path, version);
    // A record whose layout could not be allocated is no tag.
    if (tag->GetFieldCount() == 0 || tag->GetSize() != tag->GetFieldEnd(-1)) return nullptr;
    // Replaces the constructor's signature, so a tag asked for as "cgry" does not stay marked
    // "clut"; it also marks a plain RsrcTagBase with its unknown signature.
    tag->SetValue(0, 0, signature);
    return tag;
  } catch (...) {
    return nullptr;
  }
}
