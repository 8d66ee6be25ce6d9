// The settings object's item checks against a paper source, the
// print-setting record behind the record's block, the gamma values and
// their allowed lists, and the watermark selection.
#include <cstring>
#include <vector>

#include "driver/settings/data.h"

namespace {

constexpr std::uint32_t kStmSetting = 151;  // "STMSetting"
// The two lists that GetAllowedValueList hands out. The longer one sets the size of five that
// callers must provide.
constexpr std::uint16_t kShortList[] = {150, 180, 220};
constexpr std::uint16_t kLongList[] = {160, 180, 200, 220, 240};

std::uint16_t Index16(std::uint32_t i) { return static_cast<std::uint16_t>(i); }

}  // namespace

// ---- Print-setting records and modes ----

int CData::FindCfgItemForKind(std::int32_t kind, std::uint16_t* index) {
  // The index is 0 after a failure too, and 0 is also a real record, so callers must go by the
  // return value.
  if (index) *index = 0;
  std::uint32_t a = 0, b = 0, c = 0;
  if (!GetCountA(&a) || !GetCountB(&b) || !GetCountC(&c)) return 0;
  // The three groups lie one after another in a single table. With counts 10, 5 and 3, kind 0
  // searches 0 to 9, kind 1 searches 10 to 14, and kind 4 searches 15 to 17.
  std::uint32_t from = 0, to = 0;
  switch (kind) {
    case 0: to = a; break;
    case 1: from = a; to = a + b; break;
    case 4: from = a + b; to = a + b + c; break;
    default: return 0;
  }
  std::uint8_t block[128];
  for (std::uint32_t i = from; i < to && i <= 0xFFFF; ++i) {
    // A record matches when its block equals the print setting now in the settings record. The
    // first match is taken.
    if (CopyCfg128Block0(Index16(i), block, sizeof block) && EqualsDmPrintSetting(block)) {
      if (index) *index = Index16(i);
      return 1;
    }
  }
  return 0;
}

std::uint16_t CData::FindPrintSettingIndex(std::int32_t setting_id) {
  std::uint32_t b = 0;
  if (!GetCountB(&b)) return 0;
  const std::uint16_t kind_index = GetCurrentPaperKindIndex();
  for (std::uint32_t i = 0; i < b && i <= 0xFFFF; ++i) {
    std::int32_t id = 0, colour = 0;
    std::uint32_t kind = 0;
    // The id alone is not enough: the record must also lead to the current paper kind index and
    // carry the current value at 340. The paper kind is compared by index, because the record
    // holds a code.
    if (GetCfg128Word0(Index16(i), &id) && id == setting_id && GetCfg128Dword8(Index16(i), &kind) &&
        PaperKindIndexOf(kind) == kind_index && GetCfg128Word12(Index16(i), &colour) && colour == Get340())
      return Index16(i);
  }
  return 0;
}

void CData::SelectModeRecord(std::uint16_t mode) {
  std::uint32_t n = 0;
  if (!GetModeCount(&n) || mode >= n || !ModeVisible(mode)) return;
  std::uint32_t kind = 0;
  std::int32_t quality = 0;
  // Both values are read before either is set, so a failed read cannot leave the paper kind of one
  // mode with the quality of another.
  if (!GetMode320Dword12(mode, &kind) || !GetMode320Word0(mode, &quality)) return;
  Set336(kind);
  Set334(quality);
}

// ---- Item checks ----

namespace {

// A set bit in the query's given field means that the query's own value is checked instead of the
// current setting. These are not the result bits: a given output paper is 0x80, but its failure is
// reported as 0x40.
enum : std::uint32_t {
  kGivenSetting = 0x01,
  kGivenUserSetting = 0x02,
  kGivenModelPaper = 0x04,
  kGivenUserPaper = 0x08,
  kGivenPaperKind = 0x10,
  kGivenMode = 0x20,
  kGivenSource = 0x40,
  kGivenOutputPaper = 0x80,
  kGivenDocumentPaper = 0x100,
};

}  // namespace

// Bits 1 and 2: the print setting (the given one, or the one of the
// current kind) and the given user setting against the source mask.
std::uint32_t CData::CheckSettingItems(const ItemQuery& q, std::uint32_t mask) {
  std::uint32_t result = 0;
  bool check_setting = true;
  std::uint16_t setting = static_cast<std::uint16_t>(q.print_setting);
  if (!(q.given & kGivenSetting)) {
    // Without a given setting, the value at 452 serves as the group to search. In states 2, 3 and
    // 5, or when no record equals the current block, there is no record to test and the check is
    // skipped.
    const std::int32_t state = Get452();
    check_setting = state != 2 && state != 3 && state != 5 && FindCfgItemForKind(state, &setting);
  }
  if (check_setting && !TestCfg128Dword96(setting, mask)) result |= 1;
  if ((q.given & kGivenUserSetting) && !CUcf::TestSettingValue424(static_cast<std::uint32_t>(q.user_setting), mask))
    result |= 2;
  return result;
}

// Tests each item against the mask of the given or current source and returns one bit for each
// that does not fit. 0 means that everything fits.
std::uint32_t CData::CheckItemSetA(const ItemQuery& q) {
  const std::int32_t source = (q.given & kGivenSource) ? q.source : GetDmSourceIndex();
  // A negative source index is passed as 16, just past the sixteen sources, 0 to 15, that
  // FillSourceMasks handles.
  const std::uint32_t mask = GetSourceMaskByIndex(source < 0 ? 16u : static_cast<std::uint32_t>(source));
  std::uint32_t result = CheckSettingItems(q, mask);

  const std::int32_t model = static_cast<std::int32_t>(ModelPaperCount());
  const bool user_in_use = IsUserPaperInUse() != 0;
  const std::int32_t paper = GetDmPaperIndex();
  const std::int32_t model_paper = (q.given & kGivenModelPaper) ? q.model_paper : paper;
  // While a user paper is in use the model paper is not tested, even if the query gives one.
  if (!user_in_use && !TestPaper56Dword16(static_cast<std::uint16_t>(model_paper), mask)) result |= 4;
  if (user_in_use || (q.given & kGivenUserPaper)) {
    // The record's paper index runs through the model's papers and then the user's. With 40 model
    // papers, index 42 is user paper 2. A negative result names no user paper and counts as a
    // failure.
    const std::int32_t user_paper = (q.given & kGivenUserPaper) ? q.user_paper : paper - model;
    if (user_paper < 0 || !CUcf::TestPaperSources(static_cast<std::uint32_t>(user_paper), mask)) result |= 8;
  }

  const std::uint16_t kind = (q.given & kGivenPaperKind) ? static_cast<std::uint16_t>(q.paper_kind)
                                                         : GetCurrentPaperKindIndex();
  if (!TestPaperKindDword4(kind, mask)) result |= 0x10;
  const std::uint16_t mode = (q.given & kGivenMode) ? static_cast<std::uint16_t>(q.mode) : GetCurrentModeIndex();
  if (!TestMode320Dword16(mode, mask)) result |= 0x20;
  return result;
}

// Differs from CheckItemSetA in the papers: they are given by id, and the document and output
// papers are checked separately.
std::uint32_t CData::CheckItemSetB(const ItemQuery& q) {
  const std::int32_t source = (q.given & kGivenSource) ? q.source : GetDmSourceIndex();
  const std::uint32_t at = source < 0 ? 16u : static_cast<std::uint32_t>(source);
  const std::uint32_t mask = GetSourceMaskByIndex(at);
  std::uint32_t result = CheckSettingItems(q, mask);

  // An id counts as known if either the model's tables or the user entries have it for this
  // source. The index found is not used.
  auto known = [&](int type, std::int32_t id) {
    std::uint16_t index = 0;
    return FindItemIndexByValue(type, id, &index, at) || FindUcfEntry(type, id, &index, at);
  };
  const std::int32_t document = (q.given & kGivenDocumentPaper) ? q.document_paper : GetDmPaperSize();
  if (!known(1, document)) result |= 0x80;
  const std::int32_t output =
      (q.given & kGivenOutputPaper) ? q.output_paper : static_cast<std::int32_t>(GetDmOutputPaper());
  if (!known(2, output)) result |= 0x40;

  const std::uint16_t kind = (q.given & kGivenPaperKind) ? static_cast<std::uint16_t>(q.paper_kind)
                                                         : GetCurrentPaperKindIndex();
  if (!TestPaperKindDword4(kind, mask)) result |= 0x10;
  const std::uint16_t mode = (q.given & kGivenMode) ? static_cast<std::uint16_t>(q.mode) : GetCurrentModeIndex();
  if (!TestMode320Dword16(mode, mask)) result |= 0x20;
  return result;
}

// A source must suit both the paper kind and the mode, hence the intersection. If either word
// cannot be read it stays 0, and so does the mask.
int CData::FillSourceMasksPlain(std::uint32_t* mask_field) {
  std::uint32_t kinds = 0, modes = 0;
  GetPaperKindDword4(GetCurrentPaperKindIndex(), &kinds);
  GetMode320Dword16(GetCurrentModeIndex(), &modes);
  if (mask_field) *mask_field = kinds & modes;
  return 1;
}

int CData::FillSourceMasks(std::uint32_t* mask_field, std::uint32_t* flag_field) {
  std::uint32_t mask = 0;
  FillSourceMasksPlain(&mask);
  if (!TestModelFlags('C', 8) && !TestBits428(1)) {
    std::uint32_t n = 0;
    GetSourceCount(&n);
    // Each source has two bits in the mask, so 16 sources fill it and the shift stays below 32:
    // source 15 uses bit 31.
    for (std::uint32_t i = 0; i < n && i < 16; ++i) {
      if (SourceWord(i, true) & 0x400000) {
        // Clears the upper bit of the first source with this flag: source 2 loses bit 5, mask
        // 0x20. Later sources with the flag keep theirs.
        mask &= ~(1u << (2 * i + 1));
        break;
      }
    }
  }
  if (mask_field) *mask_field = mask;
  // Only bit 0x20000 is changed and the rest is preserved, so the caller must pass an initialized
  // value.
  if (flag_field) {
    if (TestPaperKindDword8(GetCurrentPaperKindIndex(), 0x400000)) {
      *flag_field |= 0x20000;
    } else {
      *flag_field &= ~0x20000u;
    }
  }
  return 1;
}

int CData::SupportsDuplexForCurrentSetting() {
  std::uint32_t stm = 0, size = sizeof stm;
  // A nonzero stored value rules duplex out. If the value cannot be read, the remaining checks
  // decide.
  if (Reg().ReadStoredValue(kStmSetting, &stm, &size, 0) == 0 && stm != 0) return 0;
  if (!IsDuplexKindOkForPaperKind(GetCurrentPaperKindIndex(), 1)) return 0;
  const std::int32_t source = GetDmSourceIndex();
  if (!IsDuplexKindOkForSource(source < 0 ? 0x10000u : static_cast<std::uint32_t>(source), 1)) return 0;
  const std::int32_t id = GetDmOutputPaper();
  const std::uint32_t n = ModelPaperCount();
  // Every model paper with the output paper's id must allow kind 1. An id that the model does not
  // list blocks nothing here.
  for (std::uint32_t i = 0; i < n && i <= 0xFFFF; ++i) {
    std::int32_t v = 0;
    if (GetPaper56Word0(Index16(i), &v) && v == id && !IsDuplexKindOkForPaper(Index16(i), 1)) return 0;
  }
  return 1;
}

// ---- Gamma ----

int CData::GetSelectionContext(int from, std::uint32_t index, SelectionContext* context) {
  // Collects the values that the gamma rules depend on, from the current settings when from is 0
  // and from a user setting otherwise. If a user setting cannot be read, the caller's context
  // stays untouched.
  if (!context) return 0;
  SelectionContext c;
  std::int32_t quality = 0;
  if (from == 0) {
    c.paper_kind = static_cast<std::int32_t>(Get336());
    c.selector = Get340();
    c.colour_word = Get344();
    c.mode_word = Get346();
    quality = Get334();
  } else {
    std::uint32_t kind = 0;
    std::int32_t q = 0, selector = 0;
    if (!CUcf::GetSettingValue336(index, &kind) || !CUcf::GetSettingWord334(index, &q) ||
        !CUcf::GetSettingWord340(index, &selector) || !CUcf::GetSettingWord344(index, &c.colour_word) ||
        !CUcf::GetRecordWord346(index, &c.mode_word))
      return 0;
    c.paper_kind = static_cast<std::int32_t>(kind);
    c.selector = selector;
    quality = q;
  }
  // The mode is found in two steps. The quality gives a first mode, that mode's record names
  // another quality for the selector, and the second lookup gives the mode that is returned.
  c.mode = FindModeByQuality(static_cast<std::uint32_t>(c.paper_kind), quality);
  std::int32_t selected = 0;
  const std::uint16_t mode = static_cast<std::uint16_t>(c.mode);
  const int read = c.selector == 0   ? GetMode320Word52(mode, &selected)
                   : c.selector == 1 ? GetMode320Word50(mode, &selected)
                   : c.selector == 2 ? GetMode320Word54(mode, &selected)
                                     : 0;
  if (!read) {
    // This failure does write the context, with -1 in three fields, although the result is 0. A
    // selector other than 0, 1 or 2 ends here as well.
    c.paper_kind = c.mode = c.selector = -1;
    *context = c;
    return 0;
  }
  c.mode = FindModeByQuality(static_cast<std::uint32_t>(c.paper_kind), selected);
  // The model data carries no gamma table: selector 1 is always fixed.
  c.fixed = c.selector == 1 ? 1 : 0;
  *context = c;
  return 1;
}

std::uint32_t CData::GetDefaultGamma(int from, std::uint32_t index, int* fixed) {
  // The model's flags give the starting value: 220 comes before 180, and 150 is left when neither
  // flag is set. It stands if no context can be built or the selector is 0.
  std::uint32_t gamma = TestModelFlags('D', 0x100) ? 220 : TestModelFlags('A', 0x40) ? 180 : 150;
  SelectionContext c;
  const int ok = GetSelectionContext(from, index, &c);
  if (ok) {
    // The order matters when both conditions hold: colour word 3 with mode word 6 gives 220, not
    // 180.
    if (c.selector == 1 && c.colour_word == 3) {
      gamma = 220;
    } else if (c.selector == 1 && c.mode_word == 6) {
      gamma = 180;
    } else if (c.selector == 2) {
      gamma = 220;
    }
  }
  if (fixed) *fixed = ok ? c.fixed : 0;
  return gamma;
}

int CData::GetAllowedValueList(int from, std::uint32_t index, std::uint32_t* count, std::uint16_t* list5,
                               int* is_long) {
  SelectionContext c;
  if (!GetSelectionContext(from, index, &c)) return 0;
  const std::uint16_t* values = kShortList;
  std::uint32_t n = 3;
  int long_list = 0;
  if (c.selector == 2) {
    // Selector 2 offers the five long values only on models with this flag. On others the list is
    // empty, yet the call still succeeds with a count of 0.
    long_list = TestModelFlags('B', 0x8000) ? 1 : 0;
    values = kLongList;
    n = long_list ? 5 : 0;
  }
  if (count) *count = n;
  if (is_long) *is_long = long_list;
  if (list5)
    for (std::uint32_t i = 0; i < n; ++i) list5[i] = values[i];
  return 1;
}

// Returns the requested gamma if the rules allow it, otherwise the default. The request comes from
// the current settings for 0 or from a user setting for 1. For any other source it stays 0, which
// no list contains.
std::uint32_t CData::SelectValidValue(int accept_any, int from, std::uint32_t index) {
  std::uint32_t requested = 0;
  if (from == 0) {
    requested = Get350();
  } else if (from == 1) {
    std::vector<std::uint8_t> record(kDevModeSize);
    // Joins two bytes, low byte first: 0xDC and 0x00 give 220.
    if (CUcf::GetSettingDevmode(index, record.data(), kDevModeSize)) requested = record[350] | (record[351] << 8);
  }
  int fixed = 0;
  const std::uint32_t gamma = GetDefaultGamma(from, index, &fixed);
  std::uint32_t count = 0;
  std::uint16_t list[5] = {};
  int is_long = 0;
  if (!GetAllowedValueList(from, index, &count, list, &is_long)) return gamma;
  // With the short list, 150 yields the default, which may itself be another value such as 180.
  if (!is_long && requested == 150) return gamma;
  bool listed = false;
  for (std::uint32_t i = 0; i < count; ++i) listed = listed || list[i] == requested;
  if (!listed) return gamma;
  // A fixed selection accepts only its default: with default 180, a request for 220 gives 180. A
  // nonzero accept_any lifts this, but not the list check above.
  return accept_any || fixed == 0 || requested == gamma ? requested : gamma;
}

int CData::GetAllowedValuesWithState(std::uint32_t* count, AllowedValue* values5) {
  std::uint32_t n = 0;
  std::uint16_t list[5] = {};
  int is_long = 0;
  if (!GetAllowedValueList(0, 0, &n, list, &is_long)) return 0;
  int fixed = 0;
  const std::uint32_t gamma = GetDefaultGamma(0, 0, &fixed);
  if (count) *count = n;
  if (values5) {
    for (std::uint32_t i = 0; i < n; ++i) {
      // Matches what SelectValidValue would turn down without accept_any. For a fixed default of
      // 180, only 180 is on. When nothing is fixed, the short list has 180 and 220 on and 150 off.
      const bool off = (fixed && list[i] != gamma) || (list[i] == 150 && !is_long);
      values5[i] = AllowedValue{list[i], off ? 0u : 1u};
    }
  }
  return 1;
}

int CData::GetItemAvailability(int from, std::uint32_t index) {
  SelectionContext c;
  if (!GetSelectionContext(from, index, &c)) return 0;
  if (c.colour_word != 0 && c.colour_word != 7) return 0;
  // Selector 1 would need an entry of the model's gamma table, which the
  // model data does not carry.
  return c.selector == 0 ? 1 : 0;
}

// ---- Watermarks ----

void CData::SelectWatermark(std::int16_t index) {
  // Stored first because SetWatermarkEnabled looks up the kind through this index. It stays stored
  // even when no record can be read.
  Set904(index);
  // Going through 16 unsigned bits turns -1 into 65535 instead of a huge 32-bit number.
  const std::uint32_t i = static_cast<std::uint16_t>(index);
  // Past the list's end, or without a list, no record can be read.
  std::uint32_t count = 0;
  if (!GetCount(&count) || i >= count) return;
  std::int32_t v = 0;
  // Each value is copied only if it can be read. One that cannot be read keeps its earlier
  // setting.
  if (GetPosition(i, &v)) Set906(v);
  std::uint8_t rectangle[16];
  if (GetRectangle(i, rectangle, sizeof rectangle)) SetWatermarkRect(rectangle);
  if (GetSize(i, &v)) Set932(v);
  std::uint32_t enable = 0;
  if (GetEnableValue(i, &enable)) SetWatermarkEnabled(enable);
  std::uint32_t colour = 0;
  if (GetColor(i, &colour, sizeof colour) == 1) Set928(colour);
  if (GetExtraValue(i, &v)) Set934(v);
  if (GetAspect(i, &v)) Set936(v);
}

void CData::SetWatermarkEnabled(std::uint32_t value) {
  // Replaces all the flags, so the bit of an earlier kind does not linger. An enabled watermark of
  // kind 0 then gets bit 2 as well, giving 3. A kind above 2 gets 0x10.
  Set908(value);
  if (value != 1) return;
  std::uint32_t kind = 0;
  if (!GetKind(static_cast<std::uint16_t>(Get904()), &kind)) return;
  SetBits908(kind == 0 ? 2 : kind == 1 ? 4 : kind == 2 ? 8 : 0x10, 1);
}

void CData::CheckWatermarkSelection() {
  std::uint32_t watermarks = 0;
  GetCount(&watermarks);
  const bool watermark_on = TestBits908(1) != 0;
  // A watermark that is off, or whose index is outside the list, goes back to the first entry.
  if (!watermark_on || Get904() < 0 || static_cast<std::uint32_t>(Get904()) >= watermarks) {
    const std::uint32_t flags = Get908();
    Set904(0);
    SelectWatermark(0);
    // Selecting copies the watermark's enable value: an off watermark stays off.
    if (!watermark_on) Set908(flags);
  }
}

void CData::RecheckWatermark() {
  // Works only on a watermark that is on, so switching it on again below restores the state found
  // here.
  if (!TestBits908(1)) return;
  const std::int32_t i = Get904();
  std::uint32_t n = 0, s = 0, c = 0;
  GetCount(&n);
  GetSystemCount(&s);
  GetUserCapacity(&c);
  // In 64 bits a negative index stays negative against the unsigned counts, and the sum of the
  // system count and user capacity cannot overflow.
  const std::int64_t at = i;
  if (at < 0 || at > n || at > std::int64_t{s} + c) {
    SetWatermarkEnabled(0);
  } else if (at < s || at < n) {
    SelectWatermark(static_cast<std::int16_t>(i));
    // Selecting copies the list entry's own enable value, which may be off, so the watermark is
    // switched on again afterwards.
    SetWatermarkEnabled(1);
  }
}
