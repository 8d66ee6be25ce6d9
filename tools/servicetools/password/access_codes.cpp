#include "tools/servicetools/password/access_codes.h"

#include "common/access_code_hash.h"
#include "common/module_path.h"
#include "common/registry_string.h"

namespace {

// The shipped codes as "<salt hex>:<hash hex>"; the salts are the ASCII
// texts "ZEL-brt-start-code", "ZEL-brt-counter-code-n" and
// "ZEL-brt-counter-code".
constexpr const char* kShippedStartUp =
    "5a454c2d6272742d73746172742d636f6465:a09056f27c9d15a386aea57b88b50480345b658abf98043e2326aa870f149c09";
constexpr const char* kShippedCounterMarked =
    "5a454c2d6272742d636f756e7465722d636f64652d6e:39b4e67c1f6faf1b05cd4c47931ac563079f2d98051e4ed0fc5e31e72520f4e7";
constexpr const char* kShippedCounter =
    "5a454c2d6272742d636f756e7465722d636f6465:f46d217e64f6b6ce19ba7e08e4f414db8dc9e7257939bd45cdcb15894bd85b09";

}  // namespace

bool IsMarkedInstallation() {
  char16_t value[kZELRegistryStringChars] = {};
  if (ZELUtilReadRegistryString(kZELInstallerKey, kMarkedInstallationValue, value, 0) != 0) return false;
  return (value[0] & 0xFF) != 0;
}

bool AccessCodeAccepted(int mode, const std::u16string& code) {
  if (mode == kAccessStartUp) return AccessCodeMatches(code, kStartUpCodeValue, kShippedStartUp);
  if (IsMarkedInstallation()) return AccessCodeMatches(code, kCounterCodeMarkedValue, kShippedCounterMarked);
  return AccessCodeMatches(code, kCounterCodeValue, kShippedCounter);
}
