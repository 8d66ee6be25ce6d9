// The private part of a record taken from elsewhere, checked field by field
// against its range and the model data; and the width word at 972.
#include <algorithm>
#include <cstring>
#include <string>

#include "driver/settings/data.h"
#include "driver/settings/record_bytes.h"

namespace {

constexpr std::uint32_t kPreviewOff = 266;  // "PRINTPREVIEWOFF"

std::uint16_t Index16(std::uint32_t i) { return static_cast<std::uint16_t>(i); }

std::int32_t Limit(std::int32_t v, std::int32_t low, std::int32_t high) { return v < low ? low : (v > high ? high : v); }

}  // namespace

// Works on the record in place and returns 1 whatever it had to correct. The order matters in
// places: the paper kind is settled before the quality is looked up for it.
int CData::CheckPrivatePart(bool* preview_off_read) {
  // Layout and its page order, pages and options.
  const std::int32_t layout = GetDmLayout();
  // Valid layouts are -4 to -1 and 1 to 3. Negative ones keep words 876 and 880 but lose the page
  // order; 2 and 3 keep a page order up to 3 and lose those words; 1 keeps neither. Anything else,
  // such as 0 or 5, becomes 1.
  if (layout < -4 || layout == 0 || layout > 3) {
    SetDmLayout(1);
    SetDmLayoutOrder(0);
    Set876(0);
    Set880(0);
  } else if (layout < 0) {
    SetDmLayoutOrder(0);
  } else if (layout == 1) {
    SetDmLayoutOrder(0);
    Set876(0);
    Set880(0);
  } else {
    Set876(0);
    Set880(0);
    if (GetDmLayoutOrder() > 3) SetDmLayoutOrder(0);
  }

  std::uint32_t preview_off = 0, size = sizeof preview_off;
  const bool off = ReadStoredValue(kPreviewOff, &preview_off, &size, 0) == 0 && preview_off == 1;
  if (preview_off_read) *preview_off_read = off;
  if (off) SetBits460(0x80, 0);
  Set464(0);

  const std::uint32_t scaling = GetDmScalingFlags();
  // Only three results are possible: 3 when bits 1 and 2 are set, 9 when bits 1 and 8 are set,
  // else 0. Flags of 11 hold all three bits and give 3, since that test comes first.
  SetDmScalingFlags((scaling & 1) && (scaling & 2) ? 3 : ((scaling & 1) && (scaling & 8) ? 9 : 0));

  CheckWatermarkSelection();

  if (GetDmColorManagementMode() < 1 || GetDmColorManagementMode() > 3) SetDmColorManagementMode(0);
  Set760(0);
  Set762(0);

  // Paper kind, colour mode and quality against the model.
  if (!HasPaperKind(Get336())) {
    std::uint32_t first = 0;
    GetPaperKindDword0(0, &first);
    Set336(first);
  }
  if (Get340() < 0 || Get340() > 2) Set340(1);
  std::uint32_t modes = 0;
  GetModeCount(&modes);
  bool quality_known = false;
  // A quality counts only when one mode entry has both the record's paper kind and that quality.
  // The index goes to the model data as 16 bits, so the loop stops at 0xFFFF rather than start
  // again at entry 0.
  for (std::uint32_t i = 0; i < modes && i <= 0xFFFF && !quality_known; ++i) {
    std::uint32_t kind = 0;
    std::int32_t quality = 0;
    quality_known = GetMode320Dword12(Index16(i), &kind) && GetMode320Word0(Index16(i), &quality) &&
                    kind == Get336() && quality == Get334();
  }
  if (!quality_known) Set334(0);

  if (Get344() > 7) Set344(0);
  if (Get346() > 11) SetItem(12, GetDefaultSubMode());

  Set350(SelectValidValue(1, 0, 0));

  for (const int byte : {372, 374, 376, 378, 380, 382}) {
    const auto v = zel::drv::ReadField<std::int16_t>(GetPrivateRecord(), byte);
    zel::drv::WriteField<std::int16_t>(GetPrivateRecord(), byte, static_cast<std::int16_t>(Limit(v, -25, 25)));
  }

  // The adjustment bytes, each forced to 0 without its model bit.
  std::int32_t adjustment[3] = {};
  std::int32_t extension = Fields()->f960;
  // A negative f960 is asked for as 0x10000 instead of the huge number the cast would make of it.
  // When the lookup refuses the number, the record falls back to 0 and the values of entry 0 are
  // used.
  if (!ReadAdjustment(static_cast<std::uint32_t>(extension < 0 ? 0x10000 : extension), adjustment)) {
    Fields()->f960 = 0;
    extension = 0;
    ReadAdjustment(0, adjustment);
  }
  const bool adjusted = adjustment[0] != 0;
  const auto bit = [this](std::uint32_t b) { return TestModelFlags('F', b) != 0; };
  // With its model bit set, a nonzero first adjustment value overrides the record: an
  // adjustment[1] of 20 stores -20, without the limit. Otherwise the record's own value is kept
  // within -50 to 0.
  Set408(!bit(1) ? 0 : (adjusted ? -adjustment[1] : Limit(Get408(), -50, 0)));
  Set409(bit(2) ? Limit(Get409(), -70, 70) : 0);
  Set410(bit(4) ? static_cast<std::uint32_t>(Limit(static_cast<std::int32_t>(Get410()), 0, 50)) : 0);
  Set411(bit(8) ? static_cast<std::uint32_t>(Limit(static_cast<std::int32_t>(Get411()), 1, 15)) : 0);
  const std::uint32_t v412 = Get412();
  Set412(!bit(16) ? 0 : (v412 == 100 || v412 == 50 || v412 == 30 || v412 == 10 || v412 == 6 ? v412 : 100));
  Set413(bit(32) && Get413() <= 3 ? Get413() : 0);
  Set414(bit(64) ? static_cast<std::uint32_t>(Limit(static_cast<std::int32_t>(Get414()), 0, 50)) : 0);
  Set416(bit(128) && Get416() <= 4 ? Get416() : 0);
  Set417(bit(256) && Get417() <= 3 ? Get417() : 0);
  Set418(!bit(512) ? 0
                   : (adjusted ? static_cast<std::uint32_t>(adjustment[2])
                               : static_cast<std::uint32_t>(Limit(static_cast<std::int32_t>(Get418()), 0, 60))));

  if (TestBits436(0x20) && !TestModelFlags('A', 0x800)) SetBits436(0x20, 0);

  // A user size that no paper length of the record can hold is none.
  const std::int32_t width = Fields()->f768, height = Fields()->f772;
  // The two sizes stand or fall together: a width of 40000 clears a valid height as well.
  if (width < 0 || width > 0x7FFF || height < 0 || height > 0x7FFF) {
    Fields()->f768 = 0;
    Fields()->f772 = 0;
  }
  return 1;
}

void CData::UpdatePaperWidthWord() {
  std::int32_t min_width = 0, max_width = 0, min_length = 0, max_length = 0;
  GetSourceLimits(&min_width, &max_width, &min_length, &max_length);
  if (GetDmUserPaperUnit() != 1) {
    min_width = (min_width * 254 + 50) / 100;
    max_width = (max_width * 254 + 50) / 100;
  }
  const std::int32_t own = GetDmPaperWidth();
  std::int32_t width = own;
  const std::int32_t paper = GetDmPaperSize();
  if (paper == 256 || paper > 767) {
    char16_t text[261] = {};
#if ZEL_DRIVER_QUEUE
    const std::uint32_t n = 0;  // no list of allowed widths
#else
    const std::uint32_t n = ReadIniString(u"ZELPaperInfo", u"UserDefineWidth", text, 261, u"", nullptr);
#endif
    if (n <= 259) {
      std::u16string list(text, n);
      std::size_t at = 0;
      while (at <= list.size()) {
        const std::size_t comma = std::min(list.find(u',', at), list.size());
        std::int32_t v = 0;
        bool digits = false;
        for (std::size_t i = at; i < comma; ++i) {
          if (list[i] == u' ') continue;
          if (list[i] < u'0' || list[i] > u'9' || v > 0x7FFFFF) {
            digits = false;
            break;
          }
          v = v * 10 + (list[i] - u'0');
          digits = true;
        }
        if (digits) {
          // List entries are in 1/360 inch and become tenths of a millimetre, rounded. An entry of
          // 2976 gives 756084 / 360 = 2100, so a record width of 2099 to 2101 is replaced by 2100
          // if the source limits allow it. The first entry that fits wins; without one the
          // record's own width stays.
          const std::int32_t tenths = (v * 254 + 180) / 360;
          if (tenths >= min_width && tenths <= max_width && tenths - own <= 1 && own - tenths <= 1) {
            width = tenths;
            break;
          }
        }
        at = comma + 1;
      }
    }
  }
  Fields()->f972 = static_cast<std::uint32_t>(width);
}
