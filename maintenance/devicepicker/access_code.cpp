#include "maintenance/devicepicker/access_code.h"

#include "common/access_code_hash.h"

namespace devicepicker {

namespace {

// The shipped codes as "<salt hex>:<hash hex>" (the salt is the ASCII text
// "ZEL-admin-code" or "ZEL-service-code").
constexpr const char* kDefaultAdministrator =
    "5a454c2d61646d696e2d636f6465:8a44c14c4dc5a03fe06d731c14db14586320c2e732157557b3ebe3271a476884";
constexpr const char* kDefaultService =
    "5a454c2d736572766963652d636f6465:9e31b42589eeb38e53144fcbce119ace7b57fccaf05848201fbc36642fb85eb5";

}  // namespace

int LevelOfAccessCode(const std::u16string& code) {
  if (code.empty()) return 0;
  // Both are hashed whatever the first gives, so the time tells nothing.
  const bool administrator = AccessCodeMatches(code, kAdministratorCodeValue, kDefaultAdministrator);
  const bool service = AccessCodeMatches(code, kServiceCodeValue, kDefaultService);
  if (administrator) return 92;
  if (service) return 93;
  return 0;
}

}  // namespace devicepicker
