#pragma once
// Input bin, media type, media size and borderless printing: which paper
// sources, media and papers the present settings offer, and a ticket's
// choice applied so that source, media and paper stay a valid combination.
// Whether one feature's rule applies to another follows their order in
// the keyword list (a feature outside it counts as coming first).
#include <cstdint>
#include <vector>

#include "driver/printticket/handler/pick_one_handler.h"
#include "driver/printticket/utility/nvink_utility.h"

// Source ids; texts 1530 + the source's name number.
class CNVInkPageInputBin
    : public CNVInkPickOneHandler<&CNVInkQueryMatching::GetInputBinName, &CNVInkQueryMatching::GetInputBinId> {
 public:
  zel::drv::HResult BuildOptions() override;
  // The current source's base twin changes nothing; 1 for a source that is
  // not offered.
  zel::drv::HResult SetSelection(std::int32_t id) override;
  // The id of the current source's non-borderless twin.
  zel::drv::HResult GetSelection(std::int32_t* id) override;

  int IsSourceOffered(std::uint32_t index);
  // Re-chooses the media and papers the source does not take, then selects
  // it.
  zel::drv::HResult ApplySource(std::uint32_t index);
};

// Media ids; texts 1100 + the media's name number.
class CNVInkPageMediaType
    : public CNVInkPickOneHandler<&CNVInkQueryMatching::GetMediaTypeName, &CNVInkQueryMatching::GetMediaTypeId> {
 public:
  zel::drv::HResult BuildOptions() override;
  // 1 for a media that is not offered.
  zel::drv::HResult SetSelection(std::int32_t id) override;
  zel::drv::HResult GetSelection(std::int32_t* id) override;

  int IsMediaOffered(std::uint32_t index);
};

// Paper ids with their sizes (tenths of a millimetre, sizes[i] belongs to
// options[i]); user papers by their stored names, as
// "NVUserDefinePaper<id>" in the private namespace.
class CNVInkPageMediaSize
    : public CNVInkPickOneHandler<&CNVInkQueryMatching::GetMediaSizeName, &CNVInkQueryMatching::GetMediaSizeId> {
 public:
  static constexpr char16_t kUserPaperPrefix[] = u"NVUserDefinePaper";

  zel::drv::HResult BuildOptions() override;
  // Without a size the paper's own.
  zel::drv::HResult SetSelection(std::int32_t id) override { return SetSelection(id, nullptr); }
  // E_INVALIDARG for a null size; 1 for a paper that is not offered.
  zel::drv::HResult SetSelection(std::int32_t id, const NVInkSize* size);
  zel::drv::HResult GetSelection(std::int32_t* id) override;
  zel::drv::HResult GetOptionName(std::int32_t id, NVInkKey* key) override;
  zel::drv::HResult GetOptionId(const NVInkKey* key, std::int32_t* id) override;

  // Paper indexes run over the model's papers and then the user papers.
  int IsPaperOffered(std::uint32_t index);
  // The number after the leading letters of "NVUserDefinePaper".
  static zel::drv::HResult ParseUserPaperName(const NVInkKey* key, std::int32_t* id);

  std::vector<NVInkSize> sizes;
};

// Borderless (1) when the current source has a borderless twin that may be
// used, None (2) always.
class CNVInkPageBorderless
    : public CNVInkPickOneHandler<&CNVInkQueryMatching::GetBorderlessName, &CNVInkQueryMatching::GetBorderlessId> {
 public:
  zel::drv::HResult BuildOptions() override;
  // 1 or 2; other values give E_INVALIDARG.
  zel::drv::HResult SetSelection(std::int32_t id) override;
  zel::drv::HResult GetSelection(std::int32_t* id) override;

  int IsBorderlessOffered();
  zel::drv::HResult ApplyBorderlessSource(std::uint32_t index);
};
