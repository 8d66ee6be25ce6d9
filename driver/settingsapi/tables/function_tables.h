#pragma once
// The two function tables a bound settings instance hands an application
// (wide and ANSI, 130 pointer-sized slots each, slot 0 the instance): the
// driver's files and version texts, colour profiles, saved user settings,
// user papers, single items by external code, the printer's status and a
// feature query. The instance fills them at creation and at each bind,
// and releases what they keep at unbind.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class PicInstance;
class CStmWrapper;

// What the tables keep for the application between calls.
struct PicTableState {
  PicTableState();
  ~PicTableState();

  std::unique_ptr<CStmWrapper> stm;
  std::int32_t stm_result = 0;
  std::int32_t summary_status = 0;
  // One text record per text kind (1 and 1001 share), apart per table.
  struct Text {
    std::vector<std::uint8_t> record;
    std::u16string wide;
    std::string ansi;
  };
  std::map<std::int32_t, Text> texts[2];
  std::vector<std::uint8_t> profiles;
  std::vector<std::u16string> profile_wide;
  std::vector<std::string> profile_ansi;
  std::vector<std::uint8_t> user_list;
  std::vector<std::uint8_t> user_entries;
  std::vector<std::pair<std::int32_t, std::int32_t>> user_kept;
  std::vector<std::uint8_t> summary;
  std::vector<std::u16string> summary_wide;
  std::vector<std::string> summary_ansi;
  // One range entry array per external code, apart per table.
  std::map<std::int32_t, std::vector<std::uint8_t>> ranges[2];
};

namespace zel::pic {

inline constexpr std::size_t kTableSlots = 130;
// Slots of the status functions.
inline constexpr std::size_t kFirstStatusSlot = 16, kLastStatusSlot = 22;

// The constructor's entries of both tables.
void FillFunctionTables(std::uint8_t* wide, std::uint8_t* ansi);
// The bind's two preparations: before the item tables (user-paper slots,
// the keep-quality flag) and after the first refresh (the status object
// and its slots). The second answers the status step's result.
std::int32_t PrepareTablesFirst(PicInstance& pic, std::uint8_t* wide, std::uint8_t* ansi);
std::int32_t PrepareTablesSecond(PicInstance& pic, std::uint8_t* wide, std::uint8_t* ansi);
void ReleaseTables(PicInstance& pic, std::uint8_t* wide, std::uint8_t* ansi);

}  // namespace zel::pic
