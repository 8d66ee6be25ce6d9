// The sixteen command classes and the factory that makes them by id.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "driver/settings/data.h"
#include "driver/settings/data_page_services.h"
#include "driver/settingsapi/drvdata/command.h"
#include "driver/settingsapi/drvdata/string_commands.h"

namespace zel::drvdata {
namespace {

std::uint16_t Index16(std::uint32_t i) { return static_cast<std::uint16_t>(i); }
// For values passed in the argument itself, not through a pointer. Only the low 16 bits count and
// they are signed, so 65535 becomes -1.
std::int16_t Plain(std::intptr_t data) { return static_cast<std::int16_t>(data & 0xFFFF); }
void* Pointer(std::intptr_t data) { return reinterpret_cast<void*>(data); }
// T decides how many bytes are written to the caller's memory, which is why callers with a plain
// value name it: an int16_t writes exactly 2.
template <typename T>
void Put(std::intptr_t data, T value) {
  StoreRecord(Pointer(data), value);
}

// Writes a list in the two-call form: the count and width always, the
// elements when the caller gave an array.
template <typename T>
void PutList(std::intptr_t data, const std::vector<T>& values) {
  // Loaded first because the caller's record carries the array pointer. The array must have room
  // for the whole list; callers learn the count from a first call with a null array.
  ValueList list = LoadRecord<ValueList>(Pointer(data));
  list.count = static_cast<std::uint16_t>(values.size());
  list.width = sizeof(T);
  // Writes back only the bytes before the padding, so the rest of the caller's record stays
  // untouched.
  std::memcpy(Pointer(data), &list, offsetof(ValueList, padding));
  if (list.array && !values.empty()) std::memcpy(list.array, values.data(), values.size() * sizeof(T));
}

// Tells whether a value can go into a signed 16-bit field without turning negative.
bool Fits16(std::int32_t v) { return v >= 0 && v <= 32767; }

// ---- Copies ----
class CCmCopy final : public CDevCommand {
 public:
  using CDevCommand::CDevCommand;

 protected:
  int DoSet(std::intptr_t data) override {
    const std::int16_t value = Plain(data);
    std::int16_t highest = 0;
    // The set checks against the command's own range, here 1 to 9999, so the limit is kept in one
    // place.
    if (DoRange(reinterpret_cast<std::intptr_t>(&highest)) != kDone) return kBadArgument;
    if (value < 1 || value > highest) return kBadArgument;
    D().SetDmCopies(value);
    return kDone;
  }
  int DoGet(std::intptr_t data) override {
    if (!data) return kBadArgument;
    Put<std::int16_t>(data, static_cast<std::int16_t>(D().GetDmCopies()));
    return kDone;
  }
  int DoRange(std::intptr_t data) override {
    if (!data) return kBadArgument;
    Put<std::int16_t>(data, 9999);
    return kDone;
  }
};

// ---- Orientation ----
class CCmOrien final : public CDevCommand {
 public:
  using CDevCommand::CDevCommand;

 protected:
  int DoSet(std::intptr_t data) override {
    const std::int16_t value = Plain(data);
    // Refuses values other than 1 and 2 before the settings are touched.
    if (value != 1 && value != 2) return kBadArgument;
    D().SetOrientation(value);
    return kDone;
  }
  int DoGet(std::intptr_t data) override {
    if (!data) return kBadArgument;
    Put<std::int16_t>(data, static_cast<std::int16_t>(D().GetDmOrientation()));
    return kDone;
  }
  int DoRange(std::intptr_t) override { return kNotOffered; }
};

// ---- Paper size, short records ----
class CCmPapsz final : public CDevCommand {
 public:
  using CDevCommand::CDevCommand;

 protected:
  int DoSet(std::intptr_t data) override {
    if (!data) return kBadArgument;
    const auto set = LoadRecord<PaperSizeSet>(Pointer(data));
    // Applies to every paper id, although SelectPaper uses width and length only for id 256.
    if (set.width < 0 || set.length < 0) return kBadArgument;
    return SelectPaper(set.paper_id, set.width, set.length);
  }
  // Converts the shared geometry into 16-bit fields. One value that is negative or above 32767
  // spoils the whole record: the caller gets -1 in all six sizes, paper id 0 and kNotExpressible.
  int DoGet(std::intptr_t data) override {
    if (!data) return kBadArgument;
    Geometry g{};
    PaperGeometry out{};
    const int rc = GetPaperGeometry(&g);
    if (rc != kDone || !Fits16(g.width) || !Fits16(g.length) || !Fits16(g.printable_width) ||
        !Fits16(g.printable_length) || !Fits16(g.left) || !Fits16(g.top)) {
      out = {-1, -1, -1, -1, -1, -1, 0};
      Put(data, out);
      return kNotExpressible;
    }
    out.paper_width = static_cast<std::int16_t>(g.width);
    out.paper_length = static_cast<std::int16_t>(g.length);
    out.printable_width = static_cast<std::int16_t>(g.printable_width);
    out.printable_length = static_cast<std::int16_t>(g.printable_length);
    out.left = static_cast<std::int16_t>(g.left);
    out.top = static_cast<std::int16_t>(g.top);
    // GetPaperGeometry works in the paper's own direction, so width and length, and left and top,
    // change places when the orientation is not 1.
    if (D().GetDmOrientation() != 1) {
      std::swap(out.paper_width, out.paper_length);
      std::swap(out.printable_width, out.printable_length);
      std::swap(out.left, out.top);
    }
    out.paper_id = static_cast<std::uint16_t>(D().GetDmPaperSize());
    Put(data, out);
    return kDone;
  }
  // The record is loaded first because it carries the caller's array, which must have room for all
  // ids of the source.
  int DoRange(std::intptr_t data) override {
    if (!data) return kBadArgument;
    auto limits = LoadRecord<PaperLimits>(Pointer(data));
    std::vector<std::int16_t> ids;
    Limits l{};
    const int rc = GetSourceSizeLimits(&l, &ids);
    // Done before rc is examined: the ids can be valid though the limits were not found, and the
    // record with their count is written in that case too.
    if (!ids.empty()) {
      limits.count = static_cast<std::uint16_t>(ids.size());
      if (void* array = PaperLimitsArray(limits)) std::memcpy(array, ids.data(), ids.size() * sizeof(std::int16_t));
    }
    if (rc != kDone) {
      Put(data, limits);
      return rc;
    }
    // Only the smallest sizes can make the limits inexpressible. The largest are clamped below, so
    // a limit of 50000 is reported as 32767.
    if (!Fits16(l.smallest_width) || !Fits16(l.smallest_length)) {
      limits.largest_width = limits.largest_length = limits.smallest_width = limits.smallest_length = -1;
      Put(data, limits);
      return kNotExpressible;
    }
    limits.largest_width = static_cast<std::int16_t>(std::clamp(l.largest_width, 0, 32767));
    limits.largest_length = static_cast<std::int16_t>(std::clamp(l.largest_length, 0, 32767));
    limits.smallest_width = static_cast<std::int16_t>(l.smallest_width);
    limits.smallest_length = static_cast<std::int16_t>(l.smallest_length);
    Put(data, limits);
    return kDone;
  }
};

// ---- Paper size, 32-bit records ----
class CCmPapEx final : public CDevCommand {
 public:
  using CDevCommand::CDevCommand;

 protected:
  // Version and size must match exactly before the other fields are used. Widths and lengths are
  // 32-bit here and go to SelectPaper unchanged.
  int DoSet(std::intptr_t data) override {
    if (!data) return kBadArgument;
    const auto set = LoadRecord<PaperSizeSetEx>(Pointer(data));
    if (set.version != 1 || set.size != static_cast<std::int32_t>(sizeof set)) return kBadArgument;
    return SelectPaper(set.paper_id, set.width, set.length);
  }
  int DoGet(std::intptr_t data) override {
    if (!data) return kBadArgument;
    Geometry g{};
    // Version and size are filled in by this side; the caller's record is not read, only
    // overwritten.
    PaperGeometryEx out{1, static_cast<std::int32_t>(sizeof out), 0, 0, 0, 0, 0, 0, 0};
    if (GetPaperGeometry(&g) != kDone) {
      // The paper id stays 0 and the six sizes become -1, so the caller's record is overwritten on
      // failure too.
      out.paper_width = out.paper_length = out.printable_width = out.printable_length = out.left = out.top = -1;
      Put(data, out);
      return kNotExpressible;
    }
    out.paper_width = g.width;
    out.paper_length = g.length;
    out.printable_width = g.printable_width;
    out.printable_length = g.printable_length;
    out.left = g.left;
    out.top = g.top;
    if (D().GetDmOrientation() != 1) {
      std::swap(out.paper_width, out.paper_length);
      std::swap(out.printable_width, out.printable_length);
      std::swap(out.left, out.top);
    }
    // The cast to 16 bits without sign keeps ids above 32767 positive in the 32-bit field.
    out.paper_id = static_cast<std::uint16_t>(D().GetDmPaperSize());
    Put(data, out);
    return kDone;
  }
  int DoRange(std::intptr_t data) override {
    if (!data) return kBadArgument;
    auto limits = LoadRecord<PaperLimitsEx>(Pointer(data));
    // Checked before the array pointer in the record is used, since a record of another size could
    // hold something else there.
    if (limits.version != 1 || limits.size != static_cast<std::int32_t>(sizeof limits)) return kBadArgument;
    std::vector<std::int16_t> ids;
    Limits l{};
    const int rc = GetSourceSizeLimits(&l, &ids);
    if (!ids.empty()) {
      limits.count = static_cast<std::int32_t>(ids.size());
      if (limits.array) std::memcpy(limits.array, ids.data(), ids.size() * sizeof(std::int16_t));
    }
    // On failure the limits keep the values the caller passed in, while count and array may
    // already be filled.
    if (rc == kDone) {
      limits.largest_width = l.largest_width;
      limits.largest_length = l.largest_length;
      limits.smallest_width = l.smallest_width;
      limits.smallest_length = l.smallest_length;
    }
    Put(data, limits);
    return rc;
  }
};

// ---- Paper source ----
class CCmSrc final : public CDevCommand {
 public:
  using CDevCommand::CDevCommand;

 protected:
  // Accepts only a source from the command's own range, then brings the dependent settings in
  // line. SetSource must come before the steps below, because they read flags and tables through
  // the current source.
  int DoSet(std::intptr_t data) override {
    const std::int16_t source = Plain(data);
    // Read before SetSource replaces it; the comparison further down decides whether a new paper
    // is chosen.
    const std::int32_t old_source = D().GetDmDefaultSource();
    ValueList list{};
    // The first call, with a null array, only gives the count; the second fills the list sized by
    // it.
    if (DoRange(reinterpret_cast<std::intptr_t>(&list)) != kDone) return kBadArgument;
    std::vector<std::uint16_t> ids(list.count);
    list.array = ids.data();
    if (DoRange(reinterpret_cast<std::intptr_t>(&list)) != kDone) return kBadArgument;
    if (std::find(ids.begin(), ids.end(), static_cast<std::uint16_t>(source)) == ids.end()) return kBadArgument;
    D().SetSource(source);
    RecomputeFeedMode();
    if (!EnsureMediaForSource()) return kBadArgument;
    // Only models with flag 0x8000 in word A choose a new paper, and only if the source really
    // changed.
    if (ModelFlags(1, 0x8000) && old_source != source) D().ChoosePaperForSource(D().GetSourceBit());
    ApplySourceOptionRules();
    ClearTwoSidedFlag4();
    if (CurrentSourceHas(8192)) ResetLayoutKind();
    // A source without flag 0x100000 is put back to two-sided mode 1.
    if (!CurrentSourceHas(0x100000)) D().SetTwoSidedMode(1);
    // The dependent settings of the new selection.
    D().RefreshSettings();
    return kDone;
  }
  int DoGet(std::intptr_t data) override {
    if (!data) return kBadArgument;
    Put<std::int16_t>(data, static_cast<std::int16_t>(D().GetDmDefaultSource()));
    return kDone;
  }
  int DoRange(std::intptr_t data) override {
    if (!data) return kBadArgument;
    std::vector<std::uint16_t> ids(D().ListSourceIds(nullptr, nullptr));
    // No sources at all is an error here, unlike the media list, which may be reported as empty.
    if (ids.empty()) return kLookupFailed;
    ids.resize(D().ListSourceIds(ids.data(), nullptr));
    PutList(data, ids);
    return kDone;
  }
};

// ---- Colour field ----
class CCmColor final : public CDevCommand {
 public:
  using CDevCommand::CDevCommand;

 protected:
  int DoSet(std::intptr_t) override { return kNotOffered; }
  int DoGet(std::intptr_t data) override {
    if (!data) return kBadArgument;
    Put<std::int16_t>(data, static_cast<std::int16_t>(D().GetDmColor()));
    return kDone;
  }
  int DoRange(std::intptr_t data) override {
    if (!data) return kBadArgument;
    Put<std::int16_t>(data, 2);
    return kDone;
  }
};

// ---- Media ----
class CCmMedia final : public CDevCommand {
 public:
  using CDevCommand::CDevCommand;

 protected:
  int DoSet(std::intptr_t) override { return kNotOffered; }
  int DoGet(std::intptr_t data) override {
    if (!data) return kBadArgument;
    Put<std::int16_t>(data, static_cast<std::int16_t>(D().GetDmMediaType()));
    return kDone;
  }
  // An empty list still counts as success: the caller receives count 0.
  int DoRange(std::intptr_t data) override {
    if (!data) return kBadArgument;
    const std::vector<std::uint16_t> ids = MediaForSource();
    PutList(data, ids);
    return kDone;
  }
};

// ---- Automatic quality ----
class CCmAuto final : public CDevCommand {
 public:
  using CDevCommand::CDevCommand;

 protected:
  // Switching off needs only the on field; level, media and colour are ignored then. Switching on
  // checks the level against the range and leaves the search for a mode to SetAutoMode, which may
  // settle on another level or on colour.
  int DoSet(std::intptr_t data) override {
    if (!data) return kBadArgument;
    const auto request = LoadRecord<AutoModeRecord>(Pointer(data));
    if (request.on == 0) {
      D().SetSelectionMethod(0);
      D().MarkChange5();
      return kDone;
    }
    if (request.on != 1) return kBadArgument;
    std::int16_t highest = 0;
    DoRange(reinterpret_cast<std::intptr_t>(&highest));
    if (request.level < 1 || request.level > highest) return kBadArgument;
    return SetAutoMode(request.level, request.media, request.colour);
  }
  int DoGet(std::intptr_t data) override {
    if (!data) return kBadArgument;
    AutoModeRecord out{};
    out.media = static_cast<std::int16_t>(D().GetDmMediaType());
    const std::int32_t mode = D().GetColorMode();
    // Gives the same codes as CodeOfColourMode for modes 0 to 2, but reports other modes as 2
    // instead of -1.
    out.colour = static_cast<std::int16_t>(mode == 0 ? 1 : (mode == 2 ? 256 : 2));
    out.level = 1;
    const std::int32_t quality = D().GetQualityLevel();
    // Counts as on only with both a mode kind and a quality level. Otherwise the level is reported
    // as 1 and no steps are counted.
    out.on = D().GetModeKind() != 0 && quality != 0 ? 1 : 0;
    if (out.on) {
      // One quality step is level 1; with more, the quality level word
      // names it, counting the other way (1 is level 2, 2 level 1).
      const std::uint32_t steps = CountQualitySteps(static_cast<std::int32_t>(D().GetDmMediaType()), out.colour);
      if (steps == 0)
        out.level = 0;
      else if (steps > 1)
        out.level = static_cast<std::int16_t>(quality == 1 ? 2 : (quality == 2 ? 1 : 0));
    }
    Put(data, out);
    return kDone;
  }
  int DoRange(std::intptr_t data) override {
    if (!data) return kBadArgument;
    Put<std::int16_t>(data, static_cast<std::int16_t>(PageSettings::QualityLevelCount(D())));
    return kDone;
  }
};

// ---- Rendering intent ----
class CCmIntnt final : public CDevCommand {
 public:
  using CDevCommand::CDevCommand;

 protected:
  // Takes a value only if the current range lists it, so what is accepted changes with colour mode
  // and adjustment mode. An empty range refuses every value.
  int DoSet(std::intptr_t data) override {
    const std::int16_t value = Plain(data);
    ValueList list{};
    if (DoRange(reinterpret_cast<std::intptr_t>(&list)) != kDone) return kBadArgument;
    std::vector<std::uint16_t> values(list.count);
    list.array = values.data();
    DoRange(reinterpret_cast<std::intptr_t>(&list));
    if (std::find(values.begin(), values.end(), static_cast<std::uint16_t>(value)) == values.end())
      return kBadArgument;
    D().Set344(value == 3 ? 4 : 0);
    D().Set346(static_cast<std::uint16_t>(value));
    // These three intents reset all six colour adjustment values, kinds 0 to 5, to 0.
    if (value == 6 || value == 8 || value == 9)
      for (std::uint16_t kind = 0; kind < 6; ++kind) D().SetColorAdjustValue(kind, 0);
    // Choosing an intent by hand leaves the automatic selection.
    D().SetSelectionMethod(0);
    D().MarkChange5();
    return kDone;
  }
  int DoGet(std::intptr_t data) override {
    if (!data) return kBadArgument;
    Put<std::int16_t>(data, static_cast<std::int16_t>(D().Get346()));
    return kDone;
  }
  // Outside colour mode 1, or with an adjustment mode other than 0, 2 or 6, the list is empty but
  // the call still succeeds.
  int DoRange(std::intptr_t data) override {
    if (!data) return kBadArgument;
    std::vector<std::uint16_t> values;
    const std::uint32_t adjust = D().GetColorAdjustMode();
    if ((adjust == 0 || adjust == 2 || adjust == 6) && D().GetColorMode() == 1) {
      // The intents are the correction methods the current mode's colour
      // block allows; its correction word carries the options.
      const std::uint32_t mask = D().GetAdjustmentMask(), options = D().GetCorrectionMask();
      // Each set bit number is itself an intent: a mask of 0x43 gives 0, 1 and 6. Intent 0 is left
      // out when bit 32 is set in the word TestBits748 reads.
      for (std::uint16_t bit = 0; bit < 16; ++bit)
        if (mask & (1u << bit) && !(bit == 0 && D().TestBits748(32))) values.push_back(bit);
      if (options & 0x3C) values.push_back(3);
    }
    PutList(data, values);
    return kDone;
  }
};

// ---- Bidirectional printing ----
class CCmBiD final : public CDevCommand {
 public:
  using CDevCommand::CDevCommand;

 protected:
  int DoSet(std::intptr_t data) override {
    const std::int16_t value = Plain(data);
    std::int16_t range = 0;
    // A range of 0 means the setting is fixed for this source or mode, so neither value may be
    // set, not even the current one.
    if (DoRange(reinterpret_cast<std::intptr_t>(&range)) != kDone || range != 1) return kBadArgument;
    if ((value != 0 && value != 1) || (SourceFlags(false) & 512)) return kBadArgument;
    D().SetBits428(4, value);
    // The quality level word (no setter: written in place) becomes 0.
    const std::int16_t level = 0;
    std::memcpy(static_cast<std::uint8_t*>(D().CDevMode::GetRecord()) + 330, &level, sizeof level);
    D().MarkChange5();
    return kDone;
  }
  int DoGet(std::intptr_t data) override {
    if (!data) return kBadArgument;
    // Source flag 512 in the second word overrides the stored bit, so the caller reads 0 whatever
    // the settings hold.
    Put<std::int16_t>(data, (SourceFlags(false) & 512) ? 0 : static_cast<std::int16_t>(D().TestBits428(4)));
    return kDone;
  }
  int DoRange(std::intptr_t data) override {
    if (!data) return kBadArgument;
    if (SourceFlags(false) & 512) {
      Put<std::int16_t>(data, 0);
      return kDone;
    }
    // The colour block of the current mode for the colour mode.
    const std::int32_t colour = D().GetColorMode();
    // The flag test above comes first, so a source with flag 512 reports 0 even when the colour
    // mode is outside 0 to 2.
    if (colour < 0 || colour > 2) return kNotExpressible;
    Put<std::int16_t>(data, static_cast<std::int16_t>(D().CanChangeBidirectional()));
    return kDone;
  }
};

// ---- Image correction ----
class CCmAYPF final : public CDevCommand {
 public:
  using CDevCommand::CDevCommand;

 protected:
  // The correction exists only when the value from Get348 is above 1 and the colour mode is 1;
  // set, get and range all answer kNotOffered otherwise.
  bool Offered() { return D().Get348() > 1 && D().GetColorMode() == 1; }
  bool AdjustAllows() {
    const std::uint32_t m = D().GetColorAdjustMode();
    return m == 0 || m == 2 || m == 6;
  }
  int DoSet(std::intptr_t data) override {
    if (!Offered()) return kNotOffered;
    // The command can only switch the correction off: 0 is the one value accepted, even though the
    // range may report 1.
    if (Plain(data) != 0 || !AdjustAllows()) return kBadArgument;
    D().SetFlags370(2, 0);
    D().SetSelectionMethod(0);
    D().Set344(0);
    D().CheckCorrectionMethod();
    D().MarkChange5();
    return kDone;
  }
  int DoGet(std::intptr_t data) override {
    if (!data) return kBadArgument;
    if (!Offered()) return kNotOffered;
    const std::uint32_t m = D().GetColorAdjustMode();
    // The condition covers the whole expression: adjustment mode 0 needs flag 2 to count as on,
    // while modes 2 and 6 count as on without it.
    Put<std::int16_t>(data, (D().TestFlags370(2) && m == 0) || m == 2 || m == 6 ? 1 : 0);
    return kDone;
  }
  int DoRange(std::intptr_t data) override {
    if (!data) return kBadArgument;
    if (!Offered()) return kNotOffered;
    Put<std::int16_t>(data, AdjustAllows() ? 1 : 0);
    return kDone;
  }
};

// ---- Ink information ----
class CCmInkIF final : public CDevCommand {
 public:
  using CDevCommand::CDevCommand;

 protected:
  int DoSet(std::intptr_t) override { return kNotOffered; }
  // Fills the whole record itself, including version and size, so the caller need not prepare
  // them.
  int DoGet(std::intptr_t data) override {
    if (!data) return kBadArgument;
    std::int32_t model_code = 0;
    std::uint32_t entry = 0;
    std::uint8_t index_entry[cfgdat::kIndexEntry] = {};
    // The model code is the first 16-bit word of the index entry. If any step of the lookup fails
    // it stays 0 and the call still succeeds.
    if (D().GetModelKeyEntry(&entry) && entry <= 0xFFFF &&
        D().CopyRecord(cfgdat::Kind::Index, Index16(entry), index_entry, sizeof index_entry))
      model_code = LoadRecord<std::uint16_t>(index_entry);
    const InkInfoRecord out{1, static_cast<std::int32_t>(sizeof(InkInfoRecord)),
                            static_cast<std::int32_t>(D().GetDmMediaType()), model_code,
                            static_cast<std::int32_t>(D().Get348()), 0};
    Put(data, out);
    return kDone;
  }
  int DoRange(std::intptr_t) override { return kNotOffered; }
};

// ---- Render information ----
class CCmRend final : public CDevCommand {
 public:
  using CDevCommand::CDevCommand;

 protected:
  int DoSet(std::intptr_t) override { return kNotOffered; }
  int DoGet(std::intptr_t data) override;
  int DoRange(std::intptr_t) override { return kNotOffered; }
};

// Reports where the image lies, in dots. Without a borderless source flag it is the extent less
// its margins, at 0, 0; with one, the paper is centred in the extent together with its expansion.
int CCmRend::DoGet(std::intptr_t data) {
  if (!data) return kBadArgument;
  auto out = LoadRecord<RenderInfoRecord>(Pointer(data));
  // The caller must set version and size beforehand; the other fields are only written.
  if (out.version != 1 || out.size != static_cast<std::int32_t>(sizeof out)) return kBadArgument;
  CData& d = D();
  // Pages laid out on another output paper have no image place here.
  if (d.GetDmLayout() != 1 || d.TestBitsDmScalingFlags(1)) {
    out.x = out.y = out.width = out.height = out.second_x = out.second_y = out.resolution_x = out.resolution_y = -1;
    Put(data, out);
    return kNotExpressible;
  }
  std::uint32_t rx = 0, ry = 0;
  d.GetDmResolution(&rx, &ry);
  out.resolution_x = static_cast<std::int32_t>(rx);
  out.resolution_y = static_cast<std::int32_t>(ry);
  std::int32_t second[2] = {}, extent[2] = {}, margins[4] = {};
  d.GetGeometry800(second);
  d.GetGeometry848(extent);
  d.GetGeometry856(margins);
  out.second_x = second[0];
  out.second_y = second[1];

  // The paper in 1/360 inch.
  std::int64_t paper_w = 0, paper_h = 0;
  std::uint32_t papers = 0;
  d.CCfgDat::GetPaperCount(&papers);
  std::int32_t index = d.GetDmPaperIndex();
  // Keeps the index inside the table: one past the end becomes the last paper, a negative one the
  // first.
  if (papers > 0 && index >= static_cast<std::int32_t>(papers)) index = static_cast<std::int32_t>(papers) - 1;
  if (index < 0) index = 0;
  std::int32_t id = 0;
  d.GetPaper56Word0(Index16(static_cast<std::uint32_t>(index)), &id);
  if (id == 256) {
    std::int32_t w = 0, h = 0;
    d.GetDmUserPaperSize(&w, &h);
    const bool tenths = d.GetDmUserPaperUnit() == 1;
    // Unit 1 is tenths of a millimetre, otherwise hundredths of an inch; both are rounded into
    // 1/360 inch. A width of 2100 tenths gives 756127 / 254 = 2976, and 850 hundredths give 3060.
    paper_w = tenths ? (std::int64_t{w} * 360 + 127) / 254 : (std::int64_t{w} * 360 + 50) / 100;
    paper_h = tenths ? (std::int64_t{h} * 360 + 127) / 254 : (std::int64_t{h} * 360 + 50) / 100;
  } else {
    std::int32_t size[2] = {};
    d.CopyPaper56Block8(Index16(static_cast<std::uint32_t>(index)), size, sizeof size);
    paper_w = size[0];
    paper_h = size[1];
  }

  const std::uint32_t first = SourceFlags(true);
  const bool landscape = d.GetDmOrientation() == 2;
  std::int64_t x = 0, y = 0, width = 0, height = 0;
  if (!(first & (0x400000 | 0x40000))) {
    width = std::int64_t{extent[0]} - margins[0] - margins[2];
    height = std::int64_t{extent[1]} - margins[1] - margins[3];
    // Only the size needs turning here, since x and y are both 0.
    if (landscape) std::swap(width, height);
  } else {
    std::int32_t a[4] = {};
    d.GetBorderlessExpansion(a);
    std::int64_t left = a[0], top = a[1], right = a[2], bottom = a[3];
    const auto dots = [](std::int64_t v, std::uint32_t r) { return (v * r + 180) / 360; };
    // In this case the vertical expansion is left out of the centring below.
    const bool cut = (first & 0x40000) && d.TestBits468(0x100);
    std::int64_t paper_h_dots = dots(paper_h, ry);
    const std::int64_t centring = cut ? paper_h : paper_h + top + bottom;
    // The side amounts stand in for top and bottom, and the image height shrinks by both of them.
    if (cut && d.TestBits472(2)) {
      top = left;
      bottom = right;
      paper_h_dots -= dots(left, ry) + dots(right, ry);
    }
    // At 600 dots per inch, a paper of 3060 with 18 on each side covers 5160 dots. In an extent of
    // 5200 that leaves x at 20; adding the left 30 dots puts the paper at 50, with a width of
    // 5100.
    x = (extent[0] - ((left + right + paper_w) * rx + 180) / 360) / 2;
    y = (extent[1] - (centring * ry + 180) / 360) / 2;
    // Only a cut page without bit 2 goes without the shift, because its top expansion was not part
    // of the centring.
    const bool top_shift = !(cut && !d.TestBits472(2));
    if (!landscape) {
      // Must follow the centring, which uses only the sum of both sides; the swap changes which
      // one shifts the image.
      if (d.TestBits472(8)) std::swap(left, right);
      if (top_shift) y += dots(top, ry);
      x += dots(left, rx);
      width = dots(paper_w, rx);
      height = paper_h_dots;
    } else {
      if (d.TestBits472(8)) std::swap(top, bottom);
      // Landscape exchanges the axes, so the old x is saved before it is overwritten. The new y
      // starts from it and adds the right side's expansion instead of the left one.
      const std::int64_t first_x = x;
      x = top_shift ? y + dots(top, ry) : y;
      y = first_x + dots(right, rx);
      width = paper_h_dots;
      height = dots(paper_w, rx);
    }
  }
  out.x = static_cast<std::int32_t>(x);
  out.y = static_cast<std::int32_t>(y);
  out.width = static_cast<std::int32_t>(width);
  out.height = static_cast<std::int32_t>(height);
  Put(data, out);
  return kDone;
}

// ---- Colour code ----
class CCmColEx final : public CDevCommand {
 public:
  using CDevCommand::CDevCommand;

 protected:
  int DoSet(std::intptr_t) override { return kNotOffered; }
  int DoGet(std::intptr_t data) override {
    if (!data) return kBadArgument;
    const std::int32_t code = CodeOfColourMode(D().GetColorMode());
    // A colour mode without a code leaves the caller's value unwritten.
    if (code < 0) return kNotExpressible;
    Put<std::int32_t>(data, code);
    return kDone;
  }
  // Each support flag maps to one code, so flags of 3 give 1 and 2, and flag 8 gives 256. The
  // elements are 32-bit, which the caller sees as a width of 4.
  int DoRange(std::intptr_t data) override {
    if (!data) return kBadArgument;
    const std::uint32_t flags = D().GetMediaSupportFlags();
    std::vector<std::uint32_t> codes;
    if (flags & 1) codes.push_back(1);
    if (flags & 2) codes.push_back(2);
    if (flags & 8) codes.push_back(256);
    PutList(data, codes);
    return kDone;
  }
};

}  // namespace

// Construction already reads the record and may lock its cache, but the settings object is made
// only by the first set, get or range.
int CreateCommand(CNVDI& holder, void* record, std::int32_t id) {
  // Destroys the previous command first, which releases its cache lock before the new one binds.
  // It also leaves the holder empty for an unknown id or when construction throws.
  holder.Reset(nullptr);
  std::unique_ptr<CCommand> command;
  switch (id) {
    case 10: command = std::make_unique<CCmCopy>(record); break;
    case 20: command = std::make_unique<CCmOrien>(record); break;
    case 30: command = std::make_unique<CCmPapsz>(record); break;
    case 40: command = std::make_unique<CCmSrc>(record); break;
    case 50: command = std::make_unique<CCmColor>(record); break;
    case 60: command = std::make_unique<CCmMedia>(record); break;
    case 70: command = std::make_unique<CCmAuto>(record); break;
    case 201: command = std::make_unique<CCmIntnt>(record); break;
    case 203: command = std::make_unique<CCmPapEx>(record); break;
    case 212: command = std::make_unique<CCmBiD>(record); break;
    case 213: command = MakeStringCommand(record, false); break;
    case 218: command = std::make_unique<CCmAYPF>(record); break;
    case 223: command = std::make_unique<CCmInkIF>(record); break;
    case 230: command = std::make_unique<CCmRend>(record); break;
    case 236: command = std::make_unique<CCmColEx>(record); break;
    case 1024: command = MakeStringCommand(record, true); break;
    default: return 0;
  }
  holder.Reset(std::move(command));
  return 1;
}

}  // namespace zel::drvdata
