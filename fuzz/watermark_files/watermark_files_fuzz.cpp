// The two watermark files as they lie in the model files folder (users can
// write them): the input's first byte picks one file or two, the next two
// the record file's length; counts stay within the record block and the records
// the files hold, and every record answers within the list.
#include <string>
#include <vector>

#include "driver/settings/wat.h"
#include "driver/tools/model_data_builder.h"
#include "fuzz/fuzz_support.h"

namespace {

const std::vector<std::uint8_t>& Model() {
  static const std::vector<std::uint8_t> model = [] {
    zel::drv::ModelDataFile file;
    std::string error;
    zel::drv::BuildModelData("dat 62 u16 = 3\nA: 0:s16=1\npaper: 0:s16=1\n", &file, &error);
    return file.bytes;
  }();
  return model;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const bool one_file = (data[0] & 1) != 0;
  const std::size_t split = std::min<std::size_t>(size - 3, std::size_t{data[1]} << 8 | data[2]);
  const std::string record(reinterpret_cast<const char*>(data) + 3, split);
  const std::string user(reinterpret_cast<const char*>(data) + 3 + split, size - 3 - split);
  CWat list;
  FUZZ_CHECK(list.LoadFromImage(Model().data(), Model().size()) == 1);
  if (list.LoadImages(record, one_file ? nullptr : &user) != 1) return 0;
  std::uint32_t total = 0, predefined = 0, users = 0;
  FUZZ_CHECK(list.GetCount(&total) == 1 && list.GetSystemCount(&predefined) == 1 && list.GetUserCount(&users) == 1);
  FUZZ_CHECK(total == predefined + users);
  FUZZ_CHECK(predefined <= (record.size() - wat::kHeader) / wat::kRecord);
  std::vector<std::uint8_t> r(wat::kRecord);
  char16_t text[260];
  for (std::uint32_t i = 0; i <= total && i < 64; ++i) {
    FUZZ_CHECK(list.GetRecord(i, r.data(), wat::kRecord) == (i < total ? 1 : 0));
    list.GetName(i, text, 32);
    list.GetSwbPath(i, text, 260);
  }
  std::uint32_t capacity = 0;
  FUZZ_CHECK(list.GetUserCapacity(&capacity) == 1);
  FUZZ_CHECK(list.SetUserCount(capacity + 1) == 0);
  FUZZ_CHECK(list.SetCount(predefined + capacity + 1) == 0);
  return 0;
}
