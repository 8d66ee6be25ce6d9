#include "common/maker_brand.h"

#include "common/module_path.h"
#include "common/registry_string.h"

bool ZELUtilIsMakerBrand() {
  char16_t value[kZELRegistryStringChars] = {};
  return ZELUtilReadRegistryString(kZELInstallerKey, u"NORVO", value, 0) == 0 && value[0] != 0;
}
