// ypfwrite as a program: text forms in, files the engine's reader reads out;
// faulty text refused with status 1 and no file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "spoolrenderer/imagecorrection/ec_param_data.h"
#include "testsupport/child.h"
#include "testsupport/temp_root.h"

namespace {

class YpfWrite : public ::testing::Test {
 protected:
  int Run(const std::string& text, const std::string& out_name = "out.dat") {
    const auto in = root_.path() / "in.txt";
    zel::test::WriteFile(in, text);
    out_ = root_.path() / out_name;
    std::filesystem::remove(out_);
    zel::test::Child child({(zel::test::BinDir() / "ypfwrite").string(), in.string(), out_.string()});
    while (child.ReadLine()) {
    }
    return child.Wait().value_or(-1);
  }
  int Load(ECParamData* record) {
    const std::string path = out_.string();
    ECDataOptions o{1, 1, 2, path.c_str(), 1, 0, 0};
    ECOptions options{};
    return ECParamFile_Load(&o, &options, record);
  }
  zel::test::TempRoot root_;
  std::filesystem::path out_;
};

TEST_F(YpfWrite, WritesBothBodiesAndBothOrders) {
  for (const char* header : {"0120 II", "0120 MM", "0121 II", "0121 MM"}) {
    const std::string text = std::string("# comment\n") + header +
                             "\n\n0x1303 1 * 2 1 * * * -5  # contrast\n"
                             "4612 * * * * * * * 1 2 3 4\n";  // 0x1204 in decimal: one value expected
    EXPECT_EQ(Run(text), 1) << header;
    EXPECT_FALSE(std::filesystem::exists(out_)) << header;
    const std::string good = std::string(header) + "\n0x1303 1 * 2 1 * * * -5\n0x1310 * * * * * * * 1 0 0 3 4\n";
    ASSERT_EQ(Run(good), 0) << header;
    ECParamData record{};
    ASSERT_EQ(Load(&record), 0) << header;
    EXPECT_EQ(record.values[ECParamTag_Number(0x1303)][0], -5) << header;
    EXPECT_EQ(record.lists[0][0][1], 4) << header;
  }
}

TEST_F(YpfWrite, RefusesFaultyText) {
  const char* cases[] = {
      "0x1303 * * * * * * * 1\n",                      // no header line
      "0121 XX\n",                                     // byte order
      "121 II\n",                                      // version of three digits
      "0120 II\n0x1303 * * * * * * 3 1\n",             // sel7 in a flat body
      "0121 II\n0x1303 * * * * * * * 1 2\n",           // two values for one field
      "0121 II\n0x1303 * * * * * * * 70000\n",         // wider than 16 bits
      "0121 II\n0x1303 * * * * * x * 1\n",             // selector
      "0121 II\n0x1303 * * *\n",                       // selectors missing
      "0121 II\n0x1310 * * * * * * * 1 1 0 5 6\n",     // pairs do not match the counts
      "0121 II\n0x130F * * * * * * * 1 2 3\n",         // not fifteen numbers a record
      "0121 II\n0x10000 * * * * * * * 1\n",            // tag beyond 16 bits
  };
  for (const char* text : cases) {
    EXPECT_EQ(Run(text), 1) << text;
    EXPECT_FALSE(std::filesystem::exists(out_)) << text;
  }
}

}  // namespace
