// The registered terminal table: its slots, and its life across processes.
#include <gtest/gtest.h>

#include <csignal>

#include "link/linkhost/terminal_table.h"
#include "link/linkhost/tests/peer_host_test.h"
#include "platform/named_objects.h"
#include "testsupport/staged_root.h"

namespace {

constexpr const char* kName = "ZELComTerminal_SharedMemE01";

// Registering an address twice, or registering 0, returns 0 and uses no further slot, so the list
// still shows one entry and 254 free zeros.
TEST(TerminalTable, Slots) {
  zel::test::TempRoot root;
  CZELComTerminalMgr table;
  EXPECT_EQ(table.RegistIPaddr(0x0A000001), 0);
  EXPECT_EQ(table.RegistIPaddr(0x0A000001), 0);
  EXPECT_EQ(table.RegistIPaddr(0), 0);  // stores nothing
  std::vector<std::uint32_t> list = table.List();
  ASSERT_EQ(list.size(), 255u);
  EXPECT_EQ(std::count(list.begin(), list.end(), 0x0A000001u), 1);
  EXPECT_EQ(std::count(list.begin(), list.end(), 0u), 254);

  // One slot is already taken by 0x0A000001, so these 254 addresses fill all 255 and the next new
  // one gets -1004.
  for (std::uint32_t a = 2; a <= 255; ++a) ASSERT_EQ(table.RegistIPaddr(0x0A000000 + a), 0);
  EXPECT_EQ(table.RegistIPaddr(0x0B000000), -1004);
  EXPECT_FALSE(table.IsRegistered(0x0B000000));

  EXPECT_EQ(table.UnregistIPaddr(0x0C000000), 0);  // absent
  EXPECT_EQ(table.UnregistIPaddr(0x0A000005), 0);
  EXPECT_EQ(table.RegistIPaddr(0x0B000000), 0);
  // 0x0A000005 was the fifth address stored, so it sat at index 4.
  EXPECT_EQ(table.List()[4], 0x0B000000u);  // the freed slot, first
}

TEST(TerminalTable, OutlivesOneUserAndGoesWithTheLast) {
  zel::test::StagedRoot root;
  // The decimal text 167772161 is 0x0A000001.
  auto holder = linktest::HostChild({"hold-table", "167772161"});
  ASSERT_TRUE(holder->WaitFor("ready"));
  {
    auto other = linktest::HostChild({"hold-table", "167772162"});
    ASSERT_TRUE(other->WaitFor("ready"));
    // SIGKILL runs no destructor in the child, yet its entry must survive while the holder lives.
    other->Signal(SIGKILL);
    other->Wait();
  }
  {
    // The inner block ends this process's use of the table, leaving the holder as the last user.
    CZELComTerminalMgr table;
    EXPECT_TRUE(table.IsRegistered(167772161));
    EXPECT_TRUE(table.IsRegistered(167772162));
  }
  EXPECT_TRUE(zel::NamedObjectExists(kName));
  holder->Signal(SIGTERM);
  EXPECT_EQ(holder->Wait(), 0);
  EXPECT_FALSE(zel::NamedObjectExists(kName));
  CZELComTerminalMgr fresh;
  EXPECT_FALSE(fresh.IsRegistered(167772161));
}

}  // namespace
