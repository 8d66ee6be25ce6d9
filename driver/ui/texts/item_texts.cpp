// The setting item table and the label and value texts of its items, read
// from the working settings or from a stored favourite's settings record.
#include "driver/ui/texts/item_texts.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "driver/settings/data.h"
#if ZEL_DRIVER_QUEUE
#include "driver/queue/texts/queue_items.h"
#endif
#include "driver/support/nv_res.h"
#include "driver/support/safe_text.h"
#include "platform/locale_names.h"
#include "platform/text.h"

// The labels of the settings list: name, comment and creation time of a
// favourite, then the main page's and the page set-up page's settings.
#if ZEL_DRIVER_QUEUE
// The queue's list: every setting of the main and the page settings.
const SettingItemRow kSettingItems[kSettingItemCount] = {
    {0, 17000, 0},    {1, 17001, 0},  {2, 17002, 0},  {1000, 2970, 1}, {3, 17003, 1},  {4, 17004, 1},
    {24, 2975, 1},    {22, 2976, 1},  {25, 17066, 1}, {40, 17067, 1},  {41, 17068, 1}, {5, 17005, 1},
    {8, 17008, 1},    {13, 17013, 1}, {15, 17015, 1}, {14, 17014, 1},  {16, 17016, 1}, {39, 17038, 1},
    {17, 17017, 1},   {26, 17036, 1}, {27, 17037, 1}, {42, 17071, 1},  {11, 17011, 1}, {10, 17010, 1},
    {12, 17012, 1},   {1001, 2981, 1}, {23, 17039, 1}, {28, 17040, 1}, {9, 17009, 1},  {30, 17041, 1},
    {31, 17042, 1},   {32, 17043, 1}, {33, 17044, 1}, {34, 17045, 1},  {35, 17046, 1}, {36, 17047, 1},
    {37, 17048, 1},   {38, 17049, 1},
};
#else
// The array bound is kSettingItemCount, so a surplus row does not compile, while a missing one
// leaves a zeroed row that repeats item 0 with label 0. Change the count in the header together
// with the rows. Items 14, 33, 34 and 38 have value texts below but no row in this table, so
// GetItemLabel answers 0 for them.
const SettingItemRow kSettingItems[kSettingItemCount] = {
    {0, 17000, 0},   {1, 17001, 0},    {2, 17002, 0},   {1000, 2970, 1}, {3, 17003, 1},  {5, 17005, 1},
    {13, 17013, 1},  {15, 17015, 1},   {24, 2975, 1},   {22, 2976, 1},   {25, 17066, 1}, {1001, 2981, 1},
    {23, 17039, 1},  {30, 17041, 1},   {31, 17042, 1},  {43, 17077, 1},
};
#endif

namespace {

constexpr std::uint32_t kTextOn = 17021, kTextOff = 17022, kTextUnknown = 17032;
constexpr std::uint32_t kTextPortrait = 2983, kTextLandscape = 2984;
constexpr std::uint32_t kTextManual = 17026, kTextNoAdjustment = 17027, kTextAutoPhoto = 17028, kTextIcm = 17029;
// Indexed by the record's 476 value; BorderlessText checks that it is below 3 before it reads the
// array.
constexpr std::uint32_t kTextBorderless[3] = {17050, 17051, 17052};
constexpr std::uint32_t kTextLongLength = 17069, kTextStandardLength = 17070;
constexpr std::uint32_t kTextUpperTray = 17075, kTextLowerTray = 17076;
constexpr std::uint32_t kTextGammaSeparator = 14995;
// Rows from here up are headings: their labels get angle brackets and their values are empty but
// still count as found.
constexpr std::int32_t kFirstHeading = 1000;
// Paper ids from here up are looked up by name as user papers. Lower ids lead to a string of the
// language module.
constexpr std::int32_t kFirstUserPaperId = 768;
// Counted in char16_t units with the closing NUL, both for a loaded string and for a heading with
// its brackets.
constexpr std::uint32_t kLabelCapacity = 260;
// Source record: first flag word 0x4000 roll paper; second 0x20000 two
// trays; four-side (0x400000) and left-right (0x40000) borderless members.
constexpr std::uint32_t kSourceRoll = 0x4000;
// This bit is tested in the dword from GetTable72Dword12, while kSourceRoll belongs to the one
// from GetTable72Dword8; the two words must not be swapped.
constexpr std::uint32_t kSourceTrays = 0x20000;
constexpr std::uint32_t kPaperUpperTray = 0x100000, kPaperLowerTray = 0x200000;

// Reads a string that is to be joined with other text. ok must not be null, and it is false for a
// missing string, in which case the result is empty.
std::u16string Load(const ItemTextContext* c, std::uint32_t id, bool* ok) {
  char16_t text[kLabelCapacity] = {};
  *ok = LoadResString(c, id, text, kLabelCapacity) != 0;
  return *ok ? std::u16string(text) : std::u16string();
}

// Answers 1 even when the text was cut to the capacity. A caller that must not show a shortened
// text has to compare the length first, as FormatDateTime does.
int Put(const std::u16string& text, char16_t* buffer, std::uint32_t capacity) {
  if (buffer == nullptr || capacity == 0) return 0;
  zel::drv::SafeCopyW(buffer, capacity, text.c_str());
  return 1;
}

// Loads straight into the caller's buffer, which LoadResString leaves empty on failure, so a 0
// from here never comes with old text.
int PutString(const ItemTextContext* c, std::uint32_t id, char16_t* buffer, std::uint32_t capacity) {
  return LoadResString(c, id, buffer, capacity);
}

// The longest 64-bit value takes 20 characters with its sign, so 24 bytes leave room for the NUL.
// The callers' 16-bit and 32-bit values widen without loss.
std::u16string Decimal(std::int64_t v) {
  char text[24];
  std::snprintf(text, sizeof text, "%lld", static_cast<long long>(v));
  return zel::ToUtf16(text);
}

// The settings of the working record (-1) or of a stored favourite.
class RecordView {
 public:
  // A negative record loads nothing and Record() then hands out the working settings. For a
  // favourite the whole devmode is fetched into bytes_, and stored_ stays null when that fails.
  RecordView(CData& data, std::int32_t record) : data_(data), record_(record) {
    if (record < 0) return;
    // CDevMode works on this memory in place, so the buffer gets its full size before the fetch
    // and must not be resized afterwards. It is declared ahead of stored_ and therefore outlives
    // it.
    bytes_.resize(kDevModeSize);
    if (data.GetSettingDevmode(static_cast<std::uint32_t>(record), bytes_.data(), kDevModeSize))
      stored_ = std::make_unique<CDevMode>(bytes_.data());
  }
  // Has to be asked before Record(): after a failed fetch Record() would return the working
  // settings, and their values would pass for the favourite's.
  bool Valid() const { return record_ < 0 || stored_ != nullptr; }
  bool Stored() const { return record_ >= 0; }
  // Meaningful only when Stored() is true, since -1 would turn into 0xFFFFFFFF.
  std::uint32_t Index() const { return static_cast<std::uint32_t>(record_); }
  CDevMode& Record() { return stored_ ? *stored_ : static_cast<CDevMode&>(data_); }

 private:
  CData& data_;
  std::int32_t record_;
  std::vector<std::uint8_t> bytes_;
  std::unique_ptr<CDevMode> stored_;
};

// A user paper's name by its id, found for the source (type 0: any manner).
int UserPaperName(CData& d, std::int32_t id, std::uint32_t source, char16_t* buffer, std::uint32_t capacity) {
  // The entry search gives an index, and the name is then read by that index, not by the paper id.
  std::uint16_t index = 0;
  if (!d.FindUcfEntry(0, id, &index, source)) return 0;
  char16_t name[64] = {};
  if (!d.GetPaperName(index, name, 64)) return 0;
  return Put(name, buffer, capacity);
}

int QualityText(const ItemTextContext* c, CDevMode& r, char16_t* buffer, std::uint32_t capacity) {
  CData& d = *c->settings;
  // The text is reached in steps: the 336 and 334 values give a mode, the mode a level record, and
  // that record a level, which is added to 1400. A step that fails leaves the item without a text.
  const std::uint16_t mode = d.FindModeByQuality(r.Get336(), r.Get334());
  // Starts at -1 and is tested for a negative before the cast to 16 bits, which would otherwise
  // make row 65535 of it.
  std::int32_t level_record = -1;
  std::uint32_t level = 0;
  if (!d.GetMode320Word4(mode, &level_record) || level_record < 0 ||
      !d.GetLevel8Byte4(static_cast<std::uint16_t>(level_record), &level))
    return 0;
  return PutString(c, 1400 + level, buffer, capacity);
}

int AdjustmentText(const ItemTextContext* c, CDevMode& r, char16_t* buffer, std::uint32_t capacity) {
  // Values without a case, such as 3 and 5, have no text. Value 7 depends on the model: with flag
  // A 0x8000 it reads as manual, without it as unknown.
  switch (r.Get344()) {
    case 0: return PutString(c, kTextManual, buffer, capacity);
    case 1: return PutString(c, kTextIcm, buffer, capacity);
    case 2: return PutString(c, kTextAutoPhoto, buffer, capacity);
    case 4: return PutString(c, kTextNoAdjustment, buffer, capacity);
    case 7:
      return PutString(c, c->settings->TestModelFlags('A', 0x8000) ? kTextManual : kTextUnknown, buffer, capacity);
    default: return 0;
  }
}

int CorrectionMethodText(const ItemTextContext* c, CDevMode& r, char16_t* buffer, std::uint32_t capacity) {
  if (c->settings->TestModelFlags('A', 0x8000000)) return 0;
  // A method is shown only for 340 equal to 1 together with manual adjustment (344 equal to 0), so
  // this item is empty whenever item 13 shows ICM, for example.
  if (r.Get340() != 1 || r.Get344() != 0) return 0;
  const std::uint32_t m = r.Get346();
  // These methods map directly to strings: method 2 loads 1502 and method 10 loads 1510. The
  // module may still lack one of them, and then the answer is 0.
  if (m <= 5 || m == 7 || m == 10) return PutString(c, 1500 + m, buffer, capacity);
  // These stand for the sub-mode the working settings' method starts with.
  if (m == 6 || m == 8 || m == 9) return PutString(c, 1500u + c->settings->GetDefaultSubMode(), buffer, capacity);
  return 0;
}

int PaperSizeText(const ItemTextContext* c, CDevMode& r, char16_t* buffer, std::uint32_t capacity) {
  CData& d = *c->settings;
  // There are three ways to a name: a user paper by id and source, the id itself as string id when
  // 1204 is 1, or the name code of the model's paper row. With paper id 9 and 1204 set, string 9
  // is loaded whatever the paper index says.
  const std::int32_t id = r.GetDmPaperSize();
  const std::int32_t source = r.GetDmSourceIndex();
  if (id >= kFirstUserPaperId)
    return source < 0 ? 0 : UserPaperName(d, id, static_cast<std::uint32_t>(source), buffer, capacity);
#if !ZEL_DRIVER_QUEUE
  if (r.Get1204() == 1) return PutString(c, static_cast<std::uint32_t>(id), buffer, capacity);
#endif
  const std::int32_t index = r.GetDmPaperIndex();
  std::int32_t name = 0;
  // Both the index and the name code are signed and are rejected when negative, before the casts
  // to unsigned types.
  if (index < 0 || !d.GetPaper56Word2(static_cast<std::uint16_t>(index), &name) || name < 0) return 0;
  return PutString(c, static_cast<std::uint32_t>(name), buffer, capacity);
}

// The record's source index and the members of its group.
bool SourceGroup(CData& d, CDevMode& r, std::int32_t* source, std::int32_t* plain, std::int32_t* four,
                 std::int32_t* left_right) {
  *source = *plain = *four = *left_right = -1;
  // The record holds a source id, but everything after this works with table indices. With ids 1
  // to 3 in rows 0 to 2 as plain, four-side and left-right members, id 3 gives source 2, plain 0,
  // four 1 and left_right 2.
  if (!d.FindSourceIndexById(source, r.GetDmDefaultSource()) || *source < 0) return false;
  return d.ClassifySourcesForPaper(plain, four, left_right, static_cast<std::uint32_t>(*source)) != 0;
}

// A tray name for the output paper when the model and the source have two
// trays; 0 when neither tray flag is set.
std::uint32_t TrayText(CData& d, CDevMode& r, std::uint32_t source) {
  std::uint32_t second = 0;
  // The model flag and the source's tray bit must both be set; otherwise the caller keeps the
  // source's own name.
  if (!d.TestModelFlags('D', 0x10000) || !d.GetTable72Dword12(static_cast<std::uint16_t>(source), &second) ||
      !(second & kSourceTrays))
    return 0;
  const std::int32_t output = static_cast<std::int32_t>(r.GetDmOutputPaper());
  std::uint16_t index = 0;
  // The model's papers are tried first. An id that is not found there, or whose flags name no
  // tray, still goes on to the user paper search below.
  if (output < kFirstUserPaperId && d.FindModelPaper(0, output, &index)) {
    std::uint32_t flags = 0;
    if (d.GetPaper56Dword20(index, &flags)) {
      // The upper tray wins when a paper has both bits.
      if (flags & kPaperUpperTray) return kTextUpperTray;
      if (flags & kPaperLowerTray) return kTextLowerTray;
    }
  }
  if (d.FindUserPaper(2, output, &index)) {
    if (d.TestPaperValue20(index, kPaperUpperTray)) return kTextUpperTray;
    if (d.TestPaperValue20(index, kPaperLowerTray)) return kTextLowerTray;
  }
  return 0;
}

int PaperSourceText(const ItemTextContext* c, CDevMode& r, char16_t* buffer, std::uint32_t capacity) {
  CData& d = *c->settings;
  std::int32_t source = -1, plain = -1, four = -1, left_right = -1;
  // A source whose group has no plain member gets no text at all, because the name is taken from
  // that member.
  if (!SourceGroup(d, r, &source, &plain, &four, &left_right) || plain < 0) return 0;
  std::int32_t name = 0;
  if (!d.GetTable72Word2(static_cast<std::uint16_t>(plain), &name)) return 0;
  bool ok = false;
  // The plain member gives the name, so a borderless variant reads the same as its plain source.
  // Name code 1 loads string 1531.
  std::u16string text = Load(c, static_cast<std::uint32_t>(1530 + name), &ok);
  if (!ok) return 0;
  // The tray name replaces the source name instead of being added to it.
  if (const std::uint32_t tray = TrayText(d, r, static_cast<std::uint32_t>(plain))) {
    text = Load(c, tray, &ok);
    if (!ok) return 0;
  }
  std::uint32_t first = 0;
  // The roll bit is read from the record's own source, not from the plain member. A two-tray roll
  // with a lower-tray paper and bit 256 set in 468 becomes the lower tray's name followed by the
  // long-length mode in brackets.
  if (d.GetTable72Dword8(static_cast<std::uint16_t>(source), &first) && (first & kSourceRoll)) {
    const std::u16string mode = Load(c, r.TestBits468(256) ? kTextLongLength : kTextStandardLength, &ok);
    if (!ok) return 0;
    text += u" (" + mode + u")";
  }
  return Put(text, buffer, capacity);
}

int BorderlessText(const ItemTextContext* c, CDevMode& r, char16_t* buffer, std::uint32_t capacity) {
  std::int32_t source = -1, plain = -1, four = -1, left_right = -1;
  if (!SourceGroup(*c->settings, r, &source, &plain, &four, &left_right)) return 0;
  // Without a borderless member there is nothing to switch, so the item has no text instead of
  // "Off".
  if (four < 0 && left_right < 0) return 0;
  // From here source is zero or more, so a member that is missing, and thus -1, cannot match it.
  if (source == plain) return PutString(c, kTextOff, buffer, capacity);
  if (source == left_right) return PutString(c, kTextOn, buffer, capacity);
  if (source == four) {
    const std::uint32_t extent = r.Get476();
    return PutString(c, extent < 3 ? kTextBorderless[extent] : kTextUnknown, buffer, capacity);
  }
  return 0;
}

// The scaled output paper and scale: only while the scaling bits have 2 or 8.
bool Scaled(CDevMode& r) { return (r.GetDmScalingFlags() & (2u | 8u)) != 0; }

int OutputPaperText(const ItemTextContext* c, CDevMode& r, char16_t* buffer, std::uint32_t capacity) {
  // An unscaled record has no output paper text, even when its output paper field is filled.
  if (!Scaled(r)) return 0;
  const std::int32_t id = static_cast<std::int32_t>(r.GetDmOutputPaper());
  // Such an id serves directly as string id: 9 loads string 9. No paper table is consulted.
  if (id < kFirstUserPaperId) return PutString(c, static_cast<std::uint32_t>(id), buffer, capacity);
  std::uint16_t index = 0;
  if (!c->settings->FindUserPaper(0, id, &index)) return 0;
  char16_t name[64] = {};
  if (!c->settings->GetPaperName(index, name, 64)) return 0;
  return Put(name, buffer, capacity);
}

int StampText(const ItemTextContext* c, CDevMode& r, char16_t* buffer, std::uint32_t capacity) {
  bool ok = false;
  if (!r.TestBits908(1)) return PutString(c, kTextOff, buffer, capacity);
  std::u16string text = Load(c, kTextOn, &ok);
  if (!ok) return 0;
  char16_t name[260] = {};
  // The number is checked for a negative before the cast. With the mark on but no name to be found
  // the item has no text, rather than a bare "On". The qualified call selects the GetName of the
  // CWat base.
  if (r.Get904() < 0 || !c->settings->CWat::GetName(static_cast<std::uint32_t>(r.Get904()), name, 260)) return 0;
  return Put(text + u" (" + name + u")", buffer, capacity);
}

// Gamma in hundredths: 2.2 for 220, 1.05 for 105, 2.0 for 200.
int GammaText(const ItemTextContext* c, RecordView& view, char16_t* buffer, std::uint32_t capacity) {
  CData& d = *c->settings;
  // The gamma functions take a selector and a record index instead of a CDevMode, which is why
  // this helper gets the view: 1 with the favourite's index, or 0 and 0 for the working settings.
  const int from = view.Stored() ? 1 : 0;
  const std::uint32_t index = view.Stored() ? view.Index() : 0;
  if (!d.GetItemAvailability(from, index)) return 0;
  // The value shown is the one SelectValidValue settles on, which may differ from the one
  // requested.
  return FormatGamma(c, d.SelectValidValue(0, from, index), buffer, capacity);
}

}  // namespace

int FormatGamma(const ItemTextContext* context, std::uint32_t v, char16_t* buffer, std::uint32_t capacity) {
  char16_t separator[16] = {};
  // The comma joins both assignments into one statement, so the fallback point and its NUL are
  // written only when the string is missing.
  if (!LoadResString(context, kTextGammaSeparator, separator, 16)) separator[0] = u'.', separator[1] = 0;
  const std::uint32_t fraction = v % 100;
  std::u16string text = Decimal(v / 100) + separator;
  // One-digit hundredths need a zero in front: 105 gives 1 and 5, shown as "1.05". Otherwise a
  // trailing zero is dropped: 150 leaves 50, shown as "1.5", and 200 leaves 0, shown as "2.0",
  // while 111 keeps both digits.
  if (fraction >= 1 && fraction <= 9)
    text += u"0" + Decimal(fraction);
  else
    text += Decimal(fraction % 10 != 0 ? fraction : fraction / 10);
  return Put(text, buffer, capacity);
}

// Returns a pointer into the constant table, so the caller neither frees it nor needs to copy the
// row.
const SettingItemRow* FindSettingItem(std::int32_t item) {
  for (const auto& row : kSettingItems)
    if (row.item == item) return &row;
  return nullptr;
}

int LoadResString(const ItemTextContext* context, std::uint32_t id, char16_t* buffer, std::uint32_t capacity) {
  if (buffer == nullptr || capacity == 0) return 0;
  // Emptied before the context is looked at, so a missing module also leaves an empty string and
  // not the caller's old text.
  buffer[0] = 0;
  if (context == nullptr || context->resources == nullptr) return 0;
  // The loader takes an int, hence the clamp: a larger capacity would turn negative in the cast.
  const int n = context->resources->LoadLanguageString(id, buffer, static_cast<int>(capacity > 0x7FFFFFFF ? 0x7FFFFFFF : capacity));
  return n > 0 ? 1 : 0;
}

int GetItemLabel(const ItemTextContext* context, std::int32_t item, char16_t* buffer, std::uint32_t capacity,
                 int* shown) {
  const SettingItemRow* row = FindSettingItem(item);
  // With no row, both the buffer and shown stay as the caller left them.
  if (row == nullptr || buffer == nullptr || capacity == 0) return 0;
  // Set as soon as the row is known, so it is valid even when the label string then fails to load.
  if (shown != nullptr) *shown = row->shown;
  if (item < kFirstHeading) return LoadResString(context, row->label, buffer, capacity);
  bool ok = false;
  const std::u16string label = Load(context, row->label, &ok);
  if (!ok) {
    buffer[0] = 0;
    return 0;
  }
  // The heading is built in full here and cut only by the final copy: a buffer of 4 receives "<Ma"
  // and the NUL.
  char16_t wrapped[kLabelCapacity] = u"<";
  zel::drv::SafeCatW(wrapped, kLabelCapacity, label.c_str());
  zel::drv::SafeCatW(wrapped, kLabelCapacity, u">");
  return Put(wrapped, buffer, capacity);
}

int GetItemValueText(const ItemTextContext* context, std::int32_t item, std::int32_t record, char16_t* buffer,
                     std::uint32_t capacity) {
  if (buffer == nullptr || capacity == 0) return 0;
  buffer[0] = 0;
  if (context == nullptr || context->settings == nullptr) return 0;
  // Headings succeed with the empty text set above, before a favourite is loaded, so even a record
  // index that does not exist gives 1 here.
  if (item >= kFirstHeading) return 1;
  CData& d = *context->settings;
  // Each call for a favourite fetches its devmode anew; nothing is kept between calls.
  RecordView view(d, record);
  if (!view.Valid()) return 0;
  CDevMode& r = view.Record();
  switch (item) {
    case 0:
      // Name, comment and save time belong to the stored entry and are read by its index, so the
      // working settings have none of them.
      if (!view.Stored()) return 0;
      return d.GetSettingName(view.Index(), buffer, capacity) ? 1 : 0;
    case 1:
      if (!view.Stored()) return 0;
      return d.GetRecordComment(view.Index(), buffer, capacity) ? 1 : 0;
    case 2: {
      std::uint16_t time[8] = {};
      // The size is passed in bytes, 16 for the eight words.
      if (!view.Stored() || !d.GetRecordSaveTime(view.Index(), time, sizeof time)) return 0;
      return FormatDateTime(context, time, buffer, capacity);
    }
    case 3: {
      std::int32_t id = 0;
      return GetMediaTextId(context, r.Get336(), &id) ? PutString(context, static_cast<std::uint32_t>(id), buffer, capacity)
                                                      : 0;
    }
    case 5: return QualityText(context, r, buffer, capacity);
    case 13: return AdjustmentText(context, r, buffer, capacity);
    case 14: return GammaText(context, view, buffer, capacity);
    case 15: return CorrectionMethodText(context, r, buffer, capacity);
    case 22: return PaperSizeText(context, r, buffer, capacity);
    case 23:
      // Any orientation other than 1 reads as landscape.
      return PutString(context, r.GetDmOrientation() == 1 ? kTextPortrait : kTextLandscape, buffer, capacity);
    case 24: return PaperSourceText(context, r, buffer, capacity);
    case 25: return BorderlessText(context, r, buffer, capacity);
    // Needs no string from the module, so copies have a text even without one.
    case 30: return Put(Decimal(r.GetDmCopies()), buffer, capacity);
    case 31: return PutString(context, r.GetDmCollate() == 1 ? kTextOn : kTextOff, buffer, capacity);
    case 33: return OutputPaperText(context, r, buffer, capacity);
    case 34:
      if (!Scaled(r)) return 0;
      return Put(Decimal(r.GetDmScalePercent()) + u"%", buffer, capacity);
    case 38: return StampText(context, r, buffer, capacity);
#if ZEL_DRIVER_QUEUE
    default: {
      // The queue's further rows; its record has no application block.
      std::uint32_t id = zel::drvqueue::kTextUndetermined;
      if (!zel::drvqueue::QueueItemValueId(d, r, item, &id)) return 0;
      return PutString(context, id, buffer, capacity);
    }
#else
    case 43: {
      // Bit 0 of byte 1016 decides; a record without a private block shows "Off" instead of no
      // text.
      const std::uint8_t* bytes = r.GetPrivateRecord();
      return PutString(context, bytes != nullptr && (bytes[1016] & 1) ? kTextOn : kTextOff, buffer, capacity);
    }
    default: return 0;
#endif
  }
}

int FormatDateTime(const ItemTextContext* context, const std::uint16_t* t, char16_t* buffer, std::uint32_t capacity) {
  if (t == nullptr || buffer == nullptr || capacity == 0) return 0;
  buffer[0] = 0;
  const std::uint16_t language = context && context->settings ? context->settings->GetDmUiLanguage() : 0;
  // Word 2, the day of the week, and word 7, the milliseconds, are left out. Without settings the
  // language passed is 0.
  const std::u16string text = zel::FormatLocaleDateTime(language, t[0], t[1], t[3], t[4], t[5], t[6]);
  if (text.empty()) return 0;
  // Unlike the other texts, a date is refused rather than cut, since a shortened one could be read
  // as a different time. A text of 21 characters needs a capacity of 22.
  if (text.size() + 1 > capacity) return 0;
  return Put(text, buffer, capacity);
}

// The id is set to the unknown text before any lookup, so a caller may show it even when the
// answer is 0. Item 3 does not and reports no text.
int GetMediaTextId(const ItemTextContext* context, std::uint32_t media, std::int32_t* out) {
  if (out == nullptr) return 0;
  *out = static_cast<std::int32_t>(kTextUnknown);
  if (context == nullptr || context->settings == nullptr) return 0;
  CData& d = *context->settings;
  std::int32_t name = 0;
  // The kind is confirmed before its index is used. Media 260 with name code 2, for instance,
  // gives 1102.
  if (!d.HasPaperKind(media) || !d.GetPaperKindWord16(d.PaperKindIndexOf(media), &name) || name < 0) return 0;
  *out = 1100 + name;
  return 1;
}
