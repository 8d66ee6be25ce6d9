#include "mechdriver/tests/family_fixture.h"

#include "mechdriver/machine_ctrl_if.h"
#include "mechdriver/machine_request.h"

namespace mctest {

namespace {
constexpr std::uint32_t kMarkTag = 4242;
const std::string kMark = "untouched";
}  // namespace

std::string CommandFrame(std::int32_t id, std::initializer_list<std::pair<const char16_t*, std::string>> params) {
  std::unique_ptr<IPrtCtrlCmdIF> command = CMachineRequest::CreateCommand(id);
  EXPECT_NE(command, nullptr) << std::hex << id;
  if (!command) return {};
  for (const auto& [key, bytes] : params) {
    IPrtCtrlCmdDataIF* param = command->GetParam(nullptr, key);
    EXPECT_NE(param, nullptr);
    if (param) param->SetDataWithin(CZELByte(bytes.data(), static_cast<std::uint32_t>(bytes.size())));
  }
  CZELByte out;
  command->Build(nullptr, out);
  return out.HasData() ? Text(out.GetData(), out.GetLength()) : "";
}

CZELVariant MakeVariant(std::uint32_t tag, const std::string& bytes, int element_size) {
  CZELVariant v;
  const int size = element_size > 0 ? element_size : static_cast<int>(bytes.size());
  if (bytes.empty())
    v.SetTag(tag);
  else
    EXPECT_EQ(v.Set(tag, size, static_cast<int>(bytes.size()) / size, bytes.data()), 0);
  return v;
}

CZELVariant IntVariant(std::uint32_t tag, std::int32_t value) {
  CZELVariant v;
  EXPECT_EQ(v.Set(tag, sizeof value, 1, &value), 0);
  return v;
}

CZELVariant Marked() { return MakeVariant(kMarkTag, kMark); }

bool IsMarked(const CZELVariant& v) { return v.GetTag() == kMarkTag && Data(v) == kMark; }

void ExpectOut(const CZELVariant& out, const std::optional<std::string>& text) {
  if (!text) {
    EXPECT_TRUE(IsMarked(out));
    return;
  }
  EXPECT_EQ(out.GetTag(), ZELTag_MCRequest_ZEL_STRING);
  EXPECT_EQ(Data(out), *text + '\0');
}

}  // namespace mctest
