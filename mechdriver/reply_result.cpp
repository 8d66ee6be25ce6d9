#include "mechdriver/reply_result.h"

#include "common/trace.h"
#include "mechdriver/prt_ctrl_cmd.h"

int GetReplyResult(IPrtCtrlCmdIF* reply, std::string& text) {
  std::string value;
  if (!GetTextParam(reply, u"Result", nullptr, value) || value.empty()) {
    ZEL_TRACE_WORD("bResult", "bail");
    return kReplyMissing;
  }
  text = value;
  return 0;
}

int ResultText2Code(std::string_view text) {
  if (text == "OK") return 0;
  if (text == "NA") return -9011;
  if (text == "BUSY") return -9012;
  return -9010;
}
