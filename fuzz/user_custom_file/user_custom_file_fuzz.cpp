// A user custom settings file as it lies in the model files folder (users
// can write it): read over a model of three setting and two paper slots,
// its counts stay within the tables and every record answers within them.
#include <cstring>
#include <string>
#include <vector>

#include "driver/settings/ucf.h"
#include "driver/tools/model_data_builder.h"
#include "fuzz/fuzz_support.h"

namespace {

const std::vector<std::uint8_t>& Model() {
  static const std::vector<std::uint8_t> model = [] {
    zel::drv::ModelDataFile file;
    std::string error;
    zel::drv::BuildModelData(
        "count_d = 3\ncount_e = 2\nA: 0:s16=1\npaper: 0:s16=256 16:u32=0xF\n"
        "source: 0:s16=1 32:u32=3000 36:u32=3000 40:u32=10 44:u32=10\nkind: 0:u32=1 4:u32=3\n"
        "mode: 0:s16=1 12:u32=1 16:u32=1\n",
        &file, &error);
    return file.bytes;
  }();
  return model;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> image(data, data + size);
  CUcf ucf;
  FUZZ_CHECK(ucf.LoadFromImage(Model().data(), Model().size()) == 1);
  FUZZ_CHECK(ucf.LoadImage(image.data(), image.size()) == 1);
  std::uint32_t settings = 99, papers = 99;
  FUZZ_CHECK(ucf.GetSettingCount(&settings) == 1 && settings <= 3);
  FUZZ_CHECK(ucf.GetPaperCount(&papers) == 1 && papers <= 2);
  std::vector<std::uint8_t> record(ucf::kSetting);
  char16_t text[260];
  for (std::uint32_t i = 0; i <= settings; ++i) {
    FUZZ_CHECK(ucf.GetSettingDevmode(i, record.data(), 1208) == (i < settings ? 1 : 0));
    ucf.GetSettingName(i, text, 260);
    ucf.GetRecordComment(i, text, 260);
    ucf.GetSettingText704(i, text, 16);
  }
  for (std::uint32_t i = 0; i <= papers; ++i) {
    FUZZ_CHECK(ucf.GetPaperRecord(i, record.data(), 192) == (i < papers ? 1 : 0));
    ucf.GetPaperName(i, text, 64);
  }
  ucf.FindRecordByName(u"A");
  ucf.GetProfileName(u"ECFN0000", text);
  FUZZ_CHECK(ucf.ProfileNameCount() <= ucf.ProfileNameCapacity());
  ucf.GetProfileNameKey(u"new.icc", text, 16);
  if (settings > 0) {
    const std::uint32_t last[] = {0};
    ucf.RemoveRecords(last, 1);
  }
  if (papers > 0) ucf.RemovePaperAt(0);
  return 0;
}
