#pragma once
// CUcf: the user custom settings file of a printer model: named settings
// (a whole settings record under a name), user papers and the short keys
// of long colour-profile names. Loaded on first use, written whole after
// every adding, replacing and removing operation. Results 1 or 0 unless
// told.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "driver/settings/cfg_dat.h"
#include "driver/settings/ucf_fields.h"

namespace ucf {

inline constexpr std::uint16_t kVersion = 0x1003;
inline constexpr std::size_t kHeader = 16;
inline constexpr std::size_t kSetting = UCF_AFTER_RECORD(2256);
inline constexpr std::size_t kPaper = 192;
inline constexpr std::size_t kProfileEntry = 552;
inline constexpr std::uint32_t kProfileGrowth = 50;
inline constexpr std::int32_t kFirstId = 768;
inline constexpr std::int16_t kInUse = 2;
inline constexpr std::int16_t kFree = 3;
inline constexpr std::uint32_t kNotFound = 0xFFFFFFFFu;

// Results of the adding operations.
inline constexpr int kSaved = 1;
inline constexpr int kNameExists = 2;
inline constexpr int kNoSlot = 3;

}  // namespace ucf

namespace zel {
class LockFile;
}

#define UCF_DECLARE(access, name, table, offset, arg) UCF_DECLARE_##access(name, arg)
#define UCF_DECLARE_G(name, type) int name(std::uint32_t index, cfgdat::Wide<type>* out);
#define UCF_DECLARE_S(name, type) int name(std::uint32_t index, const cfgdat::Wide<type>* in);
#define UCF_DECLARE_T(name, type) int name(std::uint32_t index, std::uint32_t mask);
#define UCF_DECLARE_TG(name, chars) int name(std::uint32_t index, char16_t* out, std::uint32_t capacity);
#define UCF_DECLARE_TS(name, chars) int name(std::uint32_t index, const char16_t* in);
#define UCF_DECLARE_BG(name, length) int name(std::uint32_t index, void* out, std::uint32_t size);
#define UCF_DECLARE_BS(name, length) int name(std::uint32_t index, const void* in, std::uint32_t size);
#define UCF_DECLARE_BE(name, length) int name(std::uint32_t index, const void* in, std::uint32_t size);
#define UCF_DECLARE_X(name, arg) UCF_X_##name
#define UCF_X_Save int Save(int load_first);
#define UCF_X_EnsureLoaded int EnsureLoaded();
#define UCF_X_GetSettingCount int GetSettingCount(std::uint32_t* out);
#define UCF_X_GetPaperCount int GetPaperCount(std::uint32_t* out);
#define UCF_X_SetSettingCount int SetSettingCount(const std::uint16_t* count);
#define UCF_X_SetPaperCount int SetPaperCount(const std::uint16_t* count);
#define UCF_X_RemovePaperAt int RemovePaperAt(std::uint32_t index);
#define UCF_X_Reload int Reload();
#define UCF_X_RemovePaperById int RemovePaperById(std::int32_t id);
#define UCF_VIRTUAL(access, name, table, offset, arg) virtual UCF_DECLARE(access, name, table, offset, arg)

class CUcf : public virtual CCfgDat {
 public:
  CUcf();
  ~CUcf() override;

  UCF_INTERFACE(UCF_VIRTUAL)
  UCF_MORE_FIELDS(UCF_DECLARE)
  int HasRecordFlag256(std::uint32_t index);

  int Load();
  // Reads a file image over tables sized by the model, as Load reads the
  // file (without a file path nothing is written).
  int LoadImage(const std::uint8_t* bytes, std::size_t size);
  int IsValidIndexLoaded(bool papers, std::uint32_t index);
  int IsValidIndex(bool papers, std::uint32_t index, const void* pointer);

  // record2256 gets the name, comment, derived fields, status and ID.
  int SaveNamedRecord(const char16_t* name, const char16_t* comment, void* record2256, std::uint32_t* id,
                      int replace);
  int SaveUserPaper(const void* paper192, int replace, int option, std::uint32_t extra_sources);
  // positions: ascending, each counting from the newest setting's end.
  int RemoveRecords(const std::uint32_t* positions, std::uint32_t count);
  std::uint32_t FindRecordByName(const char16_t* name);
  int GetProfileNameKey(const char16_t* file_name, char16_t* key, std::uint32_t capacity);
  int GetProfileName(const char16_t* key, char16_t* name260);

  // The in-use counts and the loaded file's path.
  std::uint32_t SettingsInUse() const { return settings_in_use_; }
  std::uint32_t PapersInUse() const { return papers_in_use_; }
  const char16_t* UcfPath() const { return path_; }
  std::uint32_t ProfileNameCount() const { return profile_count_; }
  std::uint32_t ProfileNameCapacity() const { return profile_capacity_; }

 private:
  std::uint8_t* Slot(bool papers, std::uint32_t index);
  bool Loaded() const { return version_ == ucf::kVersion; }
  template <typename T>
  int Get(bool papers, std::size_t offset, std::uint32_t index, cfgdat::Wide<T>* out);
  template <typename T>
  int Set(bool papers, std::size_t offset, std::uint32_t index, const cfgdat::Wide<T>* in);
  template <typename T>
  int Test(bool papers, std::size_t offset, std::uint32_t index, std::uint32_t mask);
  int TextGet(bool papers, std::size_t offset, std::size_t chars, std::uint32_t index, char16_t* out,
              std::uint32_t capacity);
  int TextSet(bool papers, std::size_t offset, std::size_t chars, std::uint32_t index, const char16_t* in);
  int BlockGet(bool papers, std::size_t offset, std::size_t length, std::uint32_t index, void* out,
               std::uint32_t size);
  int BlockSet(bool papers, std::size_t offset, std::size_t length, std::uint32_t index, const void* in,
               std::uint32_t size);
  int BlockEquals(bool papers, std::size_t offset, std::size_t length, std::uint32_t index, const void* in,
                  std::uint32_t size);
  // 1 with the tables sized by the model, 2 when the model has no slots.
  int PrepareTables();
  int ReadImage(const std::uint8_t* bytes, std::size_t size);
  void InitPapers();
  void CountInUse();
  // The first model paper with ID 256 (else, when asked, the last one).
  bool ModelPaper(std::uint8_t* out56, bool last_when_none);
  void PaperTemplate(std::uint8_t* out192);
  std::uint32_t PaperSourceBits(const std::uint8_t* paper);
  void Forget();

  // The tables as a file holds them, laid out by the model's slot counts.
  struct Image {
    std::vector<std::uint8_t> settings, papers, profiles;
    std::uint32_t profile_count = 0;
    std::uint32_t profile_capacity = 0;
  };
  // False for a file of another version. May throw std::bad_alloc.
  bool ParseImage(const std::uint8_t* bytes, std::size_t size, Image* out);
  // Takes the file's lock and folds into memory what other savers wrote
  // since this object last read or wrote the file; null when the file
  // cannot be locked. The lock is held until the result goes.
  std::unique_ptr<zel::LockFile> LockAndMerge();
  void Merge(const Image& base, const Image& theirs);
  // Writes memory whole; the caller holds the lock.
  int WriteLocked();
  bool FindProfileKey(const char16_t* file_name, char16_t* key, std::uint32_t capacity);

  std::uint16_t version_ = 0;
  std::uint16_t settings_in_use_ = 0;
  std::uint16_t papers_in_use_ = 0;
  std::uint32_t setting_slots_ = 0;
  std::uint32_t paper_slots_ = 0;
  std::vector<std::uint8_t> settings_;
  std::vector<std::uint8_t> papers_;
  char16_t path_[260] = {};
  std::uint32_t profile_count_ = 0;
  std::uint32_t profile_capacity_ = ucf::kProfileGrowth;
  std::vector<std::uint8_t> profiles_;
  std::string base_;  // the file as this object last read or wrote it
};

#undef UCF_VIRTUAL
