#pragma once
// MechDriver reply frames for the targets that answer as the printer does.
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "mechdriver/command_table.h"
#include "mechdriver/prt_ctrl_cmd_def_mgr.h"

namespace zel::fuzz {

// The frame a fresh reply of the definition builds (empty when it builds
// none); the same every time, so built once per definition.
inline const std::vector<std::uint8_t>& DefaultReplyFrame(std::int32_t id) {
  static std::map<std::int32_t, std::vector<std::uint8_t>> frames;
  auto it = frames.find(id);
  if (it != frames.end()) return it->second;
  std::unique_ptr<IPrtCtrlCmdIF> reply;
  FUZZ_CHECK(GetPrtCtrlCmdDefMgr()->CreateReply(id, &reply) && reply);
  CZELByte model;
  reply->Build(nullptr, model);
  std::vector<std::uint8_t> bytes;
  if (model.HasData()) bytes.assign(model.GetData(), model.GetData() + model.GetLength());
  return frames.emplace(id, std::move(bytes)).first->second;
}

// The same for a definition that must build a frame.
inline const std::vector<std::uint8_t>& RequiredReplyFrame(std::int32_t id) {
  const std::vector<std::uint8_t>& frame = DefaultReplyFrame(id);
  FUZZ_CHECK(!frame.empty());
  return frame;
}

}  // namespace zel::fuzz
