#include "common/module_path.h"

#include "common/errors.h"
#include "platform/root.h"
#include "platform/text.h"

// Interim: the data root under the common application-data folder and the
// log folder only.
int ZELUtilGetAppDataPath(int data_id, char16_t* output) {
  if (!output) return zel::ZELERROR_PARAMETER;
  if (data_id != 4) return zel::ZELERROR_PARAMETER;
  auto p = zel::ProgramDataFolder() / "Norvo" / "Norvo QM-8200" / "Log";
  zel::U16Copy(output, 1024, zel::ToUtf16(p.string()));
  return zel::ZELERROR_NO_ERROR;
}
