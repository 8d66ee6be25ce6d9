#pragma once
// The two access codes that raise the maintenance programs' user level.
// Each is kept as a registry value under the installer key: a salt and a
// PBKDF2-SHA256 hash, "<salt hex>:<hash hex>"; a missing value stands for
// the code the product ships with, itself kept only as such a hash.
#include <string>

#include "common/access_code_hash.h"

namespace devicepicker {

inline constexpr const char16_t* kAdministratorCodeValue = u"MaintenanceAdminCode";
inline constexpr const char16_t* kServiceCodeValue = u"MaintenanceServiceCode";

// 92 or 93 for a code equal to one of the two, else 0. The comparison is
// of the hashes, in constant time.
int LevelOfAccessCode(const std::u16string& code);

// The value text of a code with a salt (the maintenance core's).
using ::MakeAccessCodeValue;

}  // namespace devicepicker
