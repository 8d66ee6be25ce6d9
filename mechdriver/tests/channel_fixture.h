#pragma once
// A stand-in printer queue with a test printer on its port, and machine
// control's channel, queue and request base bound to it through the
// channel library, as a controller binds them.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "mechdriver/machine_request.h"
#include "mechdriver/printer_bidi.h"
#include "mechdriver/printer_queue.h"
#include "mechdriver/tests/test_printer.h"
#include "testsupport/printer_queue.h"
#include "testsupport/temp_root.h"

namespace mctest {

inline const std::u16string kPrinter = u"QM-8200 #1";

// The test program links machine control in, but is not where the channel
// library lies: the build's library is loaded first, so that loading it by
// file name finds it among the loaded ones.
void PreloadChannelLibrary();

// Status reply fields: StatusCode with the status, nothing else.
std::string StatusFields(std::uint8_t status);

class ChannelFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Replies by command bytes; a command without one is answered "OK <command>".
  void Answer(const std::string& command, std::optional<std::string> reply);
  void AnswerStatus(std::uint8_t status) { Answer(QueryCommand(1), InformationReply(1, StatusFields(status))); }
  // Commands the printer received, without the status queries, once it
  // has received at least count commands in all.
  std::vector<std::string> CommandsBesideStatus(std::size_t count, int timeout_ms = 5000);

  zel::test::TempRoot root_;
  zel::test::StandInPrinter queue_;
  std::unique_ptr<TestPrinter> printer_;
  CPrinterBidi bidi_;
  CPrinterQueue print_queue_;
  CMachineRequest request_;

 private:
  std::optional<std::string> Respond(const std::string& command);

  std::mutex mutex_;
  std::map<std::string, std::optional<std::string>> replies_;
};

}  // namespace mctest
