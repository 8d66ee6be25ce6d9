#pragma once
// The events of one alert window: each with its reference-table record,
// placeholders filled in, kept in arrival order with the shown position.
#include <cstdint>
#include <list>
#include <mutex>

#include "maintenance/core/ref_table.h"

namespace alertcenter {

// The printer's event record as the client library hands it in.
struct SZELEventInfo {
  std::uint32_t dwEventCode;
  std::uint32_t dwFlags;
  std::uint32_t dwReserved[2];
  std::uint32_t dwTimeLow;
  std::uint32_t dwTimeHigh;
  std::uint32_t dwNumber;     // "%NUM%"; the cartridge mask of event 2350
  std::uint32_t dwPaperType;  // "%PTYPE%" and "%PAPERTYPE%"
  std::uint32_t dwExtra[4];
};
static_assert(sizeof(SZELEventInfo) == 48);

// The operator's answer (tag 8001).
struct SZELEventReply {
  std::uint32_t dwEventCode;
  std::uint32_t dwButtonCode;
  std::uint32_t dwTimeLow;
  std::uint32_t dwTimeHigh;
};
static_assert(sizeof(SZELEventReply) == 16);
inline constexpr std::int32_t kTagEventReply = 8001;

struct SZELErrorMessageInfo {
  ErrorRefInfo info;
  std::uint32_t reserved;
  SZELEventInfo event;
};

inline constexpr std::uint32_t kDefaultLanguageWord = 0x10000;

// The language word of node "/Root/Word" of the maintenance settings file;
// 0x10000 when the file, the node or its number is missing.
std::uint32_t ReadLanguageWord();

class CMessageManager {
 public:
  CMessageManager();
  explicit CMessageManager(std::uint32_t language) : language_(language) {}
  virtual ~CMessageManager() = default;

  // 0; -1004 for no event or a code above 9999; the table's code else.
  int Add(const SZELEventInfo* event);
  // 0 (also when nothing matches); -1004 for no event; -1999 when empty.
  int Remove(const SZELEventInfo* event);
  bool Contains(std::uint32_t code);
  // All bytes 0 in *entry when the code is not listed.
  int FindByCode(std::uint32_t code, SZELErrorMessageInfo* entry);
  int Last(ErrorRefInfo* record, int* index);
  int Next(ErrorRefInfo* record, int* index);
  int Previous(ErrorRefInfo* record, int* index);
  int PickAfterRemoval(std::uint32_t code, ErrorRefInfo* record, int* index, bool* empty);
  int Count();
  std::uint32_t LanguageWord() const { return language_; }

 private:
  int Step(int delta, ErrorRefInfo* record, int* index);
  // Fills the placeholders of the record's lines: 0 or -1002.
  int FillPlaceholders(CRefTable& table, const SZELEventInfo& event, ErrorRefInfo* record);

  std::recursive_mutex lock_;
  std::list<SZELErrorMessageInfo> list_;
  int index_ = 0;
  std::uint32_t language_ = kDefaultLanguageWord;
};

}  // namespace alertcenter
