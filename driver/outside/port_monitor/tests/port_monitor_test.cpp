#include "driver/outside/port_monitor/port_monitor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/spooler.h"
#include "platform/text.h"
#include "testsupport/memory_root.h"
#include "testsupport/temp_root.h"

namespace zel::portmon {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

void Put16(Bytes& b, std::uint32_t v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Put32(Bytes& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
Bytes RecordOf(int kind, const std::string& path, std::uint32_t count = 1, std::int32_t w = 1800,
               std::int32_t h = 1200) {
  const std::u16string p = ToUtf16(path);
  Bytes b{static_cast<std::uint8_t>(kind)};
  Put16(b, static_cast<std::uint32_t>(2 * p.size() + 2));
  for (char16_t c : p) Put16(b, c);
  Put16(b, 0);
  if (kind == 1) {
    Put16(b, 24);
    b.push_back(3);
    const std::uint32_t v[3] = {count, static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h)};
    for (int i = 0; i < 3; ++i) {
      Put16(b, 7);
      b.push_back(static_cast<std::uint8_t>(i + 1));
      Put32(b, v[i]);
    }
  }
  return b;
}
Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

TEST(SpoolRecords, WellFormedAndRefused) {
  std::vector<SpoolRecord> r;
  std::string error;
  ASSERT_TRUE(ParseSpoolRecords(nullptr, 0, &r, &error));
  EXPECT_TRUE(r.empty());
  const Bytes good = Join({RecordOf(2, "/t/a_0_End.img"), RecordOf(3, "/t/a_0_End.imf"), RecordOf(1, "/t/a.pdct", 2, 1800, -5)});
  ASSERT_TRUE(ParseSpoolRecords(good.data(), good.size(), &r, &error)) << error;
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(r[2].kind, 1);
  EXPECT_EQ(ToUtf8(r[2].path), "/t/a.pdct");
  EXPECT_EQ(r[2].print_count, 2u);
  EXPECT_EQ(r[2].paper_width, 1800);
  EXPECT_EQ(r[2].paper_height, -5);
  struct Case {
    const char* name;
    Bytes bytes;
  } refused[] = {
      {"cut", Bytes(good.begin(), good.end() - 1)},
      {"kind", [] {
         Bytes b = RecordOf(2, "/x");
         b[0] = 4;
         return b;
       }()},
      {"odd size", Bytes{2, 5, 0, 'a', 0, 0, 0, 0}},
      {"no terminator", Bytes{2, 4, 0, 'a', 0, 'b', 0}},
      {"inner zero", Bytes{2, 6, 0, 'a', 0, 0, 0, 0, 0}},
      {"block", [] {
         Bytes b = RecordOf(1, "/x");
         b[b.size() - 24] = 23;
         return b;
       }()},
      {"tag", [] {
         Bytes b = RecordOf(1, "/x");
         b[b.size() - 5] = 9;
         return b;
       }()},
  };
  for (const auto& c : refused) EXPECT_FALSE(ParseSpoolRecords(c.bytes.data(), c.bytes.size(), &r, &error)) << c.name;
}

TEST(PortName, AddressBlankPrinter) {
  std::uint32_t a = 0;
  std::u16string p;
  ASSERT_TRUE(ParsePortName(u"192.168.0.10 QM-8200 #2", &a, &p));
  EXPECT_EQ(a, 0xC0A8000Au);
  EXPECT_EQ(p, u"QM-8200 #2");
  for (const char16_t* bad : {u"192.168.0.10", u"QM-8200", u"300.1.1.1 QM", u" QM", u"1.2.3.4 "})
    EXPECT_FALSE(ParsePortName(bad, &a, &p)) << ToUtf8(bad);
}

class HandOver : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(root_.path() / "fixtures");
    folder_ = root_.path() / "Temporary";
    fs::create_directories(folder_);
    for (const char* f : {"id_0.img", "id_0.imf", "id_1_End.img", "id_1_End.imf", "id.pdct"})
      zel::test::WriteFile(folder_ / f, "x");
  }
  std::string P(const char* f) const { return (folder_ / f).string(); }
  Bytes Job(const char* product = "id.pdct") const {
    return Join({RecordOf(2, P("id_0.img")), RecordOf(3, P("id_0.imf")), RecordOf(2, P("id_1_End.img")),
                 RecordOf(3, P("id_1_End.imf")), RecordOf(1, P(product))});
  }
  std::vector<std::string> Calls() const {
    std::ifstream in(root_.path() / "fixtures" / "ClientCalls.log");
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  }
  PortMonitor Monitor(const std::u16string& port = u"192.168.0.10 QM-8200") {
    return PortMonitor(zel::test::LibDir() / "libClientCallRecorder.so", port,
                       [this](const std::string& line) { log_.push_back(line); });
  }

  zel::test::MemoryRoot root_{zel::test::kTestRootRoom};
  fs::path folder_;
  std::vector<std::string> log_;
};

TEST_F(HandOver, TheOrderGoesToTheClientSideAndItsFilesAreDeleted) {
  PortMonitor m = Monitor();
  ASSERT_EQ(m.ServeJob(Job()), 0);
  const std::vector<std::string> want = {
      "Init 2",
      "SearchPrinterID 3232235530 QM-8200",
      "Lock 7 1",
      "SendProductData 7 1 " + P("id.pdct"),
      "SendPrintData 7 id 1 " + P("id_0.imf") + " 1 " + P("id_0.img") + " 0",
      "SendPrintData 7 id 1 " + P("id_1_End.imf") + " 1 " + P("id_1_End.img") + " 0",
      "Unlock 7 1",
      "Release"};
  EXPECT_EQ(Calls(), want);
  EXPECT_TRUE(fs::is_empty(folder_));
  EXPECT_EQ(log_.front(), "record 2 " + P("id_0.img"));
}

TEST_F(HandOver, FailuresLeaveTheFiles) {
  // No product record.
  PortMonitor m = Monitor();
  const Bytes pages = Join({RecordOf(2, P("id_0.img")), RecordOf(3, P("id_0.imf"))});
  EXPECT_NE(m.ServeJob(pages), 0);
  EXPECT_TRUE(Calls().empty());
  // A printer the client side does not know, a refused product, bad bytes.
  PortMonitor unknown = Monitor(u"192.168.0.11 QM-8200");
  EXPECT_NE(unknown.ServeJob(Job()), 0);
  zel::test::WriteFile(folder_ / "refuse.pdct", "x");
  EXPECT_NE(m.ServeJob(Job("refuse.pdct")), 0);
  EXPECT_EQ(Calls().back(), "Release");
  Bytes cut = Job();
  cut.pop_back();
  EXPECT_NE(m.ServeJob(cut), 0);
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 6);
}

TEST_F(HandOver, JobsDeliveredToThePortAreServed) {
  const std::string socket = (root_.path() / "port.sock").string();
  PortMonitor m = Monitor();
  std::atomic<bool> stop{false};
  std::thread server([&] { ServePort(socket, m, [&] { return stop.load(); }); });
  while (!fs::exists(socket)) std::this_thread::yield();
  spooler::PrinterInfo info;
  info.name = u"QM-8200 port";
  info.port_name = ToUtf16("unix:" + socket);
  ASSERT_TRUE(spooler::AddPrinter(info));
  spooler::PrinterHandle h = 0;
  ASSERT_TRUE(spooler::OpenPrinter(info.name, &h));
  ASSERT_NE(spooler::StartDocPrinter(h, u"job", u"RAW"), 0u);
  const Bytes job = Job();
  std::uint32_t written = 0;
  ASSERT_TRUE(spooler::WritePrinter(h, job.data(), static_cast<std::uint32_t>(job.size()), &written));
  ASSERT_TRUE(spooler::EndDocPrinter(h));
  ASSERT_TRUE(spooler::WaitQueueEmpty(h, 10000));
  for (int i = 0; i < 1000 && !fs::is_empty(folder_); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  stop = true;
  server.join();
  spooler::ClosePrinter(h);
  EXPECT_TRUE(fs::is_empty(folder_));
  EXPECT_EQ(Calls().size(), 8u);
}

}  // namespace
}  // namespace zel::portmon
