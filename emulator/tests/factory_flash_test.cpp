// The factory content of the flash: what machine control reads as a
// printer's correction table is a table the correction-table library takes.
#include <algorithm>
#include <cstring>

#include <gtest/gtest.h>

#include "emulator/flash_memory.h"
#include "printhub/correction/quell_table.h"

namespace {

TEST(FactoryFlash, EveryCorrectionBlockHoldsAValidCompactTable) {
  qm_emu::Bytes previous;
  for (std::uint32_t block = 0; block < 16; ++block) {
    const std::uint32_t address = qm_emu::kFlashCorrectionArea + block * qm_emu::kFlashBlockSize;
    const qm_emu::Bytes content = qm_emu::FlashMemory::FactoryBlock(address);
    std::uint32_t count = 0;
    std::memcpy(&count, content.data(), 4);
    ASSERT_EQ(count, qm_emu::kFactoryFirstBlock);
    const qm_emu::Bytes table(content.begin(), content.begin() + count);
    EXPECT_EQ(std::count(table.begin(), table.end(), 0x3B), 0) << block;  // ";" ends a "bz" reply
    QuellEpxInfo info{table.data(), nullptr, 0};
    ASSERT_EQ(QuellTblExpansionSized(&info, table.size()), 0u) << block;
    EXPECT_EQ(info.nSize, 100 + 512 * 6 * 23 + 14);
    std::vector<std::uint8_t> expanded(static_cast<std::size_t>(info.nSize));
    info.pExCorrectTbl = expanded.data();
    EXPECT_EQ(QuellTblExpansionSized(&info, table.size()), 0u);
    EXPECT_NE(table, previous) << "gains differ from block to block";
    previous = table;
    // The second data block follows the table.
    std::memcpy(&count, content.data() + qm_emu::kFactoryFirstBlock, 4);
    EXPECT_EQ(count, qm_emu::kFactorySecondBlock);
  }
}

}  // namespace
