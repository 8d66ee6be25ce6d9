#pragma once
// Output colour, colour management, output quality and two-sided printing:
// the options the current print mode, media and source allow, and a
// ticket's choice applied through the settings model's own rules.
#include <cstdint>
#include <utility>
#include <vector>

#include "driver/printticket/handler/pick_one_handler.h"

// Color (2), Grayscale (1) and Monochrome Photo (3, advanced black and
// white); colour modes 1, 0 and 2.
class CNVInkPageOutputColor
    : public CNVInkPickOneHandler<&CNVInkQueryMatching::GetOutputColorName, &CNVInkQueryMatching::GetOutputColorId> {
 public:
  // Bits per pixel written with every option.
  static constexpr std::int32_t kDeviceBitsPerPixel = 0, kDriverBitsPerPixel = 24;

  zel::drv::HResult BuildOptions() override;
  // 1 when the mode is not allowed for the current media and source.
  zel::drv::HResult SetSelection(std::int32_t id) override;
  // The colour mode + 1.
  zel::drv::HResult GetSelection(std::int32_t* id) override;

  bool IsColorModeAllowed(std::int32_t mode);
};

// None (1), driver colour matching (3), host colour matching (2); a choice
// counts only in colour mode 1 and while dmFields names the method.
class CNVInkPageColorManagement
    : public CNVInkPickOneHandler<&CNVInkQueryMatching::GetColorManagementName,
                                  &CNVInkQueryMatching::GetColorManagementId> {
 public:
  zel::drv::HResult BuildOptions() override;
  zel::drv::HResult SetSelection(std::int32_t id) override;
  // 1 while the colour adjustment is "no colour management" (4), else
  // dmICMMethod.
  zel::drv::HResult GetSelection(std::int32_t* id) override;
};

// The quality levels of the current media and colour mode: Standard (1)
// and Fine (2), and Custom (999) while a detailed mode is in force.
class CNVInkPageOutputQuality
    : public CNVInkPickOneHandler<&CNVInkQueryMatching::GetOutputQualityName,
                                  &CNVInkQueryMatching::GetOutputQualityId> {
 public:
  static constexpr std::int32_t kCustom = 999;
  // A class that stands between the first and the last of three or more.
  static constexpr std::int32_t kMiddleClass = -4;

  struct QualityQuery {
    std::uint32_t first = 0;  // the first mode record to look at
    std::uint32_t count = 0;  // mode records
    std::int32_t colour = 0;
    std::uint32_t media = 0;
    std::uint32_t found = 0;  // out: the first usable record
  };
  // (class, value) pairs in record order.
  using Levels = std::vector<std::pair<std::int32_t, std::int32_t>>;

  zel::drv::HResult BuildOptions() override;
  zel::drv::HResult SetSelection(std::int32_t id) override { return ApplyQualityLevel(id); }
  // The quality level, 0 (detailed) as 999.
  zel::drv::HResult GetSelection(std::int32_t* id) override;

  // 1 when the current media has no usable mode record.
  zel::drv::HResult CollectQualityLevels(Levels* levels);
  bool FindQualityRecord(QualityQuery* query);
  bool IsQualityRecordUsable(std::uint32_t media, std::uint32_t mode_index, std::int32_t colour);
  void AddQualityLevels(Levels* levels, std::int32_t colour, std::uint32_t media, std::uint32_t first,
                        std::uint32_t count);
  // 0 for 0 and 999 (nothing changes); 1 when the media has no mode of
  // that level in the colour mode.
  zel::drv::HResult ApplyQualityLevel(std::int32_t level);
};

// One-sided (1), and with a two-sided unit the current source and paper
// can use, short edge (3) and long edge (2).
class CNVInkJobDuplexAllDocumentsContiguously
    : public CNVInkPickOneHandler<&CNVInkQueryMatching::GetDuplexName, &CNVInkQueryMatching::GetDuplexId> {
 public:
  // The state the printer's status module answers to information query 5
  // when the two-sided unit is fitted.
  static constexpr std::int32_t kUnitFitted = 4;

  zel::drv::HResult BuildOptions() override;
  zel::drv::HResult SetSelection(std::int32_t id) override;
  // dmDuplex.
  zel::drv::HResult GetSelection(std::int32_t* id) override;
};
