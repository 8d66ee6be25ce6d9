// Records handed in by applications and the spooler, merged into the
// working record: the size-aware copy, the standard merge with its core and
// the flag re-derivation, the merge by the incoming dmFields, the
// colour-matching method of an incoming record and the re-basing of the
// printer's stored record on another model key.
#include <algorithm>
#include <cstring>

#include "driver/settings/data.h"
#include "driver/settings/record_bytes.h"
#include "driver/support/safe_text.h"
#include "platform/global_memory.h"

namespace {

constexpr std::uint32_t kInkInfo = 108;     // "INKINF"
constexpr std::uint32_t kStmSetting = 151;  // "STMSetting"
constexpr std::uint32_t kPreviewOff = 266;  // "PRINTPREVIEWOFF"

// Drops the high bits, so 0x10000 would become 0; loops and lookups with unbounded numbers check
// against 0xFFFF first.
std::uint16_t Index16(std::uint32_t i) { return static_cast<std::uint16_t>(i); }

// A 1208-byte block, cleared, freed with its owner.
struct RecordBlock {
  // The allocation can fail and leave bytes null; each user tests it before use. Copying is
  // deleted because two owners would free the same block.
  RecordBlock() : bytes(static_cast<std::uint8_t*>(zel::GlobalAllocZeroed(kDevModeSize))) {}
  ~RecordBlock() {
    if (bytes) zel::GlobalFreeBlock(bytes);
  }
  RecordBlock(const RecordBlock&) = delete;
  RecordBlock& operator=(const RecordBlock&) = delete;
  std::uint8_t* bytes;
};

// The public fields in record order: offset, bytes, text.
struct PublicField {
  std::uint16_t offset, bytes;
  bool text;
};
// The rows cover bytes 0 to 219 without a hole and must stay in ascending order, because the
// conversion stops at the first row the incoming size does not reach.
constexpr PublicField kPublicFields[] = {
    {0, 64, true},    {64, 2, false},   {66, 2, false},   {68, 2, false},   {70, 2, false},   {72, 4, false},
    {76, 2, false},   {78, 2, false},   {80, 2, false},   {82, 2, false},   {84, 2, false},   {86, 2, false},
    {88, 2, false},   {90, 2, false},   {92, 2, false},   {94, 2, false},   {96, 2, false},   {98, 2, false},
    {100, 2, false},  {102, 64, true},  {166, 2, false},  {168, 4, false},  {172, 4, false},  {176, 4, false},
    {180, 4, false},  {184, 4, false},  {188, 4, false},  {192, 4, false},  {196, 4, false},  {200, 4, false},
    {204, 4, false},  {208, 4, false},  {212, 4, false},  {216, 4, false},
};

// Turns the status 0 of a successful read into 1. The value is zeroed first because RederiveFlags
// and MergeDuplexStep use it without looking at the result.
int ReadStoredWord(CData& data, std::uint32_t number, std::uint32_t* value) {
  std::uint32_t size = sizeof *value;
  *value = 0;
  return data.ReadStoredValue(number, value, &size, 0) == 0 ? 1 : 0;
}

}  // namespace

// Lays the incoming record over a copy of the working one, so whatever the incoming record does
// not reach keeps its working value. The output needs room for kDevModeSize bytes. It is filled
// even when 0 is returned for a short record.
int CData::ConvertIncomingRecord(const void* incoming, void* output) {
  if (incoming == nullptr || output == nullptr) return 0;
  const auto* in = static_cast<const std::uint8_t*>(incoming);
  auto* out = static_cast<std::uint8_t*>(output);
  std::memcpy(out, CDevMode::GetRecord(), kDevModeSize);
  const auto size = zel::drv::ReadField<std::uint16_t>(in, 68);
  if (size <= 64) return 0;
  // The record's own size may not reach dmSize and dmDriverExtra.
  for (const PublicField& f : kPublicFields) {
    const std::uint32_t end = f.offset + f.bytes;
    // A field that ends exactly at the incoming size is not taken, except the last one. A size of
    // 72 stops before dmDriverExtra, which ends at 72, while 220 takes the whole public part.
    const bool covered = end == kDevModePublicSize ? size >= end : size > end;
    if (!covered) return 0;
    if (f.text) {
      zel::drv::SafeCopyNW(reinterpret_cast<char16_t*>(out + f.offset), 32,
                           reinterpret_cast<const char16_t*>(in + f.offset), 32);
    } else {
      std::memcpy(out + f.offset, in + f.offset, f.bytes);
    }
  }
  // Reached only with a complete public part. An extra of 100 replaces bytes 220-319 and leaves
  // the rest as in the working record; a larger one is cut at kDevModePrivateSize.
  const auto extra = zel::drv::ReadField<std::uint16_t>(in, 70);
  if (extra != 0)
    std::memcpy(out + kDevModePublicSize, in + kDevModePublicSize, std::min<std::size_t>(extra, kDevModePrivateSize));
  return 1;
}

// Merges from its own full-size block, then settles the flags that depend on the merged paper,
// source and mode. The return value is that of the core merge alone.
int CData::MergeDevModeAndResolve(const void* incoming) {
  if (incoming == nullptr) return 0;
  RecordBlock output;
  if (output.bytes == nullptr) return 0;
  // The result is not needed: after a short record the block still holds a full record, with
  // working values in the remaining fields.
  ConvertIncomingRecord(incoming, output.bytes);
  const int result = MergeRecordCore(output.bytes);

  // The preview flag 8 of 460.
  bool flag8 = false;
  if (TestBits468(1)) {
    flag8 = true;
  } else if (CurrentPaperFlags() & 1) {
    flag8 = true;
  } else {
    flag8 = TestMode320Dword20(GetCurrentModeIndex(), 0x200) != 0;
  }
  SetBits460(8, flag8 ? 1 : 0);
  RederiveFlags();
  return result;
}

// MergeIncoming may call SetDmScalingFlags on the record it is given, so pass one that is allowed
// to change, as MergeDevModeAndResolve does with its block.
int CData::MergeRecordCore(const void* incoming) {
  if (incoming == nullptr) return 0;
  CDevMode in(const_cast<void*>(incoming));
  return MergeIncoming(in, true);
}

int CData::MergePublicFields(void* incoming, zel::spooler::PrinterHandle) {
  if (incoming == nullptr) return 0;
  CDevMode in(incoming);
  return MergeIncoming(in, false);
}

// Shared by the standard merge (core) and the merge by public fields. The order matters: the
// private part comes first, then paper kind, source, paper, duplex and colour, each step judging
// its request against what the earlier ones settled.
int CData::MergeIncoming(CDevMode& in, bool core) {
  // Geometry rebuilds of an unchanged record are reused until the merge ends.
  struct MemoScope {
    // Puts the former switch back on every return path, so a nested merge leaves its caller's
    // setting intact. The memo is invalidated at both ends, so no geometry from outside the merge
    // is reused inside it, or the reverse.
    explicit MemoScope(GeometryMemo& m) : memo(m), was_on(m.on) {
      memo.on = true;
      memo.valid = false;
    }
    ~MemoScope() {
      memo.on = was_on;
      memo.valid = false;
    }
    GeometryMemo& memo;
    bool was_on;
  } scope(geometry_memo_);
  // Without this model flag, 0x40 and the four low bits go together before any step reads them. A
  // record that has low bits but not 0x40 is left alone.
  if (!TestModelFlags('C', 0x200) && in.TestBitsDmScalingFlags(0x40))
    in.SetDmScalingFlags(in.GetDmScalingFlags() & ~0x4Fu);
  std::uint32_t mask = 0;
  GetFieldMask(&mask);
  // In the steps below a field counts as given only if both the incoming dmFields and the driver's
  // mask have its bit.
  std::uint32_t fields = in.GetDmFields() & mask;

  const int compatible = IsCompatibleRecord(in);
  // The stored preview value as the check of the private part read it,
  // while nothing was written through the object since.
  const std::uint64_t changes = Reg().Changes();
  bool preview_off = false;
  if (compatible) {
#if ZEL_DRIVER_QUEUE
    // At most the queue's 796 private bytes; a shorter part up to its size.
    const std::size_t extra = std::min<std::size_t>(in.GetDmDriverExtra(), kDevModePrivateSize);
    std::memcpy(GetPrivateRecord() + kDevModePublicSize, in.GetPrivateRecord() + kDevModePublicSize, extra);
#else
    std::memcpy(GetPrivateRecord() + kDevModePublicSize, in.GetPrivateRecord() + kDevModePublicSize,
                kDevModePrivateSize);
#endif
    CheckPrivatePart(&preview_off);
    // The resolution pair sits in the private part just copied, so the public quality and vertical
    // resolution are rewritten to agree with it.
    std::uint32_t x = 0, y = 0;
    GetDmResolution(&x, &y);
    SetDmPrintQuality(static_cast<std::int32_t>(x));
    SetDmYResolution(static_cast<std::int32_t>(y));
    // The core merge applies these fields further down, and there also for a record that is not
    // compatible.
    if (!core) {
      ApplyIncomingIcmMethod(in, fields);
      if (fields & 0x1000000) SetDmICMIntent(in.GetDmICMIntent());
      if (fields & 0x2000000) SetDmMediaType(in.GetDmMediaType());
      if (fields & 0x4000000) SetDmDitherType(in.GetDmDitherType());
    }
  }
  // Taken after the private part has been copied but before a requested kind is applied; the core
  // merge falls back to it when the request names no known kind.
  std::uint32_t kind_before = 0;
  GetPaperKindDword0(GetCurrentPaperKindIndex(), &kind_before);

  // The answer from CheckPrivatePart holds only if that check ran and the change counter has not
  // moved; otherwise the stored value is read again.
  if (!compatible || Reg().Changes() != changes) {
    std::uint32_t value = 0;
    preview_off = ReadStoredWord(*this, kPreviewOff, &value) && value == 1;
  }
  // 0x1000 is the duplex bit, so without it MergeDuplexStep does not run at all.
  if (preview_off) fields &= ~0x1000u;

  // The value 2 stands only while a linked name exists and is found among the records; otherwise 5
  // replaces it.
  if (Get452() == 2) {
    char16_t name[257] = {};
    if (!GetLinkedUcfName(name) || FindRecordByName(name) == ucf::kNotFound) Set452(5);
  }

  std::uint32_t entry = 0;
  std::uint8_t key[16] = {};
  // The private part may have brought in another key at byte 304, so the default entry's key is
  // written after the copy.
  if (GetDefaultEntry(&entry) && entry <= 0xFFFF && GetModelKey(Index16(entry), key)) SetDmModelKey(key, sizeof key);

  if (core) {
    ApplyIncomingIcmMethod(in, fields);
    if (fields & 0x1000000) SetDmICMIntent(in.GetDmICMIntent());
    if (fields & 0x4000000) SetDmDitherType(in.GetDmDitherType());
    // The paper kind and colour mode asked for.
    const std::int32_t media = (fields & 0x2000000) ? static_cast<std::int32_t>(in.GetDmMediaType()) : -1;
    std::int32_t colour = -1;
    if (fields & 0x800) {
      // Settles the colour to ask for, with -1 for no request. With 340 at 0, dmColor 1 asks for 0
      // and other values for 1. With 340 at 1 or 2, dmColor 2 asks for that same number and other
      // values for 0. Any other 340 leaves -1.
      const std::int32_t t = in.GetDmColor(), k = in.Get340();
      if (k == 0) {
        colour = t == 1 ? 0 : 1;
      } else if (k == 1 || k == 2) {
        colour = t == 2 ? k : 0;
      }
    }
    if (media != -1 && HasPaperKind(static_cast<std::uint32_t>(media))) {
      ApplyPaperSelection(media, -1, -1, colour, -1, -1, nullptr);
    } else {
      if (Get452() == 2) Set452(5);
      SelectPaperKind(static_cast<std::int32_t>(kind_before), colour);
    }
  } else {
    // The incoming media type may have been stored as it came; the current paper kind's own number
    // replaces it.
    std::uint32_t kind = 0;
    GetPaperKindDword0(GetCurrentPaperKindIndex(), &kind);
    SetDmMediaType(kind);
  }

  if ((fields & 1) && (in.GetDmOrientation() == 1 || in.GetDmOrientation() == 2)) SetOrientation(in.GetDmOrientation());
  if (fields & 0x100) SetDmCopies(in.GetDmCopies());

  // The source goes before the paper because a custom size is clamped to the limits of the source
  // index in force.
  MergeSourceStep(in, fields, core);

  // The paper, from the incoming record when selected.
  CDevMode& paper = (fields & 2) ? in : static_cast<CDevMode&>(*this);
  // When the paper bit is not given, the working record's own paper goes through the same steps,
  // which refits it to the source just chosen. An id of 0 skips them.
  const std::int32_t paper_id = paper.GetDmPaperSize();
  if (paper_id != 0) {
    AdoptPaperFrom(paper);
    SetPaperSize(static_cast<std::int16_t>(paper_id));
    if (TestModelFlags('C', 0x80)) CheckPaperForId(GetDmPaperSize());
    // 256 is the Windows number for a user-defined size, the only one whose length and width are
    // taken from the record.
    if (paper_id == 256) TakeUserSizeFrom(paper);
    RecomputeGeometry();
  }

  if (!core && in.GetDmLayout() == -4 && GetDmLayout() != -4 && IsPaperAspectBelow2() && !IsLayoutRestricted())
    SetLayout(-4);

  if (GetOutputPaperFlag(0x400)) {
    const std::uint32_t shading = GetOutputPaperShading();
    if (shading == 0 || shading == 3) {
      Set884(in.Get884());
      RecomputeGeometry();
    }
  }

  if (!core && (TestModelFlags('C', 0x100) || TestModelFlags('C', 0x200))) {
    std::uint32_t count = 0;
    GetSourceCount(&count);
    // Kept apart from the limit so that a limit of 0 is still passed on. The loop does not stop at
    // a match, so the last source with this id decides.
    bool found = false;
    std::int32_t limit = 0;
    for (std::uint32_t i = 0; i < count && i <= 0xFFFF; ++i) {
      std::int32_t id = 0;
      if (GetTable72Word0(Index16(i), &id) && id == GetDmDefaultSource()) {
        limit = GetSourceLengthLimit(i);
        found = true;
      }
    }
    if (found) UpdateLengthLimitFlag(limit);
  }

  if (fields & 0x8000) {
    SetDmCollate(in.GetDmCollate());
    // The source has the last word on collation: 3 in its low four bits forces it on, 4 forces it
    // off, and other values keep the request.
    const std::uint32_t collate = CurrentSourceFlags(true) & 0xF;
    if (collate == 3) SetDmCollate(1);
    if (collate == 4) SetDmCollate(0);
  }

  if (fields & 0x1000) MergeDuplexStep(in, core);

  // Comes after the duplex step, which ends by rebuilding the geometry.
  if (TestBits908(1)) {
    RecheckWatermark();
    PlaceWatermark();
  }

  // Needs a compatible record because the step reads the word at 340, which lies in the private
  // part. The core merge has already handled colour with the paper kind.
  if (!core && (fields & 0x800) && compatible) MergeColourStep(in);

  if (!IsHvrdOptionOn()) SetBits436(0x20, 0);
  RefreshRestriction2();

  // A class A source keeps its value at 476 while it is within the model's limit; for other
  // sources it is derived anew.
  if (TestModelFlags('A', 0x8000)) {
    if (IsClassASourceId(GetDmDefaultSource())) {
      std::int32_t limit = 0;
      GetModelShort64(&limit);
      if (static_cast<std::int32_t>(Get476()) > limit) Set476(static_cast<std::uint32_t>(DeriveMarginKind()));
    } else {
      Set476(static_cast<std::uint32_t>(DeriveMarginKind()));
    }
  }

  if (!core) {
    // The top bit of the word at 348 is ignored, so 3 and 0x8003 both match.
    if ((Get348() & 0x7FFF) == 3 && (TestModelFlags('A', 0x10000) || TestModelFlags('A', 0x20000))) {
      // A model with both flags gives the mask 3, and both bits are then switched together.
      const std::uint32_t ink = (TestModelFlags('A', 0x10000) ? 1u : 0u) | (TestModelFlags('A', 0x20000) ? 2u : 0u);
      const bool on = GetDmColor() == 2 && Get344() == 2 && Get352() <= 2;
      SetBits368(ink, on ? 1 : 0);
    }
    if (TestModelFlags('C', 0x200) && TestPaperKindDword8(GetCurrentPaperKindIndex(), 4)) SetBits472(0x0F, 0);
  }

  CheckUcfLinkUnchanged();
  if (core) UpdatePaperWidthWord();
  return 1;
}

// Selects the requested source, or checks the current one again when none is given or the request
// is 0. A refused source is replaced by the one the current paper kind names, so the record does
// not keep a source that failed the check.
void CData::MergeSourceStep(CDevMode& in, std::uint32_t fields, bool core) {
  const std::int32_t wanted =
      (fields & 0x200) && in.GetDmDefaultSource() != 0 ? in.GetDmDefaultSource() : GetDmDefaultSource();
  if (wanted == 0) return;
  bool accepted = false;
  if (TestModelFlags('C', 0x80)) {
    accepted = CheckSourceForBin(wanted) != 0;
  } else {
    ItemQuery query;
    query.given = 0x100;
    query.source = SourceIndexOf(wanted);
    const std::uint32_t refused = core ? CheckItemSetB(query) : CheckItemSetA(query);
    // Some refusals are tolerated, and which ones depends on the merge: a result of 0x40 is
    // accepted in the core merge and refused in the other.
    accepted = (refused & ~(core ? 0xC0u : 0x0Cu)) == 0;
  }
  if (accepted) {
    SetSource(static_cast<std::int16_t>(wanted));
  } else {
    std::int32_t index = 0, id = 0;
    GetPaperKindWord40(GetCurrentPaperKindIndex(), &index);
    // A negative index is read as the first source.
    GetTable72Word0(Index16(static_cast<std::uint32_t>(index < 0 ? 0 : index)), &id);
    SetSource(static_cast<std::int16_t>(id));
  }
  RecomputeGeometry();
  if (!IsClassASourceId(GetDmDefaultSource())) Set476(static_cast<std::uint32_t>(DeriveMarginKind()));
  const bool roll_model = TestModelFlags('C', 0x200) != 0;
  if (!core && roll_model && GetDmDefaultSource() == 257) ApplyRollSourceRule(1);
  // Compared after SetSource, so this tells whether the settled source differs from the incoming
  // record's. Only then are the layout options reset.
  const bool other_index = GetDmSourceIndex() != in.GetDmSourceIndex();
  if (IsBorderlessSource() && other_index) {
    if (core) {
      ApplySourceLayoutRule(CurrentSourceFlags(true));
    } else {
      SetLayoutOptionBitsMasked(0x0B, 0);
    }
  }
  if (!core && roll_model) {
    SetBits288(4, (CurrentSourceFlags(false) & 0x10) ? 1 : 0);
    if (other_index) {
      // All four low bits are cleared first, so the result is exactly 9 or 0, whatever the record
      // brought.
      SetBits472(0x0F, 0);
      const std::uint32_t f = CurrentSourceFlags(true);
      if ((f & 0x4000) && !(f & 0x2000000)) SetBits472(0x09, 1);
    }
  }
}

// Chooses a duplex value from what the model and source allow, then lets later checks withdraw it.
// Each path that falls back to one-sided also clears the kind flags where the model has kinds, so
// that no kind outlives the duplex it belonged to.
void CData::MergeDuplexStep(CDevMode& in, bool core) {
  SetDmBindingEdge(in.GetDmBindingEdge());
  SetDmBindingMargin(in.GetDmBindingMargin());
  const std::int32_t duplex = in.GetDmDuplex();
  const bool kinds = ModelSupportsDuplexKind(2) || ModelSupportsDuplexKind(3);
  const bool source_duplex = (CurrentSourceFlags(true) & 0x100000) != 0;
  if (!kinds) {
    if (TestModelFlags('C', 0x80)) {
      if (CheckCurrentPaper(duplex)) SetDuplex(duplex);
    } else {
      SetDuplex(source_duplex ? duplex : 1);
    }
  } else if (duplex == 1 || !source_duplex) {
    SetDuplex(1);
    SetBitsDmDuplexFlags(0x2E5, 0);
  } else if (in.TestBitsDmDuplexFlags(0x20)) {
    if (duplex == 2) {
      SetDuplex(duplex);
    } else {
      SetDuplex(1);
      SetBitsDmDuplexFlags(0x265, 0);
    }
  } else if (IsDuplexKindAvailable(2) && DuplexInfoAllowsKind2()) {
    // Without the incoming flag 0x80, the bits 0x200, 0x40, 0x20 and 4 are cleared and 4 alone is
    // set again; with it, the flags stay as they are.
    if (!in.TestBitsDmDuplexFlags(0x80)) {
      SetBitsDmDuplexFlags(0x264, 0);
      SetBitsDmDuplexFlags(4, 1);
    }
    SetDuplex(duplex);
  } else {
    SetDuplex(duplex);
    SetBitsDmDuplexFlags(0x264, 0);
  }

  bool status_on = false;
  if (core) {
    char16_t scratch[260] = {};
    // Only the return code is used: anything but 4 counts as on. The other merge reads the stored
    // word instead and takes 1 or 2 as on.
    status_on = BuildStatusCommandLine(scratch, 260, 5, nullptr) != 4;
  } else {
    std::uint32_t stm = 0;
    ReadStoredWord(*this, kStmSetting, &stm);
    status_on = stm == 1 || stm == 2;
  }
  if (IsDuplexOn() && status_on) {
    const int code = GetDuplexKindCode();
    // While the status is on, duplex survives only on a model with kinds and with a kind code
    // other than 0 and 1.
    if (!(kinds && code != 1 && code != 0)) {
      SetDmDuplex(1);
      SetBitsDmDuplexFlags(0x265, 0);
    }
  }
  if (IsDuplexOn()) {
    std::int32_t range[2] = {0, 0};
    GetBindingMarginRange(range);
    // Brings the margin into the model's range: for a range of 5 to 30, a margin of 2 becomes 5
    // and 40 becomes 30.
    const auto margin = static_cast<std::int32_t>(GetDmBindingMargin());
    if (margin < range[0]) SetDmBindingMargin(static_cast<std::uint32_t>(range[0]));
    if (margin > range[1]) SetDmBindingMargin(static_cast<std::uint32_t>(range[1]));
  }
  // Checked last because the kind code can depend on the flags changed above; an unavailable kind
  // turns duplex off.
  if (kinds && IsDuplexOn() && !IsDuplexKindAvailable(GetDuplexKindCode())) {
    SetBitsDmDuplexFlags(0x265, 0);
    SetDuplex(1);
  }
  RecomputeGeometry();
}

// Corrects the incoming colour number where the paper kind or mode demands colour. With dmColor 1
// and 340 at 0, such a demand makes d 2 and k 1; without it, d stays 1 and k 0.
void CData::MergeColourStep(CDevMode& in) {
  std::int32_t t = in.GetDmColor();
  if (TestModelFlags('B', 0x800) && t == 1) t = 2;
  const std::uint16_t kind_index = GetCurrentPaperKindIndex();
  std::int32_t d = t;
  if (TestPaperKindDword8(kind_index, 0x80)) {
    d = 2;
  } else if (IsClassASourceId(GetDmDefaultSource()) && TestPaperKindDword8(kind_index, 0x10000)) {
    d = 2;
  } else if (TestMode320Dword24(GetCurrentModeIndex(), 0x20)) {
    d = 2;
  }
  std::int32_t k = in.Get340();
  if (d == 2) {
    if (k != 1 && k != 2) k = 1;
  } else if (d == 1) {
    k = 0;
  }
  SetColour(k);
  // The first bit found decides, tested from 0x200 upwards; with none of the three set the mask is
  // 0x80. The choice starts at 3 in case the lookup supplies nothing.
  const std::uint32_t mask = TestBits428(0x200) ? 0x10 : TestBits428(0x400) ? 0x20 : TestBits428(0x800) ? 0x40 : 0x80;
  std::uint32_t choice = 3;
  std::uint8_t flags = 0;
  GetColourAdjustmentChoice(mask, &choice, &flags);
  SetItem(20, static_cast<std::uint16_t>(choice));
}

void CData::ApplyIncomingIcmMethod(const CDevMode& in, std::uint32_t fields) {
  if (!(fields & 0x800000)) return;
  // With 344 at 1, method 1 becomes 3, any other nonzero method becomes 2, and 0 keeps the working
  // method. With any other 344 the result is 3.
  if (in.Get344() == 1) {
    if (in.GetDmICMMethod() != 0) SetDmICMMethod(in.GetDmICMMethod() == 1 ? 3 : 2);
  } else {
    SetDmICMMethod(3);
  }
}

// Takes a custom size, clamps it to the source's limits and then brings the public size and the
// user size into agreement.
void CData::TakeUserSizeFrom(const CDevMode& paper) {
  std::int32_t length = paper.GetDmPaperLength(), width = paper.GetDmPaperWidth();
  const std::uint32_t fields = paper.GetDmFields();
  if (length != GetDmPaperLength() && (fields & 4)) SetDmPaperLength(length);
  if (width != GetDmPaperWidth() && (fields & 8)) SetDmPaperWidth(width);
  // Read back because the setters store only 16 bits, so the clamping works on the values really
  // held.
  length = GetDmPaperLength();
  width = GetDmPaperWidth();
  std::int32_t low[2] = {0, 0}, high[2] = {0, 0};
  const std::int32_t source = GetDmSourceIndex();
  // Index 0 of each pair limits the width, index 1 the length. With a negative source index or a
  // failed lookup the size is not clamped.
  if (source >= 0 && CopyTable72Block24(Index16(static_cast<std::uint32_t>(source)), low, sizeof low) &&
      CopyTable72Block32(Index16(static_cast<std::uint32_t>(source)), high, sizeof high)) {
    width = width < low[0] ? low[0] : (width > high[0] ? high[0] : width);
    length = length < low[1] ? low[1] : (length > high[1] ? high[1] : length);
  }
  // A size without a positive width and length is dropped whole, along with the dmFields bits 4
  // and 8 that announce it.
  if (width < 1 || length < 1) {
    SetDmPaperLength(0);
    SetDmPaperWidth(0);
    SetDmFields(GetDmFields() & ~0x0Cu);
  } else {
    SetDmPaperLength(length);
    SetDmPaperWidth(width);
    SetDmFields(GetDmFields() | 0x0Cu);
  }
  const bool inch = GetDmUserPaperUnit() == 2;
  // Bit 2 of 292 decides which size leads. When on, the user size replaces the public one; when
  // off, the public size is written to the user size. Unit 2 is hundredths of an inch against
  // tenths of a millimetre: 850 becomes 2159, and 2159 goes back to 850.
  if (TestBits292(2)) {
    std::int32_t w = 0, h = 0;
    GetDmUserPaperSize(&w, &h);
    SetDmPaperLength(inch ? (h * 254 + 50) / 100 : h);
    SetDmPaperWidth(inch ? (w * 254 + 50) / 100 : w);
  } else if (GetDmPaperLength() >= 1 && GetDmPaperWidth() >= 1) {
    const std::int32_t w = GetDmPaperWidth(), h = GetDmPaperLength();
    SetDmUserPaperSize(inch ? (w * 100 + 127) / 254 : w, inch ? (h * 100 + 127) / 254 : h);
  }
}

// ---- Flags re-derived after the standard merge ----

void CData::RederiveColourFlag200() {
  // Cleared first, so the bit stays off unless every condition below holds. A negative layout
  // passes only while 880 has neither 2 nor 8.
  SetBits456(0x200, 0);
  const bool on = TestModelFlags('C', 2) && Get344() != 6 && Get340() != 0 && Get340() != 2 &&
                  !TestMode320Dword20(GetCurrentModeIndex(), 0x200) &&
                  (GetDmLayout() >= 0 || (Get880() & 0x0A) == 0) && !TestBits908(1) && !TestBits468(1) &&
                  !IsDuplexOn() && !TestBits460(0x80);
  if (on) SetBits456(0x200, 1);
}

// Recomputes flags from the settled record, so it must run after the merge. The source id stays 0
// when there is no source index and then matches none of the numbers tested below.
void CData::RederiveFlags() {
  const std::int32_t source_index = GetDmSourceIndex();
  std::int32_t source_id = 0;
  if (source_index >= 0) GetTable72Word0(Index16(static_cast<std::uint32_t>(source_index)), &source_id);
  const std::uint32_t w8 = CurrentSourceFlags(true), w12 = CurrentSourceFlags(false);

  if (TestModelFlags('C', 0x200)) {
    if ((TestBits456(4) || TestBits468(8)) && Get478() == 0) {
      if (TestBits468(8) && !TestBits468(0x100)) {
        SetBitsDmScalingFlags(0x40, 1);
      } else if (TestBitsDmScalingFlags(0x40)) {
        SetBitsDmScalingFlags(0x4F, 0);
      }
    }
    // Both bits are cleared and at most one is set again, 0x20 taking precedence over 0x10. The
    // switch must be exactly 1, because this field ignores other nonzero values.
    SetBitsDmScalingFlags(0x30, 0);
    if (TestBits468(8) && (w12 & (0x10 | 4)) && (TestBitsDmScalingFlags(2) || Get478() == 0)) {
      SetBitsDmScalingFlags(0x20, 1);
    } else if (TestBits468(8) && (source_id == 530 || source_id == 531)) {
      if (Get478() == 0 || TestBitsDmScalingFlags(2)) SetBitsDmScalingFlags(0x10, 1);
    }
  }
  RederiveColourFlag200();
  std::uint32_t stm = 0;
  ReadStoredWord(*this, kStmSetting, &stm);
  SetBits464(0x10, 0);
  SetBits464(0x40, TestModelFlags('A', 0x10000000) && stm == 0 &&
                       TestMode320Dword20(GetCurrentModeIndex(), 0x10000000));
  if (TestModelFlags('B', 0x1002100)) {
    std::uint32_t kind = 0;
    const std::int32_t index = FindUsablePaper(&kind);
    std::uint32_t flags = 0;
    // The kind tells which table the index belongs to. For any other kind the flags stay 0 and the
    // bit is switched off.
    if (kind == 1) GetPaper56Dword20(Index16(static_cast<std::uint32_t>(index)), &flags);
    if (kind == 2) CUcf::GetPaperValue20(static_cast<std::uint32_t>(index), &flags);
    bool on = (flags & 0x200) != 0;
    if (on && TestModelFlags('B', 0x1000000)) on = TestPaperKindDword8(GetCurrentPaperKindIndex(), 0x8000000) != 0;
    SetBits464(0x200, on ? 1 : 0);
  }
  SetBits464(0x200000, TestModelFlags('D', 0x4000));
  SetBits456(0x400, 0);
  if (TestModelFlags('C', 0x200)) {
    SetBits460(0x400, TestPaperKindDword8(PaperKindIndexOf(Get336()), 0x200000) &&
                          (source_id == 258 || source_id == 264));
    if ((w12 & (4 | 0x10)) && (w8 & 0x40000)) SetBits456(0x400, 1);
  } else {
    SetBits460(0x400, 0);
  }
  SetBits468(0x10, TestBits468(1) && !TestBits468(0x100));
  SetBits464(0x2000000, (w12 & 0x10000) ? 1 : 0);
  // This word has no accessor, so it is written in place.
  Fields()->f968 = static_cast<std::int16_t>(SelectValidValue(1, 0, 0));
}

// ---- Another model key ----

void CData::RebasePrinterRecordOnKey(const void* key_block32) {
  if (key_block32 == nullptr) return;
  RecordBlock record;
  if (record.bytes == nullptr) return;
  if (!ReadPrinterRecord(record.bytes, kDevModeSize)) return;
  // The key is bytes 8 to 23 of the key block and goes to the record's key field at byte 304.
  std::memcpy(record.bytes + 304, static_cast<const std::uint8_t*>(key_block32) + 8, 16);
  if (IsRecordBorrowed() || !BorrowRecord(record.bytes)) return;
  LoadModelData();
  // The merge writes the working record while it reads the incoming one, so it gets a separate
  // copy. If that allocation fails, the merge is skipped but the record is still restored and
  // written with its new key.
  RecordBlock copy;
  if (copy.bytes != nullptr) {
    std::memcpy(copy.bytes, CDevMode::GetRecord(), kDevModeSize);
    MergeDevModeAndResolve(copy.bytes);
  }
  RestoreRecord(record.bytes);
  WritePrinterRecord(record.bytes, kDevModeSize);

  // The model data again for the working record's own key, loaded by key:
  // the machine-wide ink key stays as it is for every other process.
  std::uint8_t ink[32] = {};
  std::uint32_t size = sizeof ink;
  // Only the success of this read counts; the bytes themselves are not used.
  if (ReadStoredValue(kInkInfo, ink, &size, 0) == 0) {
    std::uint8_t key[16] = {};
    GetDmModelKey(key, sizeof key);
    LoadModelDataForKey(key);
  }
}
