/*
 * Keeps the paper counters of the magazines of paper sources 0 and 1 in a table in memory and
 * mirrors them in a profile file, one section a magazine. Initialize has to run first: it builds
 * the table from the fixed widths and kinds, then either takes the counters over from the file or
 * creates the file. After that a change finds its entry, updates it and writes just the changed
 * key. The paper-end flag is the exception, as it lives in the file alone. The operations hold
 * m_Lock and some call one another under it, so the lock must be recursive.
 */
#include "printhub/unit/magazine_info_manager.h"

#include <cstring>
#include <filesystem>
#include <vector>
#include <string>

#include "common/errors.h"
#include "platform/private_profile.h"
#include "common/file_utility.h"
#include "common/media_property.h"
#include "common/trace.h"
#include "platform/text.h"
#include "printhub/service/print_server_config.h"
#include "printhub/unit/printer_unit_ctrl.h"
#include "printhub/products/product.h"

namespace {

constexpr std::uint32_t kVersion = 0x40000;
// What the counter updates return for a magazine without a table entry.
constexpr int kMagazineNotFound = zel::ZELERROR_PARAMETER;  // -1004

// A paper width and the class number that forms the upper part of a magazine ID. upper marks the
// widths that source 0 takes too; source 1 takes each width in the table.
struct Width {
  std::int32_t width;
  std::int32_t width_class;
  bool upper;
};
// The class numbers have a gap and do not follow the widths (2100 is class 9), so a class is
// searched for, not used as an index.
constexpr Width kWidths[] = {{1020, 2, true},  {1270, 3, true},  {1520, 4, true}, {2030, 5, true},
                             {2540, 6, false}, {3050, 8, false}, {2100, 9, false}};
// Indexed by kind code / 16, so the order is fixed: 0x00 is Glossy, 0x50 is US_Matte.
const char16_t* const kKindWords[] = {u"Glossy", u"Luster", u"Matte", u"US_Glossy", u"US_Luster", u"US_Matte"};

const Width* WidthOfClass(std::int32_t width_class) {
  for (const Width& w : kWidths)
    if (w.width_class == width_class) return &w;
  return nullptr;
}

}  // namespace

// Builds the file section name of a magazine; empty when the source, class or kind is not a known
// one. Source 0 with ID 528 (0x210) splits into class 2 and kind 0x10, which gives
// UPPER_MAGAZINE_1020_Luster.
std::u16string CMagazineInfoManager::MediaName(std::int32_t paper_source, std::int32_t id) {
  if (paper_source != 0 && paper_source != 1) return {};
  const Width* w = WidthOfClass(id >> 8);
  const std::int32_t kind = id & 0xFF;
  // The kind must be a multiple of 16 up to 0x50, or the shift below would pick a wrong word or
  // read past the array.
  if (!w || (paper_source == 0 && !w->upper) || (kind & 0x0F) != 0 || kind > 0x50) return {};
  std::u16string name = paper_source == 0 ? u"UPPER_MAGAZINE_" : u"LOWER_MAGAZINE_";
  name += zel::ToUtf16(std::to_string(w->width));
  name += u"_";
  name += kKindWords[kind >> 4];
  return name;
}

int CMagazineInfoManager::Initialize(CMediaProperty* media, const PSPrinterBlock* printer) {
  std::lock_guard lk(m_Lock);
  return zel::ZelGuard([&]() -> int {
    ZEL_CHECK(NULL != media, zel::ZELERROR_UNKNOWN);
    ZEL_CHECK(printer != nullptr, zel::ZELERROR_PARAMETER);
    // Built aside and moved in when complete, so a failed media lookup leaves the previous table
    // as it was.
    std::map<std::int32_t, std::map<std::int32_t, SZELMagazineInfo>> lists;
    SZELMagazineInfo entry{};
    entry.Version = kVersion;
    entry.nPaperMinWidth = 1020;
    entry.nPaperMaxWidth = 3050;
    entry.nPaperMinLength = 890;
    entry.nPaperMaxLength = 12190;
    for (const Width& w : kWidths) {
      for (std::int32_t kind = 0; kind <= 0x50; kind += 0x10) {
        // The inverse of the split in MediaName: class 9 and kind 0x50 give 9 * 256 + 80 = 2384.
        entry.eID = static_cast<std::uint16_t>(w.width_class * 256 + kind);
        entry.ePaperKind = static_cast<std::uint8_t>(kind);
        entry.nPaperWidth = w.width;
        std::int32_t remain = 0;
        // The full roll for this kind and width. One failed lookup ends the whole initialization
        // with its code.
        int nErrCode = media->GetGenericMediaProperty(kMediaGenericMaxPaperRemain, &kind, nullptr, &w.width, remain);
        ZEL_CHECK(zel::ZELERROR_NO_ERROR == nErrCode, nErrCode);
        entry.MaxPaperRemain = remain;
        entry.PaperRemain = remain;
        // The narrower widths get an entry in both sources, with the same ID and counters of their
        // own.
        if (w.upper) {
          entry.PaperSource = 0;
          lists[0][entry.eID] = entry;
        }
        entry.PaperSource = 1;
        lists[1][entry.eID] = entry;
      }
    }
    m_mapMagazines = std::move(lists);
    m_strFilePath = CPrintServerConfig::get().GetMagazineListFilePath(printer->nPrinterID);
    std::error_code ec;
    bool exists = std::filesystem::exists(std::filesystem::path(zel::ToUtf8(m_strFilePath)), ec);
    // A file that is merely absent sets no error and is created below; this stops on a path that
    // could not be examined.
    ZEL_CHECK(!ec, zel::ZELERROR_UNKNOWN);
    if (exists) {
      CZELFileUtility file(m_strFilePath.c_str(), ZEL_FILE_READMODE, ZEL_FILE_OPTION_NONE);
      for (auto& [source, list] : m_mapMagazines)
        for (auto& [id, m] : list) {
          std::u16string section = MediaName(source, id);
          int value = m.MaxPaperRemain;
          // Without a readable value the magazine counts as full, while the two counters below
          // start from 0.
          if (file.GetInt(section.c_str(), u"PaperRemain", m.MaxPaperRemain, value) != 0) value = m.MaxPaperRemain;
          m.PaperRemain = value;
          value = 0;
          if (file.GetInt(section.c_str(), u"UsedPaperLength", 0, value) != 0) value = 0;
          m.UsedPaperLength = value;
          value = 0;
          if (file.GetInt(section.c_str(), u"PaperEndCount", 0, value) != 0) value = 0;
          m.PaperEndCount = value;
        }
      return zel::ZELERROR_NO_ERROR;
    }
    // A new file is written whole, in one replacement.
    std::vector<zel::ProfileEntry> entries;
    // 24 magazines of source 0 and 42 of source 1, six keys each: 396 entries.
    for (auto& [source, list] : m_mapMagazines)
      for (auto& [id, m] : list) {
        const std::u16string section = MediaName(source, id);
        auto add = [&](const char16_t* key, long long value) {
          entries.push_back({section, key, zel::ToUtf16(std::to_string(value))});
        };
        add(u"Version", kVersion);
        add(u"ID", id);
        add(u"PaperRemain", m.PaperRemain);
        add(u"UsedPaperLength", m.UsedPaperLength);
        add(u"PaperEndCount", m.PaperEndCount);
        add(u"PaperEndFlag", 0);
      }
    const std::filesystem::path path = zel::ToUtf8(m_strFilePath);
    std::filesystem::create_directories(path.parent_path(), ec);
    ZEL_CHECK(zel::ProfileWriteEntries(path, entries, true), zel::ZELERROR_READ_FILE);
    return zel::ZELERROR_NO_ERROR;
  });
}

// The caller must hold m_Lock while it uses the pointer, which points into the table and dies when
// Initialize replaces it.
SZELMagazineInfo* CMagazineInfoManager::Find(std::int32_t paper_source, std::int32_t id) {
  auto list = m_mapMagazines.find(paper_source);
  if (list == m_mapMagazines.end()) return nullptr;
  auto hit = list->second.find(id);
  return hit == list->second.end() ? nullptr : &hit->second;
}

void CMagazineInfoManager::WriteKey(const std::u16string& section, const char16_t* key, int value) {
  CZELFileUtility file(m_strFilePath.c_str(), ZEL_FILE_WRITEMODE, ZEL_FILE_OPTION_NONE);
  file.WriteInt(section.c_str(), key, value);
}

// Finding nothing is no error: the call returns success and leaves *out untouched, so a caller
// must preset *out to tell the two apart.
int CMagazineInfoManager::FindMagazine(std::int32_t paper_source, std::uint8_t paper_kind, std::int32_t width,
                                       SZELMagazineInfo* out) {
  std::lock_guard lk(m_Lock);
  if (!out) return zel::ZELERROR_PARAMETER;
  auto list = m_mapMagazines.find(paper_source);
  if (list == m_mapMagazines.end()) return zel::ZELERROR_NO_ERROR;
  // A kind and width pair occurs once in a source, so the first match is the only one.
  for (const auto& [id, m] : list->second)
    if (m.ePaperKind == paper_kind && m.nPaperWidth == width) {
      *out = m;
      break;
    }
  return zel::ZELERROR_NO_ERROR;
}

// Copies the table as a fixed block of 128 records, source 0 first and by rising ID within a
// source. The 66 magazines fill the front and the rest stay zero.
int CMagazineInfoManager::GetMagazineList(PSMagazineList* out) {
  std::lock_guard lk(m_Lock);
  if (!out) return zel::ZELERROR_PARAMETER;
  SZELMagazineInfo local[128] = {};
  std::size_t n = 0;
  for (const auto& [source, list] : m_mapMagazines)
    for (const auto& [id, m] : list)
      if (n < 128) local[n++] = m;
  // The copy is bytewise; this guards the total size, but not the order of the fields.
  static_assert(sizeof local == sizeof(PSMagazineList));
  std::memcpy(out, local, sizeof local);
  return zel::ZELERROR_NO_ERROR;
}

// Reads the file at each call. An unknown magazine or a failed read gives false.
bool CMagazineInfoManager::GetPaperEndFlag(std::int32_t paper_source, std::int32_t id) {
  std::lock_guard lk(m_Lock);
  bool flag = false;
  zel::ZelGuard([&]() -> int {
    std::u16string section = MediaName(paper_source, id);
    if (section.empty()) return zel::ZELERROR_NO_ERROR;
    CZELFileUtility file(m_strFilePath.c_str(), ZEL_FILE_READMODE, ZEL_FILE_OPTION_NONE);
    bool value = false;
    if (file.GetBool(section.c_str(), u"PaperEndFlag", false, value) == zel::ZELERROR_NO_ERROR) flag = value;
    return zel::ZELERROR_NO_ERROR;
  });
  return flag;
}

// Resets the flag alone; the paper-end count and the remaining paper stay. An unknown magazine is
// no error here.
int CMagazineInfoManager::ClearPaperEndFlag(std::int32_t paper_source, std::int32_t id) {
  std::lock_guard lk(m_Lock);
  return zel::ZelGuard([&]() -> int {
    std::u16string section = MediaName(paper_source, id);
    if (!section.empty()) WriteKey(section, u"PaperEndFlag", 0);
    return zel::ZELERROR_NO_ERROR;
  });
}

int CMagazineInfoManager::AddUsedPaperLength(std::int32_t paper_source, std::int32_t id, std::int32_t length) {
  std::lock_guard lk(m_Lock);
  return zel::ZelGuard([&]() -> int {
    SZELMagazineInfo* m = Find(paper_source, id);
    if (!m) return kMagazineNotFound;
    // A running total: 500 and then 300 leave 800, in the table and in the file.
    m->UsedPaperLength += length;
    WriteKey(MediaName(paper_source, id), u"UsedPaperLength", m->UsedPaperLength);
    return zel::ZELERROR_NO_ERROR;
  });
}

// Adds up both sources and all paper kinds, so width 1020 covers twelve magazines and 2100 six. An
// unknown width gives 0.
int CMagazineInfoManager::GetUsedPaperLengthOfWidth(std::int32_t width) {
  std::lock_guard lk(m_Lock);
  int sum = 0;
  for (const auto& [source, list] : m_mapMagazines)
    for (const auto& [id, m] : list)
      if (m.nPaperWidth == width) sum += m.UsedPaperLength;
  return sum;
}

int CMagazineInfoManager::GetPaperEndCountOfWidth(std::int32_t width) {
  std::lock_guard lk(m_Lock);
  int sum = 0;
  for (const auto& [source, list] : m_mapMagazines)
    for (const auto& [id, m] : list)
      if (m.nPaperWidth == width) sum += m.PaperEndCount;
  return sum;
}

// Stores the value as given, without a limit at 0 or at the full roll; ConsumePaper and
// SubtractPaperRemain cut at 0 before they call it.
int CMagazineInfoManager::SetPaperRemain(std::int32_t paper_source, std::int32_t id, std::int32_t value) {
  std::lock_guard lk(m_Lock);
  return zel::ZelGuard([&]() -> int {
    SZELMagazineInfo* m = Find(paper_source, id);
    if (!m) return kMagazineNotFound;
    m->PaperRemain = value;
    WriteKey(MediaName(paper_source, id), u"PaperRemain", value);
    return zel::ZELERROR_NO_ERROR;
  });
}

// Empties the magazine, counts the paper end and raises the flag, which then stays up until
// ClearPaperEndFlag.
int CMagazineInfoManager::RecordPaperEnd(std::int32_t paper_source, std::int32_t id) {
  std::lock_guard lk(m_Lock);
  return zel::ZelGuard([&]() -> int {
    // Takes m_Lock a second time on this thread. Its result can be dropped, as the lookup below
    // catches an unknown magazine.
    SetPaperRemain(paper_source, id, 0);
    SZELMagazineInfo* m = Find(paper_source, id);
    if (!m) return kMagazineNotFound;
    ++m->PaperEndCount;
    CZELFileUtility file(m_strFilePath.c_str(), ZEL_FILE_WRITEMODE, ZEL_FILE_OPTION_NONE);
    std::u16string section = MediaName(paper_source, id);
    file.WriteInt(section.c_str(), u"PaperEndCount", m->PaperEndCount);
    file.WriteInt(section.c_str(), u"PaperEndFlag", 1);
    return zel::ZELERROR_NO_ERROR;
  });
}

// For callers that know the source but not its magazine: the unit tells which one is loaded. The
// unit is asked with m_Lock held, which matters for the order of locks.
int CMagazineInfoManager::SetPaperRemainOfPaperSource(CPrinterUnitCtrl* unit, std::int32_t paper_source,
                                                      std::int32_t value) {
  std::lock_guard lk(m_Lock);
  return zel::ZelGuard([&]() -> int {
    ZEL_CHECK(unit != nullptr, zel::ZELERROR_PARAMETER);
    PSPaperSourceEntry record{};
    int nErrCode = unit->GetPaperSourceInfo(paper_source, &record);
    ZEL_CHECK(zel::ZELERROR_NO_ERROR == nErrCode, nErrCode);
    SetPaperRemain(paper_source, record.magazine.nMagazineID, value);
    return zel::ZELERROR_NO_ERROR;
  });
}

int CMagazineInfoManager::ConsumePaper(std::int32_t paper_source, std::int32_t id, std::int32_t page_length,
                                       CProduct* product, std::int32_t margin_flag) {
  std::lock_guard lk(m_Lock);
  return zel::ZelGuard([&]() -> int {
    SZELMagazineInfo* m = Find(paper_source, id);
    if (!m) return kMagazineNotFound;
    int margin = 20;
    // A page costs its length plus a margin, and the larger margin applies on the flag or for a
    // long print; product may be null. From 50000, a page of 1800 leaves 48180, or 47920 with the
    // larger margin.
    if (margin_flag == 1 || (product && product->IsLongPrint())) margin = 280;
    // In 64 bits, so the subtraction cannot overflow. With 1000 left the same page gives -820,
    // which is stored as 0.
    std::int64_t remain = static_cast<std::int64_t>(m->PaperRemain) - margin - page_length;
    return SetPaperRemain(paper_source, id, remain < 0 ? 0 : static_cast<std::int32_t>(remain));
  });
}

// Like ConsumePaper but without a margin: 300 off 50000 leaves 49700, and 1500 off 1000 leaves 0.
int CMagazineInfoManager::SubtractPaperRemain(std::int32_t paper_source, std::int32_t id, std::int32_t length) {
  std::lock_guard lk(m_Lock);
  return zel::ZelGuard([&]() -> int {
    SZELMagazineInfo* m = Find(paper_source, id);
    if (!m) return kMagazineNotFound;
    std::int64_t remain = static_cast<std::int64_t>(m->PaperRemain) - length;
    return SetPaperRemain(paper_source, id, remain < 0 ? 0 : static_cast<std::int32_t>(remain));
  });
}
