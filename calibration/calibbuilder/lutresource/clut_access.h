// Reading a colour look-up table tag ("clut" 8-bit or "wlut" 16-bit): grid
// counts, channel codes, node values and the table widened to integers.
// Every index is checked against the grid counts.
#pragma once

#include <cstdint>
#include <vector>

#include "calibration/calibbuilder/lutresource/rsrc_tags.h"

class ClutAccess {
 public:
  // kind 1 for an 8-bit table, 2 for a 16-bit one, 0 for anything else.
  explicit ClutAccess(const RsrcTagBase* tag);
  int Kind() const { return kind_; }
  int GetGridPointCount(int axis) const;                 // -1
  const std::uint8_t* GetChannelCodes() const;           // null
  int GetNodeValue(int index, int axis) const;           // -1
  const std::int32_t* GetTableValues();                  // null
  const std::int32_t* GetEntry(int index);               // null
  const std::int32_t* GetEntryAt(int i, int j, int k);   // null
  // Frees the integer copy of the table.
  void Clear() {
    values_.clear();
    values_.shrink_to_fit();
  }

 private:
  int InDim() const { return static_cast<int>(tag_->GetValue(1)); }
  int OutDim() const { return static_cast<int>(tag_->GetValue(2)); }
  std::int64_t GridProduct() const;

  const RsrcTagBase* tag_ = nullptr;
  int kind_ = 0;
  std::vector<std::int32_t> values_;
  // The tag's dimensions as they were when values_ was made: entries are
  // looked up against them, not by reading the tag again per entry.
  int in_dim_ = 0;
  int out_dim_ = 0;
  int grid_[3] = {};
  std::int64_t entries_ = 0;
};
