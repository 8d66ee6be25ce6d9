/*
 * Binds one data command to an application record and runs its set, get or range on a settings
 * object. Set, Get and Range go through Run, which finds or makes that object, refreshes the
 * aligned copy where one is needed, calls the derived class's operation and copies the result
 * back. With a locked cache, the printer handle, settings object, copy and resource module are
 * kept there for later calls; otherwise the command holds them itself. The other methods are steps
 * the derived commands share; they use D(), which is valid only after EnsureSettings has
 * succeeded.
 */
#include "driver/settingsapi/drvdata/command.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "driver/settings/data.h"
#include "driver/settings/data_page_services.h"
#include "platform/private_profile.h"

namespace zel::drvdata {
namespace {

// The loops below stop at 0xFFFF because a larger index would wrap: 0x10000 would read entry 0
// again.
std::uint16_t Index16(std::uint32_t i) { return static_cast<std::uint16_t>(i); }

}  // namespace

// The record must not be null, as its size word is read at once. The cache field is read only when
// the settings record starts at or after kCacheRecordSize; with a smaller offset those bytes can
// belong to the settings.
CDevCommand::CDevCommand(void* record) : record_(record) {
  if (record_.HasCacheField()) {
    const GlobalHandle handle = record_.CacheHandle();
    // A freed or foreign handle does not lock: the call runs without a cache.
    if (handle != nullptr) {
      cache_ = static_cast<DriverDataCache*>(GlobalLockHandle(handle));
      // Set only once the lock has succeeded, so the destructor unlocks exactly what was locked
      // here.
      if (cache_) locked_ = handle;
    }
  }
  settings_record_ = record_.Settings();
  // The final address decides, not the offset alone: a record at 0x1000 with offset 76 puts the
  // settings at an address 4 past a multiple of 8, so they are worked on through a copy.
  misaligned_ = reinterpret_cast<std::uintptr_t>(settings_record_) % alignof(std::uint64_t) != 0;
}

// Allocating 64-bit words gives the copy its 8-byte alignment. The size is rounded up to whole
// words, and the trailing parentheses zero them.
std::uint8_t* AllocShadow() {
  auto* words = new std::uint64_t[(kSettingsRecordBytes + 7) / 8]();
  return reinterpret_cast<std::uint8_t*>(words);
}

void FreeShadow(std::uint8_t* shadow) { delete[] reinterpret_cast<std::uint64_t*>(shadow); }

// With a cache the copy is kept there, because the cached settings object goes on working on it
// after this command is gone.
std::uint8_t* CDevCommand::Shadow() {
  if (cache_) {
    if (!cache_->shadow) cache_->shadow = AllocShadow();
    return cache_->shadow;
  }
  if (!own_shadow_) own_shadow_.reset(AllocShadow());
  return own_shadow_.get();
}

// Does nothing until settings_ is set; the first copy is therefore taken by EnsureSettings.
void CDevCommand::ShadowIn() {
  if (misaligned_ && settings_) std::memcpy(Shadow(), settings_record_, kSettingsRecordBytes);
}

void CDevCommand::ShadowOut() {
  if (misaligned_ && settings_) std::memcpy(settings_record_, Shadow(), kSettingsRecordBytes);
}

int CDevCommand::Run(int (CDevCommand::*operation)(std::intptr_t), std::intptr_t data) {
  // Must be read before EnsureSettings, which sets settings_ in either case and would hide whether
  // the object is new.
  const bool existed = settings_ != nullptr || (cache_ && cache_->settings);
  if (!EnsureSettings()) return kLookupFailed;
  // A settings object made just now was made on a fresh copy (and may have
  // written to it); an older one takes the record as the application left it.
  if (existed) ShadowIn();
  const int rc = (this->*operation)(data);
  // Runs whatever the operation returned, so changes made before an error code also reach the
  // application's record.
  ShadowOut();
  return rc;
}

// A cache keeps the printer handle and settings object for the next call, so they are released
// here only when the command ran without one. The unlock comes last, after the final use of
// cache_.
CDevCommand::~CDevCommand() {
  if (!cache_) {
    if (printer_) zel::spooler::ClosePrinter(printer_);
    delete settings_;
  }
  // Resource modules stay loaded for the process: nothing to free.
  if (locked_) GlobalUnlockHandle(locked_);
}

// Takes the first that exists: this command's object, the cached one, or a new one built on the
// record or its aligned copy. A printer that does not open is no failure; the object is then made
// with handle 0.
bool CDevCommand::EnsureSettings() {
  if (settings_) return true;
  if (cache_ && cache_->settings) {
    settings_ = cache_->settings;
    return true;
  }
  std::u16string printer_name, model_name;
  record_.Names(&printer_name, &model_name);
  zel::spooler::PrinterHandle printer = cache_ ? cache_->printer : 0;
  if (!printer) {
    if (!zel::spooler::OpenPrinter(printer_name, &printer)) printer = 0;
    if (cache_)
      cache_->printer = printer;
    else
      printer_ = printer;
  }
  void* on = settings_record_;
  if (misaligned_) {
    // The copy has to be filled before the constructor below, which is handed this memory as its
    // settings record.
    on = Shadow();
    std::memcpy(on, settings_record_, kSettingsRecordBytes);
  }
  // The nothrow form turns a failed allocation of the object into null, which Run reports as
  // kLookupFailed.
  settings_ = new (std::nothrow) CData(on, printer, printer_name.c_str(), model_name.c_str());
  if (!settings_) return false;
  if (cache_) cache_->settings = settings_;
  return true;
}

int CDevCommand::Set(std::intptr_t data) { return Run(&CDevCommand::DoSet, data); }
int CDevCommand::Get(std::intptr_t data) { return Run(&CDevCommand::DoGet, data); }
int CDevCommand::Range(std::intptr_t data) { return Run(&CDevCommand::DoRange, data); }

// Tries to load at most once per command, even after a failure. A failed load leaves null in the
// cache, so the next command tries again.
zel::ui::HINSTANCE CDevCommand::ResourceModule() {
  if (cache_ && cache_->module) return cache_->module;
  if (module_tried_) return module_;
  module_tried_ = true;
  char16_t path[260] = {};
  if (settings_ && settings_->GetUiResourceModulePath(path, 260)) {
    try {
      module_ = zel::ui::LoadResourceModule(zel::PathFromU16(path));
    } catch (...) {
      module_ = nullptr;
    }
  }
  if (cache_) cache_->module = module_;
  return module_;
}

// A negative index, meaning no source was found, falls back to entry 0 so that it can be used in
// table lookups.
std::uint32_t CDevCommand::SourceIndex() {
  const std::int32_t index = D().GetDmSourceIndex();
  return index < 0 ? 0 : static_cast<std::uint32_t>(index);
}

// Reads the first or second flag word of the current source. A failed lookup gives 0, which
// callers take as no flag set.
std::uint32_t CDevCommand::SourceFlags(bool first) {
  std::uint32_t flags = 0;
  const std::uint16_t index = Index16(SourceIndex());
  if (!(first ? D().GetTable72Dword8(index, &flags) : D().GetTable72Dword12(index, &flags))) return 0;
  return flags;
}

int CDevCommand::ModelFlags(int word, std::uint32_t mask) {
  static constexpr char kWords[] = {'A', 'B', 'C'};
  if (word < 1 || word > 3) return 0;
  return D().TestModelFlags(kWords[word - 1], mask);
}

// An unknown media type gives 0, so tests on its flags simply fail.
std::uint32_t CDevCommand::CurrentMediaFlags() {
  std::uint32_t index = 0, flags = 0;
  if (!D().FindMediaIndex(D().GetDmMediaType(), &index) || index > 0xFFFF) return 0;
  return D().GetPaperKindDword8(Index16(index), &flags) ? flags : 0;
}

// Walks the papers for one with this id that the current source's bit allows. Width and length
// matter only for id 256; other papers take their size from the table. Settings are first changed
// after all checks have passed, so a refusal leaves them as they were.
int CDevCommand::SelectPaper(std::int32_t paper_id, std::int32_t width, std::int32_t length) {
  CData& d = D();
  const std::uint32_t bit = d.GetSourceBit();
  std::uint32_t count = 0;
  if (!d.CCfgDat::GetPaperCount(&count)) return kBadArgument;
  for (std::uint32_t i = 0; i < count && i <= 0xFFFF; ++i) {
    std::int32_t id = 0;
    if (!d.GetPaper56Word0(Index16(i), &id) || id != paper_id || !d.TestPaper56Dword16(Index16(i), bit)) continue;
    if (paper_id == 256) {
      // The user size must lie within the current source's limits.
      std::int32_t smallest[2] = {}, largest[2] = {};
      const std::uint16_t source = Index16(SourceIndex());
      if (!d.CopyTable72Block24(source, smallest, sizeof smallest) ||
          !d.CopyTable72Block32(source, largest, sizeof largest))
        break;
      if (width < smallest[0] || width > largest[0] || length < smallest[1] || length > largest[1]) break;
    }
    d.SetPaperIndex(static_cast<std::int16_t>(i));
    std::int32_t size[2] = {};
    d.CopyPaper56Block8(Index16(i), size, sizeof size);
    // Converts 1/360 inch to tenths of a millimetre, with 180 added to round: 3060 by 3960 becomes
    // 2159 by 2794.
    d.SetDmPaperLength(static_cast<std::int16_t>((size[1] * 254 + 180) / 360));
    d.SetDmPaperWidth(static_cast<std::int16_t>((size[0] * 254 + 180) / 360));
    if (paper_id == 256) {
      d.SetUserSizeUnit(1);
      d.SetDmPaperSize(256);
      // The DM fields hold 16 bits. If either side exceeds 32767, say 40000, both are stored as 0
      // and their field bits 0xC are cleared; the custom size below still keeps the full values.
      const bool fits = length <= 32767 && width <= 32767;
      d.SetDmPaperLength(fits ? static_cast<std::int16_t>(length) : 0);
      d.SetDmPaperWidth(fits ? static_cast<std::int16_t>(width) : 0);
      d.SetDmFields(fits ? (d.GetDmFields() | 0xCu) : (d.GetDmFields() & ~0xCu));
      const std::int32_t custom[2] = {width, length};
      d.SetCustomSize(custom);
    }
    ResetLayoutKind();
    d.RecomputeGeometry();
    ClearTwoSidedFlag4();
    // Comes after SetPaperIndex because the feed mode may depend on the flags of the selected
    // paper.
    RecomputeFeedMode();
    return kDone;
  }
  return kBadArgument;
}

// Collects page size and margins in dots, takes off the borderless expansion where it applies, and
// converts to tenths of a millimetre. The result ignores orientation; callers swap the sides
// themselves.
int CDevCommand::GetPaperGeometry(Geometry* out) {
  CData& d = D();
  std::uint32_t rx = 0, ry = 0;
  d.GetDmResolution(&rx, &ry);
  // Both resolutions are divisors below, and the upper bound keeps them within a positive 32-bit
  // value.
  if (rx == 0 || ry == 0 || rx > 0x7FFFFFFF || ry > 0x7FFFFFFF) return kNotExpressible;
  std::int32_t page[2] = {}, margins[4] = {};
  std::int64_t width = 0, height = 0;
  const bool roll_model = ModelFlags(3, 512) != 0;
  const std::uint32_t first = SourceFlags(true);
  const bool laid_out = d.TestBitsDmScalingFlags(0x2 | 0x8) && d.GetDmLayout() > 0;
  // The two cases exclude each other through roll_model, and neither applies to a laid-out page. A
  // roll model reacts only to source flag 0x40000, other models also to 0x400000.
  const bool case_one = !laid_out && roll_model && (first & 0x40000);
  const bool case_two = !laid_out && !roll_model && (first & (0x400000 | 0x40000));
  if (laid_out) {
    // The document page of the layout computation (1/360 inch), in dots
    // as the page geometry converts it.
    std::int32_t size[2] = {}, additions[4] = {}, scalar = 0;
    d.GetPageMetrics(0, size, margins, additions, &scalar);
    width = std::int64_t{size[0]} * rx / 360;
    height = std::int64_t{size[1]} * ry / 360;
    for (int i = 0; i < 4; ++i)
      margins[i] = static_cast<std::int32_t>(std::int64_t{margins[i]} * (i % 2 == 0 ? rx : ry) / 360);
  } else {
    d.GetGeometry848(page);
    d.GetGeometry856(margins);
    width = page[0];
    height = page[1];
  }
  if (case_one || case_two) {
    std::int32_t amounts[4] = {};
    d.GetBorderlessExpansion(amounts);
    const auto dots = [](std::int64_t amount, std::uint32_t resolution) { return (amount * resolution + 180) / 360; };
    // The width loses the left and right expansion in both cases; the height depends on further
    // options.
    width -= dots(amounts[0], rx) + dots(amounts[2], rx);
    const std::int64_t vertical = dots(amounts[1], ry) + dots(amounts[3], ry);
    if (case_one) {
      if (d.Get478() != 0) {
        for (auto& m : margins) m = 0;
      } else {
        height -= vertical;
      }
    } else if (!d.TestBits468(0x100)) {
      height -= vertical;
    }
  }
  // Adding half the resolution rounds to the nearest tenth: at 600 dots per inch, 5100 dots give
  // (300 + 1295400) / 600 = 2159.
  const std::int64_t hx = rx / 2, hy = ry / 2;
  out->width = static_cast<std::int32_t>((hx + width * 254) / rx);
  out->length = static_cast<std::int32_t>((hy + height * 254) / ry);
  out->left = static_cast<std::int32_t>((hx + std::int64_t{margins[0]} * 254) / rx);
  out->top = static_cast<std::int32_t>((hy + std::int64_t{margins[1]} * 254) / ry);
  out->printable_width = static_cast<std::int32_t>((hx + (width - margins[0] - margins[2]) * 254) / rx);
  out->printable_length = static_cast<std::int32_t>((hy + (height - margins[1] - margins[3]) * 254) / ry);
  return kDone;
}

// The ids are filled in before the limits are looked up, so a caller can receive a valid list
// together with kLookupFailed.
int CDevCommand::GetSourceSizeLimits(Limits* limits, std::vector<std::int16_t>* ids) {
  CData& d = D();
  const std::uint32_t count = d.ListPapersForSource(nullptr);
  if (count == 0) return kLookupFailed;
  if (ids) {
    ids->assign(count, 0);
    // The second call fills the array and returns its own count, to which the list is cut.
    ids->resize(d.ListPapersForSource(ids->data()));
  }
  std::int32_t index = 0;
  if (d.FindSourceIndexById(&index, d.GetDmDefaultSource()) != 1 || index < 0 || index > 0xFFFF)
    return kLookupFailed;
  std::int32_t smallest[2] = {}, largest[2] = {};
  if (!d.CopyTable72Block24(Index16(index), smallest, sizeof smallest) ||
      !d.CopyTable72Block32(Index16(index), largest, sizeof largest))
    return kLookupFailed;
  *limits = {largest[0], largest[1], smallest[0], smallest[1]};
  return kDone;
}

void CDevCommand::ClearTwoSidedFlag4() {
  if (CurrentMediaFlags() & 512) D().SetTwoSidedFlag(4, 0);
}

// The rules are tried in order and the first match wins: model flag, source flag, then, for models
// with flag 512 in word C, source class, media flag and paper. A model without that flag ends at 0
// if the first two rules fail.
int CDevCommand::RecomputeFeedMode() {
  CData& d = D();
  int mode = 0;
  if (ModelFlags(1, 0x800000)) {
    mode = 3;
  } else if (CurrentSourceHas(0x20000)) {
    mode = 2;
  } else if (ModelFlags(3, 512)) {
    const std::int32_t source = d.GetDmDefaultSource();
    if (d.SourceHasClassC(source)) {
      mode = 2;
    } else if (d.SourceHasClassA(source) || d.SourceHasClassB(source)) {
      mode = 3;
    } else if (CurrentMediaFlags() & 0x200000) {
      mode = 2;
    } else {
      // A paper with flag 1024 names its feed mode in its mode byte.
      std::uint32_t papers = 0, flags = 0;
      std::uint32_t choice = 0;
      const std::int32_t index = d.GetDmPaperIndex();
      if (d.CCfgDat::GetPaperCount(&papers) && index >= 0 && static_cast<std::uint32_t>(index) < papers &&
          d.GetPaper56Dword20(Index16(static_cast<std::uint32_t>(index)), &flags) && (flags & 1024) &&
          d.GetPaper56Byte46(Index16(static_cast<std::uint32_t>(index)), &choice))
        mode = choice == 1 ? 3 : (choice == 2 ? 2 : 0);
    }
  }
  // Feed modes 2 and 3 clear and set the feed check bit of the print
  // options, then the restriction and the page geometry follow.
  if (mode != 0) d.SetRestrictionBits(mode);
  return mode;
}

void CDevCommand::ResetLayoutKind() { D().SetScalingMode(-2); }

// Sources take every second bit of the media's mask, so source 3 tests bit 6 (0x40). Index 15 uses
// bit 30 and is the last that fits 32 bits, hence the limit.
bool CDevCommand::MediaUsableWithSource(std::uint32_t media_index, std::uint32_t source_index) {
  CData& d = D();
  if (media_index > 0xFFFF || source_index > 15) return false;
  if (!d.TestPaperKindDword4(Index16(media_index), 1u << (2 * source_index))) return false;
  std::uint32_t source_flags = 0, media_flags = 0;
  d.GetTable72Dword8(Index16(source_index), &source_flags);
  d.GetPaperKindDword8(Index16(media_index), &media_flags);
  return !((source_flags & 0x400000) && (media_flags & 0x10000) && d.GetColorMode() == 0);
}

std::vector<std::uint16_t> CDevCommand::MediaForSource() {
  CData& d = D();
  std::vector<std::uint16_t> ids;
  const std::uint32_t bit = d.GetSourceBit();
  std::uint32_t n = 0;
  if (!d.GetPaperKindCount(&n)) return ids;
  for (std::uint32_t i = 0; i < n && i <= 0xFFFF; ++i) {
    std::uint32_t id = 0;
    if (d.TestPaperKindDword4(Index16(i), bit) && d.GetPaperKindDword0(Index16(i), &id))
      ids.push_back(static_cast<std::uint16_t>(id));
  }
  return ids;
}

// Checks media, mode and source before SetSelectionMethod, so that SetAutoMode can go on to
// another level after a refusal.
bool CDevCommand::TryAutoMode(std::int32_t level, std::int32_t media, std::int32_t colour_code) {
  std::int32_t colour = ColourModeOfCode(colour_code);
  // Monochrome without records of its own is searched in colour.
  if (ModelFlags(2, 2048) && colour == 0) colour = 1;
  // The media must take the current source.
  std::uint32_t media_index = 0;
  if (!D().FindMediaIndex(static_cast<std::uint32_t>(media), &media_index) ||
      !MediaUsableWithSource(media_index, SourceIndex()))
    return false;
  // The settings' quality word counts the other way: 2 is level 1, 1 level 2.
  const std::int32_t quality = level == 1 ? 2 : (level == 2 ? 1 : 0);
  std::uint16_t mode = 0;
  // This call fetches the mode number so it can be checked against the source. The call after
  // SetSelectionMethod passes null instead.
  if (!PageSettings::SelectPrintMode(D(), media, quality, level, colour, 1, &mode)) return false;
  if (!D().IsModeAllowedForSourceIndex(mode, SourceIndex())) return false;
  // Chosen by level: mode kind 1, then the mode of the media, level and
  // colour mode with its refresh.
  D().SetSelectionMethod(1);
  PageSettings::SelectPrintMode(D(), media, quality, level, colour, 1, nullptr);
  // The resolution of the chosen mode and the page geometry at it.
  D().ApplyResolutionRule();
  D().RecomputeGeometry();
  D().MarkChange5();
  ApplyRollMediaOptions();
  ClearTwoSidedFlag4();
  return true;
}

void CDevCommand::ApplyRollMediaOptions() {
  CData& d = D();
  if (!ModelFlags(3, 512) || !CurrentSourceHas(0x4000 | 0x80000)) return;
  const std::uint32_t media = CurrentMediaFlags();
  if ((media & 0x2000000) && d.TestBits472(1) && !d.TestBits472(2 | 8)) {
    // Options 1 and 2 follow bit 2 of the source's option word.
    std::uint32_t option = 0;
    d.GetTable72Word6(Index16(SourceIndex()), &option);
    const int on = (option & 2) ? 1 : 0;
    d.SetSourceOption1(on);
    d.SetSourceOption2(on);
    d.SetSourceOption8(0);
  }
  // Placed after the block above so that media flag 4 wins: it clears all three options even if
  // that block has just set them.
  if (media & 4) {
    d.SetSourceOption1(0);
    d.SetSourceOption2(0);
    d.SetSourceOption8(0);
  }
}

// Finds the first usable mode record, then counts forward from it. Of three adjacent records of
// the media with level words 1, 0 and 2, it counts 2.
std::uint32_t CDevCommand::CountQualitySteps(std::int32_t media, std::int32_t colour_code) {
  CData& d = D();
  std::int32_t colour = ColourModeOfCode(colour_code);
  if (ModelFlags(2, 2048) && colour == 0) colour = 1;
  std::uint32_t modes = 0, media_index = 0;
  if (!d.GetModeCount(&modes) || !d.FindMediaIndex(static_cast<std::uint32_t>(media), &media_index)) return 0;
  const std::uint32_t source = SourceIndex();
  if (!MediaUsableWithSource(media_index, source)) return 0;
  // Whether a mode record is of the media and can print the colour mode.
  const auto of_media = [&](std::uint32_t i) {
    std::uint32_t id = 0;
    return d.GetMode320Dword12(Index16(i), &id) && id == static_cast<std::uint32_t>(media) &&
           d.GetModeQualityClass(i, colour) >= 0;
  };
  // Starting at modes means not found; the counting loop then never runs and the result is 0.
  std::uint32_t first = modes;
  for (std::uint32_t i = 0; i < modes && i <= 0xFFFF && first == modes; ++i)
    if (of_media(i) && d.IsModeAllowedForSourceIndex(Index16(i), source)) first = i;
  // A step is a record whose level word for the colour mode is set.
  const auto level_word = [&](std::uint32_t i) {
    std::uint32_t v = 0;
    const std::uint16_t m = Index16(i);
    const int read = colour == 1 ? d.GetMode320Word116(m, &v) : colour == 2 ? d.GetMode320Word292(m, &v)
                                                                            : d.GetMode320Word204(m, &v);
    return read ? v : 0u;
  };
  std::uint32_t count = 0;
  // The run ends at the first record of another media or one that cannot print the colour mode, so
  // matching records further on are not counted. A zero level word is skipped without ending the
  // run.
  for (std::uint32_t i = first; i < modes && i <= 0xFFFF && of_media(i); ++i)
    if (level_word(i) != 0) ++count;
  return count;
}

// For level 2 and code 1 the order is 2, 1, 3, 2, 1 in code 1, then the same five in code 2. The
// first success returns at once.
int CDevCommand::SetAutoMode(std::int32_t level, std::int32_t media, std::int32_t colour_code) {
  // The level asked for, the ones below it, then 3 to 1; the same again
  // in colour (code 2).
  for (const std::int32_t code : {colour_code, std::int32_t{2}}) {
    for (std::int32_t l = level; l >= 1; --l)
      if (TryAutoMode(l, media, code)) return kDone;
    for (std::int32_t l = 3; l >= 1; --l)
      if (TryAutoMode(l, media, code)) return kDone;
  }
  return kBadArgument;
}

// Keeps everything if the current media and mode already suit the source. Otherwise it keeps the
// media if the source lists it, or takes the first listed one, and searches for a mode.
bool CDevCommand::EnsureMediaForSource() {
  CData& d = D();
  std::uint32_t media_index = 0;
  const bool known = d.FindMediaIndex(d.GetDmMediaType(), &media_index) != 0;
  if (known && MediaUsableWithSource(media_index, SourceIndex()) &&
      d.IsModeAllowedForSourceIndex(d.GetCurrentModeIndex(), SourceIndex()))
    return true;
  const std::vector<std::uint16_t> ids = MediaForSource();
  if (ids.empty()) return false;
  const std::uint16_t current = static_cast<std::uint16_t>(d.GetDmMediaType());
  const std::int32_t media = std::find(ids.begin(), ids.end(), current) != ids.end() ? current : ids.front();
  const std::int32_t code = CodeOfColourMode(d.GetColorMode());
  if (SetAutoMode(1, media, code) == kDone) return true;
  // Second attempt with the other colour code: 1 if the settings were in colour (2), and 2 for
  // anything else.
  return SetAutoMode(1, media, code == 2 ? 1 : 2) == kDone;
}

// Works on the flags of the current source, so it must run after the source has been set.
void CDevCommand::ApplySourceOptionRules() {
  CData& d = D();
  const std::uint32_t first = SourceFlags(true);
  if (first & 0x2000000) d.SetSourceOption1(0);
  if (first & (0x4000 | 0x80000)) {
    d.SetSourceOption1(0);
    d.SetSourceOption2(0);
    d.SetBits468(64 | 32 | 256, 0);
  }
}

// Models with flag 0x8000 in word B know three modes: code 1 gives 0, 256 gives 2 and others 1.
// Elsewhere only code 2 means colour, so 256 gives 0.
std::int32_t CDevCommand::ColourModeOfCode(std::int32_t code) {
  if (ModelFlags(2, 0x8000)) {
    switch (code) {
      case 1: return 0;
      case 256: return 2;
      default: return 1;
    }
  }
  return code == 2 ? 1 : 0;
}

std::int32_t CDevCommand::CodeOfColourMode(std::int32_t mode) {
  switch (mode) {
    case 0: return 1;
    case 1: return 2;
    case 2: return 256;
    default: return -1;
  }
}

// Covers the same ids as CreateCommand; an id added there needs its level here.
int CommandLevel(std::int32_t id) {
  switch (id) {
    case 20: return 1;
    case 10: case 30: case 40: case 50: case 60: case 70: case 203: case 212: case 213: return 2;
    case 201: case 218: case 223: case 230: case 236: case 1024: return 3;
    default: return -1;
  }
}

}  // namespace zel::drvdata
