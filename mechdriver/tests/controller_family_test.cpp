// The request families reached through a controller, as a printer unit
// reaches them: start-up requests, status polls while a job
// is written, and the end of the job.
#include <atomic>
#include <thread>

#include "mechdriver/machine_controller.h"
#include "mechdriver/machine_job.h"
#include "mechdriver/machine_operation.h"
#include "mechdriver/machine_property.h"
#include "mechdriver/mc_request_tags.h"
#include "mechdriver/tests/family_fixture.h"

namespace mctest {
namespace {

class ControllerFamilies : public ChannelFixture {
 protected:
  void SetUp() override {
    ChannelFixture::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(controller_.Initialize(kPrinter.c_str(), 0), 0);
  }
  void TearDown() override {
    controller_.Finalize();
    ChannelFixture::TearDown();
  }

  CMachineController controller_;
  IMachineCtrlIF* mc_ = &controller_;
};

TEST_F(ControllerFamilies, StatusPollsRunBesideAPrintJob) {
  CZELVariant none;
  // Start-up: the queue cleared and set to whole jobs, the printer woken.
  ASSERT_EQ(mc_->Request(ZEL_MC_REQ_JB_CLEAR_SPOOLER, &none, &none), 0);
  CZELVariant mode = IntVariant(ZELTag_MCRequest_ZEL_INT, 1);
  ASSERT_EQ(mc_->Request(ZEL_MC_REQ_JB_SETSPOOLERTRANSFERMODE, &mode, &none), 0);
  ASSERT_EQ(mc_->Request(ZEL_MC_REQ_OP_WAKEUP, &none, &none), 0);

  Answer(QueryCommand(1), InformationReply(1, StatusFields(3)));
  std::atomic<bool> printing{true};
  std::atomic<int> polls{0};
  std::thread monitor([&] {
    while (printing) {
      CZELVariant out;
      EXPECT_EQ(mc_->Request(ZEL_MC_REQ_ST_STATUS, &none, &out), 0);
      EXPECT_EQ(out.GetTag(), ZELTag_MCRequest_PrtStatus);
      EXPECT_EQ(Data(out).substr(0, 2), Bin({1, 3}));
      ++polls;
    }
  });
  const std::u16string product = u"P-000123";
  const std::u16string name = product + u'\0';
  CZELVariant document;
  ASSERT_EQ(document.Set(ZELTag_MCRequest_ZEL_STRING, static_cast<int>(name.size() * 2), 1, name.data()), 0);
  CZELVariant started;
  ASSERT_EQ(mc_->Request(ZEL_MC_REQ_JB_START, &document, &started), 0);
  std::string expected;
  for (int page = 0; page < 4; ++page) {
    ASSERT_EQ(mc_->Request(ZEL_MC_REQ_JB_STARTPAGE, &none, &none), 0);
    for (int block = 0; block < 8; ++block) {
      const std::string bytes(65536, static_cast<char>(page * 8 + block));
      const SZELMCPrintData data{bytes.data(), static_cast<std::uint32_t>(bytes.size())};
      CZELVariant in;
      ASSERT_EQ(in.Set(ZELTag_MCRequest_ZEL_PRNDATA, sizeof data, 1, &data), 0);
      ASSERT_EQ(mc_->Request(ZEL_MC_REQ_JB_WRITEDATA, &in, &none), 0);
      expected += bytes;
    }
    ASSERT_EQ(mc_->Request(ZEL_MC_REQ_JB_ENDPAGE, &none, &none), 0);
  }
  ASSERT_EQ(mc_->Request(ZEL_MC_REQ_JB_END, &none, &none), 0);
  const std::optional<std::string> printed = printer_->NextJob(20000);
  printing = false;
  monitor.join();
  ASSERT_TRUE(printed.has_value());
  EXPECT_EQ(printed->size(), expected.size());
  EXPECT_TRUE(*printed == expected);
  EXPECT_GT(polls.load(), 0);

  // The job count afterwards.
  CZELVariant count;
  ASSERT_EQ(mc_->Request(ZEL_MC_REQ_JB_GETSPOOLCOUNT, &none, &count), 0);
  EXPECT_EQ(count.GetTag(), ZELTag_MCRequest_ZEL_INT);
}

TEST_F(ControllerFamilies, EachFamilyAnswersItsOwnCodes) {
  CZELVariant none;
  // Codes outside a family's table, each answered by its family.
  EXPECT_EQ(mc_->Request(0x10014, &none, &none), -1004);
  EXPECT_EQ(mc_->Request(0x20025, &none, &none), -1006);
  EXPECT_EQ(mc_->Request(0x3000f, &none, &none), -1004);
}

}  // namespace
}  // namespace mctest
