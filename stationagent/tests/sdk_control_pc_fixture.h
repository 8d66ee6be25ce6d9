#pragma once
// A control PC on this computer with StationAgent, and SDK client a in a
// process of its own with the printer opened and printable.
#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "station/tests/agent_control_pc_fixture.h"
#include "stationagent/tests/sdk_client.h"

namespace cpstest {

class SdkControlPcFixture : public stationtest::AgentControlPcFixture {
 protected:
  void ReleaseModule() override { a_.reset(); }

  // A procedure call line of a connection.
  static std::string P(int proc, int connection, const std::string& rest = "") {
    return "p " + std::to_string(proc) + " " + std::to_string(connection) + (rest.empty() ? "" : " " + rest);
  }
  // ... of connection 1.
  static std::string P(int proc, const std::string& rest) { return P(proc, 1, rest); }
  std::string Id() const { return std::to_string(printer_); }

  // A client's connection; expected is the connection number it should get.
  std::unique_ptr<SdkClient> Connect(int expected) {
    auto c = std::make_unique<SdkClient>();
    const auto id = c->Connected(std::chrono::seconds(60));
    EXPECT_EQ(id, expected) << Lines("CZELCPSFacade") << Lines("PSC$");
    return c;
  }

  // The agent started on the printer list, the checkup done, client a
  // connected as connection 1 with the printer opened and printable.
  void PrintableClient() {
    WritePrinterList();
    ASSERT_NO_FATAL_FAILURE(StartAgent());
    ASSERT_EQ(Checkup(), 0) << last_client_output_;
    a_ = Connect(1);
    ASSERT_FALSE(HasFailure());
    ASSERT_EQ(a_->Result(P(4, Id() + " 0")), 0);
    ASSERT_TRUE(stationtest::WaitFor([&] {
      a_->Run(P(22, Id()));
      return a_->Run(P(21, Id() + " 1003 4")) == "0 16";
    }, std::chrono::seconds(90))) << Lines("Polling");
  }

  // A page image file of 24-bit rows: row y holds the value y + 37 seed.
  std::filesystem::path ImageFile(const std::string& name, int width, int height, int seed = 0) {
    const std::filesystem::path file = root_.path() / name;
    const std::size_t w = static_cast<std::size_t>(width);
    std::string rows(w * static_cast<std::size_t>(height) * 3, '\0');
    for (std::size_t i = 0; i < rows.size(); ++i)
      rows[i] = static_cast<char>((i / 3 / w + static_cast<std::size_t>(seed) * 37) & 0xFF);
    zel::test::WriteFile(file, rows);
    return file;
  }

  // 2154 pixels at 360 dpi: the width class of the upper roll.
  static constexpr int kWidth = 2154;
  static constexpr int kHeight = 1440;
  std::unique_ptr<SdkClient> a_;
};

}  // namespace cpstest
