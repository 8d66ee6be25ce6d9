#pragma once
// Rendering intent, destination colour profile and red-eye correction.
#include "driver/printticket/handler/pick_one_handler.h"

class CNVInkPageICMRenderingIntent
    : public CNVInkPickOneHandler<&CNVInkQueryMatching::GetRenderingIntentName,
                                  &CNVInkQueryMatching::GetRenderingIntentId> {
 public:
  zel::drv::HResult BuildOptions() override;
  // Stored as dmICMIntent when dmFields names the intent.
  zel::drv::HResult SetSelection(std::int32_t id) override;
  zel::drv::HResult GetSelection(std::int32_t* id) override;
};

class CNVInkPageDestinationColorProfile
    : public CNVInkPickOneHandler<&CNVInkQueryMatching::GetDestinationProfileName,
                                  &CNVInkQueryMatching::GetDestinationProfileId> {
 public:
  zel::drv::HResult BuildOptions() override;
  zel::drv::HResult SetSelection(std::int32_t id) override { return SetSelection(id, nullptr); }
  // 1 marks the profile as the application's (colour option 512) and, for a
  // URI naming a plain file name on an absolute path, stores that name;
  // other ids clear the mark.
  zel::drv::HResult SetSelection(std::int32_t id, const char16_t* uri);
  // Always 0.
  zel::drv::HResult GetSelection(std::int32_t* id) override;
};

// The red-eye switch: the record word at 422.
class CNVInkPageFixRedEye
    : public CNVInkPickOneHandler<&CNVInkQueryMatching::GetFixRedEyeName, &CNVInkQueryMatching::GetFixRedEyeId> {
 public:
  static constexpr std::size_t kRedEyeWord = 422;
  zel::drv::HResult BuildOptions() override;
  // 0 and 1 are stored; other values give E_FAIL.
  zel::drv::HResult SetSelection(std::int32_t id) override;
  zel::drv::HResult GetSelection(std::int32_t* id) override;
};

// Copies: no options, a count of 1 to 9999.
class CNVInkJobCopiesAllDocuments : public CNVInkKeywordHandler, public IOemKeywordHandler {
 public:
  zel::drv::HResult BuildOptions() override;
  // Stored limited to 1..9999.
  zel::drv::HResult SetSelection(std::int32_t count) override;
  zel::drv::HResult GetSelection(std::int32_t* count) override;

  std::u16string display_name;
  std::int32_t maximum = 0;
  std::int32_t minimum = 0;
  std::int32_t default_count = 0;
};

// Collation: a source may allow only collated (low flag bits 3) or only
// uncollated (4) output; two-sided printing is always collated.
// The low four bits of the current source's first flag word.
std::uint32_t SourceCollateKind(CData& data);

class CNVInkJobCollateAllDocuments
    : public CNVInkPickOneHandler<&CNVInkQueryMatching::GetCollateName, &CNVInkQueryMatching::GetCollateId> {
 public:
  zel::drv::HResult BuildOptions() override;
  zel::drv::HResult SetSelection(std::int32_t id) override;
  zel::drv::HResult GetSelection(std::int32_t* id) override;
};
