#pragma once
// The client printer list: the printers the status monitor follows, kept
// across restarts in one UTF-16 ini file, one section per printer holding
// its 496-byte serialized printer information. A save writes the whole
// list beside the file and then moves it over the file, so a reader finds
// the old list, the new one or (between the two renames) none.
#include <cstdint>
#include <memory>
#include <string>

class CZELVariant;

class CZELStatusSerializationIF {
 public:
  virtual ~CZELStatusSerializationIF() = default;
  // Tag 4003, elements of 496 bytes.
  virtual int Save(const CZELVariant* list) = 0;
  // Tag 4003, or a cleared variant for an empty list.
  virtual int Load(CZELVariant* out) = 0;
  // One 496-byte record as the next section.
  virtual int Append(const std::uint8_t* record) = 0;
};

class CZELStatusSerializationWin final : public CZELStatusSerializationIF {
 public:
  explicit CZELStatusSerializationWin(const char16_t* path);
  int Save(const CZELVariant* list) override;
  int Load(CZELVariant* out) override;
  int Append(const std::uint8_t* record) override;

 private:
  std::u16string path_;
};

// Null when memory runs out.
std::unique_ptr<CZELStatusSerializationIF> CreateStatusSerializer(const char16_t* path);

// Moves the file "<path>.save" over the file at path in one step, its
// content forced to disk first.
int ReplaceWithSavedFile(const std::u16string& path);
