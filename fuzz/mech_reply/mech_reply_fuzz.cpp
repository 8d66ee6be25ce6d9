// Printer replies as MechDriver reads them: identified by the command table
// and parsed (as every request does), and parsed by a reply definition the
// input chooses among all of the table's. Parsing takes no more bytes than
// arrived, the result code is one of the codes the requests know, and every
// part, field and array item of the parsed tree reads back (the items of
// long arrays: the first few and the last).
//
// Input: two bytes choose the definition, one byte the form of the reply
// and its path: bit 0 clear, the rest of the input is the reply; set, the
// definition's default frame cut to the next byte's count and followed by
// the rest. Bit 1 set, the reply goes the request's way (identified, made,
// parsed); clear, the chosen definition parses it.
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "fuzz/mech_frames.h"
#include "mechdriver/command_table.h"
#include "mechdriver/prt_ctrl_cmd_def_mgr.h"
#include "mechdriver/reply_result.h"

namespace {

constexpr std::size_t kMaxInput = 8 * 1024;
constexpr std::uint32_t kItemsWalked = 4;
constexpr std::size_t kFieldsWalked = 16;

const std::vector<std::int32_t>& ReplyIds() {
  static const std::vector<std::int32_t> ids = [] {
    FUZZ_CHECK(LoadCommandTable() == 0);
    std::vector<std::int32_t> all;
    for (int index = 5; index < 10; ++index)
      for (std::int32_t id : GetPrtCtrlCmdDefMgr()->Ids(index)) all.push_back(id);
    FUZZ_CHECK(!all.empty());
    return all;
  }();
  return ids;
}

// Reads every part below the node the way the requests do.
void Walk(IPrtCtrlCmdIF& reply, CmdNode* node, std::uint32_t length, int depth) {
  FUZZ_CHECK(depth < 32);
  std::list<std::u16string> names;
  reply.GetParamNames(node, names);
  for (const auto& name : names) {
    IPrtCtrlCmdDataIF* data = reply.GetParam(node, name);
    FUZZ_CHECK(data != nullptr);
    std::uint8_t b = 0;
    std::uint16_t w = 0;
    std::string text;
    CZELByte bytes;
    GetByteParam(&reply, name, node, b);
    GetUInt16Param(&reply, name, node, w);
    if (GetTextParam(&reply, name, node, text)) FUZZ_CHECK(text.size() <= data->GetData()->GetLength());
    GetBytesParam(&reply, name, bytes, node);
  }
  std::list<std::u16string> fields;
  reply.GetFieldsWithData(node, fields);
  // The items of an array are fields with data too: past the first few
  // fields, only the last is read through.
  std::size_t seen = 0;
  for (const auto& field : fields) {
    if (++seen > kFieldsWalked && &field != &fields.back()) continue;
    const std::uint32_t count = reply.GetArrayItemCount(node, field);
    FUZZ_CHECK(count <= length + 1);
    // The first few items and the last are read through (reading each of
    // hundreds by index costs a search of the field per item, and reads the
    // same way); none lies past the count.
    for (std::uint32_t i = 0; i < count; ++i) {
      if (i >= kItemsWalked && i + 1 != count) continue;
      CmdNode* item = reply.GetArrayItem(node, field, i);
      FUZZ_CHECK(item != nullptr);
      Walk(reply, item, length, depth + 1);
    }
    if (count > 0) FUZZ_CHECK(reply.GetArrayItem(node, field, count) == nullptr);
    if (count == 0) {
      CmdNode* one = nullptr;
      try {
        one = reply.GetField(node, field);
      } catch (int) {
        one = nullptr;
      }
      if (one) Walk(reply, one, length, depth + 1);
    }
  }
}

void Check(IPrtCtrlCmdIF& reply, const CZELByte& bytes) {
  const std::uint32_t consumed = reply.Parse(nullptr, bytes);
  FUZZ_CHECK(consumed <= bytes.GetLength());
  if (consumed == 0) return;
  std::string text;
  const int rc = GetReplyResult(&reply, text);
  if (rc == 0) {
    const int code = ResultText2Code(text);
    FUZZ_CHECK(code == 0 || code == -9010 || code == -9011 || code == -9012);
  } else {
    FUZZ_CHECK(rc == kReplyMissing);
  }
  Walk(reply, nullptr, bytes.GetLength(), 0);
  reply.GetChannelKind();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3 || size > kMaxInput) return 0;
  const auto& ids = ReplyIds();
  CPrtCtrlCmdDefMgr* table = GetPrtCtrlCmdDefMgr();
  const std::int32_t chosen = ids[(data[0] | (data[1] << 8)) % ids.size()];

  std::vector<std::uint8_t> frame;
  std::size_t at = 3;
  if (data[2] & 1) {
    const std::vector<std::uint8_t>& model = zel::fuzz::DefaultReplyFrame(chosen);
    const std::size_t keep = size > 3 ? std::min<std::size_t>(data[3], model.size()) : model.size();
    frame.assign(model.begin(), model.begin() + static_cast<std::ptrdiff_t>(keep));
    at = size > 3 ? 4 : 3;
  }
  frame.insert(frame.end(), data + at, data + size);
  // An exact-size copy, so a read past the reply is caught.
  const CZELByte bytes(frame.data(), static_cast<std::uint32_t>(frame.size()));
  if (!bytes.HasData()) return 0;

  // The request's path: identify, make, parse.
  if (data[2] & 2) {
    std::int32_t id = 0, frame_length = 0;
    if (table->IdentifyReplyEx(bytes, &id, &frame_length)) {
      std::unique_ptr<IPrtCtrlCmdIF> identified;
      FUZZ_CHECK(table->CreateReply(id, &identified) && identified);
      Check(*identified, bytes);
    }
    return 0;
  }
  // The chosen definition.
  std::unique_ptr<IPrtCtrlCmdIF> fresh;
  FUZZ_CHECK(table->CreateReply(chosen, &fresh) && fresh);
  Check(*fresh, bytes);
  return 0;
}
