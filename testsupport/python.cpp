/*
 * Returns the configured interpreter, or "python3" when none was configured.
 */
#include "testsupport/python.h"

namespace zel::test {

std::string Python() {
  const std::string found = ZEL_TEST_PYTHON;
  return found.empty() ? "python3" : found;
}

}  // namespace zel::test
