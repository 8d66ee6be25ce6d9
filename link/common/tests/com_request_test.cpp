#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "common/variant.h"
#include "link/common/com_request.h"

namespace {

std::vector<std::uint8_t> Bytes(std::string_view s) { return std::vector<std::uint8_t>(s.begin(), s.end()); }

std::uint32_t U32(const std::uint8_t* p) {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

void PutU32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) { std::memcpy(b.data() + at, &v, 4); }

TEST(CommandTable, NamesNumbersClassesAndTags) {
  struct Row {
    std::int32_t id;
    const char* name;
    int cls;
    std::uint32_t tag;
    std::uint32_t reply;
  };
  const Row rows[] = {
      {1, "RegistTerminal", 6, 9002, 0},         {2, "UnRegistTerminal", 6, 9002, 0},
      {3, "Lock", 6, 9004, 0},                   {4, "Unlock", 6, 9004, 0},
      {5, "BootCtrlPc", 17, 0, 0},               {6, "ExecuteCheckup", 6, 9016, 0},
      {7, "ExecuteMaintenance", 6, 9003, 0},     {8, "GetPrinterStatus", 6, 9006, 9017},
      {9, "SendProductData", 6, 9007, 0},        {10, "SendPrintData", 6, 9009, 0},
      {11, "CtrlPrintingStatus", 6, 9010, 0},    {12, "CtrlPCTime", 6, 9011, 9018},
      {13, "PrinterRequest", 6, 9012, 0},        {14, "ReplyEvent", 6, 9013, 0},
      {15, "GetControlPcInfo", 6, 9002, 9019},   {16, "GetMagazineList", 6, 9005, 9020},
      {17, "GetSoftwareVersionInfo", 6, 9002, 9021}, {18, "GetPrintHistory", 6, 9002, 9022},
      {19, "DiscoveryServer", 17, 9002, 0},      {20, "GetFirmwareVersionInfo", 6, 9005, 9023},
      {21, "NotifyBootSystem", 6, 9019, 0},      {22, "NotifyEventOccurred", 6, 9014, 0},
      {23, "NotifyCtrlPrint", 6, 9010, 0},       {24, "NotifyPrinting", 6, 9015, 0},
      {25, "NotifyMentenance", 6, 9003, 0},      {26, "NotifyDiscoveryServer", 6, 9019, 0},
      {27, "NotifyIsReachable", 6, 9001, 0},     {28, "GetReachableIP", 6, 9001, 9001},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const ZELComCommandInfo* info = ZELComFindCommand(r.id);
    ASSERT_NE(info, nullptr);
    EXPECT_STREQ(info->name, r.name);
    EXPECT_EQ(info->tag, r.tag);
    EXPECT_EQ(info->reply_tag, r.reply);
    EXPECT_EQ(ZELComTransportClass(r.id), r.cls);
    EXPECT_EQ(ZELComCommandFromName(r.name), r.id);
    std::string text;
    ASSERT_EQ(ZELComBuildRequestText(r.id, &text), 0);
    const std::string expected =
        r.id == 19 ? std::string("DiscoveryServer") : std::string("GET /wwwroot/NORVO/Heron/") + r.name + ".aspx HTTP/1.0";
    EXPECT_EQ(text, expected);
    // What is built parses back to the same number.
    if (r.id == 19) {
      std::vector<std::uint8_t> datagram(text.begin(), text.end());
      datagram.resize(datagram.size() + 1 + 16, 0);
      EXPECT_EQ(CParseRequest(nullptr, datagram.data(), static_cast<std::uint32_t>(datagram.size())).Command(), 19);
    } else {
      std::vector<std::uint8_t> message(16, 0);
      EXPECT_EQ(CParseRequest(text.c_str(), message.data(), 16).Command(), r.id);
    }
  }
  EXPECT_EQ(ZELComFindCommand(0), nullptr);
  EXPECT_EQ(ZELComFindCommand(29), nullptr);
}

TEST(CommandTable, RequestTextOfEveryKindOfNumber) {
  struct Case {
    std::int32_t id;
    int rc;
    const char* text;
    int cls;
  };
  const Case cases[] = {
      {3, 0, "GET /wwwroot/NORVO/Heron/Lock.aspx HTTP/1.0", 6},
      {5, 0, "GET /wwwroot/NORVO/Heron/BootCtrlPc.aspx HTTP/1.0", 17},
      {0, -1004, "", 256},
      {29, -1004, "", 256},
      {INT32_MIN, -1004, "", 256},
      {-5, 0, "GET /wwwroot/NORVO/Heron/-5.aspx HTTP/1.0", 6},  // carries the TCP user bit
      {0x10000001, 0, "GET /wwwroot/NORVO/Heron/268435457.aspx HTTP/1.0", 6},
      {0x20000005, 0, "536870917", 17},
      {0x30000001, 0, "GET /wwwroot/NORVO/Heron/805306369.aspx HTTP/1.0", 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    std::string text;
    EXPECT_EQ(ZELComBuildRequestText(c.id, &text), c.rc);
    if (c.rc == 0) {
      EXPECT_EQ(text, c.text);
    }
    EXPECT_EQ(ZELComTransportClass(c.id), c.cls);
  }
}

TEST(ParseRequest, TcpRequestLines) {
  struct Case {
    const char* line;
    std::int32_t command;
  };
  const Case cases[] = {
      {"GET /wwwroot/NORVO/Heron/Lock.aspx HTTP/1.0", 3},
      {"get /wwwroot/NORVO/Heron/Lock.aspx HTTP/1.0", -1004},
      {"GET /a/b/LOCK.txt", 3},
      {"POST c:\\x\\unlock.aspx", 4},
      {"SET   /x/GetReachableIP.a.b   HTTP/1.0", 0},  // name is "GetReachableIP.a"
      {"SET /x/GetReachableIP.aspx", 28},
      {"GET", 0},
      {"", 0},
      {"   ", 0},
      {"PUT /x/Lock.aspx", -1004},
      {"GET /wwwroot/NORVO/Heron/268435457.aspx HTTP/1.0", 0x10000001},
      {"GET /wwwroot/NORVO/Heron/536870917.aspx HTTP/1.0", 0x20000005},
      {"GET /x/123.aspx", 0},
      {"GET /x/12a.aspx", 0},
      {"GET /x/.aspx", 0},
      {"GET /x/99999999999.aspx", 0},
      {"GET /x/Lock", 3},
  };
  std::vector<std::uint8_t> buffer(20, 7);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    CParseRequest parsed(c.line, buffer.data(), 20);
    EXPECT_EQ(parsed.Command(), c.command);
    EXPECT_EQ(parsed.Message(), buffer.data());
    EXPECT_EQ(parsed.MessageLength(), 20u);
  }
}

TEST(ParseRequest, PathPartsLongerThanTheirFieldsGiveNoCommand) {
  const std::string long_name = "GET /x/" + std::string(256, 'a') + ".aspx";
  EXPECT_EQ(CParseRequest(long_name.c_str(), nullptr, 0).Command(), 0);
  const std::string long_folder = "GET /" + std::string(300, 'f') + "/Lock.aspx";
  EXPECT_EQ(CParseRequest(long_folder.c_str(), nullptr, 0).Command(), 0);
  const std::string fits = "GET /" + std::string(200, 'f') + "/Lock.aspx";
  EXPECT_EQ(CParseRequest(fits.c_str(), nullptr, 0).Command(), 3);
}

TEST(ParseRequest, Datagrams) {
  struct Case {
    std::string bytes;
    std::int32_t command;
    std::size_t message_at;  // offset of the message in the buffer
  };
  using namespace std::string_literals;
  const Case cases[] = {
      {"DiscoveryServer\0MESSAGE"s, 19, 16},
      {"DiscoveryServer"s, 0, 0},
      {"DiscoveryServer\0"s, 0, 0},
      {"DiscoveryServer\0\0"s, 19, 16},
      {"536870917\0xyz"s, 0x20000005, 10},
      {"GET /x/Lock.aspx\0xyz"s, 3, 17},
      {"Lock\0xyz"s, 3, 5},
      {"\0xyz"s, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    std::vector<std::uint8_t> b = Bytes(c.bytes);
    CParseRequest parsed(nullptr, b.data(), static_cast<std::uint32_t>(b.size()));
    EXPECT_EQ(parsed.Command(), c.command);
    EXPECT_EQ(parsed.Message(), b.data() + c.message_at);
    EXPECT_EQ(parsed.MessageLength(), b.size() - c.message_at);
  }
  CParseRequest empty(nullptr, nullptr, 0);
  EXPECT_EQ(empty.Command(), 0);
}

CZELVariant LockVariant() {
  CZELVariant v;
  const std::uint32_t rec[3] = {0x7F000001, 2, 1};
  EXPECT_EQ(v.Set(9004, 12, 1, rec), 0);
  return v;
}

TEST(RequestMessage, TcpLayout) {
  CZELVariant v = LockVariant();
  std::vector<std::uint8_t> m;
  ASSERT_EQ(ZELComBuildMessage(6, "ignored", 1, v, &m), 0);
  ASSERT_EQ(m.size(), 12u + 24u + 4u);  // V = 24
  EXPECT_EQ(U32(&m[0]), 40u);
  EXPECT_EQ(U32(&m[4]), 1u);
  EXPECT_EQ(U32(&m[8]), 24u);
  EXPECT_EQ(U32(&m[12]), 9004u);
  EXPECT_EQ(U32(&m[16]), 12u);
  EXPECT_EQ(U32(&m[20]), 1u);
  EXPECT_EQ(U32(&m[24]), 0x7F000001u);
  EXPECT_EQ(U32(&m[36]), 0u);

  CZELVariant loaded;
  std::uint32_t version = 0;
  EXPECT_EQ(ZELComCheckMessage(m.data(), static_cast<std::uint32_t>(m.size()), ZELComCheck::kTag, 9004, &loaded,
                               &version),
            0);
  EXPECT_EQ(version, 1u);
  EXPECT_EQ(loaded.GetTag(), 9004u);
  EXPECT_EQ(loaded.GetDataSize(), 12);
  EXPECT_EQ(loaded.GetDataCount(), 1);
}

TEST(RequestMessage, UdpFormPutsTheTextFirst) {
  CZELVariant v;
  const std::uint32_t client = 0x0A000001;
  ASSERT_EQ(v.Set(9002, 4, 1, &client), 0);
  std::string text;
  ASSERT_EQ(ZELComBuildRequestText(19, &text), 0);
  std::vector<std::uint8_t> m;
  ASSERT_EQ(ZELComBuildMessage(17, text, 1, v, &m), 0);
  ASSERT_EQ(m.size(), text.size() + 1 + 16 + 16);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(m.data())), "DiscoveryServer");
  CParseRequest parsed(nullptr, m.data(), static_cast<std::uint32_t>(m.size()));
  EXPECT_EQ(parsed.Command(), 19);
  EXPECT_EQ(parsed.MessageLength(), 32u);
  EXPECT_EQ(U32(parsed.Message()), 32u);
  CZELVariant loaded;
  EXPECT_EQ(ZELComCheckMessage(parsed.Message(), parsed.MessageLength(), ZELComCheck::kTag, 9002, &loaded), 0);
  EXPECT_EQ(*static_cast<std::uint32_t*>(loaded.GetData()), client);
  EXPECT_EQ(ZELComBuildMessage(256, text, 1, v, &m), -1004);
}

TEST(RequestMessage, ChecksInOrder) {
  CZELVariant v = LockVariant();
  std::vector<std::uint8_t> good;
  ASSERT_EQ(ZELComBuildMessage(6, "", 1, v, &good), 0);
  struct Case {
    const char* what;
    std::size_t at;        // field to change (SIZE_MAX: none)
    std::uint32_t value;
    std::size_t length;    // message length handed in
    ZELComCheck level;
    std::uint32_t tag;
    int rc;
    std::uint32_t loaded_tag;
  };
  const std::size_t n = good.size();
  const Case cases[] = {
      {"good", SIZE_MAX, 0, n, ZELComCheck::kTag, 9004, 0, 9004},
      {"total V+15", 0, 39, n, ZELComCheck::kTag, 9004, -1004, 0},
      {"total V+17", 0, 41, n, ZELComCheck::kSize, 9004, -1004, 0},
      {"shorter than 12+V", SIZE_MAX, 0, 35, ZELComCheck::kSize, 9004, -1004, 0},
      {"exactly 12+V", SIZE_MAX, 0, 36, ZELComCheck::kTag, 9004, 0, 9004},
      {"version 2", 4, 2, n, ZELComCheck::kTag, 9004, -7013, 9004},
      {"version 2, size only", 4, 2, n, ZELComCheck::kSize, 9004, 0, 9004},
      {"version 0, version checked", 4, 0, n, ZELComCheck::kVersion, 1, -7013, 9004},
      {"wrong tag", SIZE_MAX, 0, n, ZELComCheck::kTag, 9002, -1004, 9004},
      {"wrong tag, version only", SIZE_MAX, 0, n, ZELComCheck::kVersion, 9002, 0, 9004},
      {"element count 0", 20, 0, n, ZELComCheck::kTag, 9004, -1004, 0},
      {"element size 0", 16, 0, n, ZELComCheck::kTag, 9004, -1004, 0},
      {"count beyond V", 20, 2, n, ZELComCheck::kTag, 9004, -1004, 0},
      {"count beyond V, size only", 20, 2, n, ZELComCheck::kSize, 9004, 0, 0},
      {"huge V", 8, 0xFFFFFFF0u, n, ZELComCheck::kSize, 9004, -1004, 0},
      {"too short for a header", SIZE_MAX, 0, 11, ZELComCheck::kSize, 9004, -1004, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::uint8_t> m = good;
    if (c.at != SIZE_MAX) PutU32(m, c.at, c.value);
    if (std::string_view(c.what) == "huge V") PutU32(m, 0, 0xFFFFFFF0u + 16);
    CZELVariant loaded;
    EXPECT_EQ(ZELComCheckMessage(m.data(), static_cast<std::uint32_t>(c.length), c.level, c.tag, &loaded), c.rc);
    EXPECT_EQ(loaded.GetTag(), c.loaded_tag);
  }
  EXPECT_EQ(ZELComCheckMessage(nullptr, 40, ZELComCheck::kSize, 0, nullptr), -1004);
}

TEST(RequestMessage, SmallBlockLeavesTheVariantEmpty) {
  // V below 12: sizes can still agree, the variant stays empty.
  std::vector<std::uint8_t> m(12 + 4, 0);
  PutU32(m, 0, 4 + 16);
  PutU32(m, 4, 1);
  PutU32(m, 8, 4);
  CZELVariant loaded;
  EXPECT_EQ(ZELComCheckMessage(m.data(), 16, ZELComCheck::kVersion, 0, &loaded), 0);
  EXPECT_EQ(loaded.GetTag(), 0u);
  EXPECT_EQ(ZELComCheckMessage(m.data(), 16, ZELComCheck::kTag, 9002, &loaded), -1004);
}

}  // namespace
