// A settings record handed in by an application or the spooler, merged
// into a working record of built-in defaults: the size-aware copy reads no
// further than the incoming dmSize and dmDriverExtra promise, both merges
// succeed, and the working record stays this driver's (sizes, versions,
// model name) with every classic field in its range.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "driver/settings/data.h"
#include "driver/tools/model_data_builder.h"
#include "fuzz/fuzz_support.h"

namespace {

// Two sources (the second class A, with duplex), three papers, two paper
// kinds with a mode and a preset each, every field selectable, the roll
// and duplex features on.
const char kModel[] = R"(
dat 12 u32 = 0xFFFFFFFF
dat 20 u32 = 0x8400
dat 28 u32 = 0x282
dat 32 u32 = 0x400C
dat 72 u32 = 0x3FF
source: 0:s16=1 8:u32=0x140001 12:u32=0x10010 24:u32=890 28:u32=1270 32:u32=3050 36:u32=38100
source: 0:s16=257 8:u32=0x500000 24:u32=890 28:u32=1270 32:u32=3050 36:u32=38100
paper: 0:s16=9 8:s32=2976 12:s32=4209 16:u32=0xF 20:u32=0x400
paper: 0:s16=1 8:s32=3060 12:s32=3960 16:u32=0xF
paper: 0:s16=256 16:u32=0xF
kind: 0:u32=1 4:u32=0xF 8:u32=0x80 40:s16=0
kind: 0:u32=2 4:u32=0xF 40:s16=1
mode: 0:s16=1 6:s16=1 12:u32=1 16:u32=0xF
mode: 0:s16=1 6:s16=2 12:u32=2 16:u32=0xF
A: 0:s16=1 6:s16=1 8:u32=1 12:s16=1 96:u32=0xF 108:u32=0x80
A: 0:s16=2 6:s16=1 8:u32=2 12:s16=1 96:u32=0xF
count_d = 2
count_e = 2
)";

struct Fixture {
  Fixture() : record(kDevModeSize, 0), data(record.data(), 0, nullptr, nullptr) {
    zel::drv::ModelDataFile file;
    std::string error;
    FUZZ_CHECK(zel::drv::BuildModelData(kModel, &file, &error));
    image = file.bytes;
    FUZZ_CHECK(data.LoadIndexFromImage(image.data(), image.size()) == 1);
    FUZZ_CHECK(data.LoadFromImage(image.data(), image.size()) == 1);
    FUZZ_CHECK(data.ApplyBuiltInDefaults(u"QM-8200") == 1);
    defaults = record;
  }
  std::vector<std::uint8_t> image, record, defaults;
  CData data;
};

void CheckWorking(const CData& data) {
  FUZZ_CHECK(data.GetDmSize() == kDevModePublicSize);
  FUZZ_CHECK(data.GetDmDriverExtra() == kDevModePrivateSize);
  FUZZ_CHECK(data.GetDmSpecVersion() == kDevModeSpecVersion);
  FUZZ_CHECK(std::u16string(data.GetDmModelName()) == u"QM-8200");
  FUZZ_CHECK(data.GetDmCopies() >= 1 && data.GetDmCopies() <= 9999);
  FUZZ_CHECK(data.GetDmDuplex() >= 1 && data.GetDmDuplex() <= 3);
  FUZZ_CHECK(data.GetDmOrientation() == 1 || data.GetDmOrientation() == 2);
  FUZZ_CHECK(data.GetDmLayout() >= -4 && data.GetDmLayout() <= 3 && data.GetDmLayout() != 0);
  FUZZ_CHECK(!data.IsRecordBorrowed());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  static Fixture* fixture = new Fixture();
  CData& data = fixture->data;

  // The standard merge: a buffer of exactly the size the record's header
  // names (at least its header), so a read past it is caught.
  std::uint8_t header[72] = {};
  std::memcpy(header, bytes, std::min(size, sizeof header));
  std::uint16_t dm_size = 0, extra = 0;
  std::memcpy(&dm_size, header + 68, 2);
  std::memcpy(&extra, header + 70, 2);
  std::vector<std::uint8_t> incoming(std::max<std::size_t>(72, std::size_t{dm_size} + extra), 0);
  std::memcpy(incoming.data(), bytes, std::min(size, incoming.size()));
  std::memcpy(fixture->record.data(), fixture->defaults.data(), kDevModeSize);
  FUZZ_CHECK(data.MergeDevModeAndResolve(incoming.data()) == 1);
  CheckWorking(data);

  // The field-selected merge takes a whole record, once as it came and once
  // made compatible with the working one.
  std::vector<std::uint8_t> whole(kDevModeSize, 0);
  std::memcpy(whole.data(), bytes, std::min(size, whole.size()));
  std::memcpy(fixture->record.data(), fixture->defaults.data(), kDevModeSize);
  FUZZ_CHECK(data.MergePublicFields(whole.data(), 0) == 1);
  CheckWorking(data);
  std::memcpy(whole.data() + 64, fixture->defaults.data() + 64, 8);
  std::memcpy(whole.data() + 220, fixture->defaults.data() + 220, 68);
  // The record's final word.
  std::memcpy(whole.data() + kDevModeSize - 2, fixture->defaults.data() + kDevModeSize - 2, 2);
  FUZZ_CHECK(data.MergePublicFields(whole.data(), 0) == 1);
  CheckWorking(data);
  return 0;
}
