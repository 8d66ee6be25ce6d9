// A settings record handed in by an application, asked what the model and
// the selection allow: every list gives the same count with and without
// an array and writes no further, the allowed lists are parts of the full
// ones, the masks stay within their bits, and the geometry answers come
// without overflow whatever the record's indexes, sizes and resolutions.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "driver/settings/data.h"
#include "driver/tools/model_data_builder.h"
#include "fuzz/fuzz_support.h"

namespace {

// Sheet, cutting roll, borderless twin and a hidden two-sided feed source;
// papers with and without expansion records; three media; modes with
// sub-record words; quality and user records. The first input byte's bit
// 0 picks the roll-model form (third flag word 0x200), bit 1 expansion
// levels and the fixed feed check.
const char kModel[] = R"(
dat 12 u32 = 0xFFFFFFFF
dat 32 u32 = 0x400C
source: 0:s16=1 6:u16=0x1F 8:u32=0x4100 12:u32=0x2000 24:u32=890 28:u32=1270 32:u32=3050 36:u32=38100
source: 0:s16=2 8:u32=0x400000 12:u32=0x2080
source: 0:s16=3 8:u32=0x40000 12:u32=0x80
source: 0:s16=4 8:u32=0x108000 12:u32=0x200
paper: 0:s16=9 8:s32=2976 12:s32=4209 16:u32=0x43 32:s16=1 34:s16=2 36:s16=7 42:s16=2
paper: 0:s16=300 6:u16=2 8:s32=1440 12:s32=2160 16:u32=0x14 20:u32=0x400 32:s16=3 34:s16=1 42:s16=-1 46:u8=1
paper: 0:s16=500 8:s32=1440 12:s32=1440 16:u32=0x45 20:u32=0x30010
paper: 0:s16=256 16:u32=0xFF
table1: 0:s32=0
table1: 0:s32=10 4:s32=20 8:s32=30 12:s32=40
table1: 0:s32=2147483647 4:s32=-2147483648 8:s32=2147483647 12:s32=-2147483648
table1: 0:s32=36 4:s32=72 8:s32=108 12:s32=144
kind: 0:u32=1 4:u32=0x55 12:u32=0x40
kind: 0:u32=2 4:u32=0x15 8:u32=0x200480
kind: 0:u32=3 4:u32=0x14 8:u32=0x2010000
mode: 0:s16=1 12:u32=1 16:u32=0x55 48:u16=0x0B 50:s16=1 52:s16=1 54:s16=1 66:s16=0 78:u16=0x102 84:s16=0x48 154:s16=1 166:u16=0x100 172:s16=0x8 242:s16=3 254:u16=0x2 260:s16=0x400
mode: 0:s16=2 12:u32=1 16:u32=0x10 48:u16=0x08 50:s16=2 52:s16=1 54:s16=2 78:u16=0x4
mode: 0:s16=1 12:u32=2 16:u32=0x05 48:u16=0x03 50:s16=9 52:s16=9 54:s16=9
A: 0:s16=1 2:s16=2 6:s16=1 8:u32=1 12:s16=1 16:u16=11 18:u16=21 96:u32=0x1
A: 0:s16=3 2:s16=0 6:s16=2 8:u32=1 12:s16=1 16:u16=13 18:u16=23 96:u32=0xFF
B: 0:s16=7 6:s16=5 8:u32=1 12:s16=1 16:u16=17 18:u16=27 96:u32=0x1 112:u8=1
count_d = 2
count_e = 2
)";

struct Fixture {
  explicit Fixture(const std::string& flags) : record(kDevModeSize, 0), data(record.data(), 0, nullptr, nullptr) {
    zel::drv::ModelDataFile file;
    std::string error;
    FUZZ_CHECK(zel::drv::BuildModelData(std::string(kModel) + flags, &file, &error));
    image = file.bytes;
    FUZZ_CHECK(data.LoadIndexFromImage(image.data(), image.size()) == 1);
    FUZZ_CHECK(data.LoadFromImage(image.data(), image.size()) == 1);
  }
  std::vector<std::uint8_t> image, record;
  CData data;
};

template <typename Id, typename Query>
std::vector<Id> List(Query query) {
  const std::uint32_t n = query(nullptr);
  FUZZ_CHECK(n <= 64);
  std::vector<Id> ids(n + 1, static_cast<Id>(0xEEEE));
  FUZZ_CHECK(query(ids.data()) == n);
  FUZZ_CHECK(ids.back() == static_cast<Id>(0xEEEE));
  ids.pop_back();
  return ids;
}

template <typename Id>
bool Within(const std::vector<Id>& part, const std::vector<Id>& whole) {
  return std::all_of(part.begin(), part.end(),
                     [&](Id id) { return std::find(whole.begin(), whole.end(), id) != whole.end(); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  static Fixture* plain = new Fixture("");
  static Fixture* roll = new Fixture("dat 28 u32 = 0x200\n");
  static Fixture* levels = new Fixture("dat 20 u32 = 0x808010\n");
  static Fixture* levels_roll = new Fixture("dat 20 u32 = 0x808010\ndat 28 u32 = 0x200\n");
  if (size == 0) return 0;
  Fixture* const fixtures[] = {plain, roll, levels, levels_roll};
  Fixture& f = *fixtures[bytes[0] & 3];
  std::fill(f.record.begin(), f.record.end(), 0);
  std::memcpy(f.record.data(), bytes, std::min(size, f.record.size()));
  CData& data = f.data;

  const auto sources = List<std::uint16_t>([&](std::uint16_t* ids) { return data.EnumSources(ids); });
  const auto allowed_sources = List<std::uint16_t>([&](std::uint16_t* ids) { return data.EnumAllowedSources(ids); });
  FUZZ_CHECK(sources.size() == 4 && Within(allowed_sources, sources));
  const auto papers = List<std::uint32_t>([&](std::uint32_t* ids) { return data.EnumPapers(ids); });
  const auto with_user = List<std::uint32_t>([&](std::uint32_t* ids) { return data.EnumPapersWithUser(ids); });
  const auto allowed = List<std::uint32_t>([&](std::uint32_t* ids) { return data.EnumAllowedPapers(ids); });
  const auto allowed_user =
      List<std::uint32_t>([&](std::uint32_t* ids) { return data.EnumAllowedPapersWithUser(ids); });
  FUZZ_CHECK(Within(papers, with_user) && Within(allowed, papers) && Within(allowed_user, with_user));
  const auto media = List<std::uint32_t>([&](std::uint32_t* ids) { return data.EnumMedia(ids); });
  const auto allowed_media = List<std::uint32_t>([&](std::uint32_t* ids) { return data.EnumAllowedMedia(ids); });
  FUZZ_CHECK(Within(allowed_media, media));
  for (std::int32_t colour = -1; colour <= 3; ++colour) {
    const auto by_colour =
        List<std::uint32_t>([&](std::uint32_t* ids) { return data.ListMediaForColorMode(ids, colour); });
    FUZZ_CHECK(Within(by_colour, media));
  }

  FUZZ_CHECK(data.GetFeedCheckState() <= 3);
  FUZZ_CHECK(data.GetFeedCheckMask() <= 7 && data.GetFeedCheckMaskAll() <= 7);
  FUZZ_CHECK((data.GetColourModeMask() & ~data.GetMediaSupportFlags()) == 0);
  FUZZ_CHECK((data.GetAdjustmentMask() & ~data.GetAdjustmentMaskAll()) == 0);
  data.GetCorrectionMask();
  FUZZ_CHECK(data.CanChangeBidirectional() <= 1 && data.HasNonRollSource() <= 1 && data.HasRollCut() <= 1);
  FUZZ_CHECK(data.GetSourceKindMask() <= 3);
  FUZZ_CHECK((data.GetItem150Flags() & ~data.GetSourceKindMaskAll()) == 0);
  FUZZ_CHECK(data.GetBorderlessMask() <= 0xFFFF);
  FUZZ_CHECK(data.GetPosterLayoutMask() <= 15);
  const std::int32_t largest = data.GetLargestPosterLayout();
  FUZZ_CHECK(largest == -3 || largest == -2 || largest == -1 || largest == 1);
  for (std::uint32_t i = 0; i <= 4; ++i) FUZZ_CHECK(data.GetSourceOptionMask(i) <= 3);
  for (const std::uint32_t id : with_user) FUZZ_CHECK(data.GetPaperAttributeFlags(static_cast<std::int32_t>(id)) <= 31);

  std::uint16_t first = 0, second = 0;
  data.FindQualityRecordValues(&first, &second);
  std::int32_t amounts[4], pair[2];
  for (std::int32_t level = -1; level <= 5; ++level) {
    data.GetExpansionAmounts(level, amounts);
    data.GetExpansionAmountsDots(level, amounts);
  }
  data.GetBorderlessExpansion(amounts);
  data.GetExpansionExtent(pair);
  data.GetLayoutShift(pair);
  data.GetPrintOrigin(pair);
  return 0;
}
