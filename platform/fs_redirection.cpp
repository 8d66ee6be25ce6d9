#include "platform/fs_redirection.h"

namespace zel {

FacilityResult QueryWow64Process(bool* is_wow64) {
  if (is_wow64) *is_wow64 = false;
  return FacilityResult::Missing;
}

FacilityResult DisableFsRedirection(void** saved_state) {
  if (saved_state) *saved_state = nullptr;
  return FacilityResult::Missing;
}

FacilityResult RevertFsRedirection(void*) { return FacilityResult::Missing; }

}  // namespace zel
