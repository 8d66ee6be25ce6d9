#pragma once
// Reads typed values of one parameter file into caller-supplied places,
// driven by tables of key descriptors, checks them against their limits and
// reports the first failure to the session log under the operation's name.
// The file is either a binary store (read by section and key IDs) or an ini
// text (read by section and key names). Numbers are unsigned 32-bit values;
// a maximum of 0xFFFFFFFF means no limit.
#include <cstddef>
#include <cstdint>

namespace scancorrect {

class CLog;

inline constexpr std::uint32_t kNoLimit = 0xFFFFFFFFu;
inline constexpr int kMaxFamilyKeys = 32;
inline constexpr int kMaxFamilyInner = 8;

// The file: folder (with its trailing '/') and name; the code reported when
// it is missing and the one reported for a missing, malformed or
// out-of-limits key.
struct ConfigFileRef {
  const char* folder;
  const char* name;
  int missing_code;
  int bad_key_code;
};

struct KeyInt {
  std::uint32_t section_id;
  const char* section;
  std::uint32_t key_id;
  const char* key;
  std::uint32_t min;
  std::uint32_t max;
  std::uint32_t* dest;
};

struct KeyString {
  std::uint32_t section_id;
  const char* section;
  std::uint32_t key_id;
  const char* key;
  std::size_t size;
  char* dest;
};

// key holds one "%d", filled with the member number from 1.
struct KeyFmtInt {
  std::uint32_t section_id;
  const char* section;
  std::uint32_t key_id;
  const char* key;
  std::uint32_t min;
  std::uint32_t max;
  std::uint32_t count;
  std::uint32_t* dest;
};

struct KeyFmtString {
  std::uint32_t section_id;
  const char* section;
  std::uint32_t key_id;
  const char* key;
  std::uint32_t count;
  char* dest;
  std::size_t element_size;
};

struct KeyIntList {
  std::uint32_t section_id;
  const char* section;
  std::uint32_t key_id;
  const char* key;
  std::uint32_t min;
  std::uint32_t max;
  std::uint32_t count;
  std::uint32_t* dest;
};

struct KeyFmtIntList {
  std::uint32_t section_id;
  const char* section;
  std::uint32_t key_id;
  const char* key;
  std::uint32_t min;
  std::uint32_t max;
  std::uint32_t keys;
  std::uint32_t counts[kMaxFamilyKeys];
  std::uint32_t* dests[kMaxFamilyKeys];
};

// key holds two "%d": the outer and the inner member number.
struct KeyFmt2IntList {
  std::uint32_t section_id;
  const char* section;
  std::uint32_t key_id;
  const char* key;
  std::uint32_t min;
  std::uint32_t max;
  std::uint32_t outer;
  std::uint32_t inner;
  std::uint32_t counts[kMaxFamilyKeys][kMaxFamilyInner];
  std::uint32_t* dests[kMaxFamilyKeys][kMaxFamilyInner];
};

class CConfigFile {
 public:
  static constexpr std::size_t kPathSize = 260;

  explicit CConfigFile(CLog& log) : log_(log) {}

  // 0 when every value was read and passed its limits, else the code the
  // failure report returned. Values read before a failure stay.
  int GetDataInt(const KeyInt* keys, int count, const ConfigFileRef& file);
  int GetDataString(const KeyString* keys, int count, const ConfigFileRef& file);
  int GetDataFmtInt(const KeyFmtInt* keys, int count, const ConfigFileRef& file);
  int GetDataFmtString(const KeyFmtString* keys, int count, const ConfigFileRef& file);
  int GetDataIntList(const KeyIntList* keys, int count, const ConfigFileRef& file);
  int GetDataFmtIntList(const KeyFmtIntList* keys, int count, const ConfigFileRef& file);
  int GetDataFmt2IntList(const KeyFmt2IntList* keys, int count, const ConfigFileRef& file);

 private:
  CLog& log_;
};

}  // namespace scancorrect
