// A model data file as it lies in the driver folder: the loader checks every
// part against the file before it copies, and a loaded file answers every
// query within its tables.
#include <cstring>
#include <vector>

#include "driver/settings/cfg_dat.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // An exact-size copy, so reads past the end are caught.
  std::vector<std::uint8_t> image(data, data + size);
  CCfgDat model;
  model.LoadIndexFromImage(image.data(), image.size());
  if (model.LoadFromImage(image.data(), image.size()) != 1) {
    std::uint32_t v = 5;
    FUZZ_CHECK(model.GetCountA(&v) == 0 || v != 5);
    return 0;
  }
  // A second load keeps the index and reads the same counts.
  std::uint32_t counts[4];
  model.GetSumABCD(&counts[0]);
  model.GetPaperKindCount(&counts[1]);
  model.GetModeCount(&counts[2]);
  model.GetLfpCount(&counts[3]);
  FUZZ_CHECK(model.LoadFromImage(image.data(), image.size()) == 1);
  std::uint32_t again = 0;
  model.GetSumABCD(&again);
  FUZZ_CHECK(again == counts[0]);

  std::uint32_t n = 0;
  std::uint8_t block[128];
  std::int32_t s;
  std::uint32_t u;
  model.GetSumABC(&n);
  for (std::uint32_t i = 0; i <= n && i < 64; ++i) {
    FUZZ_CHECK(model.CopyCfg128Block0(static_cast<std::uint16_t>(i), block, 128) == (i < n ? 1 : 0));
    model.GetCfg128Word124(static_cast<std::uint16_t>(i), &s);
  }
  for (std::int32_t i = -2; i < static_cast<std::int32_t>(counts[0]) + 2 && i < 64; ++i) {
    std::uint8_t* p = model.GetPrintSettingPointer(static_cast<std::int16_t>(i));
    FUZZ_CHECK((p != nullptr) == (i >= 0 && static_cast<std::uint32_t>(i) < counts[0]));
    if (p) block[0] = p[111];
  }
  model.GetPaperCount(&n);
  for (std::uint32_t i = 0; i <= n && i < 64; ++i) model.CopyPaper56Block0(static_cast<std::uint16_t>(i), block, 56);
  model.GetSourceCount(&n);
  for (std::uint32_t i = 0; i <= n && i < 64; ++i) model.GetTable72Dword68(static_cast<std::uint16_t>(i), &u);
  for (std::uint32_t i = 0; i <= counts[1] && i < 64; ++i) model.GetPaperKindByte45(static_cast<std::uint16_t>(i), &u);
  for (std::uint32_t i = 0; i <= counts[2] && i < 64; ++i) {
    model.GetMode320Word292(static_cast<std::uint16_t>(i), &u);
    model.GetModeSourceValue(static_cast<std::uint16_t>(i), &u, 2, 7);
    model.IsModeSourceAllowed(static_cast<std::uint16_t>(i), 0, 11);
  }
  for (std::uint32_t i = 0; i <= counts[3] && i < 64; ++i) model.GetLfp16Dword4(static_cast<std::uint16_t>(i), &u);
  for (std::uint32_t i = 0; i < 20; ++i) model.GetRecord16Word6(static_cast<std::uint16_t>(i), &u);
  for (std::uint32_t i = 0; i <= model.IndexCount() && i < 64; ++i) {
    model.GetModelKey(static_cast<std::uint16_t>(i), block);
    char16_t suffix[64];
    model.BuildFileSuffix(static_cast<std::uint16_t>(i), suffix);
    std::size_t length = 0;
    while (length < 64 && suffix[length]) ++length;
    FUZZ_CHECK(length <= 32);
  }
  model.GetInkSummary(block);
  return 0;
}
