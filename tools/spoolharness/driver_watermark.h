#pragma once
// A watermark of the printer's driver, chosen by its name, as the render
// module hands it to the job controller in every page's settings.
#include <cstdint>
#include <string>

#include "platform/spooler.h"
#include "tools/spoolharness/despool_job.h"

namespace zel::spoolharness {

struct PageWatermark {
  std::int16_t id = 0;     // its place in the driver's list
  std::u16string bitmap;   // the bitmap file
  std::uint32_t rgb = 0;   // tint of its black pixels, 0x00RRGGBB
  std::int16_t size = 0;   // percent of the size that fits the page
  std::uint16_t anchor = 0;
};

// The driver's watermark named `name` (as the list names it, exactly);
// false with the reason.
bool FindDriverWatermark(const std::u16string& printer, const std::u16string& model, spooler::PrinterHandle handle,
                         const std::u16string& name, PageWatermark* out, std::string* error);

// Every page of the job carries the watermark, drawn over its content.
void ApplyWatermark(const PageWatermark& watermark, JobDescription* job);

}  // namespace zel::spoolharness
