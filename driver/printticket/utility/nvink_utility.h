#pragma once
// The paper-source, paper-size and media operations the keyword handlers
// ask of the settings object. Sizes and margins are tenths of a
// millimetre; paper indexes run over the model's standard papers and then
// the user papers; a source index is the index of a source record.
//
// Results: 0 done, 1 not found where said, E_FAIL (or E_POINTER) on
// failure; the truth-valued operations answer 0 for an unusable settings
// object.
#include <cstdint>

#include "driver/support/hresult.h"

class CData;

class CNVInkUtilityBase {
 public:
  explicit CNVInkUtilityBase(CData* settings) : settings_(settings) {}
  virtual ~CNVInkUtilityBase() = default;
  CNVInkUtilityBase(const CNVInkUtilityBase&) = delete;
  CNVInkUtilityBase& operator=(const CNVInkUtilityBase&) = delete;

  // E_FAIL without a settings object bound to its printer.
  zel::drv::HResult CheckSettings() const;

 protected:
  CData* settings_;
};

class CNVInkBinUtility : public CNVInkUtilityBase {
 public:
  using CNVInkUtilityBase::CNVInkUtilityBase;

  // Source flags of the first flag word.
  static constexpr std::uint32_t kBorderlessCut = 0x400000, kBorderlessFeed = 0x40000, kTwoSidedFeed = 0x100000;
  // Conflicts of a source with the current settings.
  static constexpr std::uint32_t kMediaConflict = 0x10, kModeConflict = 0x20, kOutputPaperConflict = 0x40,
                                 kDocumentPaperConflict = 0x80;

  zel::drv::HResult GetSourceCount(std::uint32_t* count);
  zel::drv::HResult GetCurrentSource(std::uint32_t* index);
  zel::drv::HResult GetSourceId(std::uint32_t index, std::int32_t* id);
  // The first source of the current source's feed family that is not
  // borderless.
  zel::drv::HResult GetBaseSourceId(std::int32_t* id);
  zel::drv::HResult FindBorderlessVariant(std::uint32_t index, std::uint32_t* found);
  zel::drv::HResult FindBaseVariant(std::uint32_t index, std::uint32_t* found);
  int IsBorderlessSource(std::uint32_t index);
  int IsCurrentSourceBorderless();
  int IsTwoSidedFeedSource(std::uint32_t index);
  zel::drv::HResult CheckSource(std::uint32_t index, std::uint32_t* conflicts);
  zel::drv::HResult SelectOutputPaperForSource(std::uint32_t index);
  zel::drv::HResult SelectDocumentPaperForSource(std::uint32_t index);

 private:
  // The first source in record order of index's family that is (or is
  // not) borderless.
  zel::drv::HResult FindVariant(std::uint32_t index, bool borderless, std::uint32_t* found);
  // The paper the source's bit selects: the first of the user's measuring
  // system when it has the bit, else the first with the bit; -1 none.
  std::int32_t FindPaperForSourceBit(std::uint32_t bit);
};

struct NVInkSize {
  std::int32_t width = 0;
  std::int32_t length = 0;
};

struct NVInkMargins {
  std::int32_t left = 0, top = 0, right = 0, bottom = 0;
};

class CNVInkPaperSizeUtility : public CNVInkUtilityBase {
 public:
  using CNVInkUtilityBase::CNVInkUtilityBase;

  static constexpr std::int32_t kCustomSize = 256;

  zel::drv::HResult GetStandardPaperCount(std::uint32_t* count);
  // 0 and the id, or 1 and id 0 when the index names no paper.
  zel::drv::HResult GetPaperId(std::uint32_t index, std::int32_t* id);
  // The standard index of the id, else the user paper's index after the
  // standard ones; 1 when neither has it.
  zel::drv::HResult FindPaperIndex(std::int32_t id, std::uint32_t* index);
  int IsUserPaper(std::int32_t id);
  zel::drv::HResult GetPaperSize(std::int32_t id, NVInkSize* size);
  zel::drv::HResult GetPaperMargins(std::int32_t id, NVInkMargins* margins);
  // Each may be null: the current source's largest and smallest custom
  // size and the record's custom size.
  zel::drv::HResult GetCustomSizeLimits(NVInkSize* maximum, NVInkSize* minimum, NVInkSize* current);
  int IsCurrentPaper(std::int32_t id, const NVInkSize* size);
  // Selects the paper at the index, or a custom size (limited to the
  // source's) when the requested size is more than a tenth of a
  // millimetre off the paper's.
  zel::drv::HResult ApplyPaper(std::uint32_t index, const NVInkSize* size);
};

class CNVInkMediaUtility : public CNVInkUtilityBase {
 public:
  using CNVInkUtilityBase::CNVInkUtilityBase;

  // Whether a mode record that is not left out (flag 128) names the media
  // and has any of the colour flags (1 monochrome, 2 colour, 8 advanced
  // black and white).
  static bool MediaHasModeFor(CData& data, std::uint32_t media_id, std::uint32_t colour_caps);

  // The first media the source takes, in record order, with the current
  // colour mode; nothing changes when none fits.
  zel::drv::HResult SelectMediaForSource(std::uint32_t index);
};
