// One LUT resource in memory: header, tag table and up to 64 owned tags,
// read and written in the binary form.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "calibration/calibbuilder/lutresource/output_type_info.h"
#include "calibration/calibbuilder/lutresource/rsrc_tags.h"
#include "calibration/calibbuilder/lutresource/tag_data.h"

class VrdResource {
 public:
  static constexpr int kMaxTags = 64;

  // Reads the output-type information beside the running program.
  VrdResource();
  // Leaves the information unloaded (for LoadOutputTypeInfo).
  struct NoInfo {};
  explicit VrdResource(NoInfo) {}
  virtual ~VrdResource() = default;
  VrdResource(const VrdResource&) = delete;
  VrdResource& operator=(const VrdResource&) = delete;

  virtual int LoadFromMemory(int size, const std::uint8_t* data, int text);
  virtual int LoadFromFile(const std::string& path, int text);
  virtual int SaveToFile(const std::string& path, int text);
  virtual RsrcTagBase* AddTag(std::uint32_t entry_signature, std::uint32_t tag_signature);
  virtual int RemoveTag(std::uint32_t signature);
  virtual void Reset();
  virtual int GetTagCount() const { return table_.GetCount(); }
  virtual std::uint32_t GetTagSignature(int index) const { return table_.GetEntrySignature(index); }
  virtual RsrcHeader* GetHeader() { return &header_; }
  virtual RsrcTagBase* FindTag(std::uint32_t signature);
  virtual int LoadOutputTypeInfo(const std::string& path);
  virtual int IsOutputTypeInfoLoaded() const { return info_loaded_ == 1 ? 1 : 0; }

  // The binary form of the resource; empty on failure. Stores the computed
  // offsets in the tag table.
  std::vector<std::uint8_t> BuildBinary();
  const RsrcTagTable& GetTable() const { return table_; }
  RsrcTagBase* GetTag(int slot) { return slot >= 0 && slot < kMaxTags ? tags_[slot].get() : nullptr; }
  const std::string& InfoPath() const { return info_path_; }
  const COutputTypeInfo& GetOutputTypeInfo() const { return info_; }

  // The text form of the resource (used by SaveToFile and LoadFromFile with
  // the text flag): 1 done, 0 failed.
  int WriteTextForm(const std::string& path);
  int ReadTextForm(const std::string& path);

 private:
  int ReadBinary(const std::uint8_t* data, std::size_t size);

  RsrcHeader header_;
  RsrcTagTable table_;
  std::array<std::unique_ptr<RsrcTagBase>, kMaxTags> tags_;
  int info_loaded_ = 0;
  COutputTypeInfo info_;
  std::string info_path_;
};
