#pragma once
// Spooled page files of the tests, made by the page builder: a head with
// the next file's name and record bytes of one value, the last 4 the
// kind-20 summary once it is put.
#include <cstdint>
#include <string>
#include <vector>

#include "spoolrenderer/jobcontrol/records/page_builder.h"

namespace zel::jc::test {

inline std::vector<std::uint8_t> PagePart(const std::u16string& next, std::size_t records, std::uint8_t fill) {
  PageBuilder page;
  page.Next(next);
  if (records) page.Raw(Bytes(records, fill));
  return page.Part();
}

inline void PutSummary(std::vector<std::uint8_t>& part, std::uint8_t flags, std::uint8_t images, std::uint8_t weight) {
  const std::size_t n = part.size();
  part[n - 4] = 20;
  part[n - 3] = flags;
  part[n - 2] = images;
  part[n - 1] = weight;
}

}  // namespace zel::jc::test
