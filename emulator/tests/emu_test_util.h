#pragma once
// Helpers of the emulator's tests: an emulated printer in a private root,
// commands built and replies identified by machine control's own command
// table code (used here as the checker), and job streams of N pages.
#include <gtest/gtest.h>

#include <cstdint>
#include <chrono>
#include <memory>
#include <thread>
#include <string>
#include <vector>

#include "emulator/emulated_printer.h"
#include "mechdriver/command_table.h"
#include "mechdriver/prt_ctrl_cmd_def_mgr.h"
#include "testsupport/temp_root.h"

namespace emu_test {

using qm_emu::Bytes;

// Machine control's definition manager, loaded once.
inline CPrtCtrlCmdDefMgr* Checker() {
  EXPECT_EQ(LoadCommandTable(), 0);
  return GetPrtCtrlCmdDefMgr();
}

inline Bytes ToBytes(const CZELByte& b) { return Bytes(b.GetData(), b.GetData() + b.GetLength()); }

inline CZELByte ToZel(const Bytes& b) {
  return CZELByte(b.empty() ? nullptr : b.data(), static_cast<std::uint32_t>(b.size()));
}

// The bytes machine control sends for a command, with parameters set by key.
struct Param {
  std::u16string key;
  Bytes value;
};
inline Bytes Build(std::int32_t id, const std::vector<Param>& params = {}) {
  std::unique_ptr<IPrtCtrlCmdIF> cmd;
  EXPECT_TRUE(Checker()->CreateCommand(id, &cmd)) << std::hex << id;
  if (!cmd) return {};
  for (const Param& p : params) {
    IPrtCtrlCmdDataIF* d = cmd->GetParam(nullptr, p.key);
    EXPECT_NE(d, nullptr);
    if (d) d->SetDataWithin(ToZel(p.value));
  }
  CZELByte out;
  cmd->Build(nullptr, out);
  return ToBytes(out);
}

// A printer-language command as machine control sends it on the remote channel.
inline Bytes Wrapped(const Bytes& command) {
  Bytes out = Build(3);  // RemoteOFF
  Bytes init = Build(1);
  out.insert(out.end(), init.begin(), init.end());
  out.insert(out.end(), command.begin(), command.end());
  for (int i = 0; i < 3; ++i) out.insert(out.end(), init.begin(), init.end());
  Bytes on = Build(2);
  out.insert(out.end(), on.begin(), on.end());
  return out;
}

// A remote command sent through.
inline Bytes Through(const Bytes& command) {
  Bytes init = Build(1);
  Bytes out = init;
  out.insert(out.end(), init.begin(), init.end());
  Bytes on = Build(2);
  out.insert(out.end(), on.begin(), on.end());
  out.insert(out.end(), command.begin(), command.end());
  Bytes off = Build(3);
  out.insert(out.end(), off.begin(), off.end());
  return out;
}

// The reply id machine control identifies, 0 when none.
inline std::int32_t Identify(const Bytes& reply) {
  std::int32_t id = 0;
  if (reply.empty() || !Checker()->IdentifyReply(ToZel(reply), &id)) return 0;
  return id;
}

// The reply parsed into machine control's reply object of its id.
inline std::unique_ptr<IPrtCtrlCmdIF> Parsed(const Bytes& reply) {
  std::int32_t id = Identify(reply);
  std::unique_ptr<IPrtCtrlCmdIF> r;
  if (!id || !Checker()->CreateReply(id, &r)) return nullptr;
  r->Parse(nullptr, ToZel(reply));
  return r;
}

inline Bytes Value(IPrtCtrlCmdIF* r, std::u16string_view key, CmdNode* node = nullptr) {
  if (!r) return {};
  IPrtCtrlCmdDataIF* d = r->GetParam(node, key);
  if (!d || !d->GetData()) return {};
  return ToBytes(*d->GetData());
}

inline std::string Text(IPrtCtrlCmdIF* r, std::u16string_view key, CmdNode* node = nullptr) {
  Bytes b = Value(r, key, node);
  return std::string(b.begin(), b.end());
}

inline Bytes Le(std::uint32_t v, std::size_t n) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(v >> (8 * i));
  return b;
}

// An emulated printer with its state in a private root.
class PrinterFixture : public testing::Test {
 protected:
  void SetUp() override {
    printer_ = std::make_shared<qm_emu::EmulatedPrinter>(kName, qm_emu::DefaultStateFolder(kName));
  }

  Bytes Ask(const Bytes& frame) {
    auto a = printer_->HandleFrame(frame.data(), frame.size());
    EXPECT_FALSE(a.lost);
    return a.reply;
  }
  qm_emu::EmulatorControl Control() const { return qm_emu::EmulatorControl(printer_->Folder()); }
  int InnerStatus() {
    int s = -1;
    printer_->Inspect([&](qm_emu::PrinterModel& m) { s = m.InnerStatus(); });
    return s;
  }
  // Waits (at most 10 s) until the printer reports the status.
  bool WaitStatus(int status) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (InnerStatus() != status) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
  }

  static constexpr const char16_t* kName = u"QM-8200 Emulated";
  zel::test::TempRoot root_;
  std::shared_ptr<qm_emu::EmulatedPrinter> printer_;
};

// A print job stream of `pages` pages: job start with a remote block
// naming the job, per page a page text "Page <n>" and raster blocks (raw
// and run-length coded), FF; job end. With packets, framed in packet mode.
// bin 3 or 4 names the roll (the "LB" paper source command); 0 names none.
Bytes PrintJob(int pages, const std::string& name = "Job", bool packets = false, std::uint8_t bin = 0);

// The three-byte raster row header etc. are built in emu_test_util.cpp.
Bytes UpdateDocument(std::uint32_t address, const Bytes& data, bool good_guard = true);

}  // namespace emu_test
