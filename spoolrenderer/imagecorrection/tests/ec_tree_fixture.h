#pragma once
// A parameter tree on a zone of its own for the correction tests: the root
// made before each test; after it the root released, the zone swept and
// found empty.
#include <gtest/gtest.h>

#include "spoolrenderer/imagecorrection/ec_memory.h"
#include "spoolrenderer/imagecorrection/ec_param_tree.h"

namespace ectest {

class ParamTreeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    zone_ = ECMem_ZoneCreate();
    root_ = ECParam_NewNode(zone_, "Root");
    ASSERT_NE(root_, nullptr);
  }
  void TearDown() override {
    ECParam_Release(root_);
    ECMem_Sweep(zone_);
    EXPECT_EQ(zone_->count, 0);
    ECMem_ZoneDestroy(zone_);
  }

  ECZone* zone_ = nullptr;
  ECParamNode* root_ = nullptr;
};

}  // namespace ectest
