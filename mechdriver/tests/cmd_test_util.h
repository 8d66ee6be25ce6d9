#pragma once
// Helpers for the command table tests: byte strings from text and hex
// dumps, the loaded table's commands and replies.
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "mechdriver/command_table.h"
#include "mechdriver/prt_ctrl_cmd_def_mgr.h"

namespace mctest {

inline CZELByte Bytes(std::string_view s) {
  return CZELByte(s.data(), static_cast<std::uint32_t>(s.size()));
}

inline std::string Hex(const CZELByte& b) {
  std::string out;
  char buf[4];
  for (std::uint32_t i = 0; i < b.GetLength(); ++i) {
    std::snprintf(buf, sizeof buf, i ? " %02X" : "%02X", b.GetData()[i]);
    out += buf;
  }
  return out;
}

inline CPrtCtrlCmdDefMgr* Table() {
  EXPECT_EQ(LoadCommandTable(), 0);
  return GetPrtCtrlCmdDefMgr();
}

inline std::unique_ptr<IPrtCtrlCmdIF> Command(std::int32_t id) {
  std::unique_ptr<IPrtCtrlCmdIF> cmd;
  EXPECT_TRUE(Table()->CreateCommand(id, &cmd)) << std::hex << id;
  return cmd;
}

inline std::unique_ptr<IPrtCtrlCmdIF> Reply(std::int32_t id) {
  std::unique_ptr<IPrtCtrlCmdIF> cmd;
  EXPECT_TRUE(Table()->CreateReply(id, &cmd)) << std::hex << id;
  return cmd;
}

inline std::string BuildHex(IPrtCtrlCmdIF& cmd) {
  CZELByte out;
  cmd.Build(nullptr, out);
  return Hex(out);
}

inline void SetBytes(IPrtCtrlCmdIF& cmd, std::u16string_view key, std::string_view bytes, CmdNode* node = nullptr) {
  IPrtCtrlCmdDataIF* d = cmd.GetParam(node, key);
  ASSERT_NE(d, nullptr);
  d->SetDataWithin(Bytes(bytes));
}

}  // namespace mctest
