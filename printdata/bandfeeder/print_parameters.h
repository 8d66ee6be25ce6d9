#pragma once
// Print parameters of a job: the type-3000 chains of the resource libraries
// walked with selector values taken from the job record; the key values
// they gather decide the job stream's commands and the raster set-up.
#include <array>
#include <cstdint>
#include <map>
#include <span>
#include <utility>
#include <vector>

#include "printdata/bandfeeder/band_records.h"
#include "printdata/bandfeeder/resource_libraries.h"

namespace zel::bandfeeder {

inline constexpr std::uint16_t kParameterType = 3000;
inline constexpr std::size_t kMaxItems = 100;

struct ParameterItem {
  std::int16_t key;
  std::uint16_t value;
};

struct JobParameters {
  int planes = 0;
  std::uint32_t mw = 0;  // mw_type bits 0 to 10
  std::uint32_t ex = 0;  // ex_option bits 0 to 27 and 31
  bool bin279 = false;
  std::map<int, std::int32_t> keys;  // s16 values; -1 not set
  std::uint32_t a = 0, b = 0, c = 0;  // command flags
  bool weave = false;
  std::vector<std::pair<int, int>> sn_codes;  // at most 16
  std::vector<std::pair<int, int>> pairs1, pairs2;
  std::array<std::uint8_t, 8> area{};
  std::array<std::array<std::uint8_t, 100>, 3> blocks{};
  int pass_count = -1;  // blocks of chain 26000 sent per pass; -1 one block in slot 0
  std::int32_t margin_top = 0, margin_bottom = 0, margin_left = 0, margin_right = 0, feed_after = 0;
  std::int32_t block_option = -1;
  std::array<std::int32_t, 6> af6{}, af7{};

  std::int32_t Key(int key) const {
    auto it = keys.find(key);
    return it == keys.end() ? -1 : it->second;
  }
  bool Mw(int bit) const { return (mw >> bit) & 1; }
  bool Ex(int bit) const { return (ex >> bit) & 1; }
  bool A(int bit) const { return (a >> bit) & 1; }
  bool B(int bit) const { return (b >> bit) & 1; }
  bool C(int bit) const { return (c >> bit) & 1; }
};

class ParameterReader {
 public:
  ParameterReader(const ResourceLibraries& libraries, const PRTSTRUCT3& job) : libraries_(libraries), job_(job) {}

  // The whole set-up; raises "Load Resource Exception" or "Illegal Parameter
  // Exception".
  JobParameters Read();

  // Walks one chain with the current selectors; false on failure.
  bool Walk(std::uint16_t chain, std::vector<ParameterItem>* items);
  // 0xFFFE for failure.
  std::uint16_t ResolveSubTable(std::uint16_t id);
  void SetSelector(int id, std::int32_t value) { selectors_[id] = value; }

 private:
  std::int32_t Selector(int id) const;
  void FillSelectors(std::uint16_t chain);
  bool Gather(std::uint16_t chain);
  bool Store(std::uint16_t chain, const std::vector<ParameterItem>& items);
  bool StoreBlock(const std::vector<ParameterItem>& items);
  bool AppendItem(std::vector<ParameterItem>* items, std::int16_t key, std::uint16_t value);

  const ResourceLibraries& libraries_;
  const PRTSTRUCT3& job_;
  JobParameters p_;
  std::map<int, std::int32_t> selectors_;
  int selector0_ = 0;
  int pass_number_ = 0;
  int slot_ = 0;
};

}  // namespace zel::bandfeeder
