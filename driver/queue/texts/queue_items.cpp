#include "driver/queue/texts/queue_items.h"

#include "driver/settings/data.h"
#include "driver/settings/data_page_services.h"
#include "driver/settings/record_bytes.h"

namespace zel::drvqueue {

namespace {

constexpr std::uint32_t kOn = 17021, kOff = 17022, kOnAutomatic = 17024, kOnWholePage = 17025, kOnManual = 17065;
constexpr std::uint32_t kStandard = 17030, kCustom = 17031;
// Model capability flags (word A) and the current source's roll flag.
constexpr std::uint32_t kCapNoSmoothing = 8, kCapSceneFixed = 0x8000;
// Word B: the gloss optimiser and two-sided printing.
constexpr std::uint32_t kCapGlossDuplex = 1024;
constexpr std::uint32_t kSourceRoll = 0x4000;
// Paper kind (media) record flag: bidirectional printing fixed.
constexpr std::uint32_t kMediaBidirFixed = 512;

// The colour adjustment values (red, green, blue and further shifts).
constexpr std::uint16_t kAdjustKinds = 12;

std::uint32_t OnOff(bool on) { return on ? kOn : kOff; }

// Flags of the record's media (paper kind) record.
std::uint32_t MediaFlags(CData& d, CDevMode& r) {
  std::uint32_t index = 0, flags = 0;
  if (!d.FindMediaIndex(r.GetDmMediaType(), &index) || index > 0xFFFF) return 0;
  return d.GetPaperKindDword8(static_cast<std::uint16_t>(index), &flags) ? flags : 0;
}

// The roll feature applies where the record's source feeds roll paper.
bool RollSource(CData& d, CDevMode& r) {
  std::int32_t source = -1;
  std::uint32_t first = 0;
  if (!d.FindSourceIndexById(&source, r.GetDmDefaultSource()) || source < 0 || source > 0xFFFF) return false;
  return d.GetTable72Dword8(static_cast<std::uint16_t>(source), &first) && (first & kSourceRoll);
}

// The smoothing word of the quality mode record for the colour mode, as
// the settings summary reads it: 1 on, another value off, 0 the mode's
// own default word.
bool SmoothingOn(CData& d) {
  const std::uint16_t mode = PageSettings::CurrentQualityMode(d, false);
  std::int32_t s = 0;
  if (d.Get340() == 1) d.GetMode320Word82(mode, &s);
  else if (d.Get340() == 2) d.GetMode320Word258(mode, &s);
  else d.GetMode320Word170(mode, &s);
  if (s != 0) return s == 1;
  std::int32_t fallback = 0;
  d.GetMode320Word6(mode, &fallback);
  return fallback != 0;
}

bool DuplexOn(CDevMode& r) { return r.GetDmDuplex() == 2 || r.GetDmDuplex() == 3; }

}  // namespace

int QueueItemValueId(CData& d, CDevMode& r, std::int32_t item, std::uint32_t* id) {
  if (id == nullptr) return 0;
  *id = kTextUndetermined;
  const bool auto_photo = r.Get344() == 2;
  switch (item) {
    case 4:  // colour mode
      switch (r.Get340()) {
        case 0: *id = 17019; return 1;
        case 1: *id = 17018; return 1;
        case 2: *id = 17020; return 1;
        default: return 0;
      }
    case 8:  // bidirectional printing
      if (MediaFlags(d, r) & kMediaBidirFixed) return 0;
      *id = OnOff(r.TestBits428(4));
      return 1;
    case 9: *id = OnOff(r.TestBits428(8)); return 1;  // mirror
    case 10:  // smoothing, from the current media's quality mode record
      if (d.TestModelFlags('A', kCapNoSmoothing)) return 0;
      *id = OnOff(SmoothingOn(d));
      return 1;
    case 11: *id = OnOff(r.TestBits370(1)); return 1;  // web smoothing
    case 12:  // gloss optimiser
      if (!d.TestModelFlags('B', kCapGlossDuplex)) return 0;
      *id = r.TestBits428(512) ? kOn : r.TestBits428(1024) ? kOnAutomatic : r.TestBits428(2048) ? kOnWholePage : kOff;
      return 1;
    case 16: {  // correction values, with manual colour adjustment only
      if (r.Get344() != 0) return 0;
      bool standard = true;
      for (std::uint16_t k = 0; k < kAdjustKinds && standard; ++k) standard = d.GetColorAdjustValue(k) == 0;
      *id = standard ? kStandard : kCustom;
      return 1;
    }
    case 17: {  // correction mode of the automatic photo correction
      if (!auto_photo || d.TestModelFlags('A', kCapSceneFixed)) return 0;
      const std::uint32_t mode = r.Get352();
      if (mode >= 3 && mode <= 12) *id = 1700 + mode;
      else if (mode == 0) *id = 2005;
      else *id = 2039;
      return 1;
    }
    case 26:  // sharpness
      if (!auto_photo) return 0;
      if (r.Get356() != 0) {
        *id = kOff;
        return 1;
      }
      if (r.Get360() == 2) *id = 17053;
      else if (r.Get360() == 3) *id = 17054;
      else return 0;
      return 1;
    case 27:  // skin tone correction
      if (!auto_photo || (r.Get352() >= 7 && r.Get352() <= 9)) return 0;
      switch (r.Get364()) {
        case 0: *id = kOff; return 1;
        case 1: *id = 17055; return 1;
        case 2: *id = 17056; return 1;
        default: return 0;
      }
    case 28: *id = OnOff(r.TestBits456(256)); return 1;  // rotate 180 degrees
    case 32: *id = OnOff(r.TestBits456(128)); return 1;  // reverse order
    case 35:  // layout
      switch (static_cast<std::int16_t>(r.GetDmLayout())) {
        case 2: *id = 17059; break;
        case 3: *id = 17060; break;
        case -4: *id = 17061; break;
        case -1: *id = 17062; break;
        case -2: *id = 17063; break;
        case -3: *id = 17064; break;
        default: *id = kOff; break;
      }
      return 1;
    case 36:  // two-sided printing
      if (!d.TestModelFlags('B', kCapGlossDuplex)) return 0;
      *id = DuplexOn(r) ? (r.TestBitsDmDuplexFlags(4) ? kOnAutomatic : kOnManual) : kOff;
      return 1;
    case 37:  // booklet
      if (!d.TestModelFlags('B', kCapGlossDuplex)) return 0;
      *id = OnOff(DuplexOn(r) && r.TestBitsDmDuplexFlags(1));
      return 1;
    case 39:  // density of a two-sided job
      if (!DuplexOn(r)) return 0;
      *id = r.Get408() == 0 ? kStandard : kCustom;
      return 1;
    case 40:  // roll paper saving: no top and bottom margin on the roll
      if (!RollSource(d, r)) return 0;
      *id = OnOff(r.TestBits468(1));
      return 1;
    case 41:  // page frame
      if (!RollSource(d, r)) return 0;
      *id = OnOff(r.TestBits456(64));
      return 1;
    case 42:  // red-eye correction
      *id = OnOff(r.GetPrivateRecord() != nullptr && zel::drv::ReadField<std::int16_t>(r.GetPrivateRecord(), 422) != 0);
      return 1;
    default: return 0;
  }
}

}  // namespace zel::drvqueue
