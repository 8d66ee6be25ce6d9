// LUT resource readers. First byte even: the rest is an output-type
// information file; what it reads answers its look-ups. First byte 1 modulo
// 4: the rest is a binary LUT resource; what it reads writes back to the same
// records, and that form reads again to the same bytes. First byte 3 modulo
// 4: the rest is a resource in text form; what it reads is written as text
// and read once more.
#include <cstring>
#include <string>
#include <vector>

#include "calibration/calibbuilder/lutresource/clut_access.h"
#include "calibration/calibbuilder/lutresource/output_type_info.h"
#include "calibration/calibbuilder/lutresource/vrd_resource.h"
#include "fuzz/fuzz_support.h"

namespace {

constexpr std::size_t kMaxInput = 256 * 1024;

const char kInfo[] =
    "OutputTypeInfo 1000 Updated 2026/01/01 00:00:00\n"
    "InkCodeList 6 2 No Name Code Sym A B C\n1 Cyan 1 C 0 0 0\n2 Black 0 K 0 0 0\n"
    "OutputTypeList 6 2 No Name Code V N I1 I2\n1 CMYK 2 4 2 Cyan Black\n2 MONO 3 1 1 Black -\n"
    "DutyTagList 7 2 No Name Second Code V Cyan Black\n1 Total T 0 0 1 1\n2 Black B 4 0 0 1\n"
    "OldDutyTagList 3 0 No Name Value Text\n"
    "DutyList 4 1 No Type N D1 D2\n1 CMYK 2 Total Black\n";

const std::string& InfoPath() {
  static const std::string path = zel::fuzz::WriteInput(
      "OutputTypeInfo.def", reinterpret_cast<const std::uint8_t*>(kInfo), sizeof kInfo - 1).string();
  return path;
}

void Information(const std::uint8_t* data, std::size_t size) {
  COutputTypeInfo info;
  if (info.LoadFromBytes(data, size) != 1) return;
  for (const auto& ink : info.InkCodes()) {
    const int code = info.InkCodeByName(ink.name);
    FUZZ_CHECK(!info.InkNameByCode(code).empty());
  }
}

void Resource(const std::uint8_t* data, std::size_t size) {
  VrdResource r{VrdResource::NoInfo{}};
  FUZZ_CHECK(r.LoadOutputTypeInfo(InfoPath()) == 1);
  if (r.LoadFromMemory(static_cast<int>(size), data, 0) != 1) return;
  FUZZ_CHECK(r.GetTagCount() <= VrdResource::kMaxTags);
  for (std::uint32_t s : {Sig("clut"), Sig("wlut")}) {
    ClutAccess a(r.FindTag(s));
    if (const std::int32_t* v = a.GetTableValues()) (void)v[0];
    (void)a.GetEntryAt(1, 1, 1);
    (void)a.GetNodeValue(1, 2);
  }
  const auto first = r.BuildBinary();
  FUZZ_CHECK(!first.empty());
  VrdResource again{VrdResource::NoInfo{}};
  FUZZ_CHECK(again.LoadOutputTypeInfo(InfoPath()) == 1);
  FUZZ_CHECK(again.LoadFromMemory(static_cast<int>(first.size()), first.data(), 0) == 1);
  FUZZ_CHECK(again.BuildBinary() == first);
}

void Text(const std::uint8_t* data, std::size_t size) {
  const std::string path = zel::fuzz::WriteInput("resource.txt", data, size).string();
  VrdResource r{VrdResource::NoInfo{}};
  FUZZ_CHECK(r.LoadOutputTypeInfo(InfoPath()) == 1);
  if (r.LoadFromFile(path, 1) != 1) return;
  FUZZ_CHECK(r.GetTagCount() <= VrdResource::kMaxTags);
  FUZZ_CHECK(!r.BuildBinary().empty());
  const std::string again = (zel::fuzz::Root() / "again.txt").string();
  FUZZ_CHECK(r.SaveToFile(again, 1) == 1);
  VrdResource back{VrdResource::NoInfo{}};
  FUZZ_CHECK(back.LoadOutputTypeInfo(InfoPath()) == 1);
  (void)back.LoadFromFile(again, 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1 || size > kMaxInput) return 0;
  if (data[0] % 2 == 0)
    Information(data + 1, size - 1);
  else if (data[0] % 4 == 1)
    Resource(data + 1, size - 1);
  else
    Text(data + 1, size - 1);
  return 0;
}
