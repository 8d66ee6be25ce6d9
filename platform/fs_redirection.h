#pragma once
// File-system redirection of 32-bit processes on 64-bit Windows. Programs
// here run natively, so the facility is absent and every call answers
// Missing, as on a system that does not have it.
namespace zel {

enum class FacilityResult { Missing, Ok, Failed };

FacilityResult QueryWow64Process(bool* is_wow64);
FacilityResult DisableFsRedirection(void** saved_state);
FacilityResult RevertFsRedirection(void* saved_state);

}  // namespace zel
