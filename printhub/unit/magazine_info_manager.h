#pragma once
// Every paper magazine a printer's two roll positions can hold, with the
// roll's remaining length, the length used, the paper ends and the
// paper-end flag, in memory and in the printer's magazine file.
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include "common/paper_source.h"
#include "printhub/service/print_server_records.h"

class CMediaProperty;
class CPrinterUnitCtrl;
class CProduct;


enum ZELPaperKind : std::uint8_t {
  ZELPaperKind_Glossy = 0x00,
  ZELPaperKind_Luster = 0x10,
};

struct SZELMagazineInfo {
  std::uint32_t Version;
  std::uint16_t eID;
  std::uint8_t PaperSource;
  std::uint8_t ePaperKind;
  std::int32_t nPaperType;
  std::int32_t nPaperWidth;
  std::int32_t PaperRemain;
  std::int32_t UsedPaperLength;
  std::int32_t PaperEndCount;
  std::int32_t MaxPaperRemain;
  std::int32_t nPaperMinWidth;
  std::int32_t nPaperMaxWidth;
  std::int32_t nPaperMinLength;
  std::int32_t nPaperMaxLength;
};
static_assert(sizeof(SZELMagazineInfo) == 48 && sizeof(SZELMagazineInfo) == sizeof(PSMagazineEntry));
static_assert(offsetof(SZELMagazineInfo, eID) == 4 && offsetof(SZELMagazineInfo, ePaperKind) == 7);
static_assert(offsetof(SZELMagazineInfo, PaperRemain) == 16 && offsetof(SZELMagazineInfo, MaxPaperRemain) == 28);
static_assert(offsetof(SZELMagazineInfo, nPaperMaxLength) == 44);

class CMagazineInfoManager {
 public:
  static constexpr std::size_t kListBytes = 128 * sizeof(SZELMagazineInfo);

  CMagazineInfoManager() = default;
  CMagazineInfoManager(const CMagazineInfoManager&) = delete;
  CMagazineInfoManager& operator=(const CMagazineInfoManager&) = delete;

  // Builds the lists from the media properties (full rolls), then loads the
  // printer's magazine file or creates it.
  int Initialize(CMediaProperty* media, const PSPrinterBlock* printer);
  // The first magazine of the source with that paper kind and width; the
  // output stays unchanged when there is none.
  int FindMagazine(std::int32_t paper_source, std::uint8_t paper_kind, std::int32_t width, SZELMagazineInfo* out);
  // 128 entries: the upper roll's, the lower roll's, then zero bytes.
  int GetMagazineList(PSMagazineList* out);
  bool GetPaperEndFlag(std::int32_t paper_source, std::int32_t id);
  int ClearPaperEndFlag(std::int32_t paper_source, std::int32_t id);
  int AddUsedPaperLength(std::int32_t paper_source, std::int32_t id, std::int32_t length);
  int GetUsedPaperLengthOfWidth(std::int32_t width);
  int GetPaperEndCountOfWidth(std::int32_t width);
  int SetPaperRemain(std::int32_t paper_source, std::int32_t id, std::int32_t value);
  int RecordPaperEnd(std::int32_t paper_source, std::int32_t id);
  // Sets the remaining length of the magazine loaded in a paper source.
  int SetPaperRemainOfPaperSource(CPrinterUnitCtrl* unit, std::int32_t paper_source, std::int32_t value);
  // Takes a page and its margin off the roll (never below 0); margin flag 1,
  // or a long-print product, gives the long margin.
  int ConsumePaper(std::int32_t paper_source, std::int32_t id, std::int32_t page_length, CProduct* product,
                   std::int32_t margin_flag);
  int SubtractPaperRemain(std::int32_t paper_source, std::int32_t id, std::int32_t length);

  // The file section of a magazine, or empty for a pair outside the lists.
  static std::u16string MediaName(std::int32_t paper_source, std::int32_t id);

 private:
  SZELMagazineInfo* Find(std::int32_t paper_source, std::int32_t id);
  void WriteKey(const std::u16string& section, const char16_t* key, int value);

  std::recursive_mutex m_Lock;
  std::u16string m_strFilePath;
  std::map<std::int32_t, std::map<std::int32_t, SZELMagazineInfo>> m_mapMagazines;
};
