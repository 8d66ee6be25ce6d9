// scenenet as a program: rule text in, the weight tables' source out; faulty
// rules refused with status 1 and no file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "testsupport/child.h"
#include "testsupport/temp_root.h"

namespace {

class SceneNet : public ::testing::Test {
 protected:
  int Run(const std::string& rules) {
    const auto in = root_.path() / "rules.txt";
    zel::test::WriteFile(in, rules);
    out_ = root_.path() / "tables.cpp";
    std::filesystem::remove(out_);
    zel::test::Child child({(zel::test::BinDir() / "scenenet").string(), in.string(), out_.string()});
    while (child.ReadLine()) {
    }
    return child.Wait().value_or(-1);
  }
  std::string Output() {
    std::ifstream f(out_);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
  zel::test::TempRoot root_;
  std::filesystem::path out_;
};

TEST_F(SceneNet, TermWeightsAndBias) {
  ASSERT_EQ(Run("hidden-divisor 10\noutput-divisor 64  # comment\n"
                "term bright 3 B0 B1 above 100\n"
                "term low 8 Y below 255\n"
                "output 1 -2 low:50 bright:-7\n"),
            0);
  const std::string src = Output();
  // Row 0: +3 on B0 and B1, bias -round(3 x 2 x 100 / 255) = -2 on ONE.
  EXPECT_NE(src.find("    3, 3, 0,"), std::string::npos) << src;
  EXPECT_NE(src.find("0, -2,\n    0,"), std::string::npos) << src;
  // Row 1: -8 on Y (input 39) and +8 on ONE.
  EXPECT_NE(src.find("-8, 8,\n"), std::string::npos) << src;
  // Output 1: term 0 -7, term 1 50, bias -2 last.
  EXPECT_NE(src.find("-7, 50,"), std::string::npos) << src;
  EXPECT_NE(src.find("{kHidden, kOutput, 10, 64}"), std::string::npos);
  EXPECT_NE(src.find("ECCalc_BuiltInSceneNet"), std::string::npos);
}

TEST_F(SceneNet, FaultyRulesRefused) {
  const char* cases[] = {
      "output-divisor 64\nterm a 1 B0 above 1\n",                        // no hidden divisor
      "hidden-divisor 10\noutput-divisor 0\n",                           // divisor 0
      "hidden-divisor 1\noutput-divisor 1\nterm a 1 Q0 above 1\n",       // unknown input
      "hidden-divisor 1\noutput-divisor 1\nterm a 1 B13 above 1\n",      // area out of range
      "hidden-divisor 1\noutput-divisor 1\nterm a 1 B0 above 300\n",     // threshold
      "hidden-divisor 1\noutput-divisor 1\nterm a 200 B0 above 1\n",     // weight past a byte
      "hidden-divisor 1\noutput-divisor 1\nterm a 100 B0 B1 below 255\n",  // bias past a byte
      "hidden-divisor 1\noutput-divisor 1\nterm a 1 B0 above 1\nterm a 1 B1 above 1\n",  // twice
      "hidden-divisor 1\noutput-divisor 1\noutput 2 0\n",                // output index
      "hidden-divisor 1\noutput-divisor 1\noutput 0 0 missing:3\n",      // unknown term
      "hidden-divisor 1\noutput-divisor 1\nweights 1 2 3\n",             // unknown statement
  };
  for (const char* rules : cases) {
    EXPECT_EQ(Run(rules), 1) << rules;
    EXPECT_FALSE(std::filesystem::exists(out_)) << rules;
  }
}

TEST_F(SceneNet, MoreTermsThanNeuronsRefused) {
  std::string rules = "hidden-divisor 1\noutput-divisor 1\n";
  for (int i = 0; i < 39; ++i) rules += "term t" + std::to_string(i) + " 1 B0 above 1\n";
  EXPECT_EQ(Run(rules), 1);
}

}  // namespace
