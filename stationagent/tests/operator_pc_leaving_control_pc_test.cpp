// An operator PC leaves while its product prints. StationAgent ended in
// order unregisters its PC at the control PC: the print server sends it no
// more notices, raises no network error, and another PC's order prints at
// once. StationAgent killed leaves its PC registered: the print server's
// notice fails and raises its network error (5002), another PC answers
// it, and that PC's order prints.
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "emulator/emulator_control.h"
#include "emulator/printed_pages.h"
#include "stationagent/tests/sdk_control_pc_fixture.h"

namespace fs = std::filesystem;
using cpstest::SdkClient;
using stationtest::WaitFor;

namespace {

constexpr int kPagePrinted = 1;
// The other operator PC: its address is in no terminal table.
constexpr const char* kOtherPc = "10.82.0.1";

class OperatorPcLeavingControlPc : public cpstest::SdkControlPcFixture {
 protected:
  // The print server's own poll: the killed PC's notices after the other
  // PC's answer come as they would on a lab's control PC. No product here
  // joins another: the print server looks for a product to join ten times
  // 50 ms apart, as in the other control PC tests of a lone product, and
  // each product's end comes that much sooner. The checkup's orders end on
  // a look at the printer every quarter second (the fixture's). A page
  // outlasts one status poll, so that each poll sees at most one page end.
  OperatorPcLeavingControlPc() {
    status_poll_ms_ = 2000;
    join_retry_ms_ = 50;
    page_ms_ = 2500;
  }
  // Client a printable, and its operator PC registered once.
  void PrintableClient() {
    ASSERT_NO_FATAL_FAILURE(SdkControlPcFixture::PrintableClient());
    ASSERT_TRUE(RegisteredOnce());
  }
  // Four pages of one product; back once the printer has printed the first.
  void TaskUnderWay() {
    const fs::path image = root_.path() / "photo.rgb";
    zel::test::WriteFile(image, std::string(static_cast<std::size_t>(kWidth) * kHeight * 3, '\x40'));
    ASSERT_EQ(a_->Run(P(7, Id())), "0 1");
    for (int i = 0; i < 4; ++i) {
      std::istringstream in(a_->Run("image 1 " + Id() + " 1 1 0 " + std::to_string(kWidth) + " " +
                                    std::to_string(kHeight) + " " + image.string()));
      int rc = -1, id = 0;
      in >> rc >> id;
      ASSERT_EQ(rc, 0) << Lines("PSC$");
      if (i == 0) first_ = id;
    }
    ASSERT_EQ(a_->Result(P(8, Id() + " 1")), 0);
    const std::string printed = "cb0 " + Id() + " " + std::to_string(kPagePrinted) + " 1 " + std::to_string(first_);
    ASSERT_TRUE(a_->WaitCallback(printed, std::chrono::seconds(180))) << Lines("PSC$");
  }
  // The other PC's order of two pages, straight to the print server as its
  // event relay would hand it over.
  int OtherPcOrder(const std::string& id) { return Client({"product", Id(), kOtherPc, id, "2"}); }
  static std::size_t Printed() {
    return qm_emu::PrintedPageRecord(qm_emu::EmulatorControl::ForPrinter(u"QM-8200").Folder()).List().size();
  }
  std::size_t NetworkErrors() const { return Count(Lines("CPrinterUnitCtrl::SetNetworkErrorOccurred"), "in:"); }

  int first_ = 0;
};

TEST_F(OperatorPcLeavingControlPc, APcThatUnregisteredRaisesNothingAndTheNextOrderPrints) {
  ASSERT_NO_FATAL_FAILURE(PrintableClient());
  ASSERT_NO_FATAL_FAILURE(TaskUnderWay());
  // StationAgent ends in order: its PC leaves the terminal table while the
  // print server still prints its product. It ends before its client: a
  // client gone first has its task canceled at the agent's next look at
  // its clients.
  StopOperatorPrograms();
  a_.reset();
  ASSERT_TRUE(WaitFor([&] { return !RegisteredOnce(); }, std::chrono::seconds(60))) << Lines("UnregistIPaddr");
  // The rest of the product prints at the debug build's pace: on a loaded
  // machine two pages took over two minutes.
  ASSERT_TRUE(WaitFor([] { return Printed() >= 4; }, std::chrono::seconds(300))) << Printed();
  EXPECT_EQ(NetworkErrors(), 0u) << Lines("CNotifyStatus") << Lines("SetNetworkErrorOccurred");
  EXPECT_NE(Lines("Not registered").find("not sent"), std::string::npos) << "its notices were not sent";

  const std::size_t before = Printed();
  ASSERT_EQ(OtherPcOrder("OTHER-PC-1"), 0) << last_client_output_;
  EXPECT_TRUE(WaitFor([&] { return Printed() == before + 2; }, std::chrono::seconds(120)))
      << Printed() << Lines("SetEventOccurred");
  EXPECT_EQ(NetworkErrors(), 0u);
}

TEST_F(OperatorPcLeavingControlPc, APcThatVanishedRaisesTheNetworkErrorThatAnotherPcAnswers) {
  ASSERT_NO_FATAL_FAILURE(PrintableClient());
  ASSERT_NO_FATAL_FAILURE(TaskUnderWay());
  // StationAgent killed: its PC stays registered and no longer listens.
  agent_->Signal(SIGKILL);
  agent_->Wait(std::chrono::seconds(60));
  agent_.reset();
  ASSERT_TRUE(RegisteredOnce());
  ASSERT_TRUE(WaitFor([&] { return NetworkErrors() >= 1; }, std::chrono::seconds(120)))
      << Lines("CNotifyStatus") << Printed();
  ASSERT_TRUE(WaitFor([] { return Printed() >= 4; }, std::chrono::seconds(120))) << Printed();

  // The other PC answers the network error; its order prints. A notice of
  // the killed PC's product still queued fails after the answer and raises
  // the error again (as on a lab's control PC): the operator answers that
  // one too and orders again. The killed PC's product has only so many.
  const std::size_t before = Printed();
  int ordered = -1;
  for (int attempt = 0; attempt < 6 && ordered != 0; ++attempt) {
    const std::size_t raised = NetworkErrors();
    ASSERT_EQ(Client({"reply", Id(), kOtherPc, "5002", "1"}), 0) << last_client_output_;
    ordered = OtherPcOrder("OTHER-PC-2");
    if (ordered != 0) {
      ASSERT_TRUE(WaitFor([&] { return NetworkErrors() > raised; }, std::chrono::seconds(60)))
          << "refused without a new error: " << last_client_output_ << Lines("OutputStateTransition");
    }
  }
  ASSERT_EQ(ordered, 0) << last_client_output_ << Lines("OutputStateTransition") << Lines("SetNetworkErrorOccurred")
                        << Lines("CNotifyStatus");
  EXPECT_TRUE(WaitFor([&] { return Printed() == before + 2; }, std::chrono::seconds(120)))
      << Printed() << Lines("SetEventOccurred") << Lines("ReplyEvent");
}

}  // namespace
