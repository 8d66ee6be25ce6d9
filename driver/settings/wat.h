#pragma once
// CWat: the watermark list of a model: the predefined watermarks built from
// the user-interface resource module into the record file of the model
// files folder, followed by the users' own, kept in the user file. Every
// operation loads the list on first use. Results 1 or 0 unless told.
#include <cstdint>
#include <string>
#include <vector>

#include "driver/settings/cfg_dat.h"

namespace wat {

inline constexpr std::size_t kHeader = 18;
inline constexpr std::size_t kRecord = 1496;
inline constexpr std::uint32_t kVersion = 0x00010000;
inline constexpr std::size_t kPathChars = 260;
inline constexpr std::size_t kNameChars = 32;
// String IDs of the user-interface resource module.
inline constexpr unsigned kCreationText = 16020;
inline constexpr unsigned kCount = 16090;
inline constexpr unsigned kColours = 16091;
inline constexpr unsigned kName = 16100;
inline constexpr unsigned kBitmapFile = 16120;

// The colour that a letter of the colour string names (A, B, F, L, R, Y),
// 0 for any other.
std::uint32_t ColourOfLetter(char16_t letter);

}  // namespace wat

class CWat : public virtual CCfgDat {
 public:
  CWat();
  ~CWat() override;

  virtual int Save();
  virtual int GetCount(std::uint32_t* out);
  virtual int GetSystemCount(std::uint32_t* out);
  virtual int GetUserCount(std::uint32_t* out);
  virtual int GetUserCapacity(std::uint32_t* out);
  virtual int GetName(std::uint32_t index, char16_t* buffer, std::uint32_t capacity);
  virtual int GetBitmapPath(std::uint32_t index, char16_t* buffer, std::uint32_t capacity);
  virtual int GetSwbPath(std::uint32_t index, char16_t* buffer, std::uint32_t capacity);
  virtual int GetKind(std::uint32_t index, std::uint32_t* out);
  virtual int GetTextId(std::uint32_t index, std::uint32_t* out);
  virtual int GetColor(std::uint32_t index, std::uint32_t* out, std::uint32_t size);
  virtual int GetExtraValue(std::uint32_t index, std::int32_t* out);
  virtual int GetPosition(std::uint32_t index, std::int32_t* out);
  virtual int GetRectangle(std::uint32_t index, void* out16, std::uint32_t size);
  virtual int GetSize(std::uint32_t index, std::int32_t* out);
  virtual int GetEnableValue(std::uint32_t index, std::uint32_t* out);
  virtual int GetRecord(std::uint32_t index, void* out, std::uint32_t size);
  virtual int GetAspect(std::uint32_t index, std::int32_t* out);
  virtual int SetUserCount(std::uint32_t count);
  virtual int SetPosition(std::uint32_t index, std::uint16_t value);
  virtual int SetRectangle(std::uint32_t index, const void* in16, std::uint32_t size);
  virtual int SetSize(std::uint32_t index, std::uint16_t value);
  virtual int SetEnableValue(std::uint32_t index, std::uint16_t value);
  virtual int SetCount(std::uint32_t count);
  virtual int SetRecord(std::uint32_t index, const void* record, std::uint32_t size);
  virtual int SetAspect(std::uint32_t index, std::uint16_t value);
  virtual std::uint8_t* GetRecords();
  virtual int SetRecords(const void* data, std::uint32_t length);
  virtual int CreateBitmap(std::uint32_t index);
  virtual int CreateAllBitmaps();

  int OpenRecordFile();
  // Loads the list from the images of the record file and the user file
  // (without a user file image, the record file holds the user records
  // after the predefined ones), as the files are loaded.
  int LoadImages(const std::string& record, const std::string* user);
  // The width-to-height ratio in percent of the record's bitmap, making
  // the bitmap when it is missing; with check_loaded the list is loaded
  // first.
  std::uint32_t GetBitmapAspect(const void* record, std::uint32_t index, int check_loaded);

  const char16_t* RecordFilePath() const { return record_path_; }
  const char16_t* UserFilePath() const { return user_path_; }

 private:
  bool Loaded() const { return !header_.empty(); }
  bool OneFile() const;
  std::uint8_t* At(std::uint32_t index, const void* pointer);
  int BuildRecordFile();
  int CreateUserFile();
  int LoadList();
  void WriteRecordFile();
  bool LoadResources();
  int MakeBitmap(std::uint32_t index, const char16_t* bitmap_path);
  std::uint32_t Room() const { return static_cast<std::uint32_t>(records_.size() / wat::kRecord); }

  std::int32_t total_ = 0;
  std::int32_t predefined_ = 0;
  std::int32_t user_ = 0;
  std::int32_t capacity_ = 0;
  std::vector<std::uint8_t> header_;   // empty while not loaded
  std::vector<std::uint8_t> records_;  // allocated once
  bool block_made_ = false;
  char16_t record_path_[wat::kPathChars] = {};
  // Looked up when the resources are first needed after an open (most
  // opens need none); empty before the first open.
  char16_t resource_path_[wat::kPathChars] = {};
  bool resource_path_known_ = true;
  void* resources_ = nullptr;
  char16_t user_path_[wat::kPathChars] = {};
};
