#include "mechdriver/command_table.h"

#include <mutex>

#include "common/errors.h"
#include "common/trace.h"
#include "mechdriver/prt_ctrl_cmd_def_mgr.h"
#include "platform/text.h"

int LoadCommandTable() {
  static std::once_flag once;
  static int result = zel::ZELERROR_UNKNOWN;
  std::call_once(once, [] {
    const std::u16string text = zel::ToUtf16(CommandTableText());
    if (text.empty()) {
      ZEL_TRACE_WORD("wstrCommandTable.empty() == false", "bail");
      result = -9001;
      return;
    }
    if (!GetPrtCtrlCmdDefMgr()->LoadDefinitionText(text)) {
      ZEL_TRACE_WORD("pCmdDefMgr->LoadDefinitionText( wstrCommandTable ) != false", "bail");
      result = zel::ZELERROR_NO_OBJECT;
      return;
    }
    result = zel::ZELERROR_NO_ERROR;
  });
  return result;
}
