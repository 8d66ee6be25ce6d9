#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "testsupport/temp_root.h"
#include "tools/scanparams/param_set.h"

TEST(ScanParamsTool, PlaceholderBuilds) { SUCCEED(); }
